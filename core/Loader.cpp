/*
 * Resets, raises and closes the step count, with the two routines waiting a frame after each
 * change.
 */
#include "core/Loader.h"

#include "engine/base/Log.h"

engine::Routine Loader::StartLoading(float nbSteps, std::string /*txtOptional*/, EnumLoadingType loadType) {
    _currentStep = 0.f;
    _nbSteps = nbSteps;
    _loadingType = loadType;
    _isLoading = true;
    co_await engine::NextFrame{};
}

engine::Routine Loader::UpdateLoadingOneStep(std::string /*txtOptional*/) {
    _currentStep += 1.f;
    co_await engine::NextFrame{};
}

void Loader::EndLoading() {
    if (!_isLoading) {
        engine::Log::Error("[Loader] EndLoading but not loading...!!");
        return;
    }
    _isLoading = false;
    // Ending counts as a step: with nbSteps 5, four updates and this make 5 / 5.
    _currentStep += 1.f;
}

#pragma once
// Counts the steps of the core's start-up and says whether the game is still loading; the core's
// per-frame update does nothing while it is.

#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

#include <string>

class CoreGameManager;

enum class EnumLoadingType { LoadAtInit = 0 };

class Loader : public engine::Component {
public:
    void Init(CoreGameManager* game_) { _game = game_; }
    engine::Routine StartLoading(float nbSteps, std::string txtOptional, EnumLoadingType loadType);
    engine::Routine UpdateLoadingOneStep(std::string txtOptional);
    void EndLoading();
    bool IsLoading() const { return _isLoading; }
    float Progress() const { return _nbSteps == 0.f ? 0.f : _currentStep / _nbSteps; }

private:
    bool _isLoading = true;
    CoreGameManager* _game = nullptr;
    float _nbSteps = 0.f;
    float _currentStep = 0.f;
    EnumLoadingType _loadingType = EnumLoadingType::LoadAtInit;
};

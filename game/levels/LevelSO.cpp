/*
 * Builds levels from a list of assets and tracks the object on screen through a handle. Both
 * loading paths end in Build, which also records the asset that the next random draw must leave
 * out. Destroying the previous object is left to LoadNextLevel, before it picks.
 */
#include "game/levels/LevelSO.h"

#include "core/CoreGameManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"

#include <stdexcept>

void LevelManagerSO::LoadNextLevel(int /*previousLevel*/, int currentLevel) {
    if (currentLevel < 0) {
        throw std::out_of_range("currentLevel");
    }
    if (engine::GameObject* shown = _currentLevelGO.Get()) {
        engine::Destroy(*shown);
    }
    _currentLevelGO = {};
    const auto index = static_cast<size_t>(currentLevel);
    // With three levels, index 3 goes to the random draw; so does an index whose slot is null.
    if (index < levels.size() && levels[index] != nullptr) {
        Build(*levels[index]);
        return;
    }
    LoadRandomRepeatableLevel();
}

void LevelManagerSO::LoadRandomRepeatableLevel() {
    std::vector<LevelSO*> candidates;
    for (LevelSO* level : levels) {
        // Assets are compared by address, and one listed twice counts twice in the draw.
        if (level != nullptr && level->repeat && level != _lastLevelPlayed) {
            candidates.push_back(level);
        }
    }
    if (candidates.empty()) {
        throw std::runtime_error(kNotEnoughRepeatable);
    }
    CoreGameManager* core = CoreGameManager::Instance();
    engine::Random& random = core != nullptr ? core->RandomGenerator() : _ownRandom;
    Build(*candidates[static_cast<size_t>(random.NextInt(0, static_cast<int>(candidates.size())))]);
}

void LevelManagerSO::Build(LevelSO& level) {
    // Recorded before the template check, so a level that fails to build still counts as last
    // played.
    _lastLevelPlayed = &level;
    _currentLevelGO = {};
    engine::Scene* target = scene != nullptr ? scene : engine::SceneManager::GetActiveScene();
    if (!level.levelTemplate || target == nullptr) {
        engine::Log::Error(std::string("[LevelManagerSO] ") +
                           (target == nullptr ? "no scene to build the level in"
                                              : "a level has no template: nothing is built"));
        return;
    }
    _currentLevelGO = engine::Instantiate(level.levelTemplate, *target).Handle();
}

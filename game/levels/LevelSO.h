#pragma once
// Levels as data assets, the simpler scheme of games whose levels are whole templates (the race
// itself uses the level table and the levels of its scene, LevelManager): a LevelSO is one level
// (a difficulty, whether it may be played again once the list is through, its template), a
// LevelManagerSO the ordered list. Loading a level destroys the one on screen and builds the next
// from its template; past the end of the list a repeatable level is drawn at random, never the one
// just played.
//
// Contents: LevelSO, LevelManagerSO.

#include "engine/base/Random.h"
#include "engine/object/ObjectHandle.h"
#include "engine/object/Scene.h"

#include <vector>

namespace engine {
class GameObject;
} // namespace engine

// One level as a data asset.
struct LevelSO {
    int difficulty = 0;
    bool repeat = false;           // may be drawn again once every level of the list was played
    engine::Template levelTemplate; // builds the level's root object
};

class LevelManagerSO {
public:
    // The message of the error thrown when no repeatable level can be drawn.
    static constexpr const char* kNotEnoughRepeatable = "there must be at least 2 level repeatable";

    std::vector<LevelSO*> levels; // in playing order; editor-set
    // Where the levels are built; nullptr: the active scene.
    engine::Scene* scene = nullptr;

    // The level object on screen; nullptr before the first load or once it was destroyed.
    engine::GameObject* currentLevelGO() const { return _currentLevelGO.Get(); }
    // The asset of the level built last; nullptr before the first load.
    LevelSO* lastLevelPlayed() const { return _lastLevelPlayed; }

    // Destroys the level on screen, then builds levels[currentLevel] (a 0-based index) when the list
    // has it, or a random repeatable level past its end. `previousLevel` is not read. Throws
    // std::out_of_range naming "currentLevel" for a negative index, and std::runtime_error
    // (kNotEnoughRepeatable) when past the end no level can be drawn.
    void LoadNextLevel(int previousLevel, int currentLevel);
    // Builds a level drawn uniformly among the repeatable ones other than the last played (from
    // the framework's shared generator when there is one). Throws std::runtime_error
    // (kNotEnoughRepeatable) when there is none.
    void LoadRandomRepeatableLevel();

private:
    void Build(LevelSO& level);

    engine::ObjectHandle _currentLevelGO;
    LevelSO* _lastLevelPlayed = nullptr;
    engine::Random _ownRandom{0}; // without the framework (tools, tests)
};

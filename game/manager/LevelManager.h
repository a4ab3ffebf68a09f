#pragma once
// The levels of the race in the game scene. Every level is an inactive object named "Level" + k
// (Level0, Level1, ...), one per row k of the level table; the level manager holds one Level
// record per row (built from the table by fetchCsvValue, or by the scene assembly from the same
// table), activates the level of the framework's level number at each new game, shows the switch
// buttons of that level's forms and answers the racers: the starting form, the button state and
// the rival's reaction-delay range. Beyond the last row the game goes on with levels drawn from the
// table, the first one (the tutorial) excluded; a given level number always plays the same one.

#include "game/levels/CharacterType.h"
#include "game/levels/LevelTable.h"

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
class Transform;
} // namespace engine

// One level: what the table says of it and its objects in the scene.
struct Level {
    using AiDifficulty = ::AiDifficulty;

    CharacterType defaultType = CharacterType::muscle; // the form both racers start in
    std::vector<CharacterType> characterTypes;         // forms offered to the player, in table order
    engine::Transform* levelObject = nullptr;          // the level's root
    engine::Transform* endLevel = nullptr;             // the finish line marker; found by name when not set
    AiDifficulty aiDifficulty = AiDifficulty::Easy;

    // Activates the level's root and finds the finish marker ("EndLevel"/"EndLevelLine") once.
    void loadLevel();
    void unloadLevel();
};

class LevelManager : public engine::Component {
public:
    static constexpr float kLeadForSlowestReactions = 40.f;

    // --- Editor-set ---
    std::string csvLevelData;                      // the level table's text
    std::vector<Level> levels;                     // built from the table
    std::vector<engine::Button*> allSwitchButtons; // the player's switch buttons, by CharacterType (seven)
    int currentLvl = 0;                            // 0-based index of the level being played
    engine::GameObject* currentLevel = nullptr;    // the active level's root
    engine::Vector2 reactionIntervalMin_Easy{0.f}; // rival delay (from, to) when not leading
    engine::Vector2 reactionIntervalMax_Easy{0.f}; // ... when leading by 40 or more
    engine::Vector2 reactionIntervalMin_Medium{0.f};
    engine::Vector2 reactionIntervalMax_Medium{0.f};
    engine::Vector2 reactionIntervalMin_Hard{0.f};
    engine::Vector2 reactionIntervalMax_Hard{0.f};

    // Builds `levels` from csvLevelData and the scene's level objects. A table that cannot be read,
    // or a row without its object, is logged ("[LevelManager] ...") and leaves the list as far as
    // it got.
    void fetchCsvValue();
    void Init() {}
    // Selects and shows the level of the framework's level number, then resets its finish line and
    // coins. Called at every new game, before the racers are reset.
    void Reset();
    // Activates level `lvl`, deactivates the others, sets up the buttons (the first level as the
    // first level until its tutorial has revealed its forms); returns its root.
    engine::GameObject* loadLevel(int lvl);
    // First level: only the starting form's button, greyed. Others: a button per offered form,
    // interactable except the starting form's.
    void initButtons(const std::vector<CharacterType>& characterTypes, CharacterType defaultType,
                     bool isFirstLevel);
    // Every form of the first level (the tutorial zone reveals them). From then on the first level
    // shows them all whenever it is played again: its tutorial zone fires once per load of the
    // scene, so a replay would otherwise leave only the starting form's greyed button, with no way
    // to switch at all.
    void initButtonTuto();
    // (from, to) when not leading, then (from, to) when leading by 40 or more, for the current
    // level's difficulty; zero for a difficulty outside the enumeration.
    engine::Vector4 getIntervalByAiDifficulty() const;
    CharacterType startType() const;
    // Every switch button interactable, then that of `type` not.
    void toggleButton(CharacterType type);

    // The record being played; nullptr when there is none.
    const Level* CurrentLevelRecord() const;

private:
    bool _tutoButtonsShown = false;
};

// The racers' calls into the race manager and the framework, in one place (see RaceLinks_internal.h).
#include "game/race/RaceLinks_internal.h"

#include "game/manager/Destructables.h"
#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"
#include "game/manager/PerfectTrigger.h"
#include "game/manager/UIManager.h"

#include "core/CoreGameManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

namespace race::links {

namespace {

// Looks the level manager up afresh at each call; nullptr means that the game manager or its level
// manager is absent. The functions below differ in what they make of that: StartType, ToggleButton
// and IntervalByAiDifficulty throw through NoRaceManager, while SwitchButton answers nullptr. The
// tutorial calls go through Hud and do without it quietly.
LevelManager* Levels() {
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    return game != nullptr ? game->lvlManager : nullptr;
}

CustomGame::UIManager* Hud() {
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    return game != nullptr ? game->uiManager : nullptr;
}

// The racers cannot run a level without the race manager: a scene put together without one is a
// mistake of its assembly.
[[noreturn]] void NoRaceManager(const char* what) {
    // `what` ends the sentence, as in "... for the switch buttons", so the message names the call
    // that needed the manager.
    throw std::logic_error(std::string("[Controller] no race game manager with a level manager for ") + what);
}

} // namespace

CharacterType StartType() {
    LevelManager* levels = Levels();
    if (levels == nullptr) {
        NoRaceManager("the starting form");
    }
    return levels->startType();
}

void ToggleButton(CharacterType type) {
    LevelManager* levels = Levels();
    if (levels == nullptr) {
        NoRaceManager("the switch buttons");
    }
    levels->toggleButton(type);
}

engine::Button* SwitchButton(CharacterType type) {
    LevelManager* levels = Levels();
    const int index = static_cast<int>(type);
    // The form's number is the button's index, so the list must follow the order of CharacterType.
    // With 5 buttons, index 5 gives nullptr, just as a missing level manager does.
    if (levels == nullptr || index < 0 || index >= static_cast<int>(levels->allSwitchButtons.size())) {
        return nullptr;
    }
    return levels->allSwitchButtons[static_cast<size_t>(index)];
}

engine::Transform* TutoHand() {
    CustomGame::UIManager* hud = Hud();
    return hud != nullptr ? hud->tutoHand : nullptr;
}

void ShowTutoLevel1() {
    if (CustomGame::UIManager* hud = Hud()) {
        hud->showTutoLevel1();
    }
}

void HideTutoLevel1() {
    if (CustomGame::UIManager* hud = Hud()) {
        hud->hideTutoLevel1();
    }
}

engine::Vector4 IntervalByAiDifficulty() {
    LevelManager* levels = Levels();
    if (levels == nullptr) {
        NoRaceManager("the rival's reaction delays");
    }
    return levels->getIntervalByAiDifficulty();
}

int RealLevel() {
    const CoreGameManager* core = CoreGameManager::Instance();
    // Without the framework a racer counts as being on level 1, the first of the 1-based numbers.
    return core != nullptr ? core->RealLevel() : 1;
}

engine::Random& GlobalRandom() {
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        return core->RandomGenerator();
    }
    // Racers driven without the framework (tools, tests of a racer alone) draw from a fixed seed.
    static engine::Random standalone(0);
    // One generator for the whole run: later calls continue its sequence instead of starting again
    // from the seed.
    return standalone;
}

bool SwitchPerfect(PerfectTrigger& zone, CharacterType type, Controller& player) {
    return zone.onSwitchPerfect(type, &player);
}

Destructables* FindDestructables(engine::GameObject& object) {
    // Climbs from the object itself to the root of its hierarchy and stops at the nearest wall, so
    // a child piece leads to the wall on its parent.
    for (engine::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
        if (auto* wall = t->GetGameObject().GetComponent<Destructables>()) {
            return wall;
        }
    }
    return nullptr;
}

const engine::Transform* ExplosionPos(const Destructables& wall) {
    return wall.explosionPos;
}

void Explode(Destructables& wall, float explosionForce, const engine::Vector3& explosionPos) {
    wall.Explode(explosionForce, explosionPos);
}

} // namespace race::links

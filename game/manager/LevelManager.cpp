/*
 * Turns level rows into records tied to scene roots, then keeps one root active and answers
 * questions about it. Reset turns the framework's level number into an index, and loadLevel(int)
 * shows that root, hides the others and sets the switch buttons through initButtons. The getters
 * read the record at currentLvl, so the list must be filled and Reset called before they describe
 * the running race. The flag set by initButtonTuto outlives a Reset and changes how level 0 is
 * shown afterwards.
 */
#include "game/manager/LevelManager.h"

#include "game/manager/Coin.h"
#include "game/manager/EndLevel.h"

#include "game/levels/LevelSelection.h"

#include "core/CoreGameManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <stdexcept>

namespace {
// The fallback is static, so successive draws continue one sequence from seed 0 instead of
// repeating the first value.
engine::Random& LevelRandom() {
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        return core->RandomGenerator();
    }
    static engine::Random standalone(0);
    return standalone;
}

int RealLevel() {
    const CoreGameManager* core = CoreGameManager::Instance();
    return core != nullptr ? core->RealLevel() : 1;
}
} // namespace

// The finish marker is looked up only while endLevel is null, so a preset one is kept. A missing
// marker is logged and the level still becomes active.
void Level::loadLevel() {
    if (levelObject != nullptr) {
        levelObject->GetGameObject().SetActive(true);
        if (endLevel == nullptr) {
            if (engine::Transform* marker = levelObject->Find("EndLevel")) {
                endLevel = marker->Find("EndLevelLine");
            }
            if (endLevel == nullptr) {
                engine::Log::Error("[LevelManager] " + levelObject->GetGameObject().Name() +
                                   " has no finish marker EndLevel/EndLevelLine");
            }
        }
    }
}

void Level::unloadLevel() {
    if (levelObject != nullptr) {
        levelObject->GetGameObject().SetActive(false);
    }
}

void LevelManager::fetchCsvValue() {
    LevelTable table;
    std::string error;
    if (!ParseLevelTable(csvLevelData, "csvLevelData", table, error)) {
        engine::Log::Error("[LevelManager] " + error);
        return;
    }
    // Cleared only after the parse succeeded, so an unreadable table leaves the earlier list in
    // place.
    levels.clear();
    levels.reserve(table.levels.size());
    for (size_t k = 0; k < table.levels.size(); ++k) {
        const LevelRow& row = table.levels[k];
        engine::Log::Info(row.text);
        Level level;
        level.aiDifficulty = row.aiDifficulty;
        level.defaultType = row.defaultType;
        level.characterTypes = row.characterTypes;
        const std::string name = LevelTable::LevelName(static_cast<int>(k));
        engine::GameObject* object = nullptr;
        for (int i = 0; i < engine::SceneManager::SceneCount() && object == nullptr; ++i) {
            object = engine::SceneManager::GetSceneAt(i).Find(name);
        }
        if (object == nullptr) {
            engine::Log::Error("[LevelManager] csvLevelData: line " + std::to_string(row.line) +
                               ": no scene object " + name);
            // Stopping here keeps list index equal to row index: with Level2 absent, the list
            // holds Level0 and Level1, and later rows are not shifted into the hole.
            return;
        }
        level.levelObject = &object->GetTransform();
        levels.push_back(std::move(level));
    }
}

void LevelManager::Reset() {
    if (levels.empty()) {
        engine::Log::Error("[LevelManager] no level to play");
        currentLevel = nullptr;
        return;
    }
    // A level number below 1 counts as 1.
    currentLvl = SelectLevelIndex(std::max(RealLevel(), 1), static_cast<int>(levels.size()), LevelRandom());
    currentLevel = loadLevel(currentLvl);
    if (currentLevel == nullptr) {
        return;
    }
    if (EndLevel* end = currentLevel->GetComponentInChildren<EndLevel>(true)) {
        end->Reset();
    }
    std::vector<Coin*> coins;
    currentLevel->GetComponentsInChildren<Coin>(coins, true);
    for (Coin* coin : coins) {
        coin->Reset();
    }
}

// The range check comes before the loop, so a bad index throws with the roots and buttons
// untouched.
engine::GameObject* LevelManager::loadLevel(int lvl) {
    if (lvl < 0 || lvl >= static_cast<int>(levels.size())) {
        throw std::out_of_range("lvl");
    }
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
        Level& level = levels[static_cast<size_t>(i)];
        if (i == lvl) {
            level.loadLevel();
            initButtons(level.characterTypes, level.defaultType, lvl == 0 && !_tutoButtonsShown);
        } else {
            level.unloadLevel();
        }
    }
    engine::Transform* root = levels[static_cast<size_t>(lvl)].levelObject;
    return root != nullptr ? &root->GetGameObject() : nullptr;
}

// Everything is hidden first, because the previous level may have offered other forms. With forms
// {0, 2, 3} and default 2, the first level shows button 2 alone, greyed; otherwise 0, 2 and 3 show
// and 2 is greyed. A form without a button is skipped.
void LevelManager::initButtons(const std::vector<CharacterType>& characterTypes, CharacterType defaultType,
                               bool isFirstLevel) {
    for (engine::Button* button : allSwitchButtons) {
        if (button != nullptr) {
            button->GetGameObject().SetActive(false);
        }
    }
    auto buttonOf = [this](CharacterType type) -> engine::Button* {
        const auto index = static_cast<size_t>(type);
        return index < allSwitchButtons.size() ? allSwitchButtons[index] : nullptr;
    };
    for (CharacterType type : characterTypes) {
        if (isFirstLevel && type != defaultType) {
            continue;
        }
        if (engine::Button* button = buttonOf(type)) {
            button->GetGameObject().SetActive(true);
            button->interactable = type != defaultType;
        }
    }
}

void LevelManager::initButtonTuto() {
    if (levels.empty()) {
        return;
    }
    // loadLevel reads this flag, so later loads of level 0 pass false as the call below does.
    _tutoButtonsShown = true;
    initButtons(levels[0].characterTypes, levels[0].defaultType, false);
}

engine::Vector4 LevelManager::getIntervalByAiDifficulty() const {
    const Level* level = CurrentLevelRecord();
    if (level == nullptr) {
        return engine::Vector4(0.f);
    }
    auto join = [](const engine::Vector2& a, const engine::Vector2& b) {
        return engine::Vector4(a.x, a.y, b.x, b.y);
    };
    switch (level->aiDifficulty) {
    case AiDifficulty::Easy:
        return join(reactionIntervalMin_Easy, reactionIntervalMax_Easy);
    case AiDifficulty::Medium:
        return join(reactionIntervalMin_Medium, reactionIntervalMax_Medium);
    case AiDifficulty::Hard:
        return join(reactionIntervalMin_Hard, reactionIntervalMax_Hard);
    }
    return engine::Vector4(0.f);
}

// Throws where getIntervalByAiDifficulty returns zeros, since no form can stand for a missing
// level.
CharacterType LevelManager::startType() const {
    const Level* level = CurrentLevelRecord();
    if (level == nullptr) {
        throw std::out_of_range("currentLvl");
    }
    return level->defaultType;
}

// Changes interactable alone: a button hidden by initButtons stays hidden.
void LevelManager::toggleButton(CharacterType type) {
    for (engine::Button* button : allSwitchButtons) {
        if (button != nullptr) {
            button->interactable = true;
        }
    }
    const auto index = static_cast<size_t>(type);
    if (index < allSwitchButtons.size() && allSwitchButtons[index] != nullptr) {
        allSwitchButtons[index]->interactable = false;
    }
}

// The pointer goes into `levels`, so it is stale once fetchCsvValue rebuilds the list.
const Level* LevelManager::CurrentLevelRecord() const {
    if (currentLvl < 0 || currentLvl >= static_cast<int>(levels.size())) {
        return nullptr;
    }
    return &levels[static_cast<size_t>(currentLvl)];
}

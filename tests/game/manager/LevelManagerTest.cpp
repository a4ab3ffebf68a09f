// The level manager: the level list from the table, switch buttons per level, the rival's delay
// ranges, and which level a level number plays (in the game scene, past the table's end).
#include "RaceFixture.h"

#include "game/manager/LevelManager.h"

#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

namespace {

using engine::GameObject;

class LevelManagerTest : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        manager = &scene->CreateGameObject("LevelManager").AddComponent<LevelManager>();
        GameObject& panel = scene->CreateGameObject("SwitchButtons");
        for (int form = 0; form < kCharacterTypeCount; ++form) {
            manager->allSwitchButtons.push_back(
                &scene->CreateGameObject("Switch" + std::to_string(form), &panel.GetTransform())
                     .AddComponent<engine::Button>());
        }
    }
    GameObject& MakeLevelObject(int index) {
        GameObject& root = scene->CreateGameObject("Level" + std::to_string(index));
        GameObject& marker = scene->CreateGameObject("EndLevel", &root.GetTransform());
        scene->CreateGameObject("EndLevelLine", &marker.GetTransform())
            .GetTransform()
            .SetPosition({50.f + index, 0, 0});
        root.SetActive(false);
        return root;
    }
    engine::Button& Button(CharacterType type) {
        return *manager->allSwitchButtons[static_cast<size_t>(type)];
    }
    bool Shown(CharacterType type) { return Button(type).GetGameObject().ActiveSelf(); }

    LevelManager* manager = nullptr;
};

TEST_F(LevelManagerTest, TableBuildsOneLevelPerRowWithItsObject) {
    for (int k = 0; k < 3; ++k) {
        MakeLevelObject(k);
    }
    manager->csvLevelData = "level,difficulty,startType,forms\n1,0,2,2,4\n2,2,3,3,,1\n3,1,0,0,2,1,4\n";
    {
        engine::ScopedLogCapture log;
        manager->fetchCsvValue();
        EXPECT_EQ(log->Count("2,2,3,3,,1"), 1); // each row is logged as it is read
    }
    ASSERT_EQ(manager->levels.size(), 3u);
    EXPECT_EQ(manager->levels[1].aiDifficulty, AiDifficulty::Hard);
    EXPECT_EQ(manager->levels[1].defaultType, CharacterType::patin);
    EXPECT_EQ(manager->levels[1].characterTypes,
              (std::vector<CharacterType>{CharacterType::patin, CharacterType::fly}));
    EXPECT_EQ(&manager->levels[2].levelObject->GetGameObject(), scene->Find("Level2"));

    // A row without its scene object stops the list there, with a message naming the row.
    manager->csvLevelData += "4,0,2,2\n";
    engine::ScopedLogCapture log;
    manager->fetchCsvValue();
    EXPECT_EQ(manager->levels.size(), 3u);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "line 5: no scene object Level3"), 1);
}

TEST_F(LevelManagerTest, LoadLevelShowsOneLevelAndItsButtons) {
    for (int k = 0; k < 3; ++k) {
        Level level;
        level.levelObject = &MakeLevelObject(k).GetTransform();
        level.defaultType = CharacterType::sprint;
        level.characterTypes = {CharacterType::sprint, CharacterType::swim, CharacterType::fly};
        manager->levels.push_back(level);
    }
    // The first level: only the starting form's button, greyed.
    GameObject* root = manager->loadLevel(0);
    EXPECT_EQ(root, scene->Find("Level0"));
    EXPECT_TRUE(root->ActiveSelf());
    EXPECT_FALSE(scene->Find("Level1")->ActiveSelf());
    EXPECT_TRUE(Shown(CharacterType::sprint));
    EXPECT_FALSE(Button(CharacterType::sprint).interactable);
    EXPECT_FALSE(Shown(CharacterType::swim));
    EXPECT_FALSE(Shown(CharacterType::fly));
    ASSERT_NE(manager->levels[0].endLevel, nullptr); // the finish marker found by name
    EXPECT_EQ(manager->levels[0].endLevel->GetGameObject().Name(), "EndLevelLine");

    // The tutorial zone reveals the first level's forms.
    manager->initButtonTuto();
    EXPECT_TRUE(Shown(CharacterType::swim));
    EXPECT_TRUE(Button(CharacterType::swim).interactable);
    EXPECT_FALSE(Button(CharacterType::sprint).interactable);

    // Another level: every offered form, all but the starting one interactable.
    manager->loadLevel(2);
    EXPECT_FALSE(scene->Find("Level0")->ActiveSelf());
    EXPECT_TRUE(scene->Find("Level2")->ActiveSelf());
    for (CharacterType t : {CharacterType::sprint, CharacterType::swim, CharacterType::fly}) {
        EXPECT_TRUE(Shown(t));
        EXPECT_EQ(Button(t).interactable, t != CharacterType::sprint);
    }
    EXPECT_FALSE(Shown(CharacterType::muscle));

    // A switch greys the new form's button only.
    manager->toggleButton(CharacterType::fly);
    EXPECT_TRUE(Button(CharacterType::sprint).interactable);
    EXPECT_FALSE(Button(CharacterType::fly).interactable);
    EXPECT_THROW(manager->loadLevel(3), std::out_of_range);

    // The first level played again after its tutorial: every form, since the tutorial zone does
    // not fire a second time.
    manager->loadLevel(0);
    EXPECT_TRUE(Shown(CharacterType::swim));
    EXPECT_TRUE(Button(CharacterType::fly).interactable);
    EXPECT_FALSE(Button(CharacterType::sprint).interactable);
}

TEST_F(LevelManagerTest, DelayRangesFollowTheDifficulty) {
    manager->reactionIntervalMin_Easy = {0.8f, 1.4f};
    manager->reactionIntervalMax_Easy = {1.5f, 2.4f};
    manager->reactionIntervalMin_Medium = {0.4f, 0.8f};
    manager->reactionIntervalMax_Medium = {0.9f, 1.5f};
    manager->reactionIntervalMin_Hard = {0.15f, 0.35f};
    manager->reactionIntervalMax_Hard = {0.5f, 0.9f};
    struct Case {
        int difficulty;
        engine::Vector4 expected;
    };
    for (const Case c : {Case{0, {0.8f, 1.4f, 1.5f, 2.4f}}, Case{1, {0.4f, 0.8f, 0.9f, 1.5f}},
                         Case{2, {0.15f, 0.35f, 0.5f, 0.9f}}, Case{7, {0.f, 0.f, 0.f, 0.f}}}) {
        manager->levels.assign(1, Level{});
        manager->levels[0].aiDifficulty = static_cast<AiDifficulty>(c.difficulty);
        manager->currentLvl = 0;
        EXPECT_EQ(manager->getIntervalByAiDifficulty(), c.expected) << c.difficulty;
    }
    manager->levels[0].defaultType = CharacterType::patin;
    EXPECT_EQ(manager->startType(), CharacterType::patin);
}

class LevelSelectionInSceneTest : public racetest::RaceFixture {};

TEST_F(LevelSelectionInSceneTest, LevelNumbersPastTheTableReplayAFixedLevelOtherThanTheTutorial) {
    StartGame(12);
    EXPECT_EQ(RealLevel(), 12);
    const int chosen = race.levels->currentLvl;
    EXPECT_GE(chosen, 1);
    EXPECT_LE(chosen, 9);
    EXPECT_TRUE(race.levelObjects[static_cast<size_t>(chosen)]->ActiveSelf());
    // Losing replays level number 12: the same level again.
    Core().FailedLevel();
    StepFrames(1);
    Continue();
    EXPECT_EQ(race.levels->currentLvl, chosen);
}

} // namespace

// The game scene as a whole: the assembly, the finish in both orders, replays and level changes,
// coins in each lane, the race gate of the first touch.
#include "RaceFixture.h"

#include "game/manager/Coin.h"

#include "engine/base/Time.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

namespace racetest {
namespace {

using engine::GameObject;

class RaceSceneTest : public RaceFixture {};

TEST_F(RaceSceneTest, AssemblyHasEveryLevelTheRacersAndTheFirstLevelsButtons) {
    StartGame();
    ASSERT_EQ(race.levelObjects.size(), 10u);
    for (size_t k = 0; k < race.levelObjects.size(); ++k) {
        GameObject& level = *race.levelObjects[k];
        EXPECT_EQ(level.Name(), "Level" + std::to_string(k));
        EXPECT_EQ(level.ActiveSelf(), k == 0) << level.Name();
        engine::Transform* line = level.GetTransform().Find("EndLevel/EndLevelLine");
        ASSERT_NE(line, nullptr) << level.Name();
        EndLevel* end = line->GetGameObject().GetComponent<EndLevel>();
        ASSERT_NE(end, nullptr);
        EXPECT_NE(end->endLevelCenter, nullptr);
        ASSERT_NE(end->endCinematicManager, nullptr);
        EXPECT_EQ(end->endCinematicManager->characters.size(), 5u);
    }
    EXPECT_EQ(race.player->behaviours.size(), 5u);
    EXPECT_EQ(race.player->characterVisuals.size(), 7u);
    EXPECT_EQ(race.rival->playerController, race.player);
    EXPECT_EQ(race.player->GetGameObject().Tag(), "Player");
    EXPECT_EQ(race.rival->GetGameObject().Tag(), "Ai");

    // Level 1 (Level0) starts as sprint with only the sprint button, greyed; the panel is hidden.
    EXPECT_EQ(race.player->currentCharacterType, CharacterType::sprint);
    for (int form = 0; form < kCharacterTypeCount; ++form) {
        engine::Button& button = *race.switchButtons[static_cast<size_t>(form)];
        EXPECT_EQ(button.GetGameObject().ActiveSelf(), form == static_cast<int>(CharacterType::sprint));
    }
    EXPECT_FALSE(race.switchButtons[static_cast<size_t>(CharacterType::sprint)]->interactable);
    EXPECT_EQ(race.ui->switchButtonGroup->alpha, 0.f);
    EXPECT_TRUE(FrameworkUI().IsShowingStartScreen());
    EXPECT_TRUE(Game().ingameCam->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Game().endCam->GetGameObject().ActiveSelf());
}

// Headless, nothing draws the scene's shapes: none is made; a frame drawn makes those it draws.
TEST_F(RaceSceneTest, TheShapesAreMadeOnlyWhenDrawn) {
    StartGame(1);
    PlayAndTouch();
    StepFrames(120);
    std::vector<engine::MeshRenderer*> renderers;
    for (GameObject* root : race.core.core->GetGameObject().GetScene().RootObjects()) {
        root->GetComponentsInChildren<engine::MeshRenderer>(renderers, true);
    }
    ASSERT_GT(renderers.size(), 1000u);
    const auto made = [&renderers] {
        size_t count = 0;
        for (engine::MeshRenderer* r : renderers) {
            count += r->GetMesh() != nullptr && r->GetMesh()->IsBuilt() ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(made(), 0u);
    engine::RenderSystem::Instance().SetDrawHeadless(true);
    engine::RenderSystem::Instance().RenderFrame();
    engine::RenderSystem::Instance().SetDrawHeadless(false);
    EXPECT_GT(made(), 50u) << "the racers and the course in view are drawn";
    EXPECT_LT(made(), renderers.size()) << "the other levels are not";
}

TEST_F(RaceSceneTest, RaceWaitsForTheFirstTouchAfterPlay) {
    StartGame();
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(60);
    EXPECT_TRUE(Core().IsGameRunning());
    EXPECT_FLOAT_EQ(race.player->GetTransform().Position().x, Game().startPlayerPosX);
    Touch();
    EXPECT_EQ(race.ui->switchButtonGroup->alpha, 1.f); // the touch shows the switch buttons
    StepFrames(30);
    EXPECT_GT(race.player->GetTransform().Position().x, Game().startPlayerPosX + 2.f);
    EXPECT_GT(race.rival->GetTransform().Position().x, Game().startPlayerPosX + 2.f);
}

TEST_F(RaceSceneTest, PlayerFirstWinsWithTheCinematicAndTheNextRaceIsTheNextLevel) {
    StartGame();
    PlayAndTouch();
    Place(*race.player, FinishX() - 2.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().playerHasReachEnd; }, 2.f));
    EXPECT_FALSE(Finish().isAiWin);
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::LevelProgress), 1.f);
    EXPECT_EQ(race.ui->switchButtonGroup->alpha, 0.f);
    EXPECT_FALSE(Game().ingameCam->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Game().endCam->GetGameObject().ActiveSelf());
    for (BehaviourBase* b : race.player->behaviours) {
        EXPECT_TRUE(b->freezePlayerControl);
    }

    // The rival crosses during the player's walk to the centre: it lost.
    Place(*race.rival, FinishX() - 1.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().RivalHasReachEnd(); }, 1.f));
    EXPECT_FALSE(Finish().isAiWin);
    EXPECT_TRUE(AnimatorOf(*race.rival).IsTriggerSet("forceIdleLoose"));
    EXPECT_FALSE(AnimatorOf(*race.rival).IsTriggerSet("forceIdleWin"));

    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 4.f));
    EXPECT_EQ(RealLevel(), 2);
    // Walked to the centre, hidden, and one figure per form of the level (sprint, swim) on a circle
    // of radius 2 around it.
    const engine::Vector3 center = Finish().endLevelCenter->Position();
    EXPECT_NEAR(glm::distance(race.player->GetTransform().Position(), center), 0.f, 1e-3f);
    EXPECT_FALSE(race.player->GetTransform().Parent()->GetGameObject().ActiveSelf());
    EndCinematicManager& cinematic = *Finish().endCinematicManager;
    GameObject& sprint = *cinematic.getCharacterByType(CharacterType::sprint);
    GameObject& swim = *cinematic.getCharacterByType(CharacterType::swim);
    EXPECT_TRUE(sprint.ActiveSelf());
    EXPECT_TRUE(swim.ActiveSelf());
    EXPECT_FALSE(cinematic.getCharacterByType(CharacterType::fly)->ActiveSelf());
    EXPECT_NEAR(sprint.GetTransform().Position().x, center.x + 2.f, 1e-4f); // angle 0: the +x side
    EXPECT_NEAR(sprint.GetTransform().Position().z, center.z, 1e-4f);
    EXPECT_NEAR(sprint.GetTransform().Position().y, center.y, 1e-4f); // its own height, not 2 below
    EXPECT_NEAR(swim.GetTransform().Position().x, center.x - 2.f, 1e-4f);
    EXPECT_TRUE(sprint.GetComponentInChildren<engine::Animator>(true)->IsTriggerSet("forceIdleWin"));
    EXPECT_TRUE(race.hud->EndObjectSpawned->GetTransform().GetChild(2).GetGameObject().ActiveSelf());
    EXPECT_FALSE(race.hud->EndObjectSpawned->GetTransform().GetChild(1).GetGameObject().ActiveSelf());

    Continue();
    EXPECT_TRUE(FrameworkUI().IsShowingStartScreen());
    EXPECT_EQ(race.levels->currentLvl, 1);
    EXPECT_TRUE(race.levelObjects[1]->ActiveSelf());
    EXPECT_FALSE(race.levelObjects[0]->ActiveSelf());
    EXPECT_TRUE(race.player->GetTransform().Parent()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(
        sprint.ActiveInHierarchy()); // its level is put away; its figures are hidden when it is played again
    EXPECT_FLOAT_EQ(race.player->GetTransform().Position().x, Game().startPlayerPosX);
}

TEST_F(RaceSceneTest, RivalFirstLosesTheLevelAndTheReplayStartsClean) {
    StartGame();
    PlayAndTouch();
    Place(*race.rival, FinishX() - 1.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().RivalHasReachEnd(); }, 1.f));
    EXPECT_TRUE(Finish().isAiWin);
    EXPECT_TRUE(AnimatorOf(*race.rival).IsTriggerSet("forceIdleWin"));
    EXPECT_TRUE(race.rival->currentBehaviour->freezePlayerControl);
    EXPECT_FALSE(IsEndScreenShown()); // nothing ends before the player arrives

    Place(*race.player, FinishX() - 2.f);
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 4.f));
    EXPECT_TRUE(AnimatorOf(*race.player).IsTriggerSet("forceIdleLoose"));
    EXPECT_TRUE(AnimatorOf(*race.rival).IsTriggerSet("forceIdleWin"));
    EXPECT_EQ(RealLevel(), 1);
    EXPECT_TRUE(race.player->GetTransform().Parent()->GetGameObject().ActiveSelf());
    EXPECT_TRUE(race.hud->EndObjectSpawned->GetTransform().GetChild(1).GetGameObject().ActiveSelf());
    EXPECT_FALSE(race.hud->EndObjectSpawned->GetTransform().GetChild(2).GetGameObject().ActiveSelf());
    for (GameObject* figure : Finish().endCinematicManager->characters) {
        EXPECT_FALSE(figure->ActiveSelf());
    }

    // The replay: the same level, the finish line clean, so the rival can win again.
    EndLevel* finish = &Finish();
    Continue();
    EXPECT_EQ(race.levels->currentLvl, 0);
    EXPECT_EQ(&Finish(), finish);
    EXPECT_FALSE(finish->isAiWin);
    EXPECT_FALSE(finish->playerHasReachEnd);
    EXPECT_FALSE(finish->RivalHasReachEnd());
    EXPECT_FALSE(AnimatorOf(*race.rival).IsTriggerSet("forceIdleWin")); // rebound with the racer
    PlayAndTouch();
    Place(*race.rival, FinishX() - 1.f);
    ASSERT_TRUE(RunUntil([finish] { return finish->RivalHasReachEnd(); }, 1.f));
    EXPECT_TRUE(finish->isAiWin);
}

TEST_F(RaceSceneTest, RivalTakesItsLaneCoinsWithoutPayingThePlayersLaneKeepsItsOwn) {
    StartGame();
    const float coinsBefore = InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency);
    PlayAndTouch();
    Freeze(*race.player);
    // Level0 has coins at x 13, 15 and 17 in both lanes.
    ASSERT_TRUE(RunUntil([this] { return race.rival->GetTransform().Position().x > 19.f; }, 5.f));
    std::vector<Coin*> coins;
    race.levelObjects[0]->GetComponentsInChildren<Coin>(coins);
    int rivalTaken = 0;
    int playerTaken = 0;
    for (Coin* coin : coins) {
        if (coin->startPos.x > 18.f) {
            continue;
        }
        const bool rivalLane = coin->startPos.z > 1.5f;
        (rivalLane ? rivalTaken : playerTaken) += coin->IsTaken() ? 1 : 0;
        if (rivalLane) {
            EXPECT_FALSE(coin->renderer->Enabled());
        }
    }
    EXPECT_EQ(rivalTaken, 3);
    EXPECT_EQ(playerTaken, 0);
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency), coinsBefore);

    // The player's own coins pay one each.
    for (BehaviourBase* b : race.player->behaviours) {
        b->freezePlayerControl = false;
    }
    ASSERT_TRUE(RunUntil([this] { return race.player->GetTransform().Position().x > 19.f; }, 5.f));
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency),
                    coinsBefore + 3.f);
}

TEST_F(RaceSceneTest, TutorialFreezesUntilASwitchAndItsReplayKeepsTheButtons) {
    StartGame();
    PlayAndTouch();
    engine::Button& swim = *race.switchButtons[static_cast<size_t>(CharacterType::swim)];
    EXPECT_FALSE(swim.GetGameObject().ActiveSelf());
    // Level0's tutorial zone (x 35 to 39) wants swim: it reveals the buttons and freezes the game.
    ASSERT_TRUE(RunUntil([&] { return swim.GetGameObject().ActiveSelf(); }, 6.f));
    StepFrames(40);
    EXPECT_LT(engine::Time::TimeScale(), 0.1f);
    EXPECT_TRUE(race.ui->tutoHand->GetGameObject().ActiveSelf());
    EXPECT_GT(race.ui->tutoLevelGroup->alpha, 0.f);
    // The slow-down runs on the scaled clock, so it creeps towards 0: a second of real time now
    // moves the racer by a small fraction of the ten units it runs at full speed.
    const float frozenX = race.player->GetTransform().Position().x;
    StepFrames(60);
    EXPECT_LT(race.player->GetTransform().Position().x - frozenX, 1.f);

    ASSERT_TRUE(swim.Click());
    EXPECT_EQ(race.player->currentCharacterType, CharacterType::swim);
    EXPECT_EQ(race.player->CurrentPerfectTrigger, nullptr);
    EXPECT_EQ(race.ui->PerfectBadgesShown(), 1); // within the window: the clock had all but stopped
    EXPECT_FALSE(race.ui->tutoHand->GetGameObject().ActiveSelf());
    EXPECT_EQ(race.ui->tutoLevelGroup->alpha, 0.f);
    StepFrames(1);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);

    // Lost and replayed: the zone does not fire again, and the level's buttons stay available.
    Core().FailedLevel();
    StepFrames(1);
    Continue();
    EXPECT_EQ(race.levels->currentLvl, 0);
    EXPECT_TRUE(swim.GetGameObject().ActiveSelf());
    EXPECT_TRUE(swim.interactable);
    PlayAndTouch();
    ASSERT_TRUE(RunUntil([this] { return race.player->GetTransform().Position().x > 40.f; }, 6.f));
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST_F(RaceSceneTest, PointsAndTheDevelopmentKeys) {
    StartGame();
    PlayAndTouch();
    Game().AddNbPointsPrecise(0.f, engine::Vector3(0.f), true);
    Game().AddNbPointsPrecise(-3.f, engine::Vector3(0.f), true);
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Score), 0.f);
    Game().AddNbPointsPrecise(2.5f, engine::Vector3(0.f), false);
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Score), 2.5f);

    // Space: 10 points, progress at points / 100; O and B: a point and their statistic.
    const float obstacles = InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Obstacle);
    for (engine::KeyCode key : {engine::KeyCode::Space, engine::KeyCode::O}) {
        engine::Input::InjectKey(key, true);
        StepFrames(1);
        engine::Input::InjectKey(key, false);
        StepFrames(1);
    }
    EXPECT_FLOAT_EQ(Game().NbPointsPrecise(), 13.5f);
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Score), 13.5f);
    EXPECT_NEAR(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::LevelProgress), 0.125f, 1e-6f);
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Obstacle), obstacles + 1.f);

    // A new game starts the points again.
    Core().FailedLevel();
    StepFrames(1);
    Continue();
    EXPECT_FLOAT_EQ(Game().NbPointsPrecise(), 0.f);
}

} // namespace
} // namespace racetest

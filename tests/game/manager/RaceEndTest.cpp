// Every race ends: a player that does not reach the finish within its time after the rival won
// loses where it stands; one that does loses through the finish line as always; and the race time
// cap ends a race the player holds (the first level's tutorial freeze, never answered).
#include "RaceFixture.h"

#include "engine/base/Time.h"
#include "engine/camera_rig/CameraRig.h"

namespace {

using racetest::RaceFixture;

class RaceEndTest : public RaceFixture {
protected:
    // Real level 2 (Level1): a wall at x 30 that the racer, never switching from sprint, stands
    // before for good. The rival is put at the finish at once.
    void RivalWinsWhileThePlayerIsStuck() {
        StartGame(2);
        PlayAndTouch();
        Place(*race.rival, FinishX() - 1.f);
        ASSERT_TRUE(RunUntil([this] { return Finish().RivalHasReachEnd(); }, 1.f));
        ASSERT_TRUE(Finish().isAiWin);
    }
};

TEST_F(RaceEndTest, AStuckPlayerLosesWhereItStandsOnceItsTimeAfterTheRivalIsOut) {
    RivalWinsWhileThePlayerIsStuck();
    const float grace = Game().timeToFinishAfterRival;
    ASSERT_GT(grace, 0.f);
    ASSERT_LE(grace, 10.f) << "a few seconds, not a long wait";
    StepFrames(static_cast<int>((grace - 0.2f) * 60.f));
    EXPECT_FALSE(IsEndScreenShown()) << "the player still has time to finish";
    EXPECT_FALSE(Finish().PlayerOutOfRace());
    const float stuckAt = race.player->GetTransform().Position().x;
    EXPECT_LT(stuckAt, 30.f);
    EXPECT_EQ(race.player->currentBehaviour->state, BehaviourBase::BehaviourState::Idle);

    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 0.4f));
    EXPECT_TRUE(Finish().PlayerOutOfRace());
    EXPECT_FALSE(Finish().playerHasReachEnd);
    EXPECT_EQ(RealLevel(), 2) << "a loss: the level is played again";
    EXPECT_TRUE(AnimatorOf(*race.player).IsTriggerSet("forceIdleLoose"));
    for (BehaviourBase* b : race.player->behaviours) {
        EXPECT_TRUE(b->freezePlayerControl);
    }
    EXPECT_EQ(race.ui->switchButtonGroup->alpha, 0.f);
    EXPECT_TRUE(Game().endCam->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Game().RaceTimedOut());
    EXPECT_NEAR(race.player->GetTransform().Position().x, stuckAt, 1e-3f) << "lost where it stood";

    // The next race starts clean: the rule is armed again.
    Continue();
    EXPECT_FALSE(Finish().PlayerOutOfRace());
    PlayAndTouch();
    StepFrames(static_cast<int>((grace + 1.f) * 60.f));
    EXPECT_FALSE(IsEndScreenShown()) << "the rival has not won this race yet";
}

TEST_F(RaceEndTest, APlayerWhoFinishesInItsTimeLosesAtTheFinishLine) {
    RivalWinsWhileThePlayerIsStuck();
    StepFrames(60);
    Place(*race.player, FinishX() - 1.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().playerHasReachEnd; }, 1.f));
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 4.f));
    EXPECT_FALSE(Finish().PlayerOutOfRace()) << "the finish line decided, as always";
    EXPECT_TRUE(AnimatorOf(*race.player).IsTriggerSet("forceIdleLoose"));
    EXPECT_EQ(RealLevel(), 2);
}

TEST_F(RaceEndTest, TheTimeCapEndsARaceHeldInTheTutorialFreeze) {
    options.raceTimeCap = 6.f;
    StartGame(1);
    PlayAndTouch();
    // The racer runs into the tutorial zone (3.5 s away), the game freezes, and nobody presses a
    // button.
    ASSERT_TRUE(RunUntil([] { return engine::Time::TimeScale() == 0.f; }, 5.f));
    EXPECT_FALSE(IsEndScreenShown());
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 3.f));
    EXPECT_TRUE(Game().RaceTimedOut());
    EXPECT_TRUE(Finish().PlayerOutOfRace());
    EXPECT_EQ(RealLevel(), 1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f) << "the clock runs again for the end screen";
}

} // namespace

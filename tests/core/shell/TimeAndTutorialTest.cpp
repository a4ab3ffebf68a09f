/*
 * Checks how time warps, pauses, new games and tutorial pop-ups act on the running game.
 * TimeInGame brings the game past its start screen and keeps the unscaled physics step, against
 * which the tests compare the fixed step. A warp is started through the time manager, takes hold
 * at the next update and is timed in real seconds, so the tests count frames of 1/60 s whatever
 * the time scale. The pop-up tests work on the same game through its tutorial manager, and the
 * last test compares tutorial priorities without a game.
 */
#include "GameCycleFixture.h"

#include "core/TimeManager.h"
#include "core/TutorialManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/render/Texture.h"

#include <climits>

using namespace shelltest;

namespace {

// Sets just the duration and the curve; the other settings keep their defaults, with which a warp
// of positive duration does start.
TimewarpSettings Warp(float duration, engine::AnimationCurve curve) {
    TimewarpSettings warp;
    warp.DurationTimewarp = duration;
    warp.TimeScaleSinceStartWarp = std::move(curve);
    return warp;
}

} // namespace

// The real game, started and playing (past its start screen).
class TimeInGame : public GameCycleFixture {
protected:
    void SetUp() override {
        GameCycleFixture::SetUp();
        StartGame();
        ClickPlay();
        // A failed assertion in SetUp skips the test body, so no test runs against a game that is
        // still stopped.
        ASSERT_TRUE(game.Core().IsGameRunning()) << game.Core().StoppedAt();
        time = game.Core().TimeManager;
        fixed0 = time->FixedDTInit();
        // With a step of 0, each comparison with fixed0 times a scale would hold trivially.
        ASSERT_GT(fixed0, 0.f);
    }
    TimeManager* time = nullptr;
    float fixed0 = 0.f;
};

TEST_F(TimeInGame, ConstantWarpHoldsItsScaleForOneRealSecondThenNormalTimeReturns) {
    time->StartTimeWarp(Warp(1.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.25f)));
    EXPECT_TRUE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f) << "the scale changes only at the next update";

    // 58 frames of 1/60 s: still inside the second.
    for (int frame = 0; frame < 58; ++frame) {
        StepFrames();
        ASSERT_FLOAT_EQ(engine::Time::TimeScale(), 0.25f) << "frame " << frame;
        ASSERT_FLOAT_EQ(engine::Time::FixedDeltaTime(), fixed0 * 0.25f) << "frame " << frame;
    }
    // 62 frames are 1.03 real seconds, just past the end. Measured in game time at scale 0.25 they
    // would be about 0.26 s and the warp would still run.
    StepFrames(4);
    EXPECT_FALSE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), fixed0);
}

TEST_F(TimeInGame, PauseFreezesTheWarpClockAndResumingContinuesIt) {
    time->StartTimeWarp(Warp(1.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.25f)));
    StepFrames(30);
    const float atPause = time->TimeSinceTimeWarp();
    EXPECT_NEAR(atPause, 0.5f, 1e-4f);

    game.Core().TogglePause(true, false);
    // The time scale stays at 0.25 during the pause: the warp is held, not cancelled.
    StepFrames(120); // two real seconds: a running clock would have ended the warp
    EXPECT_TRUE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(time->TimeSinceTimeWarp(), atPause);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.25f);

    game.Core().TogglePause(false, false);
    // 30 frames before the pause and 25 after it make 0.92 s, still inside the warp; the next 8
    // bring it to 1.05 s and end it.
    StepFrames(25);
    EXPECT_TRUE(time->IsTimeWarping());
    EXPECT_NEAR(time->TimeSinceTimeWarp(), atPause + 25.f / 60.f, 1e-4f);
    StepFrames(8);
    EXPECT_FALSE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST_F(TimeInGame, NewGameEndsARunningWarpAtOnce) {
    time->StartTimeWarpBulletTime();
    ASSERT_TRUE(time->IsTimeWarping()) << "the authored bullet time should be a usable warp";
    StepFrames(10);
    ASSERT_LT(engine::Time::TimeScale(), 1.f);
    // No frame is stepped after this call, so the checks below show that the scale and the physics
    // step are restored inside it and not at the next update.
    game.Core().OnNewGame();
    EXPECT_FALSE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), fixed0);
}

TEST_F(TimeInGame, ChangeTimeScaleScalesThePhysicsStepWithIt) {
    struct Case {
        float asked;
        float scale;
    };
    // The last case asks for a negative scale and gets 0. Unlike a warp, the change applies at
    // once, so no frame is stepped.
    for (const Case c : {Case{2.f, 2.f}, Case{0.5f, 0.5f}, Case{0.f, 0.f}, Case{-1.f, 0.f}}) {
        SCOPED_TRACE(c.asked);
        time->ChangeTimeScaleTo(c.asked);
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), c.scale);
        EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), fixed0 * c.scale);
    }
    // The last case left time standing still; Reset has to bring back both the scale and the step.
    time->Reset();
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), fixed0);
}

TEST_F(TimeInGame, CurveValuesBelowZeroStopTimeWhileTheRealClockEndsTheWarp) {
    // From -1 to 1 over the warp: negative for its first half.
    time->StartTimeWarp(Warp(1.f, engine::AnimationCurve::Linear(0.f, -1.f, 1.f, 1.f)));
    // After 20 frames the curve is at -1 + 2 x 0.33 = -0.33, which is held at 0. Since game time
    // now stands still, only a real clock can carry the warp on to its positive half.
    StepFrames(20);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.f);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.f);
    StepFrames(22); // 0.7 s: the curve is at 0.4
    EXPECT_NEAR(engine::Time::TimeScale(), 0.4f, 0.01f);
    // 62 frames in all, 1.03 s: the warp is over and the scale goes back to 1 rather than staying
    // near the curve's end.
    StepFrames(20);
    EXPECT_FALSE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST_F(TimeInGame, WarpsSwitchedOffOrWithoutDurationAreIgnored) {
    TimewarpSettings off = Warp(1.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.25f));
    off.IsInGame = false;
    const TimewarpSettings cases[] = {off, Warp(0.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.25f)),
                                      Warp(-1.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.25f))};
    for (const TimewarpSettings& warp : cases) {
        time->StartTimeWarp(warp);
        // A warp changes the scale only at an update, so checking straight after the call would
        // prove nothing.
        StepFrames(2);
        EXPECT_FALSE(time->IsTimeWarping());
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
    }
}

TEST_F(TimeInGame, RestartingAWarpRestartsItsClock) {
    const TimewarpSettings warp = Warp(1.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.5f));
    time->StartTimeWarp(warp);
    StepFrames(45);
    time->StartTimeWarp(Warp(1.f, engine::AnimationCurve::Constant(0.f, 1.f, 0.25f)));
    // The second start was only 0.75 s ago, so the warp still runs. The scale of 0.25 instead of
    // 0.5 also shows that the second curve replaced the first.
    StepFrames(45); // 1.5 s since the first start
    EXPECT_TRUE(time->IsTimeWarping());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.25f);
}

using TutorialPopup = GameCycleFixture;

TEST_F(TutorialPopup, ShowingPausesAndPlaysItsSoundAndHidingResumes) {
    StartGame();
    ClickPlay();
    CoreGameManager& core = game.Core();
    TutorialManager& tutorials = *core.TutoManager;
    ASSERT_EQ(tutorials.soundOnShow.TypeSound.valStandard, SoundRef::Core_SoftClick) << "authored sound";
    // Drops what was played up to here, so that the count below covers the pop-up alone.
    engine::AudioMixer::Instance().ClearHistory();

    tutorials.ShowTutoPopup();
    EXPECT_TRUE(tutorials.IsShowingTutorialPopup());
    EXPECT_TRUE(core.IsPaused());
    EXPECT_FALSE(core.IsGameRunning());
    EXPECT_EQ(core.StoppedAt(), "game paused or tuto");
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f) << "the pop-up pauses the game, not time";
    StepFrames();
    const auto& played = engine::AudioMixer::Instance().History();
    ASSERT_EQ(played.size(), 1u);
    // Either clip is accepted, so the test does not depend on which one is chosen.
    EXPECT_TRUE(played[0].clip == "click" || played[0].clip == "click_soft") << played[0].clip;
    // The voice lives under the tutorial manager, which played it.
    ASSERT_NE(tutorials.soundOnShow.audio1.Get(), nullptr);
    EXPECT_EQ(tutorials.soundOnShow.audio1.Get()->GetTransform().Parent(), &tutorials.GetTransform());

    tutorials.OnHideCurrentTutoPopup();
    EXPECT_FALSE(tutorials.IsShowingTutorialPopup());
    EXPECT_FALSE(core.IsPaused());
    EXPECT_TRUE(core.IsGameRunning()) << core.StoppedAt();
}

TEST_F(TutorialPopup, TheFirstLevelsEntryLoadsItsPictureOnlyWhenAsked) {
    StartGame();
    InfoTutorial* first = game.Core().TutoManager->TutorialFor("FirstLevel");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game.Core().TutoManager->TutorialFor("NoSuchTutorial"), nullptr);
    // Checking the integrity must not load the picture: IsLoaded is still false afterwards, and
    // the call to Sprite() below is what loads it.
    EXPECT_TRUE(first->assetPopup.CheckIntegrity());
    EXPECT_FALSE(first->assetPopup.IsLoaded());
    engine::Sprite* picture = first->assetPopup.Sprite();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->texture, nullptr);
    EXPECT_GT(picture->texture->Width(), 0);
    EXPECT_TRUE(first->assetPopup.UnloadSprite(false));
    EXPECT_FALSE(first->assetPopup.IsLoaded());
}

TEST(InfoTutorialOrder, ComparesByPriorityWithoutOverflow) {
    struct Case {
        int a;
        int b;
        int sign;
    };
    const Case cases[] = {{1, 5, -1},       {5, 1, 1},        {3, 3, 0},
                          {INT_MIN, 1, -1}, {INT_MAX, -1, 1}, {-2, INT_MAX, -1}};
    for (const Case& c : cases) {
        InfoTutorial a;
        InfoTutorial b;
        a.PriorityHelp = c.a;
        b.PriorityHelp = c.b;
        const int result = a.CompareTo(b);
        // Reduces the result to -1, 0 or 1, because only the sign of CompareTo matters and not its
        // size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

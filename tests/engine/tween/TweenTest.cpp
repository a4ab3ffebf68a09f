/*
 * Checks tweens by advancing time by hand and comparing the driven values, the order of callbacks
 * and the number of live tweens. A test creates a tween through the manager, chains settings on
 * the returned handle, moves it on with Step(), or with Frames() where the time scale matters, and
 * then reads what the setter wrote. The manager is a singleton shared by the tests, so the fixture
 * kills its tweens before and after each one.
 */
#include "TweenTestSupport.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

using engine::Ease;
using engine::LogLevel;
using engine::LoopType;
using engine::ScopedLogCapture;
using engine::Tween;

namespace {
class TweenTest : public test::TweenFixture {
protected:
    // Both accessors capture this and reach value only when the manager calls them, so a test may
    // still change value after creating the tween. Two such tweens alive at once would write the
    // same member.
    Tween FloatTo(float end, float duration) {
        return tweens.To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    float value = 0.f;
};
} // namespace

TEST_F(TweenTest, StartsFromTheValueAtItsStartAndLandsOnTheEnd) {
    Tween t = FloatTo(10.f, 1.f).OnStart(Note("start")).OnComplete(Note("complete")).OnKill(Note("kill"));
    value = 2.f; // changed after creation: the tween starts from here
    Step(0.5f);
    // 2 + (10 - 2) * 0.5; a start value read at creation would give 5 here.
    EXPECT_FLOAT_EQ(value, 6.f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_FLOAT_EQ(t.Elapsed(), 0.5f);
    Step(0.75f); // overshoots the end: held at the end value
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(events, (std::vector<std::string>{"start", "complete", "kill"}));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

// A frame that lands exactly on the end of a pass shows that end: frame 4 of the restart cases
// reads 1, not 0, and the jump back shows only in frame 5 as 0.25. A yoyo of two passes rests on
// the start value, because its second pass runs from 1 to 0.
TEST_F(TweenTest, LoopsRestartYoyoAndEndless) {
    const struct {
        const char* name;
        int loops;
        LoopType type;
        std::vector<float> expected; // after each frame of 0.25 s on a 1 s tween from 0 to 1
        bool activeAfter;
    } cases[] = {
        {"restart twice",
         2,
         LoopType::Restart,
         {0.25f, 0.5f, 0.75f, 1.f, 0.25f, 0.5f, 0.75f, 1.f, 1.f},
         false},
        {"yoyo twice", 2, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1.f, 0.75f, 0.5f, 0.25f, 0.f, 0.f}, false},
        {"yoyo three times",
         3,
         LoopType::Yoyo,
         {0.25f, 0.5f, 0.75f, 1.f, 0.75f, 0.5f, 0.25f, 0.f, 0.25f},
         true},
        {"endless yoyo", -1, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1.f, 0.75f, 0.5f, 0.25f, 0.f, 0.25f}, true},
        {"endless restart",
         -1,
         LoopType::Restart,
         {0.25f, 0.5f, 0.75f, 1.f, 0.25f, 0.5f, 0.75f, 1.f, 0.25f},
         true},
        {"zero counts as one",
         0,
         LoopType::Restart,
         {0.25f, 0.5f, 0.75f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f},
         false},
    };
    for (const auto& c : cases) {
        // A tween still looping from the previous case would go on writing value, so it is ended
        // first. The reset matters too, because the next tween takes its start from value.
        tweens.KillAll();
        value = 0.f;
        int completed = 0;
        Tween t = FloatTo(1.f, 1.f).SetLoops(c.loops, c.type).OnComplete([&] { ++completed; });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            Step(0.25f);
            EXPECT_NEAR(value, c.expected[i], 1e-5f) << c.name << " frame " << i;
        }
        EXPECT_EQ(t.IsActive(), c.activeAfter) << c.name;
        EXPECT_EQ(completed, c.activeAfter ? 0 : 1) << c.name;
    }
}

// Steps of 0.25 s are exact in binary, so they add no rounding of their own over 1500 s. The extra
// step is half a pass of 0.5 s.
TEST_F(TweenTest, EndlessLoopKeepsRunningLongAfterStart) {
    FloatTo(1.f, 0.5f).SetLoops(-1, LoopType::Yoyo);
    Step(0.25f, 6000); // 25 minutes: 3000 passes, an even count ends back at the start
    EXPECT_NEAR(value, 0.f, 1e-4f);
    Step(0.25f);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    EXPECT_EQ(tweens.ActiveCount(), 1);
}

TEST_F(TweenTest, DelayHoldsTheStartAndItsLeftoverIsPlayed) {
    Tween t = FloatTo(1.f, 1.f).SetDelay(0.5f).OnStart(Note("start"));
    value = 0.f;
    Step(0.3f);
    EXPECT_FLOAT_EQ(value, 0.f);
    EXPECT_TRUE(events.empty());
    value = 0.2f; // still waiting: the start value is read when the delay ends
    Step(0.3f);
    EXPECT_EQ(events, std::vector<std::string>{"start"});
    // The two steps make 0.6 s, 0.1 s more than the delay, and that rest is played in the same
    // update. Elapsed() leaves the delay out.
    EXPECT_NEAR(value, 0.2f + 0.8f * 0.1f, 1e-5f);
    EXPECT_NEAR(t.Elapsed(), 0.1f, 1e-5f);
}

TEST_F(TweenTest, EaseShapesTheValue) {
    FloatTo(8.f, 1.f).SetEase(Ease::InQuad);
    Step(0.5f);
    // InQuad squares the progress: 0.5 * 0.5 is a quarter of the way to 8.
    EXPECT_FLOAT_EQ(value, 2.f);
}

// A plain kill leaves the value where it was, 10 * 0.5 / 2 = 2.5, while the other three write the
// end value first. The kill callback comes last in all four.
TEST_F(TweenTest, KillVersusComplete) {
    const struct {
        const char* name;
        void (*stop)(Tween&);
        float value;
        std::vector<std::string> events;
    } cases[] = {
        {"kill", [](Tween& t) { t.Kill(); }, 2.5f, {"start", "kill"}},
        {"kill completing", [](Tween& t) { t.Kill(true); }, 10.f, {"start", "complete", "kill"}},
        {"complete", [](Tween& t) { t.Complete(); }, 10.f, {"start", "complete", "kill"}},
        {"complete without callbacks", [](Tween& t) { t.Complete(false); }, 10.f, {"start", "kill"}},
    };
    for (const auto& c : cases) {
        value = 0.f;
        events.clear();
        Tween t = FloatTo(10.f, 2.f).OnStart(Note("start")).OnComplete(Note("complete")).OnKill(Note("kill"));
        Step(0.5f);
        c.stop(t);
        EXPECT_FLOAT_EQ(value, c.value) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_FALSE(t.IsActive()) << c.name;
        Step(0.5f); // nothing moves any more
        EXPECT_FLOAT_EQ(value, c.value) << c.name;
    }
}

TEST_F(TweenTest, CompletingBeforeTheStartRunsTheStartToo) {
    value = 3.f;
    FloatTo(10.f, 1.f).SetDelay(5.f).SetId(4).OnStart(Note("start")).OnComplete(Note("complete"));
    EXPECT_EQ(tweens.Complete(4), 1);
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "complete"}));
}

TEST_F(TweenTest, EndlessTweenCompletesOnItsEndValue) {
    Tween t =
        FloatTo(1.f, 1.f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine).OnComplete(Note("complete"));
    Step(0.25f, 5); // going back
    EXPECT_FLOAT_EQ(t.Duration(false), 1.f);
    EXPECT_FLOAT_EQ(t.Duration(), -1.f);
    t.Complete();
    // After 1.25 s the yoyo is a quarter into its way back, yet completing goes to the end value
    // 1, not to the start the current pass is heading for.
    EXPECT_FLOAT_EQ(value, 1.f);
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
}

// Ids match as a whole, so "slower" does not find "slow". A literal and a std::string with the
// same text are one id, and several tweens may share it.
TEST_F(TweenTest, KillAndCompleteById) {
    float a = 0.f, b = 0.f, c = 0.f;
    tweens.To([&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f).SetId("slow");
    tweens.To([&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f).SetId(7);
    tweens.To([&] { return c; }, [&](float v) { c = v; }, 1.f, 1.f).SetId("slow").OnComplete(Note("c done"));
    Step(0.5f);

    EXPECT_EQ(tweens.Kill("slower"), 0);
    EXPECT_EQ(tweens.Kill(8), 0);
    EXPECT_EQ(tweens.Kill(7), 1);
    EXPECT_EQ(tweens.Complete(std::string("slow")), 2);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(c, 1.f);
    EXPECT_EQ(events, std::vector<std::string>{"c done"});
    EXPECT_EQ(tweens.ActiveCount(), 0);
    EXPECT_EQ(tweens.Kill(engine::TweenId()), 0); // "no id" selects nothing
}

TEST_F(TweenTest, ObjectIdsAndTargetsSelectTheirTweens) {
    int pieceA = 0, pieceB = 0;
    float a = 0.f, b = 0.f;
    tweens.To([&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f)
        .SetId(engine::TweenId::Object(&pieceA))
        .SetTarget(&pieceA);
    tweens.To([&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f)
        .SetId(engine::TweenId::Object(&pieceB))
        .SetTarget(&pieceB);
    EXPECT_EQ(tweens.Kill(engine::TweenId::Object(&pieceA)), 1);
    EXPECT_EQ(tweens.CompleteTarget(&pieceB, false), 1);
    EXPECT_FLOAT_EQ(a, 0.f);
    EXPECT_FLOAT_EQ(b, 1.f);
}

TEST_F(TweenTest, StaleHandleIsRefusedAfterItsSlotIsReused) {
    Tween old = FloatTo(1.f, 0.1f);
    Step(0.2f);
    ASSERT_FALSE(old.IsActive());

    float other = 0.f;
    Tween fresh =
        tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.f).OnKill(Note("fresh kill"));
    // Both handles now hold the same index, so the index alone cannot tell them apart. Without
    // reuse the calls on old below would prove nothing, hence the assertion.
    ASSERT_EQ(fresh.Ref().index, old.Ref().index); // the freed slot is taken again
    old.Kill();
    old.Complete();
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_TRUE(events.empty());

    ScopedLogCapture log;
    old.SetEase(Ease::OutBounce).SetLoops(3).OnComplete(Note("never"));
    EXPECT_EQ(log->Count(LogLevel::Warning, "(stale handle)"), 3);
    Step(1.f);
    EXPECT_FLOAT_EQ(other, 1.f); // linear, one loop: the old handle changed nothing
    // Had SetLoops(3) reached the fresh tween, it would still be running after 1 s and its kill
    // callback would not have fired.
    EXPECT_TRUE(events.empty() == false && events.back() == "fresh kill");
    EXPECT_FALSE(Tween().IsActive());
}

// Each 0.1 s step ends the 20 tweens of its round, so 1000 are made but no more than 20 live at
// once. Without reuse the pool would need 1000 slots.
TEST_F(TweenTest, SlotsAreReusedSoThePoolStopsGrowing) {
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 20; ++i) {
            FloatTo(1.f, 0.05f).OnComplete([] {});
        }
        Step(0.1f);
    }
    EXPECT_EQ(tweens.Capacity(), 64);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, UnscaledTweenRunsUnderTimeScaleZeroWhileAScaledOneStandsStill) {
    // The accessors capture these locals by reference. The scaled tween is still alive when the
    // test returns, and TearDown() kills it before another update can run.
    float scaled = 0.f, unscaled = 0.f;
    tweens.To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.f, 1.f);
    tweens.To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.f, 1.f).SetUpdate(true);
    engine::Time::SetTimeScale(0.f);
    // Frames() goes through the engine clock, which Step() bypasses. 30 frames are 0.5 s of real
    // time, but 0 s of scaled time here and 0.25 s at the time scale of 0.5 below.
    Frames(30, 1.f / 60.f);
    EXPECT_FLOAT_EQ(scaled, 0.f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    engine::Time::SetTimeScale(0.5f);
    Frames(30, 1.f / 60.f);
    EXPECT_NEAR(scaled, 0.25f, 1e-4f);
    EXPECT_NEAR(unscaled, 1.f, 1e-4f);
}

// The tutorial freeze: the time scale slides to 0 on the scaled clock while a pulse runs on the
// unscaled one; ending it kills everything (the pulse restores its scale on kill) and sets the
// time scale back with a tween of zero duration, which lands although scaled time stands still.
TEST_F(TweenTest, FreezeAndReleaseOfTheTimeScale) {
    using engine::Time;
    float buttonScale = 1.f;
    // This tween slows itself: its setter lowers the time scale, which shortens the scaled time
    // its next update gets. After 100 frames, 1.67 s of real time, its 0.25 s have still not
    // passed, so KillAll() below counts it as live.
    tweens.To(&Time::TimeScale, &Time::SetTimeScale, 0.f, 0.25f).SetEase(Ease::OutSine).SetId("slow");
    tweens.To([&] { return buttonScale; }, [&](float v) { buttonScale = v; }, 1.3f, 0.5f)
        .SetLoops(-1, LoopType::Yoyo)
        .SetEase(Ease::InOutSine)
        .SetUpdate(true)
        .OnKill([&] { buttonScale = 1.f; });
    Frames(100, 1.f / 60.f);
    EXPECT_LT(Time::TimeScale(), 0.05f);
    // 1.67 s are three passes of 0.5 s and a third of the fourth, so the pulse is on its way back
    // from 1.3.
    EXPECT_GT(buttonScale, 1.f);

    EXPECT_EQ(tweens.KillAll(false), 2);
    EXPECT_FLOAT_EQ(buttonScale, 1.f);
    tweens.To(&Time::TimeScale, &Time::SetTimeScale, 1.f, 0.f);
    // Read between creation and update: even a tween of zero duration writes nothing until the
    // manager updates.
    const float frozen = Time::TimeScale();
    tweens.Update(0.f, 0.f);
    EXPECT_LT(frozen, 0.05f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.f);
}

TEST_F(TweenTest, CallbacksMayCreateKillAndReplaceTweens) {
    // A chain: each completion starts the next tween, which starts in the following update.
    float chained = 0.f;
    FloatTo(1.f, 0.1f).OnComplete([&] {
        tweens.To([&] { return chained; }, [&](float v) { chained = v; }, 5.f, 0.1f)
            .OnComplete(Note("second"));
    });
    // The first tween's unused 0.1 s is not handed to the one created in its completion, or
    // chained would already be 5.
    Step(0.2f);
    EXPECT_FLOAT_EQ(chained, 0.f);
    Step(0.05f);
    EXPECT_NEAR(chained, 2.5f, 1e-4f);
    Step(0.05f);
    EXPECT_EQ(events, std::vector<std::string>{"second"});

    // A tween that kills itself from its own update, and one that kills all from its completion.
    Tween self;
    // The handle exists only once the chain has returned, so self is declared first and captured
    // by reference for the callback to read later.
    self = FloatTo(1.f, 1.f).OnUpdate([&] { self.Kill(); }).OnKill(Note("self killed"));
    float other = 0.f;
    // This KillAll() runs inside the manager's own update, which has to cope with tweens ending
    // under it, the completing one included.
    tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.f, 0.01f).OnComplete([&] {
        tweens.KillAll();
    });
    tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.f, 5.f).OnKill(Note("long killed"));
    Step(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"second", "self killed", "long killed"}));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, VectorColourAlphaAndRotationValues) {
    engine::Vector3 position{0.f};
    engine::Color color{1.f, 0.f, 0.f, 1.f};
    engine::Color faded{0.f, 0.f, 1.f, 1.f};
    engine::Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    float last = -1.f;
    tweens.ToVector3([&] { return position; }, [&](const engine::Vector3& v) { position = v; },
                     {2.f, 4.f, -2.f}, 1.f);
    tweens.ToColor([&] { return color; }, [&](const engine::Color& c) { color = c; }, {0.f, 1.f, 0.f, 0.f},
                   1.f);
    tweens.ToAlpha([&] { return faded; }, [&](const engine::Color& c) { faded = c; }, 0.f, 1.f);
    tweens.ToRotation([&] { return rotation; }, [&](const engine::Quaternion& q) { rotation = q; },
                      engine::math::Euler(0.f, 90.f, 0.f), 1.f);
    tweens.Value(10.f, 20.f, 1.f, [&](float v) { last = v; });
    Step(0.5f);
    faded.b = 0.5f; // another writer of the colour: the alpha tween keeps its channels
    Step(0.25f);
    // The steps add up to 0.75 of each tween: position.x is 2 * 0.75, the rotation 90 * 0.75 =
    // 67.5 degrees and last 10 + 10 * 0.75 = 17.5.
    EXPECT_NEAR(position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(position.z, -1.5f, 1e-5f);
    EXPECT_NEAR(color.r, 0.25f, 1e-5f);
    EXPECT_NEAR(color.g, 0.75f, 1e-5f);
    EXPECT_NEAR(color.a, 0.25f, 1e-5f);
    // Alpha runs from 1 to 0, so 0.25 is left, while the blue written from outside survives.
    EXPECT_NEAR(faded.a, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(faded.b, 0.5f);
    EXPECT_NEAR(engine::math::Angle(rotation, engine::math::Euler(0.f, 67.5f, 0.f)), 0.f, 0.05f);
    EXPECT_FLOAT_EQ(last, 17.5f);
}

TEST_F(TweenTest, MissingAccessorsAreACallerError) {
    EXPECT_THROW(tweens.To(
                     nullptr, [](float) {}, 1.f, 1.f),
                 std::invalid_argument);
    EXPECT_THROW(tweens.Value(0.f, 1.f, 1.f, nullptr), std::invalid_argument);
    // The refused calls must leave no tween behind, or a later update would call an empty
    // accessor.
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

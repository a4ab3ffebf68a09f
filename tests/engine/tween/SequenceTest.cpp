/*
 * Plays tween sequences with hand-chosen time steps and compares the values and the order of
 * callbacks with a timeline worked out beforehand. A test builds a sequence from tweens, intervals
 * and callbacks, then moves the clock with Step; building has to come first, because a sequence is
 * locked once it has started. Note makes callbacks that add their text to events, the shared
 * record that the order checks read.
 */
#include "TweenTestSupport.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

using engine::Ease;
using engine::LogLevel;
using engine::LoopType;
using engine::ScopedLogCapture;
using engine::Sequence;
using engine::Tween;

namespace {
class SequenceTest : public test::TweenFixture {
protected:
    // Makes a tween that reads and writes target by reference and records its start and its end.
    // The target must outlive the tween, which is why the tests pass members of the fixture.
    Tween Track(float& target, float end, float duration, const std::string& name) {
        return tweens.To([&target] { return target; }, [&target](float v) { target = v; }, end, duration)
            .OnStart(Note(name + " start"))
            .OnComplete(Note(name + " done"));
    }
    // Each test runs on a new fixture object, so these start at 0 without a reset.
    float a = 0.f, b = 0.f, c = 0.f;
};
} // namespace

TEST_F(SequenceTest, AppendJoinInsertIntervalsAndCallbacksRunInTimelineOrder) {
    Sequence s = tweens.NewSequence();
    s.AppendCallback(Note("begin"))
        .Append(Track(a, 1.f, 1.f, "a"))         // 0 .. 1
        .Join(Track(b, 1.f, 0.5f, "b"))          // 0 .. 0.5, with a
        .AppendInterval(0.5f)                    // 1 .. 1.5
        .AppendCallback(Note("after interval"))  // 1.5
        .Append(Track(c, 1.f, 1.f, "c"))         // 1.5 .. 2.5
        .InsertCallback(0.75f, Note("at 0.75")); // placed by time, not by call order
    s.OnComplete(Note("sequence done"));
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);

    Step(0.25f);
    // One step, two rates: a has done 0.25 of 1 s, while b has done 0.25 of 0.5 s and is already
    // at 0.5.
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(c, 0.f); // not reached: untouched
    Step(0.25f, 4);          // 1.25 s
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_FLOAT_EQ(c, 0.f);
    Step(0.5f); // 1.75 s
    EXPECT_FLOAT_EQ(c, 0.25f);
    Step(1.f);
    EXPECT_FLOAT_EQ(c, 1.f);
    EXPECT_FALSE(s.IsActive());
    // The order follows the timeline: b ends at 0.5, the inserted callback fires at 0.75 and a
    // ends at 1, although the callback was added last.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "a start", "b start", "b done", "at 0.75", "a done",
                                                "after interval", "c start", "c done", "sequence done"}));
}

TEST_F(SequenceTest, OneLongStepCrossesEveryItemOnceInOrder) {
    Sequence s = tweens.NewSequence();
    s.Append(Track(a, 1.f, 1.f, "a")).AppendCallback(Note("mid")).Append(Track(b, 2.f, 1.f, "b"));
    // The step is far longer than the 2 s sequence. Items must still run one after another, so b
    // starts after "mid" and not together with a.
    Step(10.f);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 2.f);
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "a done", "mid", "b start", "b done"}));
}

// The perfect badge: the same scale grows with one ease, then shrinks with another, then the
// badge is removed. The shrink must not write its start value while the growth is playing.
TEST_F(SequenceTest, TweensOnOneValueTakeTurns) {
    float scale = 0.f;
    const auto scaleTo = [&](float end, float duration) {
        return tweens.To([&] { return scale; }, [&](float v) { scale = v; }, end, duration);
    };
    bool destroyed = false;
    Sequence s = tweens.NewSequence();
    s.Append(scaleTo(1.f, 0.3f).SetEase(Ease::OutBounce))
        .Append(scaleTo(0.f, 0.2f).SetEase(Ease::OutSine))
        .AppendCallback([&] { destroyed = true; });
    // Halfway through the growth of 0.3 s.
    Step(0.15f);
    EXPECT_NEAR(scale, engine::EaseValue(Ease::OutBounce, 0.5f), 1e-5f);
    Step(0.25f); // 0.4 s: halfway through the shrink, which started from 1
    // The shrink must read its start value when its turn comes. At build time scale was 0, and a
    // start read then would leave it running from 0 to 0.
    EXPECT_NEAR(scale, 1.f - engine::EaseValue(Ease::OutSine, 0.5f), 1e-5f);
    EXPECT_FALSE(destroyed);
    Step(0.2f);
    EXPECT_FLOAT_EQ(scale, 0.f);
    EXPECT_TRUE(destroyed);
}

TEST_F(SequenceTest, LoopsRepeatTheCallbacks) {
    const struct {
        const char* name;
        LoopType type;
        std::vector<std::string> events;
        float end;
    } cases[] = {
        // Restart: every pass starts again at 0 (its callback fires again) with the start values.
        {"restart", LoopType::Restart, {"zero", "mid", "end", "zero", "mid", "end"}, 1.f},
        // Yoyo: the second pass plays back, crossing the callbacks in reverse order.
        {"yoyo", LoopType::Yoyo, {"zero", "mid", "end", "mid", "zero"}, 0.f},
    };
    for (const auto& loop : cases) {
        // The cases share events and a, so both are cleared before the next sequence is built.
        events.clear();
        a = 0.f;
        Sequence s = tweens.NewSequence();
        s.AppendCallback(Note("zero"))
            .Append(tweens.To([this] { return a; }, [this](float v) { a = v; }, 1.f, 1.f))
            .InsertCallback(0.5f, Note("mid"))
            .AppendCallback(Note("end"))
            .SetLoops(2, loop.type);
        Step(0.3f);
        Step(0.6f);
        // This one step runs from 0.9 s over the turn at 1 s and through the whole second pass.
        // With Restart it adds "end", "zero", "mid", "end"; with Yoyo it adds "end", "mid",
        // "zero", so "end" fires once at the turn.
        Step(1.2f); // 2.1 s: both passes done
        EXPECT_EQ(events, loop.events) << loop.name;
        EXPECT_FLOAT_EQ(a, loop.end) << loop.name;
        EXPECT_FALSE(s.IsActive()) << loop.name;
    }
}

TEST_F(SequenceTest, RestartRewindsToTheStartValues) {
    Sequence s = tweens.NewSequence();
    s.Append(tweens.To([this] { return a; }, [this](float v) { a = v; }, 1.f, 1.f))
        .Append(tweens.To([this] { return b; }, [this](float v) { b = v; }, 1.f, 1.f))
        .SetLoops(-1, LoopType::Restart);
    // One pass lasts 2 s, so 2.5 s is 0.5 s into the second. b had reached 1 in the first pass and
    // must be set back even though its own tween has not begun again.
    Step(0.5f, 5); // 2.5 s: second pass, halfway through a
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.f); // rewound, not yet reached again
    // An endless sequence has no total length and reports -1.
    EXPECT_EQ(s.Duration(), -1.f);
}

TEST_F(SequenceTest, NestedSequencePlaysInsideItsParent) {
    Sequence inner = tweens.NewSequence();
    inner.Append(Track(a, 1.f, 0.5f, "a")).AppendCallback(Note("inner end"));
    Sequence outer = tweens.NewSequence();
    outer.AppendInterval(0.5f).Append(inner).Append(Track(b, 1.f, 0.5f, "b"));
    // 0.5 of interval, 0.5 of inner sequence and 0.5 of b. The inner one runs from 0.5 to 1, so at
    // 0.75 its tween is halfway.
    EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
    Step(0.75f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    Step(1.f);
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "a done", "inner end", "b start", "b done"}));
}

TEST_F(SequenceTest, KillAndCompleteReachTheChildren) {
    Tween child = Track(a, 1.f, 1.f, "a").OnKill(Note("a kill"));
    Sequence s = tweens.NewSequence();
    s.Append(child).AppendCallback(Note("end")).SetId("seq");
    Step(0.5f);

    ScopedLogCapture log;
    child.Kill(); // driven by the sequence: refused
    EXPECT_EQ(log->Count(LogLevel::Warning, "Kill ignored: the tween is inside a sequence"), 1);
    EXPECT_TRUE(child.IsActive());

    // Killing by id counts the sequence alone, not its child. The child ends with it and gets its
    // OnKill call, while a stays at 0.5 and neither "a done" nor "end" is recorded.
    EXPECT_EQ(tweens.Kill("seq"), 1);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "a kill"}));

    events.clear();
    a = 0.f;
    Sequence t = tweens.NewSequence();
    t.Append(Track(a, 1.f, 1.f, "a")).AppendCallback(Note("end"));
    // Completing before any step still brings a to its end value. With false, none of the
    // callbacks run, so events stays empty.
    t.Complete(false);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_TRUE(events.empty());
}

TEST_F(SequenceTest, BuildingMistakesAreRefused) {
    ScopedLogCapture log;
    Sequence s = tweens.NewSequence();
    Tween once = Track(a, 1.f, 1.f, "a");
    s.Append(once);
    s.Append(once); // already placed
    Sequence other = tweens.NewSequence();
    other.Append(once); // in another sequence
    s.Append(s);        // itself
    Tween endless = Track(b, 1.f, 1.f, "b").SetLoops(-1, LoopType::Yoyo);
    s.Append(endless);  // plays one loop
    once.SetDelay(3.f); // its timing belongs to the sequence now
    // Two items of 1 s: once counts a single time despite the repeated appends, and the endless
    // tween counts as one loop.
    EXPECT_FLOAT_EQ(s.Duration(), 2.f);
    Step(0.1f);
    s.AppendInterval(1.f); // started: locked
    EXPECT_FLOAT_EQ(s.Duration(), 2.f);
    // The three refusals are the second Append of once, its Append to other, and s appended to
    // itself.
    EXPECT_EQ(log->Count(LogLevel::Warning, "is already in a sequence or is the sequence itself"), 3);
    EXPECT_EQ(log->Count(LogLevel::Warning, "an endless tween inside a sequence plays one loop"), 1);
    EXPECT_EQ(log->Count(LogLevel::Warning, "SetDelay ignored: the tween is inside a sequence"), 1);
    EXPECT_EQ(log->Count(LogLevel::Warning, "AppendInterval ignored: the sequence has started"), 1);
    Step(2.f);
    // One loop of the Yoyo tween is just the forward half, so b ends at 1 and not back at 0.
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_FALSE(s.IsActive());
}

// A looping sequence inside a looping one: every pass of either replays the inner start.
TEST_F(SequenceTest, NestedLoopsReplayTheInnerStart) {
    int starts = 0;
    Sequence inner = tweens.NewSequence();
    inner.AppendCallback([&] { ++starts; })
        .Append(tweens.To([this] { return a; }, [this](float v) { a = v; }, 1.f, 0.5f))
        .SetLoops(2, LoopType::Restart);
    Sequence outer = tweens.NewSequence();
    outer.Append(inner).AppendCallback(Note("outer end")).SetLoops(2, LoopType::Restart);
    // The inner sequence lasts 2 * 0.5 = 1 s, and the outer one plays it twice.
    EXPECT_FLOAT_EQ(outer.Duration(), 2.f);
    Step(0.1f, 13); // 1.3 s: outer second pass, inner first pass at 0.3
    // The inner passes begin at 0, 0.5 and 1.0 s, which makes three starts by 1.3 s. The fourth
    // comes at 1.5 s.
    EXPECT_EQ(starts, 3);
    // 0.3 of 0.5 s gives 0.6. The wider tolerance allows for the rounding that builds up over 13
    // small steps.
    EXPECT_NEAR(a, 0.6f, 1e-4f);
    Step(0.1f, 8);
    EXPECT_EQ(starts, 4);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_EQ(events, (std::vector<std::string>{"outer end", "outer end"}));
    EXPECT_FALSE(outer.IsActive());
}

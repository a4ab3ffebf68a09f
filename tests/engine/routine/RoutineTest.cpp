/*
 * Checks how coroutines started on a component are stepped, made to wait, chained and stopped.
 * StartRoutine runs a body up to its first suspension at once, and later frames resume it when its
 * wait is over. The bodies write to strings or flags owned by the test, so the expected values
 * show both the order of steps and the frame they ran in. Handles and the scheduler's running
 * count then show whether a stop by handle, owner, parent or exception took effect.
 */
#include "EngineFixture.h"

#include "engine/routine/Routine.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

class Host : public Component {};

class Routines : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        host = &scene->CreateGameObject("host").AddComponent<Host>();
    }
    // Not owned: the component belongs to a scene object, so it must not be used once a test has
    // destroyed that object.
    Host* host = nullptr;
    std::vector<std::string> steps;
};

// Adds one entry at the start and one per resume, frames + 1 in all: with 2 frames, started in
// frame 1, it gives step0@1, step1@2 and end@3. The vector is held by reference across suspensions
// and must outlive the routine.
Routine CountFrames(std::vector<std::string>& steps, int frames) {
    for (int i = 0; i < frames; ++i) {
        steps.push_back("step" + std::to_string(i) + "@" + std::to_string(Time::FrameCount()));
        co_await NextFrame{};
    }
    steps.push_back("end@" + std::to_string(Time::FrameCount()));
}

Routine WaitScaled(bool& done, float seconds) {
    co_await WaitForSeconds{seconds};
    done = true;
}

Routine WaitReal(bool& done, float seconds) {
    co_await WaitForSecondsRealtime{seconds};
    done = true;
}

} // namespace

TEST_F(Routines, FirstStepRunsInsideStartThenOneStepPerFrame) {
    StepFrames(1); // frame 1
    const RoutineHandle h = StartRoutine(*host, CountFrames(steps, 2));
    EXPECT_EQ(steps, (std::vector<std::string>{"step0@1"}));
    EXPECT_TRUE(h.IsRunning());
    StepFrames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"step0@1", "step1@2"}));
    StepFrames(1);
    EXPECT_EQ(steps.back(), "end@3");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, ScaledAndRealWaitsUnderTimeScales) {
    struct Case {
        float timeScale;
        int framesForScaledHalfSecond; // -1: never within the frames tried
    };
    // At 60 frames a second, half a second takes 30 frames at full speed. At scale 0.5 each frame
    // adds 1/120 s, hence 60, and at scale 0 the scaled clock stands still.
    const Case cases[] = {{1.f, 30}, {0.5f, 60}, {0.f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        Time::SetTimeScale(c.timeScale);
        bool scaledDone = false, realDone = false;
        StartRoutine(*host, WaitScaled(scaledDone, 0.5f));
        StartRoutine(*host, WaitReal(realDone, 0.5f));
        int scaledFrames = -1, realFrames = -1;
        for (int f = 1; f <= 120; ++f) {
            StepFrames(1);
            // The flag stays true once set, so the check for a negative count keeps the first
            // frame in which it was seen.
            if (scaledDone && scaledFrames < 0) {
                scaledFrames = f;
            }
            if (realDone && realFrames < 0) {
                realFrames = f;
            }
        }
        EXPECT_NEAR(realFrames, 30, 1); // real time ignores the scale
        if (c.framesForScaledHalfSecond < 0) {
            EXPECT_EQ(scaledFrames, -1);
        } else {
            EXPECT_NEAR(scaledFrames, c.framesForScaledHalfSecond, 1);
        }
        // At scale 0 the scaled wait is still pending and refers to scaledDone, which ends with
        // this pass of the loop, so it has to be stopped here.
        RoutineScheduler::StopAll();
    }
}

TEST_F(Routines, StopByHandleEndsOnlyThatRoutine) {
    std::vector<std::string> other;
    const RoutineHandle a = StartRoutine(*host, CountFrames(steps, 100));
    const RoutineHandle b = StartRoutine(*host, CountFrames(other, 100));
    StepFrames(2);
    StopRoutine(a);
    StopRoutine(a); // twice is harmless
    StepFrames(2);
    // One entry from the start plus one for each of two frames makes 3; the other routine ran for
    // all four frames and has 5.
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_EQ(other.size(), 5u);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
}

TEST_F(Routines, DeactivatingTheOwnerStopsItsRoutinesDisablingDoesNot) {
    const RoutineHandle h = StartRoutine(*host, CountFrames(steps, 100));
    host->SetEnabled(false);
    StepFrames(1);
    EXPECT_TRUE(h.IsRunning()); // a disabled component keeps its routines
    host->GetGameObject().SetActive(false);
    // Checked without stepping a frame: the stop happens within SetActive itself.
    EXPECT_FALSE(h.IsRunning());
    const size_t before = steps.size();
    StepFrames(3);
    EXPECT_EQ(steps.size(), before);

    ScopedLogCapture logs;
    // Starting on an inactive owner is refused with a logged error, and the handle that comes back
    // is simply not running.
    EXPECT_FALSE(StartRoutine(*host, CountFrames(steps, 1)).IsRunning());
    EXPECT_EQ(logs->Count(LogLevel::Error, "inactive"), 1);
}

TEST_F(Routines, DestroyingTheOwnerStopsItsRoutines) {
    const RoutineHandle h = StartRoutine(*host, CountFrames(steps, 100));
    Destroy(host->GetGameObject());
    StepFrames(1);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

namespace {
Routine Child(std::vector<std::string>& steps) {
    steps.push_back("child0");
    co_await NextFrame{};
    steps.push_back("child1");
}
// The co_return is what makes this a coroutine. It never suspends, so a parent awaiting it goes on
// in the same frame.
Routine InstantChild(std::vector<std::string>& steps) {
    steps.push_back("instant");
    co_return;
}
Routine Parent(std::vector<std::string>& steps) {
    steps.push_back("parent0");
    co_await InstantChild(steps);
    steps.push_back("parent1");
    co_await Child(steps);
    steps.push_back("parent2@" + std::to_string(Time::FrameCount()));
}
// The lambda reads the caller's variable through the reference, so a change the test makes between
// frames is seen at the next check.
Routine WaitFlag(bool& flag, bool& done) {
    co_await WaitUntil([&] { return flag; });
    done = true;
}
} // namespace

TEST_F(Routines, AwaitingAnotherRoutineResumesWhenItEnds) {
    StepFrames(1);
    StartRoutine(*host, Parent(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"parent0", "instant", "parent1", "child0"}));
    StepFrames(1);
    // The child's end resumes the parent within the same frame: parent2 carries frame 2, not 3.
    EXPECT_EQ(steps, (std::vector<std::string>{"parent0", "instant", "parent1", "child0", "child1", "parent2@2"}));
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

TEST_F(Routines, StoppingAParentStopsTheRoutineItAwaits) {
    const RoutineHandle parent = StartRoutine(*host, Parent(steps));
    // The parent and the child it awaits count separately; the instant child has already ended.
    EXPECT_EQ(RoutineScheduler::RunningCount(), 2u);
    StopRoutine(parent);
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    StepFrames(2);
    EXPECT_EQ(steps.back(), "child0");
}

TEST_F(Routines, WaitUntilChecksEachFrameAfterThisOne) {
    bool flag = true, done = false;
    StartRoutine(*host, WaitFlag(flag, done));
    EXPECT_FALSE(done); // never within the starting frame
    // The flag was true at the start and is cleared before the first check, so a check made while
    // starting would have ended the routine wrongly.
    flag = false;
    StepFrames(3);
    EXPECT_FALSE(done);
    flag = true;
    StepFrames(1);
    EXPECT_TRUE(done);
}

namespace {
// Suspends first so that the exception is thrown while a frame is being stepped, not inside
// StartRoutine.
Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}
} // namespace

TEST_F(Routines, AnExceptionEndsTheRoutineAndIsLogged) {
    ScopedLogCapture logs;
    const RoutineHandle h = StartRoutine(*host, Throws());
    StepFrames(1);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(logs->Count(LogLevel::Error, "boom"), 1);
}

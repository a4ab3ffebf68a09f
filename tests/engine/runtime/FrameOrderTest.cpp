#include "EngineFixture.h"

#include "engine/routine/Routine.h"
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>& out) : _out(out) {}
    void FixedUpdate() override { _out.push_back("FixedUpdate"); }
    void Update() override { _out.push_back("Update"); }
    void LateUpdate() override { _out.push_back("LateUpdate"); }

private:
    std::vector<std::string>& _out;
};

Routine EachFrame(std::vector<std::string>& out) {
    while (true) {
        co_await NextFrame{};
        out.push_back("Routine");
    }
}

class FrameOrder : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Runtime& rt = Runtime::Instance();
        hooks = {rt.AddHook(FramePhase::Input, [this] { log.push_back("Input"); }),
                 rt.AddHook(FramePhase::PhysicsStep, [this] { log.push_back("Physics"); }),
                 rt.AddHook(FramePhase::AfterLateUpdate, [this] { log.push_back("Tweens"); }),
                 rt.AddHook(FramePhase::Render, [this] { log.push_back("Render"); }),
                 rt.AddHook(FramePhase::BetweenFrames, [this] { log.push_back("Between"); })};
        Recorder& r = scene->CreateGameObject("r").AddComponent<Recorder>(log);
        StartRoutine(r, EachFrame(log));
    }
    void TearDown() override {
        for (int id : hooks) {
            Runtime::Instance().RemoveHook(id);
        }
        EngineFixture::TearDown();
    }
    std::vector<int> hooks;
    std::vector<std::string> log;
};

} // namespace

TEST_F(FrameOrder, PhasesRunInTheDocumentedOrder) {
    Time::SetFixedDeltaTime(1.f / 120.f); // two physics steps per 60 fps frame
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Input", "FixedUpdate", "Physics", "FixedUpdate", "Physics", "Update",
                                             "Routine", "LateUpdate", "Tweens", "Render", "Between"}));
}

TEST_F(FrameOrder, FixedStepsFollowScaledTime) {
    Time::SetFixedDeltaTime(0.02f);
    int steps = 0;
    for (int i = 0; i < 60; ++i) {
        StepFrames(1);
        steps += Runtime::Instance().FixedStepsLastFrame();
    }
    EXPECT_EQ(steps, 50); // one second of game time
    Time::SetTimeScale(0.f);
    StepFrames(30);
    EXPECT_EQ(Runtime::Instance().FixedStepsLastFrame(), 0);
    Time::SetTimeScale(0.5f);
    steps = 0;
    for (int i = 0; i < 60; ++i) {
        StepFrames(1);
        steps += Runtime::Instance().FixedStepsLastFrame();
    }
    EXPECT_NEAR(steps, 25, 1);
}

// A slow-motion curve shrinks the step with the time scale; the time left over from the longer
// steps must not become a burst of tiny steps in one frame.
TEST_F(FrameOrder, AShrinkingStepRunsNoBurstOfSteps) {
    Time::SetFixedDeltaTime(0.02f);
    StepFrames(1); // 1/60 s in, one step taken and a part of the next left over
    const float scale = 1e-6f;
    Time::SetTimeScale(scale);
    Time::SetFixedDeltaTime(0.02f * scale);
    int most = 0;
    for (int i = 0; i < 10; ++i) {
        StepFrames(1);
        most = std::max(most, Runtime::Instance().FixedStepsLastFrame());
    }
    // The same steps per scaled second as at full speed: about one per frame, never thousands.
    EXPECT_LE(most, 20);
    EXPECT_GE(most, 1);
}

TEST_F(FrameOrder, TweensAdvanceAfterLateUpdateEachFrame) {
    float value = 0.f;
    TweenManager::Instance().To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.5f);
    StepFrames(15);
    EXPECT_NEAR(value, 0.5f, 0.02f);
    StepFrames(15);
    EXPECT_FLOAT_EQ(value, 1.f);
}

#include "engine/runtime/Runtime.h"

#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/object/ObjectWorld.h"
#include "engine/object/SceneManager.h"
#include "engine/routine/Routine.h"
#include "engine/tween/TweenManager.h"

#include <algorithm>

namespace engine {

Runtime& Runtime::Instance() {
    static Runtime runtime;
    return runtime;
}

int Runtime::AddHook(FramePhase phase, Hook hook) {
    const int id = _nextHookId++;
    _hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void Runtime::RemoveHook(int id) {
    _hooks.erase(std::remove_if(_hooks.begin(), _hooks.end(), [&](const Entry& e) { return e.id == id; }),
                 _hooks.end());
}

void Runtime::RunHooks(FramePhase phase) {
    for (const Entry& e : _hooks) {
        if (e.phase == phase) {
            e.hook();
        }
    }
}

void Runtime::RunFrame(float unscaledDelta, double realtime) {
    ObjectWorld& world = ObjectWorld::Instance();
    trace::Span frameSpan("frame", "frame");
    Time::BeginFrame(unscaledDelta, realtime);
    RunHooks(FramePhase::Input);

    _fixedStepsLastFrame = 0;
    const double step = Time::FixedDeltaTime();
    if (step > 0.0) {
        _fixedAccumulator += Time::DeltaTime();
        // When the step shrinks (a slow-motion curve near 0), the time left over from longer steps
        // would turn into a burst of millions of steps: one frame simulates at most the scaled
        // time of the longest frame.
        const double limit = std::max(static_cast<double>(Time::kMaximumDeltaTime) * Time::TimeScale(), step);
        _fixedAccumulator = std::min(_fixedAccumulator, limit);
        // A small tolerance keeps float sums of exact frame times from dropping a step; relative to
        // the step, so that tiny slow-motion steps do not each gain extra steps.
        const double tolerance = step * 1e-5;
        while (_fixedAccumulator + tolerance >= step) {
            _fixedAccumulator -= step;
            trace::Span physicsSpan("physics", "frame");
            Time::SetInFixedStep(true);
            world.RunFixedUpdate();
            RunHooks(FramePhase::PhysicsStep);
            Time::SetInFixedStep(false);
            ++_fixedStepsLastFrame;
        }
    }

    {
        trace::Span logicSpan("logic", "frame");
        world.RunUpdate();
        RoutineScheduler::ResumeAll();
        world.RunLateUpdate();
        TweenManager::Instance().Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
        RunHooks(FramePhase::AfterLateUpdate);
    }
    {
        trace::Span drawingSpan("drawing", "frame");
        RunHooks(FramePhase::Render);
    }

    trace::Span betweenSpan("between frames", "frame");
    world.FlushDestroyed();
    SceneManager::Update();
    RunHooks(FramePhase::BetweenFrames);
}

void Runtime::ResetWorld() {
    TweenManager::Instance().KillAll();
    SceneManager::UnloadAllNow();
    RoutineScheduler::StopAll();
    ObjectWorld::Instance().Reset();
    Time::Reset();
    _fixedAccumulator = 0.0;
    _fixedStepsLastFrame = 0;
}

void HeadlessDriver::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _virtualTime += _frameTime;
        Runtime::Instance().RunFrame(_frameTime, _virtualTime);
    }
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& predicate, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        Step();
        if (predicate()) {
            return true;
        }
    }
    return false;
}

} // namespace engine

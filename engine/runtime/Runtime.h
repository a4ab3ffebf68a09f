#pragma once
// The frame loop. One frame, in order:
//   1. the clock advances (Time::BeginFrame)
//   2. input hooks
//   3. zero or more fixed steps on scaled time (none under a time scale of 0), each: FixedUpdate of
//      every component, then the physics-step hooks (physics and its trigger and contact notices)
//   4. Update of every component (Start first, for those that have not started)
//   5. staged routines resume
//   6. LateUpdate of every component
//   7. tweens, then the after-late-update hooks
//   8. render hooks
//   9. deferred destruction, scene loads and unloads, between-frames hooks (HTTP completions)
// Facilities above the object layer (physics, rendering, HTTP) plug in through the hooks.

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

enum class FramePhase { Input, PhysicsStep, AfterLateUpdate, Render, BetweenFrames };

class Runtime {
public:
    static Runtime& Instance();

    // Runs one frame that lasted `unscaledDelta` seconds, with the real clock at `realtime`.
    void RunFrame(float unscaledDelta, double realtime);

    using Hook = std::function<void()>;
    // Returns an id for RemoveHook. Hooks of one phase run in the order they were added.
    int AddHook(FramePhase phase, Hook hook);
    void RemoveHook(int id);

    // Fixed steps run in the last frame.
    int FixedStepsLastFrame() const { return _fixedStepsLastFrame; }

    // Destroys every scene and routine and resets the clock: a fresh world (tests, restart).
    void ResetWorld();

private:
    struct Entry {
        int id;
        FramePhase phase;
        Hook hook;
    };
    void RunHooks(FramePhase phase);

    std::vector<Entry> _hooks;
    int _nextHookId = 1;
    double _fixedAccumulator = 0.0; // scaled seconds not yet consumed by fixed steps
    int _fixedStepsLastFrame = 0;
};

// Steps frames of a fixed duration on a virtual clock: no sleeping and no wall time, so runs are
// fast and repeatable.
class HeadlessDriver {
public:
    explicit HeadlessDriver(float frameTime = 1.f / 60.f) : _frameTime(frameTime) {}
    void Step(int frames = 1);
    // Steps until the predicate holds (checked after each frame) or maxFrames pass; returns
    // whether it held.
    bool RunUntil(const std::function<bool()>& predicate, int maxFrames);
    float FrameTime() const { return _frameTime; }
    double VirtualTime() const { return _virtualTime; }

private:
    float _frameTime;
    double _virtualTime = 0.0;
};

} // namespace engine

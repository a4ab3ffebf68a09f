#pragma once
// The physics world, one per process, on Bullet. Each physics step (Step, run by the runtime after
// FixedUpdate once InstallInRuntime has been called):
//   1. colliders, bodies and joints added or changed since the last step enter the world; moved
//      transforms are pushed into it
//   2. the simulation advances by dt (one Bullet step of exactly dt: same inputs, same results)
//   3. dynamic bodies write their poses to their transforms
//   4. trigger notices (exits first for colliders disabled since the last step, then enter / stay /
//      exit per pair) and contact-begin notices go to the components of both objects
// A collider destroyed inside a trigger volume sends its exit at once, while it still exists.
// Steady steps do not allocate.

#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

struct DebugLine {
    Vector3 from{0.f};
    Vector3 to{0.f};
    Color color;
};

class PhysicsWorld {
public:
    static PhysicsWorld& Instance();

    // Registers Step(Time::FixedDeltaTime()) as the runtime's physics-step hook (once; calling it
    // again keeps the one hook). Returns the hook id. Once the hook is gone from the runtime, by
    // UninstallFromRuntime or by Runtime::RemoveHook with that id, the next call installs it again.
    static int InstallInRuntime();
    // Removes that hook, if installed.
    static void UninstallFromRuntime();

    // One physics step of dt seconds; nothing for dt <= 0. Calling it from inside a notice throws
    // std::logic_error.
    void Step(float dt);
    // Pushes every moved transform and pending change into the world now (the step does it itself).
    void SyncTransforms();

    Vector3 Gravity() const;
    void SetGravity(const Vector3& gravity);
    bool QueriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);
    // Whether the joint chains (dynamic bodies without colliders on ball joints, stepped apart
    // from Bullet: see JointChains.cpp) move. Nothing else in the world touches them, so a process
    // whose chains are only looked at and that draws nothing (a headless race and its hair) may
    // hold them still without changing anything else. On by default.
    bool JointChainsMove() const;
    void SetJointChainsMove(bool move);

    // --- Developer view ---
    // While on, every ray cast is remembered (up to a fixed number) for the next CollectDebugLines.
    void SetRecordRays(bool record);
    bool RecordRays() const;
    // Appends the outlines of every collider in the world (static grey, trigger yellow, kinematic
    // cyan, dynamic green, sleeping dark green) and the rays remembered since the last call (a miss
    // white to its end, a hit red to the point and its normal magenta), then forgets the rays.
    void CollectDebugLines(std::vector<DebugLine>& out);

    // --- Facts ---
    int ColliderCount() const;
    int BodyCount() const;
    int ConnectedJointCount() const;
    int64_t StepCount() const;

    // Gravity, trigger queries, joint chains and ray recording back to their defaults.
    void ResetSettings();

private:
    PhysicsWorld() = default;
};

} // namespace engine

// The tie to the frame loop, apart from the rest of the facility: only a program that installs the
// physics step needs the runtime.
#include "engine/base/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Runtime.h"

namespace engine {

namespace {
int g_hookId = 0; // 0: not installed
}

int PhysicsWorld::InstallInRuntime() {
    if (g_hookId == 0) {
        g_hookId = Runtime::Instance().AddHook(FramePhase::PhysicsStep,
                                               [] { PhysicsWorld::Instance().Step(Time::FixedDeltaTime()); });
    }
    return g_hookId;
}

void PhysicsWorld::UninstallFromRuntime() {
    if (g_hookId != 0) {
        Runtime::Instance().RemoveHook(g_hookId);
        g_hookId = 0;
    }
}

} // namespace engine

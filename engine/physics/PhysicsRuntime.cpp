// The tie to the frame loop, apart from the rest of the facility: only a program that installs the
// physics step needs the runtime.
#include "engine/base/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Runtime.h"

#include <memory>

namespace engine {

namespace {

int g_hookId = 0; // 0: not installed

// Rides inside the installed hook, so the record of the install lives exactly as long as the hook.
// Whoever takes it out of the runtime (UninstallFromRuntime, or Runtime::RemoveHook with the id
// InstallInRuntime returned), the next InstallInRuntime installs it again instead of handing back
// the id of a hook that no longer runs, which would leave every later world without physics steps.
struct InstallRecord {
    int id = 0;
    ~InstallRecord() {
        if (g_hookId == id) {
            g_hookId = 0;
        }
    }
};

} // namespace

int PhysicsWorld::InstallInRuntime() {
    if (g_hookId == 0) {
        auto record = std::make_shared<InstallRecord>();
        g_hookId = Runtime::Instance().AddHook(
            FramePhase::PhysicsStep, [record] { PhysicsWorld::Instance().Step(Time::FixedDeltaTime()); });
        record->id = g_hookId;
    }
    return g_hookId;
}

void PhysicsWorld::UninstallFromRuntime() {
    if (g_hookId != 0) {
        const int id = g_hookId;
        g_hookId = 0;
        Runtime::Instance().RemoveHook(id);
    }
}

} // namespace engine

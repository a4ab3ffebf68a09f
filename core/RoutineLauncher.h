#pragma once
// Runs staged routines on behalf of objects that are not components themselves (the telemetry
// kit's pinger and senders run theirs on the core game manager).

#include "engine/routine/Routine.h"

class RoutineLauncher {
public:
    virtual ~RoutineLauncher() = default;
    virtual engine::RoutineHandle StartRoutineTask(engine::Routine routine) = 0;
    virtual void StopRoutineTask(engine::RoutineHandle handle) = 0;
};

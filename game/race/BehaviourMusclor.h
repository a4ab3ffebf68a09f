#pragma once
// The breaker form (`muscle`): breakable walls do not stop it (they are left out of its idle
// mask); a breakable wall within 1.5 ahead at chest height is punched and, 0.2 s later, explodes.
// A hard landing (fall speed above 10) raises a ground-hit effect.

#include "game/race/BehaviourBase.h"

#include "engine/routine/Routine.h"

class Destructables;

class BehaviourMusclor : public BehaviourBase {
public:
    int destructibleMask = 0;             // "Destructible"; set by Init
    engine::Template groundHitFx;         // spawned at a hard landing; empty: none
    engine::Template punchFx;             // spawned where the wall explodes; empty: none
    engine::RoutineHandle destroyRoutine; // the running punch; empty when none

    // The base, then the breaker's masks.
    void Init() override;
    // The punch check, then the base step.
    void behaviourUpdate() override;
    void onGroundHit() override;

    // Punches the breakable wall ahead, unless a punch is already running.
    void frontDetectionCheck();

private:
    engine::Routine punchRoutine(Destructables* wall, engine::Vector3 hitPoint);
};

#pragma once
// The flyer form (`fly`): it ignores gravity and rises all the time at yGravity units/s (plus its
// boost), so it climbs along walls until it clears their top; its speed follows the ground close
// below, or a ceiling close above, and ignores water and ice. Its tornado object shows while it is
// airborne.

#include "game/race/BehaviourBase.h"

class BehaviourFlyer : public BehaviourBase {
public:
    float speedOnTouchTop = 0.f;             // units/s while a ceiling is within 1 above
    engine::GameObject* tornadeFx = nullptr; // shown while airborne; optional

    void onActivate(BehaviourState newState) override;
    // The base step, then the lift; the lift also runs when the base step does nothing (Idle, or
    // frozen by the finish line).
    void behaviourUpdate() override;
    void applyGravity() override {}
    void doOnStateChange() override;
    void onCharacterTypeChange() override;
    float getCurrentSpeed() override;

private:
    void ShowTornado(bool show);
};

/*
 * Matches the speed trails to the movement state, both when a state is handed over and when it
 * later changes, and turns them off when the form is left.
 */
#include "game/race/BehaviourRunner.h"

#include "game/race/RacerPresentation.h"

void BehaviourRunner::SetTrails(bool on) {
    for (RacerTrail* trail : TrailRenderers) {
        if (trail != nullptr) {
            trail->emitting = on;
        }
    }
}

void BehaviourRunner::onActivate(BehaviourState newState) {
    BehaviourBase::onActivate(newState);
    SetTrails(newState == BehaviourState::Running);
}

void BehaviourRunner::doOnStateChange() {
    SetTrails(state == BehaviourState::Running);
}

void BehaviourRunner::onCharacterTypeChange() {
    BehaviourBase::onCharacterTypeChange();
    SetTrails(false);
}

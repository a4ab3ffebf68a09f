/*
 * Shows the snorkel on activation and at each state change, whatever the state, and hides it when
 * the form is left; an unset tuba is skipped.
 */
#include "game/race/BehaviourSwimmer.h"

#include "engine/object/GameObject.h"

void BehaviourSwimmer::ShowSnorkel(bool show) {
    if (tuba != nullptr) {
        tuba->GetGameObject().SetActive(show);
    }
}

void BehaviourSwimmer::onActivate(BehaviourState newState) {
    BehaviourBase::onActivate(newState);
    ShowSnorkel(true);
}

void BehaviourSwimmer::doOnStateChange() {
    ShowSnorkel(true);
}

void BehaviourSwimmer::onCharacterTypeChange() {
    BehaviourBase::onCharacterTypeChange();
    ShowSnorkel(false);
}

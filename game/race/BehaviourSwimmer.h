#pragma once
// The swimmer form (`swim`): its snorkel object shows while the form is active.

#include "game/race/BehaviourBase.h"

class BehaviourSwimmer : public BehaviourBase {
public:
    engine::Transform* tuba = nullptr; // the snorkel object; optional

    void onActivate(BehaviourState newState) override;
    void doOnStateChange() override;
    void onCharacterTypeChange() override;

private:
    void ShowSnorkel(bool show);
};

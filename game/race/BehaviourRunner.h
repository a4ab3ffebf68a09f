#pragma once
// The runner form (`sprint`): its speed trails emit while it runs on ground.

#include "game/race/BehaviourBase.h"

#include <vector>

class RacerTrail;

class BehaviourRunner : public BehaviourBase {
public:
    std::vector<RacerTrail*> TrailRenderers; // on only in Running

    void onActivate(BehaviourState newState) override;
    void doOnStateChange() override;
    void onCharacterTypeChange() override;

private:
    void SetTrails(bool on);
};

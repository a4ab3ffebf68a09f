#pragma once
// On a trigger volume of a level (before an air gap, which the rival's rays do not see): the rival
// entering it flies for flyDuration seconds, then goes back to the form of its previous decision.

#include "engine/object/Component.h"

class AiFlySwitch : public engine::Component {
public:
    float flyDuration = 2.f; // seconds of scaled time
};

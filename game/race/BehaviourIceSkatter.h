#pragma once
// The skater form (`patin`): the base movement with its own speeds (quickest on ice).

#include "game/race/BehaviourBase.h"

class BehaviourIceSkatter : public BehaviourBase {};

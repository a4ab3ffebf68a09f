#pragma once
// One row of the human-animation catalogue (CoreData::allAnimationHumanInfos, entry i for
// EnumAnimationHumanType value i): how a puppet's animator is told to play that animation.

#include "core/data/DataEnums.h"

#include <string>

class InfoAnimationHuman {
public:
    EnumAnimationHumanType AnimationType = EnumAnimationHumanType::None;
    EnumAnimationParameterType ParameterType = EnumAnimationParameterType::None;
    std::string ParameterName; // the animator parameter that starts it
    bool UseRootMotion = false;
    float AnimationSpeed = 1.f;

    // The running game's catalogue row of that type; nullptr (logged) when the catalogue lacks it.
    // A value outside the enumeration throws std::out_of_range naming "AnimType".
    static InfoAnimationHuman* GetInfoAnimationHuman(EnumAnimationHumanType AnimType);
    // The catalogue row of a dance drawn uniformly (the shared random generator) among the rows
    // whose type name holds "dance" (any case), in catalogue order. nullptr (logged) when the
    // catalogue holds no dance.
    static InfoAnimationHuman* GetRandomDanceAnimation();
};

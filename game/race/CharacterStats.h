#pragma once
// A data asset mirroring three tuning values of a movement behaviour. The game reads these values
// from the behaviours themselves (tuned from content/tuning.json), never from this record.

struct CharacterStats {
    float defaultSpeed = 0.f;
    float rampSpeed = 0.f;
    float yGravity = 9.81f;
};

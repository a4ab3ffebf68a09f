#pragma once
// Camera-shake requests, as effects and game code author them. Amplitudes are in hundredths of a
// world unit.

#include "core/data/BaseDataSettings.h"

#include "engine/base/Math.h"

// A fixed shake: the shake curve played over durationSecs of real time, after delaySecs of game
// time.
struct ShakeSettings : public BaseDataSettings {
    engine::Vector2 Factor{0.f};
    float durationSecs = 0.f;
    float delaySecs = 0.f;

    ShakeSettings() = default;
    ShakeSettings(float xFactor, float yFactor, float durationSecs_, float delaySecs_);

    float Force() const { return (Factor.x + Factor.y) * durationSecs; }
    bool IsBiggerThan(const ShakeSettings& other) const { return Force() >= other.Force(); }
};

// A progressive shake: an oscillation at Frequency whose amplitude the owner drives along the
// progressive shake curve.
struct ShakeSettingsProgressive : public BaseDataSettings {
    engine::Vector2 Factor{0.f};
    float Frequency = 0.f;

    ShakeSettingsProgressive() = default;
    ShakeSettingsProgressive(float xFactor, float yFactor, float frequency);

    float Force() const { return Factor.x + Factor.y; }
    bool IsBiggerThan(const ShakeSettingsProgressive& other) const { return Force() >= other.Force(); }
};

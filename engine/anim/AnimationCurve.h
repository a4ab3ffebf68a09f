#pragma once
// A float function of one float defined by keys: between two keys the value follows the cubic
// Hermite spline of their values and tangents (slopes in value per unit of time); before the first
// key and after the last the value is held. Authored curves (fades, shakes, the volume slider to
// decibel conversion) are read through this type.

#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    // Slope arriving at the key (used by the segment before it) and leaving it (the segment after).
    // An infinite slope on either side of a segment makes that segment a step: it keeps the value
    // of its first key until the next key.
    float inTangent = 0.f;
    float outTangent = 0.f;
};

class AnimationCurve {
public:
    static constexpr float kStepTangent = std::numeric_limits<float>::infinity();

    AnimationCurve() = default;
    // Keys in any order; they are sorted by time. A key whose time is already taken (or is not a
    // finite number) is dropped with a warning.
    explicit AnimationCurve(std::span<const Keyframe> keys);
    AnimationCurve(std::initializer_list<Keyframe> keys)
        : AnimationCurve(std::span<const Keyframe>(keys.begin(), keys.size())) {}

    // A straight line from (t0, v0) to (t1, v1); a single key when t0 == t1.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // From (t0, v0) to (t1, v1) with flat tangents at both ends (slow in, slow out).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // The value v from t0 to t1.
    static AnimationCurve Constant(float t0, float t1, float v);

    // The value at `time`: 0 without keys, the key's value with one key. Allocates nothing. A
    // time that is not a number gives the first key's value.
    float Evaluate(float time) const;
    float operator()(float time) const { return Evaluate(time); }

    // Inserts the key at its place by time and returns its index, or -1 (the key is not added)
    // when a key with that time exists already or the time is not finite.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.f, 0.f}); }
    // Ignores an index out of range.
    void RemoveKey(int index);
    void Clear() { _keys.clear(); }

    const std::vector<Keyframe>& Keys() const { return _keys; }
    int Length() const { return static_cast<int>(_keys.size()); }
    // Time of the first and last key (0 without keys).
    float FirstKeyTime() const { return _keys.empty() ? 0.f : _keys.front().time; }
    float LastKeyTime() const { return _keys.empty() ? 0.f : _keys.back().time; }

private:
    std::vector<Keyframe> _keys; // sorted by strictly increasing time
};

} // namespace engine

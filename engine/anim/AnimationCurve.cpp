#include "engine/anim/AnimationCurve.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

AnimationCurve::AnimationCurve(std::span<const Keyframe> keys) {
    _keys.reserve(keys.size());
    for (const Keyframe& key : keys) {
        if (AddKey(key) < 0) {
            Log::Warning("[AnimationCurve] key at time " + std::to_string(key.time) +
                         " dropped: its time is taken by another key or is not a number");
        }
    }
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) {
        return AnimationCurve{Keyframe{t0, v0, 0.f, 0.f}};
    }
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve{Keyframe{t0, v0, 0.f, slope}, Keyframe{t1, v1, slope, 0.f}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) {
        return AnimationCurve{Keyframe{t0, v0, 0.f, 0.f}};
    }
    return AnimationCurve{Keyframe{t0, v0, 0.f, 0.f}, Keyframe{t1, v1, 0.f, 0.f}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    if (t0 == t1) {
        return AnimationCurve{Keyframe{t0, v, 0.f, 0.f}};
    }
    return AnimationCurve{Keyframe{t0, v, 0.f, 0.f}, Keyframe{t1, v, 0.f, 0.f}};
}

int AnimationCurve::AddKey(const Keyframe& key) {
    if (!std::isfinite(key.time)) {
        return -1;
    }
    const auto at = std::lower_bound(_keys.begin(), _keys.end(), key.time,
                                     [](const Keyframe& k, float t) { return k.time < t; });
    if (at != _keys.end() && at->time == key.time) {
        return -1;
    }
    // The insertion may move the storage: the index is taken from the returned iterator afterwards.
    const auto inserted = _keys.insert(at, key);
    return static_cast<int>(inserted - _keys.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < Length()) {
        _keys.erase(_keys.begin() + index);
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) {
        return 0.f;
    }
    // The comparisons below are all false for NaN, which would otherwise pick an arbitrary segment.
    if (std::isnan(time) || time <= _keys.front().time) {
        return _keys.front().value;
    }
    if (time >= _keys.back().time) {
        return _keys.back().value;
    }
    // First key after `time`; the segment runs from the key before it. Key times strictly increase,
    // so the segment has a positive length.
    const auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k0 = *(next - 1);
    const Keyframe& k1 = *next;
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) {
        return k0.value;
    }
    const float dt = k1.time - k0.time;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite basis; tangents are per unit of time, so they are scaled by the segment length.
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * k0.outTangent * dt + h01 * k1.value + h11 * k1.inTangent * dt;
}

} // namespace engine

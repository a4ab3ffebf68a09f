/*
 * Turns a time into animation values: ClipTime maps elapsed seconds into the clip, and SampleTrack
 * and SampleRoot feed their keys to one shared spline sampler. The sampler finds the segment
 * around the time, fetches a neighbour key on either side and interpolates. It relies on keys
 * sorted by time. The remaining functions look up indices by name.
 */
#include "engine/anim/SkeletalClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Catmull-Rom through p1..p2 with neighbours p0 and p3, at u in [0, 1].
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float u) {
    // The curve passes through its keys: u = 0 gives exactly p1 and u = 1 gives p2, while p0 and
    // p3 only shape the slopes.
    const float u2 = u * u, u3 = u2 * u;
    return 0.5f * ((2.f * p1) + (-p0 + p2) * u + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * u2 +
                   (-p0 + 3.f * p1 - 3.f * p2 + p3) * u3);
}

// Keys of any type with .time, sampled through `value`; loops join the last key to the first.
template <class Key, class Value>
Vector3 SampleKeys(const std::vector<Key>& keys, float t, bool loop, float length, Value value) {
    const size_t n = keys.size();
    if (n == 0) {
        return Vector3(0.f);
    }
    if (n == 1) {
        return value(keys[0]);
    }
    // The segment [i, i + 1] holding t; with a loop the segment after the last key leads to the first
    // key one length later.
    if (!loop) {
        if (t <= keys.front().time) {
            return value(keys.front());
        }
        if (t >= keys.back().time) {
            return value(keys.back());
        }
    }
    size_t i = 0;
    float t0 = 0.f, t1 = 0.f;
    // With length 1 and keys at 0.2 and 0.8, the joining segment runs from 0.8 to 1.2. A t of 0.9
    // gives u = 0.25; a t of 0.1 is moved to 1.1 and gives 0.75.
    if (loop && (t < keys.front().time || t >= keys.back().time)) {
        i = n - 1;
        t0 = keys.back().time;
        t1 = keys.front().time + length;
        if (t < keys.front().time) {
            t += length;
        }
    } else {
        // The cases before the first key and from the last key on are handled above, so both i and
        // i + 1 are valid indices.
        const auto it = std::upper_bound(keys.begin(), keys.end(), t,
                                         [](float time, const Key& k) { return time < k.time; });
        i = static_cast<size_t>(it - keys.begin()) - 1;
        t0 = keys[i].time;
        t1 = keys[i + 1].time;
    }
    // A loop wraps neighbours, so -1 becomes n - 1; the extra + m is needed because % keeps the
    // sign. Without a loop the end keys stand in for their missing neighbours.
    auto at = [&](std::ptrdiff_t k) {
        if (loop) {
            const auto m = static_cast<std::ptrdiff_t>(n);
            return value(keys[static_cast<size_t>(((k % m) + m) % m)]);
        }
        return value(
            keys[static_cast<size_t>(std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(n) - 1))]);
    };
    const auto k = static_cast<std::ptrdiff_t>(i);
    const float span = t1 - t0;
    const float u = span > 0.f ? std::clamp((t - t0) / span, 0.f, 1.f) : 0.f;
    return CatmullRom(at(k - 1), at(k), at(k + 1), at(k + 2), u);
}

} // namespace

int Skeleton::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

float SkeletalClip::ClipTime(float elapsed) const {
    if (length <= 0.f) {
        return 0.f;
    }
    // fmod keeps the sign of elapsed, so with length 2 a time of -0.5 becomes 1.5.
    if (loop) {
        const float t = std::fmod(elapsed, length);
        return t < 0.f ? t + length : t;
    }
    return std::clamp(elapsed, 0.f, length);
}

Vector3 SkeletalClip::SampleTrack(const BoneTrack& track, float t) const {
    // Angles are interpolated as plain numbers: from 350 to 10 degrees the bone turns back through
    // 180, not across 360.
    return SampleKeys(track.keys, t, loop, length, [](const BoneKey& k) { return k.euler; });
}

Vector3 SkeletalClip::SampleRoot(float t) const {
    return SampleKeys(root, t, loop, length, [](const RootKey& k) { return k.offset; });
}

int SkeletalAnimationSet::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SkeletalAnimationSet::ClipIndex(std::string_view name) const {
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace engine

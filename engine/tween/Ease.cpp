/*
 * Computes eased progress from time with closed formulas, one curve per enumerator, and gives each
 * enumerator a printable name. EaseValue clamps the time first and then picks the formula, so the
 * helpers above it work on values within 0 to 1. The in-out forms join two half-size curves at t =
 * 0.5, where both give 0.5. Nothing is kept between calls.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Overshoot of the Back eases (about 10 %), and its stretched form for InOutBack.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.f / d) {
        return n * t * t;
    }
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In, out and in-out forms of the power curves t^n.
float InPower(float t, int n) {
    return std::pow(t, static_cast<float>(n));
}
float OutPower(float t, int n) {
    return 1.f - std::pow(1.f - t, static_cast<float>(n));
}
float InOutPower(float t, int n) {
    const float p = static_cast<float>(n);
    // The factor 2^(p-1) scales the first half to end at 0.5: for n = 3, 4 * 0.125 = 0.5, which is
    // also where the second half starts.
    return t < 0.5f ? std::pow(2.f, p - 1.f) * std::pow(t, p) : 1.f - std::pow(-2.f * t + 2.f, p) / 2.f;
}

} // namespace

float EaseValue(Ease ease, float t) {
    // The circular forms depend on this clamp: beyond 1, InCirc would take the root of a negative
    // number.
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.f) / 2.f;
    case Ease::InQuad:
        return InPower(t, 2);
    case Ease::OutQuad:
        return OutPower(t, 2);
    case Ease::InOutQuad:
        return InOutPower(t, 2);
    case Ease::InCubic:
        return InPower(t, 3);
    case Ease::OutCubic:
        return OutPower(t, 3);
    case Ease::InOutCubic:
        return InOutPower(t, 3);
    case Ease::InQuart:
        return InPower(t, 4);
    case Ease::OutQuart:
        return OutPower(t, 4);
    case Ease::InOutQuart:
        return InOutPower(t, 4);
    case Ease::InQuint:
        return InPower(t, 5);
    case Ease::OutQuint:
        return OutPower(t, 5);
    case Ease::InOutQuint:
        return InOutPower(t, 5);
    // The exponential forms do not reach 0 and 1 exactly on their own; the end points are pinned.
    case Ease::InExpo:
        return t == 0.f ? 0.f : std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo:
        return t == 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
        if (t == 0.f || t == 1.f) {
            return t;
        }
        return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f
                        : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InCirc:
        return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                        : (std::sqrt(1.f - (-2.f * t + 2.f) * (-2.f * t + 2.f)) + 1.f) / 2.f;
    case Ease::InBack:
        // The coefficients differ by 1, so the curve ends at 1. The squared term wins early on and
        // pulls progress below 0, to about -0.088 at t = 0.5.
        return (kBack + 1.f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        const float u = t - 1.f;
        return 1.f + (kBack + 1.f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
        if (t < 0.5f) {
            const float u = 2.f * t;
            return u * u * ((kBackInOut + 1.f) * u - kBackInOut) / 2.f;
        }
        const float u = 2.f * t - 2.f;
        return (u * u * ((kBackInOut + 1.f) * u + kBackInOut) + 2.f) / 2.f;
    }
    case Ease::InElastic:
        if (t == 0.f || t == 1.f) {
            return t;
        }
        // The sine repeats every 0.3 of t. At t = 0 the formula gives about -0.0005, hence the
        // early return above.
        return -std::pow(2.f, 10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * (2.f * kPi / 3.f));
    case Ease::OutElastic:
        if (t == 0.f || t == 1.f) {
            return t;
        }
        return std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
    case Ease::InOutElastic: {
        if (t == 0.f || t == 1.f) {
            return t;
        }
        // The phase makes s equal -1 at t = 0.5, so both branches give 0.5 there.
        const float s = std::sin((20.f * t - 11.125f) * (2.f * kPi / 4.5f));
        return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * s) / 2.f
                        : (std::pow(2.f, -20.f * t + 10.f) * s) / 2.f + 1.f;
    }
    case Ease::InBounce:
        return 1.f - OutBounce(1.f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    // Reached only by a value that is no enumerator; the clamped time then acts as a linear ease.
    return t;
}

const char* ToString(Ease ease) {
    // Indexed by the enumerator's value, so the order must match the declaration of Ease.
    static constexpr const char* kNames[] = {
        "Linear",    "InSine",     "OutSine",    "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
        "InBounce",  "OutBounce",  "InOutBounce"};
    const auto i = static_cast<unsigned>(ease);
    // As unsigned, a negative value becomes a large one, so this single comparison covers both
    // ends of the range.
    return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "?";
}

} // namespace engine

/*
 * Holds a colour as four plain floats and blends two of them channel by channel. Nothing here
 * clamps the channels themselves.
 */
#pragma once
// A colour with alpha, each channel in [0, 1].

namespace engine {

struct Color {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;

    static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1.f}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    bool operator==(const Color&) const = default;
};

inline Color LerpColor(const Color& a, const Color& b, float t) {
    // Limits t to 0..1, so 1.5 gives b exactly as 1 does; black to white at 0.25 gives 0.25 in r,
    // g and b.
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace engine

#pragma once
// Math on glm with the engine's conventions: left-handed, Y up, Z forward, X right; Euler angles
// in degrees applied Z, then X, then Y (roll, pitch, yaw), as the game's authored data expects.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix3 = glm::mat3;
using Matrix4 = glm::mat4;

namespace math {

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline Vector3 Right() { return {1.f, 0.f, 0.f}; }
inline Vector3 Up() { return {0.f, 1.f, 0.f}; }
inline Vector3 Forward() { return {0.f, 0.f, 1.f}; }

inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Clamped linear interpolation.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
// 0 when a == b.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
// Hermite smoothing between from and to (t clamped to [0, 1]).
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.f * t * t * t + 3.f * t * t;
    return to * t + from * (1.f - t);
}
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}
// Round to nearest with halves to even (banker's rounding).
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-37f * 8.f);
}

// Rotation from Euler angles in degrees (Z, then X, then Y).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
// Euler angles in degrees, each in [0, 360), of a rotation made by Euler().
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation that turns +Z onto `forward` with +Y as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Up());
// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

// Unit vector, or zero for a vector too short to normalise.
Vector3 Normalized(const Vector3& v);
inline float Magnitude(const Vector3& v) { return glm::length(v); }
inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }

} // namespace math
} // namespace engine

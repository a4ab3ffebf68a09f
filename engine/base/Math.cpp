/*
 * Converts between Euler angles, quaternions and direction vectors with glm. Euler builds a
 * rotation from three axis turns, and ToEuler undoes it through the matching matrix. Inputs that
 * give no unique answer, such as a zero direction or a pitch of 90 degrees, take fixed fallbacks.
 */
#include "engine/base/Math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::math {

Quaternion Euler(const Vector3& degrees) {
    const Vector3 r = degrees * kDeg2Rad;
    const Quaternion qx = glm::angleAxis(r.x, Right());
    const Quaternion qy = glm::angleAxis(r.y, Up());
    const Quaternion qz = glm::angleAxis(r.z, Forward());
    // The rightmost factor turns a vector first, so this order is Z, X, Y. ToEuler reads its
    // matrix elements for exactly this order, so the two must change together.
    return qy * qx * qz;
}

namespace {
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.f);
    if (d < 0.f) {
        d += 360.f;
    }
    // Adding 360 to a tiny negative can round to exactly 360, which would leave the range [0,
    // 360). Ordinary case: -30 becomes 330.
    return d >= 360.f ? 0.f : d;
}
} // namespace

Vector3 ToEuler(const Quaternion& qIn) {
    const Quaternion q = glm::normalize(qIn);
    // Rotation matrix R = Ry * Rx * Rz; read the angles back from its elements.
    const glm::mat3 m = glm::mat3_cast(q);
    // glm is column-major: m[col][row].
    const float sinX = -m[2][1];
    float x, y, z;
    // A sine of 0.9999 is about 89.2 degrees. Nearer the pole both atan2 calls would work on
    // elements close to 0.
    if (std::fabs(sinX) < 0.9999f) {
        x = std::asin(Clamp(sinX, -1.f, 1.f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: pitch at +-90 degrees, put all remaining turn into yaw.
        x = sinX > 0.f ? glm::half_pi<float>() : -glm::half_pi<float>();
        // Only the combined turn survives here: Euler(90, 30, 10) reads back as (90, 20, 0), the
        // same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    const Vector3 forward = Normalized(forwardIn);
    if (glm::length(forward) == 0.f) {
        return Quaternion(1.f, 0.f, 0.f, 0.f);
    }
    Vector3 right = glm::cross(upIn, forward);
    // The cross product vanishes when up is zero or parallel to forward, so another axis stands
    // in, picked so that it isn't parallel to forward either.
    if (glm::length(right) < 1e-6f) {
        right = glm::cross(std::fabs(forward.y) < 0.99f ? Up() : Forward(), forward);
    }
    right = glm::normalize(right);
    const Vector3 up = glm::cross(forward, right);
    glm::mat3 m(right, up, forward);
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, hence fabs. The dot product is the cosine of half the angle,
    // so the result is doubled; differences below about 0.16 degrees read as 0.
    const float d = std::fmin(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * kRad2Deg;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Vector3 Normalized(const Vector3& v) {
    const float len = glm::length(v);
    // LookRotation tests for this exact zero to detect a missing direction.
    return len > 1e-5f ? v / len : Vector3(0.f);
}

} // namespace engine::math

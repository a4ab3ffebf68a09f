/*
 * Checks rotation conventions, clamped interpolation and rounding in the math helpers against
 * values worked out by hand.
 */
#include "engine/base/Math.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(Math, EulerYawTurnsForwardTowardsRight) {
    ExpectNear(math::Euler(0.f, 90.f, 0.f) * math::Forward(), math::Right());
    // Positive pitch tips forward down (the Y axis up, Z forward convention).
    ExpectNear(math::Euler(90.f, 0.f, 0.f) * math::Forward(), -math::Up());
}

TEST(Math, EulerRoundTrips) {
    // Angles come back in the 0 to 360 range: 350 must return as 350 and not as -10.
    const Vector3 cases[] = {{10.f, 20.f, 30.f}, {0.f, 270.f, 0.f}, {45.f, 0.f, 300.f}, {350.f, 10.f, 5.f}};
    for (const Vector3& angles : cases) {
        ExpectNear(math::ToEuler(math::Euler(angles)), angles, 1e-2f);
    }
}

TEST(Math, SmoothStepAndLerpClamp) {
    EXPECT_FLOAT_EQ(math::SmoothStep(0.f, 10.f, 0.5f), 5.f);
    // 0.25 gives a weight of 0.15625, times 10. Inputs outside 0 to 1 are held at the ends.
    EXPECT_FLOAT_EQ(math::SmoothStep(0.f, 10.f, 0.25f), 1.5625f);
    EXPECT_FLOAT_EQ(math::SmoothStep(0.f, 10.f, 2.f), 10.f);
    EXPECT_FLOAT_EQ(math::Lerp(2.f, 4.f, -1.f), 2.f);
    // Equal ends would mean dividing by zero, so the result is 0.
    EXPECT_FLOAT_EQ(math::InverseLerp(3.f, 3.f, 5.f), 0.f);
}

TEST(Math, RoundToIntHalvesToEven) {
    // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2.
    EXPECT_EQ(math::RoundToInt(0.5f), 0);
    EXPECT_EQ(math::RoundToInt(1.5f), 2);
    EXPECT_EQ(math::RoundToInt(2.5f), 2);
    EXPECT_EQ(math::RoundToInt(-0.5f), 0);
}

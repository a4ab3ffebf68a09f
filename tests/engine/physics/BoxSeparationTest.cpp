// The separation of two boxes that the trigger pairs of boxes are decided by: apart above zero,
// overlapping at or below, by the separating axis that parts them most.
#include "engine/physics/BoxTriggerOverlap_internal.h"

#include <gtest/gtest.h>

namespace {

btTransform Pose(const btVector3& at, const btQuaternion& turn = btQuaternion::getIdentity()) {
    return btTransform(turn, at);
}

const btVector3 kHalf(0.5f, 0.5f, 0.5f); // unit cubes

TEST(BoxSeparation, IsTheLargestGapAlongTheSeparatingAxes) {
    const btScalar diagonal = btSqrt(btScalar(0.5)); // half the diagonal of a unit square
    const btQuaternion aboutZ(btVector3(0, 0, 1), SIMD_HALF_PI * btScalar(0.5));
    const btQuaternion aboutY(btVector3(0, 1, 0), SIMD_HALF_PI * btScalar(0.5));
    struct Case {
        const char* name;
        btTransform a;
        btTransform b;
        btScalar expected;
    };
    const Case cases[] = {
        {"side by side, apart", Pose({0, 0, 0}), Pose({1.5f, 0, 0}), 0.5f},
        {"face to face", Pose({0, 0, 0}), Pose({0, 1, 0}), 0.f},
        {"sunk into each other", Pose({0, 0, 0}), Pose({0, 0, 0.75f}), -0.25f},
        {"a turned box's edge before a face", Pose({0, 0, 0}), Pose({0.5f + diagonal + 0.1f, 0, 0}, aboutZ), 0.1f},
        // Crossed edges: every face axis finds them overlapping, only the axis across both edges
        // parts them.
        {"crossed edges", Pose({0, 0, 0}, aboutZ), Pose({2 * diagonal + 0.1f, 0, 0}, aboutY), 0.1f},
        {"crossed edges, touching", Pose({0, 0, 0}, aboutZ), Pose({2 * diagonal - 0.1f, 0, 0}, aboutY), -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(engine::detail::BoxSeparation(c.a, kHalf, c.b, kHalf), c.expected, 1e-5f);
        EXPECT_NEAR(engine::detail::BoxSeparation(c.b, kHalf, c.a, kHalf), c.expected, 1e-5f) << "either way round";
    }
}

TEST(BoxSeparation, ReadsEachBoxsOwnHalfExtents) {
    // A flat slab under a tall post: apart by 0.2 only with the right extent on the right axis.
    const btVector3 slab(2.f, 0.1f, 2.f);
    const btVector3 post(0.1f, 1.f, 0.1f);
    EXPECT_NEAR(engine::detail::BoxSeparation(Pose({0, 0, 0}), slab, Pose({1.f, 1.3f, 1.f}), post), 0.2f, 1e-5f);
    EXPECT_NEAR(engine::detail::BoxSeparation(Pose({0, 0, 0}), slab, Pose({2.3f, 0, 0}), post), 0.2f, 1e-5f);
}

} // namespace

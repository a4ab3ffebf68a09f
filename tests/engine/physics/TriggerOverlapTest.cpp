// The closed forms that trigger pairs of boxes, capsules and spheres are decided by: the separation
// of two boxes (apart above zero, overlapping at or below, by the separating axis that parts them
// most) and the distance from a capsule's segment to a box.
#include "engine/physics/TriggerOverlap_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// The distance from a segment to a box, against the least distance of many points along it.
TEST(SegmentBoxDistance, IsTheLeastDistanceOfAnyPointOfTheSegment) {
    const btVector3 half(1.f, 0.5f, 2.f);
    auto pointDistance = [&](const btVector3& p) {
        btVector3 outside(0, 0, 0);
        for (int k = 0; k < 3; ++k) {
            outside[k] = std::max(btFabs(p[k]) - half[k], btScalar(0));
        }
        return outside.length();
    };
    struct Case {
        const char* name;
        btVector3 from;
        btVector3 along;
        btScalar expected;
    };
    const Case cases[] = {
        {"a point above the top", {0.2f, 1.5f, 0}, {0, 0, 0}, 1.f},
        {"through the box", {-3, 0, 0}, {6, 0, 0}, 0.f},
        {"along the top, above it", {-3, 0.8f, 0}, {6, 0, 0}, 0.3f},
        {"ending short of a face", {3, 0, 0}, {1, 0, 0}, 2.f},
        {"past a corner", {1.5f, 1.f, -3.f}, {0, 0, 6.f}, btSqrt(btScalar(0.5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(engine::detail::SegmentBoxDistance(c.from, c.along, half), c.expected, 1e-5f);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-4.f, 4.f);
    for (int i = 0; i < 300; ++i) {
        const btVector3 from(coordinate(random), coordinate(random), coordinate(random));
        const btVector3 along(coordinate(random), coordinate(random), coordinate(random));
        btScalar sampled = BT_LARGE_FLOAT;
        for (int s = 0; s <= 4000; ++s) {
            sampled = std::min(sampled, pointDistance(from + along * (btScalar(s) / 4000)));
        }
        const btScalar found = engine::detail::SegmentBoxDistance(from, along, half);
        ASSERT_LE(found, sampled + 1e-5f) << "segment " << i;
        ASSERT_GT(found, sampled - 5e-3f) << "segment " << i;
    }
}

} // namespace

#include "core/geometry/VoxelCell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vector2;

Vector2 Turned(Vector2 v, float degrees) {
    const float r = degrees * 3.14159265f / 180.f;
    return Vector2(v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r));
}

TEST(VoxelCellFeatures, OnlyBoundariesTurningSharplyEnoughMakeAFeature) {
    VoxelCell cell; // limits of 135 and 8 degrees
    struct Case {
        float turn; // degrees between the two normals
        bool sharp;
    };
    // Normals 90 degrees apart: a right-angled corner (t = 0). 30 degrees apart: boundaries meeting
    // at 150 degrees, a gentle bend (t below the limit). Opposite normals: a straight boundary.
    // Almost equal normals: a boundary folding back on itself.
    for (const Case c : {Case{90.f, true}, Case{50.f, true}, Case{30.f, false}, Case{0.f, false},
                         Case{179.99f, false}, Case{140.f, true}}) {
        const Vector2 n1(1.f, 0.f);
        EXPECT_EQ(cell.IsSharpFeature(n1, Turned(n1, c.turn)), c.sharp) << c.turn;
    }
}

TEST(VoxelCellFeatures, AnIntersectionOutsideTheCellIsDiscarded) {
    Voxel a(0, 0, Vector2(1.f), 1), b(1, 0, Vector2(1.f), 0), c(0, 1, Vector2(1.f), 0),
        d(1, 1, Vector2(1.f), 0);
    VoxelCell cell;
    cell.a = &a;
    cell.b = &b;
    cell.c = &c;
    cell.d = &d;
    const Vector2 n1 = glm::normalize(Vector2(1.f, 0.2f)), n2 = glm::normalize(Vector2(0.2f, 1.f));
    const FeaturePoint inside = cell.GetSharpFeature(Vector2(1.f, 0.5f), n1, Vector2(0.5f, 1.f), n2);
    EXPECT_TRUE(inside.exists);
    EXPECT_NEAR(glm::dot(inside.position - Vector2(1.f, 0.5f), n1), 0.f, 1e-5f); // on both lines
    EXPECT_NEAR(glm::dot(inside.position - Vector2(0.5f, 1.f), n2), 0.f, 1e-5f);
    // Lines tilted apart meet far beyond the cell.
    const FeaturePoint outside =
        cell.GetSharpFeature(Vector2(1.f, 0.5f), glm::normalize(Vector2(1.f, -0.6f)), Vector2(0.5f, 1.f),
                             glm::normalize(Vector2(-0.6f, 1.f)));
    EXPECT_FALSE(outside.exists);
}

TEST(VoxelCellFeatures, AveragesTakeOnlyThePointsThatExist) {
    const FeaturePoint none;
    const FeaturePoint p{Vector2(2.f, 4.f), true}, q{Vector2(4.f, 0.f), true};
    const FeaturePoint two = FeaturePoint::Average(p, none, q);
    EXPECT_TRUE(two.exists);
    EXPECT_EQ(two.position, Vector2(3.f, 2.f));
    EXPECT_FALSE(FeaturePoint::Average(none, none, none, none).exists);
}

TEST(VoxelCellFeatures, BelowALineIsItsClockwiseSide) {
    EXPECT_TRUE(VoxelCell::IsBelowLine(Vector2(0.5f, 0.f), Vector2(0.f), Vector2(1.f)));
    EXPECT_FALSE(VoxelCell::IsBelowLine(Vector2(0.f, 0.5f), Vector2(0.f), Vector2(1.f)));
    EXPECT_FALSE(VoxelCell::IsBelowLine(Vector2(0.5f), Vector2(0.f), Vector2(1.f))); // on it
}

} // namespace

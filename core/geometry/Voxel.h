#pragma once
// One voxel of a marching-squares chunk: its material state (0 empty, k >= 1 material k), its
// centre, and the boundary crossings on its edges to the right and upper neighbours with the
// boundary's normal there (pointing toward the lower state). Keeping the normals lets the
// triangulation rebuild sharp corners exactly instead of bevelling them.

#include "engine/base/Math.h"

#include <initializer_list>
#include <limits>

struct Voxel {
    // The edge value of "no crossing".
    static constexpr float kNoCrossing = std::numeric_limits<float>::lowest();

    int state = 0;
    engine::Vector2 position{0.f};
    float xEdge = kNoCrossing; // x of the crossing on the edge to the right neighbour
    float yEdge = kNoCrossing; // y of the crossing on the edge to the upper neighbour
    engine::Vector2 xNormal{0.f};
    engine::Vector2 yNormal{0.f};

    Voxel() = default;
    // The voxel of grid index (x, y) for voxels of `size`.
    Voxel(int x, int y, const engine::Vector2& size, int startingState)
        : state(startingState),
          position((static_cast<float>(x) + 0.5f) * size.x, (static_cast<float>(y) + 0.5f) * size.y) {}

    bool Filled() const { return state > 0; }
    engine::Vector2 XEdgePoint() const { return {xEdge, position.y}; }
    engine::Vector2 YEdgePoint() const { return {position.x, yEdge}; }

    // Copies of a neighbour chunk's voxel moved into this chunk's coordinates, for the gap cells
    // between chunks. Each copies the normal its place in the gap uses.
    void BecomeXDummyOf(const Voxel& voxel, float offset) {
        state = voxel.state;
        position = voxel.position + engine::Vector2(offset, 0.f);
        xEdge = voxel.xEdge + offset;
        yEdge = voxel.yEdge;
        yNormal = voxel.yNormal;
    }
    void BecomeYDummyOf(const Voxel& voxel, float offset) {
        state = voxel.state;
        position = voxel.position + engine::Vector2(0.f, offset);
        xEdge = voxel.xEdge;
        yEdge = voxel.yEdge + offset;
        xNormal = voxel.xNormal;
    }
    void BecomeXYDummyOf(const Voxel& voxel, const engine::Vector2& offset) {
        state = voxel.state;
        position = voxel.position + offset;
        xEdge = voxel.xEdge + offset.x;
        yEdge = voxel.yEdge + offset.y;
    }
};

// A sharp-feature point of a cell, or its absence.
struct FeaturePoint {
    engine::Vector2 position{0.f};
    bool exists = false;

    // The mean of the points that exist; absent when none does.
    static FeaturePoint Average(const FeaturePoint& a, const FeaturePoint& b, const FeaturePoint& c) {
        return Average(a, b, c, FeaturePoint{});
    }
    static FeaturePoint Average(const FeaturePoint& a, const FeaturePoint& b, const FeaturePoint& c,
                                const FeaturePoint& d) {
        FeaturePoint average;
        float count = 0.f;
        for (const FeaturePoint* p : {&a, &b, &c, &d}) {
            if (p->exists) {
                average.position += p->position;
                count += 1.f;
            }
        }
        if (count > 0.f) {
            average.position /= count;
            average.exists = true;
        }
        return average;
    }
};

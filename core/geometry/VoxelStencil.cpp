/*
 * Stamps a fill state into voxels and records, on the lower voxel of a neighbouring pair, where
 * the outline cuts the edge between them and the normal there. The crossing finders judge by the
 * states that Apply leaves, so stamping has to come before them. A crossing already stored is
 * replaced only when the outline reaches beyond it; otherwise it stays and just its normal is
 * checked against the states. The circle keeps this scheme but swaps the straight sides for a
 * squared-distance test and a square root.
 */
#include "core/geometry/VoxelStencil.h"

#include <algorithm>
#include <cmath>

void VoxelStencil::Initialize(int fill, const engine::Vector2& r) {
    fillType = fill;
    const float half = std::max(r.x, r.y);
    radius = engine::Vector2(half, half);
}

void VoxelStencil::Initialize(int fill, float r, VoxelMap* ownerMap) {
    fillType = fill;
    radius = engine::Vector2(r, r);
    map = ownerMap;
}

void VoxelStencil::SetCenter(float x, float y) {
    centerX = x;
    centerY = y;
}

void VoxelStencil::Apply(Voxel& voxel) const {
    const engine::Vector2& p = voxel.position;
    // The bounds are inclusive, so a voxel exactly on a side is filled too.
    if (p.x >= XStart() && p.x <= XEnd() && p.y >= YStart() && p.y <= YEnd()) {
        voxel.state = fillType;
    }
}

void VoxelStencil::FindHorizontalCrossing(Voxel& xMin, const Voxel& xMax) const {
    if (xMin.position.y < YStart() || xMin.position.y > YEnd()) {
        return;
    }
    if (xMin.state == fillType) {
        if (xMin.position.x <= XEnd() && xMax.position.x >= XEnd()) {
            // With the right side at x = 2.5, a filled xMin at 2 and xMax at 3, a stored crossing
            // of 2.3 moves out to 2.5, while one at 2.7 stays because the filled part already
            // reaches further.
            if (xMin.xEdge == Voxel::kNoCrossing || xMin.xEdge < XEnd()) {
                xMin.xEdge = XEnd();
                // Filling 2 beside a 1 gives +1, away from the square; filling 0 beside a 1 gives
                // -1, back into it.
                xMin.xNormal = engine::Vector2(fillType > xMax.state ? 1.f : -1.f, 0.f);
            } else {
                ValidateHorizontalNormal(xMin, xMax);
            }
        }
    } else if (xMax.state == fillType) {
        // Mirror case: the square lies on xMax's side, so its left side cuts the edge and the
        // smaller x wins.
        if (xMin.position.x <= XStart() && xMax.position.x >= XStart()) {
            if (xMin.xEdge == Voxel::kNoCrossing || xMin.xEdge > XStart()) {
                xMin.xEdge = XStart();
                xMin.xNormal = engine::Vector2(fillType > xMin.state ? -1.f : 1.f, 0.f);
            } else {
                ValidateHorizontalNormal(xMin, xMax);
            }
        }
    }
}

void VoxelStencil::FindVerticalCrossing(Voxel& yMin, const Voxel& yMax) const {
    // A column outside the square's x range keeps whatever crossing it had.
    if (yMin.position.x < XStart() || yMin.position.x > XEnd()) {
        return;
    }
    if (yMin.state == fillType) {
        if (yMin.position.y <= YEnd() && yMax.position.y >= YEnd()) {
            if (yMin.yEdge == Voxel::kNoCrossing || yMin.yEdge < YEnd()) {
                yMin.yEdge = YEnd();
                yMin.yNormal = engine::Vector2(0.f, fillType > yMax.state ? 1.f : -1.f);
            } else {
                ValidateVerticalNormal(yMin, yMax);
            }
        }
    } else if (yMax.state == fillType) {
        if (yMin.position.y <= YStart() && yMax.position.y >= YStart()) {
            if (yMin.yEdge == Voxel::kNoCrossing || yMin.yEdge > YStart()) {
                yMin.yEdge = YStart();
                yMin.yNormal = engine::Vector2(0.f, fillType > yMin.state ? -1.f : 1.f);
            } else {
                ValidateVerticalNormal(yMin, yMax);
            }
        }
    }
}

// Only the sign of x is tested, but the whole vector is negated so that the outline keeps its
// slope: between states 0 and 2, (0.6, 0.8) becomes (-0.6, -0.8).
void VoxelStencil::ValidateHorizontalNormal(Voxel& xMin, const Voxel& xMax) {
    if ((xMin.state < xMax.state && xMin.xNormal.x > 0.f) ||
        (xMin.state >= xMax.state && xMin.xNormal.x < 0.f)) {
        xMin.xNormal = -xMin.xNormal;
    }
}

void VoxelStencil::ValidateVerticalNormal(Voxel& yMin, const Voxel& yMax) {
    if ((yMin.state < yMax.state && yMin.yNormal.y > 0.f) ||
        (yMin.state >= yMax.state && yMin.yNormal.y < 0.f)) {
        yMin.yNormal = -yMin.yNormal;
    }
}

void VoxelStencilCircle::Initialize(int fill, const engine::Vector2& r) {
    VoxelStencil::Initialize(fill, r);
    sqrRadius = r.x * r.y;
}

void VoxelStencilCircle::Initialize(int fill, float r, VoxelMap* ownerMap) {
    VoxelStencil::Initialize(fill, r, ownerMap);
    // Kept squared so that the coverage tests need no square root.
    sqrRadius = r * r;
}

void VoxelStencilCircle::Apply(Voxel& voxel) const {
    const float x = voxel.position.x - centerX;
    const float y = voxel.position.y - centerY;
    if (x * x + y * y <= sqrRadius) {
        voxel.state = fillType;
    }
}

namespace {

engine::Vector2 Unit(const engine::Vector2& v) {
    const float length = glm::length(v);
    // A point at the centre has no direction; it yields a zero vector instead of a division by
    // zero.
    return length > 0.f ? v / length : engine::Vector2(0.f);
}

bool Inside(const VoxelStencilCircle& s, const Voxel& v) {
    const float x = v.position.x - s.centerX;
    const float y = v.position.y - s.centerY;
    return x * x + y * y <= s.sqrRadius;
}

} // namespace

void VoxelStencilCircle::FindHorizontalCrossing(Voxel& xMin, const Voxel& xMax) const {
    const float dy = xMin.position.y - centerY;
    const float dy2 = dy * dy;
    if (xMin.state == fillType) {
        // Being inside guarantees that dy2 does not exceed sqrRadius, so the root is real. With
        // the centre at (0, 0), sqrRadius 25 and a row at y = 3, the root of 25 - 9 is 4 and the
        // right crossing lies at x = 4.
        if (Inside(*this, xMin)) {
            const float x = centerX + std::sqrt(sqrRadius - dy2);
            if (xMin.xEdge == Voxel::kNoCrossing || xMin.xEdge < x) {
                xMin.xEdge = x;
                xMin.xNormal = ComputeNormal(x, xMin.position.y, xMax);
            } else {
                ValidateHorizontalNormal(xMin, xMax);
            }
        }
    } else if (xMax.state == fillType) {
        // dy was taken from xMin, so this relies on both voxels lying in the same row.
        if (Inside(*this, xMax)) {
            const float x = centerX - std::sqrt(sqrRadius - dy2);
            if (xMin.xEdge == Voxel::kNoCrossing || xMin.xEdge > x) {
                xMin.xEdge = x;
                xMin.xNormal = ComputeNormal(x, xMin.position.y, xMin);
            } else {
                ValidateHorizontalNormal(xMin, xMax);
            }
        }
    }
}

void VoxelStencilCircle::FindVerticalCrossing(Voxel& yMin, const Voxel& yMax) const {
    const float dx = yMin.position.x - centerX;
    const float dx2 = dx * dx;
    if (yMin.state == fillType) {
        // The row case with the axes swapped: the column's dx is fixed and the root gives the
        // height of the outline above or below the centre.
        if (Inside(*this, yMin)) {
            const float y = centerY + std::sqrt(sqrRadius - dx2);
            if (yMin.yEdge == Voxel::kNoCrossing || yMin.yEdge < y) {
                yMin.yEdge = y;
                yMin.yNormal = ComputeNormal(yMin.position.x, y, yMax);
            } else {
                ValidateVerticalNormal(yMin, yMax);
            }
        }
    } else if (yMax.state == fillType) {
        if (Inside(*this, yMax)) {
            const float y = centerY - std::sqrt(sqrRadius - dx2);
            if (yMin.yEdge == Voxel::kNoCrossing || yMin.yEdge > y) {
                yMin.yEdge = y;
                yMin.yNormal = ComputeNormal(yMin.position.x, y, yMin);
            } else {
                ValidateVerticalNormal(yMin, yMax);
            }
        }
    }
}

engine::Vector2 VoxelStencilCircle::ComputeNormal(float x, float y, const Voxel& other) const {
    const engine::Vector2 n = Unit(engine::Vector2(x - centerX, y - centerY));
    // At (4, 3) on a circle of radius 5 around the origin n is (0.8, 0.6); filling 1 beside a 0
    // keeps it, filling 0 beside a 1 turns it to (-0.8, -0.6).
    return fillType > other.state ? n : -n;
}

/*
 * Finds the points where boundaries bend inside a cell and decides which diagonal corners join. A
 * pair of crossings with normals passes an angle test, is intersected, and counts only if the
 * result lies inside the cell. Cells with three crossings merge their pairwise results. The
 * connection tests compare normals first and then the positions of the features found, so the four
 * corner voxels must be set before any of this is called.
 */
#include "core/geometry/VoxelCell.h"

namespace {

FeaturePoint ThreeEdge(const FeaturePoint& f1, const FeaturePoint& f2, const FeaturePoint& f3,
                       const engine::Vector2& p1, const engine::Vector2& p2, const engine::Vector2& p3) {
    FeaturePoint f = FeaturePoint::Average(f1, f2, f3);
    if (!f.exists) {
        f.position = (p1 + p2 + p3) / 3.f;
        f.exists = true;
    }
    return f;
}

} // namespace

FeaturePoint VoxelCell::FeatureNEW() const {
    return ThreeEdge(FeatureEW(), FeatureNE(), FeatureNW(), W(), E(), N());
}

FeaturePoint VoxelCell::FeatureNSE() const {
    return ThreeEdge(FeatureNS(), FeatureSE(), FeatureNE(), S(), E(), N());
}

FeaturePoint VoxelCell::FeatureNSW() const {
    return ThreeEdge(FeatureNS(), FeatureNW(), FeatureSW(), S(), W(), N());
}

FeaturePoint VoxelCell::FeatureSEW() const {
    return ThreeEdge(FeatureEW(), FeatureSE(), FeatureSW(), S(), W(), E());
}

FeaturePoint VoxelCell::AverageNESW() const {
    return FeaturePoint{(N() + E() + S() + W()) * 0.25f, true};
}

FeaturePoint VoxelCell::GetSharpFeature(const engine::Vector2& p1, const engine::Vector2& n1,
                                        const engine::Vector2& p2, const engine::Vector2& n2) const {
    FeaturePoint point;
    if (IsSharpFeature(n1, n2)) {
        point.position = GetIntersection(p1, n1, p2, n2);
        // An intersection outside the cell keeps its position but does not exist, so callers must
        // test exists before using it.
        point.exists = IsInsideCell(point.position);
    }
    return point;
}

bool VoxelCell::IsSharpFeature(const engine::Vector2& n1, const engine::Vector2& n2) const {
    // Equal normals give t = -1, a straight boundary; perpendicular ones give 0, which passes the
    // default limit of about -0.707. The upper bound rejects opposed normals (t near 1), whose
    // parallel lines would make GetIntersection divide by almost zero.
    const float t = glm::dot(n1, -n2);
    return t < 0.9999f && t >= sharpFeatureLimit;
}

bool VoxelCell::IsParallel(const engine::Vector2& n1, engine::Vector2 n2, bool flip) const {
    if (flip) {
        n2 = -n2;
    }
    return glm::dot(n1, n2) > parallelLimit;
}

bool VoxelCell::IsInsideCell(const engine::Vector2& point) const {
    return point.x > a->position.x && point.y > a->position.y && point.x < d->position.x &&
           point.y < d->position.y;
}

engine::Vector2 VoxelCell::GetIntersection(const engine::Vector2& p1, const engine::Vector2& n1,
                                           const engine::Vector2& p2, const engine::Vector2& n2) {
    // The boundary lines run perpendicular to their normals.
    const engine::Vector2 d2(-n2.y, n2.x);
    // For p1 (0,1), n1 (0,1), p2 (2,0), n2 (1,0): d2 is (0,1), u is 1 and the result is (2,1).
    // Parallel normals make the divisor zero, so they must be ruled out beforehand.
    const float u = -glm::dot(n1, p2 - p1) / glm::dot(n1, d2);
    return p2 + d2 * u;
}

bool VoxelCell::HasConnectionAD(const FeaturePoint& fA, const FeaturePoint& fD) const {
    // True when b and c compare alike with a, as they must when b equals c. States a = 1, b = 0, c
    // = 2 give false, and the normals are then compared unflipped.
    const bool flip = (a->state < b->state) == (a->state < c->state);
    if (IsParallel(a->xNormal, a->yNormal, flip) || IsParallel(c->xNormal, b->yNormal, flip)) {
        return true;
    }
    if (fA.exists) {
        if (fD.exists) {
            // The side of the E-to-fD line on which fA lies decides how strict the test is: on its
            // right one of two conditions is enough, otherwise both must hold.
            if (IsBelowLine(fA.position, E(), fD.position)) {
                return IsBelowLine(fA.position, fD.position, N()) ||
                       IsBelowLine(fD.position, fA.position, S());
            }
            return IsBelowLine(fA.position, fD.position, N()) && IsBelowLine(fD.position, W(), fA.position);
        }
        return IsBelowLine(fA.position, E(), N());
    }
    if (fD.exists) {
        return IsBelowLine(fD.position, W(), S());
    }
    return false;
}

// The counterpart of HasConnectionAD for the other diagonal: corner b pairs the S and E edges,
// corner c the N and W edges.
bool VoxelCell::HasConnectionBC(const FeaturePoint& fB, const FeaturePoint& fC) const {
    const bool flip = (b->state < a->state) == (b->state < d->state);
    if (IsParallel(a->xNormal, b->yNormal, flip) || IsParallel(c->xNormal, a->yNormal, flip)) {
        return true;
    }
    if (fB.exists) {
        if (fC.exists) {
            if (IsBelowLine(fC.position, S(), fB.position)) {
                return IsBelowLine(fC.position, fB.position, E()) ||
                       IsBelowLine(fB.position, fC.position, W());
            }
            return IsBelowLine(fC.position, fB.position, E()) && IsBelowLine(fB.position, N(), fC.position);
        }
        return IsBelowLine(fB.position, N(), W());
    }
    if (fC.exists) {
        return IsBelowLine(fC.position, S(), E());
    }
    return false;
}

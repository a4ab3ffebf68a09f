#pragma once
// The cell being triangulated: its four corner voxels (a bottom-left, b bottom-right, c top-left,
// d top-right) and the geometry of its boundary. The edges are named by their corners and by
// compass direction: S = AB (crossing a.XEdgePoint, normal a.xNormal), N = CD (c), W = AC
// (a.YEdgePoint, a.yNormal), E = BD (b).
//
// A sharp feature is where two straight boundaries, each known by a crossing and its normal,
// meet inside the cell at an angle sharp enough (the turn is at least 180 degrees minus the
// maximum feature angle) and not folding back on itself.

#include "core/geometry/Voxel.h"

struct VoxelCell {
    const Voxel* a = nullptr;
    const Voxel* b = nullptr;
    const Voxel* c = nullptr;
    const Voxel* d = nullptr;
    int i = 0; // the cell's x index in its row, for the mesh caches
    float sharpFeatureLimit = -0.70710677f;
    float parallelLimit = 0.99026807f;

    engine::Vector2 S() const { return a->XEdgePoint(); }
    engine::Vector2 N() const { return c->XEdgePoint(); }
    engine::Vector2 W() const { return a->YEdgePoint(); }
    engine::Vector2 E() const { return b->YEdgePoint(); }

    FeaturePoint FeatureSW() const { return GetSharpFeature(S(), a->xNormal, W(), a->yNormal); }
    FeaturePoint FeatureSE() const { return GetSharpFeature(S(), a->xNormal, E(), b->yNormal); }
    FeaturePoint FeatureNW() const { return GetSharpFeature(W(), a->yNormal, N(), c->xNormal); }
    FeaturePoint FeatureNE() const { return GetSharpFeature(N(), c->xNormal, E(), b->yNormal); }
    FeaturePoint FeatureNS() const { return GetSharpFeature(S(), a->xNormal, N(), c->xNormal); }
    FeaturePoint FeatureEW() const { return GetSharpFeature(W(), a->yNormal, E(), b->yNormal); }
    // Three-edge features: the mean of the pairwise features that exist, else the mean of the
    // three crossings (then always existing).
    FeaturePoint FeatureNEW() const;
    FeaturePoint FeatureNSE() const;
    FeaturePoint FeatureNSW() const;
    FeaturePoint FeatureSEW() const;
    // The mean of the four crossings, existing.
    FeaturePoint AverageNESW() const;

    FeaturePoint GetSharpFeature(const engine::Vector2& p1, const engine::Vector2& n1,
                                 const engine::Vector2& p2, const engine::Vector2& n2) const;
    bool IsSharpFeature(const engine::Vector2& n1, const engine::Vector2& n2) const;
    bool IsParallel(const engine::Vector2& n1, engine::Vector2 n2, bool flip) const;
    // Strictly inside the cell on both axes.
    bool IsInsideCell(const engine::Vector2& point) const;
    bool IsInsideABD(const engine::Vector2& p) const { return IsBelowLine(p, a->position, d->position); }
    bool IsInsideACD(const engine::Vector2& p) const { return IsBelowLine(p, d->position, a->position); }
    bool IsInsideABC(const engine::Vector2& p) const { return IsBelowLine(p, c->position, b->position); }
    bool IsInsideBCD(const engine::Vector2& p) const { return IsBelowLine(p, b->position, c->position); }
    // Whether the a-d diagonal region joins through the cell (the two a-d corners connect).
    bool HasConnectionAD(const FeaturePoint& fA, const FeaturePoint& fD) const;
    // Whether the b-c diagonal region joins through the cell.
    bool HasConnectionBC(const FeaturePoint& fB, const FeaturePoint& fC) const;

    static engine::Vector2 GetIntersection(const engine::Vector2& p1, const engine::Vector2& n1,
                                           const engine::Vector2& p2, const engine::Vector2& n2);
    // To the right of the line from start to end (clockwise side).
    static bool IsBelowLine(const engine::Vector2& p, const engine::Vector2& start,
                            const engine::Vector2& end) {
        return (p.y - start.y) * (end.x - start.x) - (p.x - start.x) * (end.y - start.y) < 0.f;
    }
};

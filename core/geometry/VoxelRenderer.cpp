/*
 * Draws one material's share of a cell by pairing a surface polygon with the wall sections that
 * border it. The caches of surface and wall are advanced together, and the fills then refer to the
 * current cell's corners and crossings through them, so the crossings a fill uses must be cached
 * beforehand. In cell terms A is lower left, B lower right, C upper left and D upper right, with
 * crossings S, N, W and E on the sides between them. A wall section is added only beside a corner
 * that is not filled, and its direction turns it away from the material.
 */
#include "core/geometry/VoxelRenderer.h"

// Surface and wall have to be emptied together, as both are refilled by the same pass over the
// cells.
void VoxelRenderer::Clear() {
    surface->Clear();
    wall->Clear();
}

// Belongs after the last cell of a pass, because the meshes receive whatever has been collected so
// far.
void VoxelRenderer::Apply() {
    surface->Apply();
    wall->Apply();
}

// The right crossing of this cell becomes the left one of the next. Moving only one of the two
// caches would set walls on other crossings than the polygons use.
void VoxelRenderer::PrepareCacheForNextCell() {
    surface->PrepareCacheForNextCell();
    wall->PrepareCacheForNextCell();
}

// In the wall, the row of N crossings becomes the row of S crossings, and the old S row is free to
// be overwritten.
void VoxelRenderer::PrepareCacheForNextRow() {
    surface->PrepareCacheForNextRow();
    wall->PrepareCacheForNextRow();
}

// Surface and wall number their vertices separately, so one crossing is stored twice, with an
// index of its own in each cache.
void VoxelRenderer::CacheXEdgeWithWall(int i, const Voxel& voxel) {
    surface->CacheXEdge(i, voxel);
    wall->CacheXEdge(i, voxel);
}

// Sets E in both caches; a wall section ending on this side would otherwise use the index of an
// older crossing.
void VoxelRenderer::CacheYEdgeWithWall(const Voxel& voxel) {
    surface->CacheYEdge(voxel);
    wall->CacheYEdge(voxel);
}

// With F the wall splits into W to F beside C and F to S beside B, each tested on its own. If B is
// filled and C is not, only W to F is added. Without F there is a single band from W to S, decided
// by B.
void VoxelRenderer::FillA(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddQuadA(cell.i, f.position);
        if (!cell.c->Filled()) {
            wall->AddFromAC(cell.i, f.position);
        }
        if (!cell.b->Filled()) {
            wall->AddToAB(cell.i, f.position);
        }
    } else {
        surface->AddTriangleA(cell.i);
        if (!cell.b->Filled()) {
            wall->AddACAB(cell.i);
        }
    }
}

// The outline runs from S to E, with A deciding the half at S and D the half at E; the undivided
// band asks only A.
void VoxelRenderer::FillB(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddQuadB(cell.i, f.position);
        if (!cell.a->Filled()) {
            wall->AddFromAB(cell.i, f.position);
        }
        if (!cell.d->Filled()) {
            wall->AddToBD(cell.i, f.position);
        }
    } else {
        surface->AddTriangleB(cell.i);
        if (!cell.a->Filled()) {
            wall->AddABBD(cell.i);
        }
    }
}

// Runs from N to W: D decides the half at N, A the half at W and also the undivided band.
void VoxelRenderer::FillC(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddQuadC(cell.i, f.position);
        if (!cell.d->Filled()) {
            wall->AddFromCD(cell.i, f.position);
        }
        if (!cell.a->Filled()) {
            wall->AddToAC(cell.i, f.position);
        }
    } else {
        surface->AddTriangleC(cell.i);
        if (!cell.a->Filled()) {
            wall->AddCDAC(cell.i);
        }
    }
}

// Runs from E to N: B decides the half at E and the undivided band, C the half at N.
void VoxelRenderer::FillD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddQuadD(cell.i, f.position);
        if (!cell.b->Filled()) {
            wall->AddFromBD(cell.i, f.position);
        }
        if (!cell.c->Filled()) {
            wall->AddToCD(cell.i, f.position);
        }
    } else {
        surface->AddTriangleD(cell.i);
        if (!cell.b->Filled()) {
            wall->AddBDCD(cell.i);
        }
    }
}

// Only corner D is cut off, so one test covers both halves and the section from N to E goes
// through F in a single call.
void VoxelRenderer::FillABC(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddHexagonABC(cell.i, f.position);
        if (!cell.d->Filled()) {
            wall->AddCDBD(cell.i, f.position);
        }
    } else {
        surface->AddPentagonABC(cell.i);
        if (!cell.d->Filled()) {
            wall->AddCDBD(cell.i);
        }
    }
}

// Corner C is cut off by a section from W to N.
void VoxelRenderer::FillABD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddHexagonABD(cell.i, f.position);
        if (!cell.c->Filled()) {
            wall->AddACCD(cell.i, f.position);
        }
    } else {
        surface->AddPentagonABD(cell.i);
        if (!cell.c->Filled()) {
            wall->AddACCD(cell.i);
        }
    }
}

// Corner B is cut off by a section from E to S.
void VoxelRenderer::FillACD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddHexagonACD(cell.i, f.position);
        if (!cell.b->Filled()) {
            wall->AddBDAB(cell.i, f.position);
        }
    } else {
        surface->AddPentagonACD(cell.i);
        if (!cell.b->Filled()) {
            wall->AddBDAB(cell.i);
        }
    }
}

// Corner A is cut off by a section from S to W.
void VoxelRenderer::FillBCD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddHexagonBCD(cell.i, f.position);
        if (!cell.a->Filled()) {
            wall->AddABAC(cell.i, f.position);
        }
    } else {
        surface->AddPentagonBCD(cell.i);
        if (!cell.a->Filled()) {
            wall->AddABAC(cell.i);
        }
    }
}

// The lower half of the cell, with its wall facing up. When C and D are both empty, the two halves
// add a pair each at F, four wall vertices in all, which keeps the corner hard just as a section
// through F does.
void VoxelRenderer::FillAB(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonAB(cell.i, f.position);
        if (!cell.c->Filled()) {
            wall->AddFromAC(cell.i, f.position);
        }
        if (!cell.d->Filled()) {
            wall->AddToBD(cell.i, f.position);
        }
    } else {
        surface->AddQuadAB(cell.i);
        if (!cell.c->Filled()) {
            wall->AddACBD(cell.i);
        }
    }
}

// The left half, its wall facing right. The order N to S matters: S to N would face back into the
// material.
void VoxelRenderer::FillAC(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonAC(cell.i, f.position);
        if (!cell.d->Filled()) {
            wall->AddFromCD(cell.i, f.position);
        }
        if (!cell.b->Filled()) {
            wall->AddToAB(cell.i, f.position);
        }
    } else {
        surface->AddQuadAC(cell.i);
        if (!cell.b->Filled()) {
            wall->AddCDAB(cell.i);
        }
    }
}

// The right half, its wall facing left, so the order is S to N, the reverse of FillAC.
void VoxelRenderer::FillBD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonBD(cell.i, f.position);
        if (!cell.a->Filled()) {
            wall->AddFromAB(cell.i, f.position);
        }
        if (!cell.c->Filled()) {
            wall->AddToCD(cell.i, f.position);
        }
    } else {
        surface->AddQuadBD(cell.i);
        if (!cell.a->Filled()) {
            wall->AddABCD(cell.i);
        }
    }
}

// The lower corners are tested crosswise to the reading order, since the wall runs from E to W: B
// belongs to the first half, A to the second.
void VoxelRenderer::FillCD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonCD(cell.i, f.position);
        if (!cell.b->Filled()) {
            wall->AddFromBD(cell.i, f.position);
        }
        if (!cell.a->Filled()) {
            wall->AddToAC(cell.i, f.position);
        }
    } else {
        surface->AddQuadCD(cell.i);
        if (!cell.a->Filled()) {
            wall->AddBDAC(cell.i);
        }
    }
}

// Covers the part of an A to D band on B's side of the diagonal, as the quad S, A, D, E. FillADToC
// covers the other side, and the two meet along the line from A to D without a wall between them.
void VoxelRenderer::FillADToB(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonADToB(cell.i, f.position);
        if (!cell.b->Filled()) {
            wall->AddBDAB(cell.i, f.position);
        }
    } else {
        surface->AddQuadADToB(cell.i);
        if (!cell.b->Filled()) {
            wall->AddBDAB(cell.i);
        }
    }
}

// The part on C's side, the quad N, D, A, W, with the same wall as FillABD.
void VoxelRenderer::FillADToC(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonADToC(cell.i, f.position);
        if (!cell.c->Filled()) {
            wall->AddACCD(cell.i, f.position);
        }
    } else {
        surface->AddQuadADToC(cell.i);
        if (!cell.c->Filled()) {
            wall->AddACCD(cell.i);
        }
    }
}

// The part of a B to C band on A's side of the diagonal, walled like FillBCD; FillBCToD is its
// counterpart.
void VoxelRenderer::FillBCToA(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonBCToA(cell.i, f.position);
        if (!cell.a->Filled()) {
            wall->AddABAC(cell.i, f.position);
        }
    } else {
        surface->AddQuadBCToA(cell.i);
        if (!cell.a->Filled()) {
            wall->AddABAC(cell.i);
        }
    }
}

// The part on D's side, walled from N to E like FillABC.
void VoxelRenderer::FillBCToD(const VoxelCell& cell, const FeaturePoint& f) {
    if (f.exists) {
        surface->AddPentagonBCToD(cell.i, f.position);
        if (!cell.d->Filled()) {
            wall->AddCDBD(cell.i, f.position);
        }
    } else {
        surface->AddQuadBCToD(cell.i);
        if (!cell.d->Filled()) {
            wall->AddCDBD(cell.i);
        }
    }
}

// One material owns all four corners, so no boundary crosses the cell and neither a wall nor F is
// needed.
void VoxelRenderer::FillABCD(const VoxelCell& cell) {
    surface->AddQuadABCD(cell.i);
}

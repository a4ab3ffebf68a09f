/*
 * Keeps a chunk's voxels and turns them into surface and wall meshes. An edit stamps states first,
 * then recomputes crossings from them, then rebuilds the meshes. The rebuild sweeps cells from
 * bottom to top and left to right, caching corners and edge crossings in the renderers before the
 * cell that uses them is filled. Where neighbours exist, three work voxels stand in for their
 * border voxels, and their contents carry over from one gap cell to the next, so the order of the
 * sweep matters.
 */
#include "core/geometry/VoxelGrid.h"

#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// 135 degrees gives about -0.7071 and 8 degrees about 0.9903, the values VoxelCell starts with.
float CosDegrees(float degrees) {
    return static_cast<float>(std::cos(static_cast<double>(degrees) * std::numbers::pi / 180.0));
}

} // namespace

// The materials and wall rims must be set before this call, because CreateRenderers reads them.
// Neighbours that are already linked are used by the closing Triangulate.
void VoxelGrid::Initialize(int voxelResolution, const engine::Vector2& size, float maxFeatureAngle,
                           float maxParallelAngle, int startingState) {
    cell.sharpFeatureLimit = CosDegrees(maxFeatureAngle);
    cell.parallelLimit = CosDegrees(maxParallelAngle);
    resolution = voxelResolution;
    gridSize = size;
    voxelSize = size / static_cast<float>(resolution);
    voxels.assign(static_cast<size_t>(resolution) * static_cast<size_t>(resolution), Voxel{});
    for (int i = 0, y = 0; y < resolution; ++y) {
        for (int x = 0; x < resolution; ++x, ++i) {
            CreateVoxels(i, x, y, startingState);
        }
    }
    // This assigns the elements in place, so the three work pointers remain valid, whichever
    // element each one points at after earlier swaps.
    _dummies = {};
    CreateRenderers();
    Triangulate();
}

void VoxelGrid::CreateVoxels(int i, int x, int y, int startingState) {
    voxels[static_cast<size_t>(i)] = Voxel(x, y, voxelSize, startingState);
}

void VoxelGrid::CreateRenderers() {
    // Material k serves state k + 1, hence the extra entry. The vector gets its full size here, so
    // the references taken in the loop are not invalidated by growth.
    renderers.assign(materials.size() + 1, VoxelRenderer{});
    engine::Scene& scene = GetGameObject().GetScene();
    for (size_t k = 0; k < materials.size(); ++k) {
        auto& surfaceObject = scene.CreateGameObject("VoxelGridSurface", &GetTransform());
        auto& wallObject = scene.CreateGameObject("VoxelGridWall", &GetTransform());
        VoxelRenderer& r = renderers[k + 1];
        r.surface = &surfaceObject.AddComponent<VoxelGridSurface>();
        r.wall = &wallObject.AddComponent<VoxelGridWall>();
        r.wall->bottom = wallBottom;
        r.wall->top = wallTop;
        r.surface->Initialize(resolution, materials[k].surfaceMaterial);
        r.wall->Initialize(resolution, materials[k].wallMaterial);
    }
}

VoxelRenderer* VoxelGrid::RendererFor(int state) {
    if (state <= 0 || static_cast<size_t>(state) >= renderers.size()) {
        return nullptr;
    }
    return &renderers[static_cast<size_t>(state)];
}

// Only the states change; xEdge and yEdge keep their old values. Triangulation caches no crossing
// between equal states, so they go unread inside a uniform chunk.
void VoxelGrid::Reset(int value) {
    for (Voxel& v : voxels) {
        v.state = value;
    }
}

// --- Editing ---

void VoxelGrid::Apply(const VoxelStencil& stencil) {
    // Whole parts truncate toward zero. A stencil that only grazes this chunk (the map widens the
    // chunk range by a voxel) may cover no voxel here; its crossings with the neighbours' voxels
    // are still recomputed below.
    const int last = resolution - 1;
    // With a voxel size of 0.5, a stencil from -0.3 to 1.2 gives columns 0 to 2. Start and end are
    // clamped on one side only, so a start beyond the last column leaves an empty range instead of
    // touching a voxel.
    const int xStart = std::max(0, static_cast<int>(stencil.XStart() / voxelSize.x));
    const int xEnd = std::min(last, static_cast<int>(stencil.XEnd() / voxelSize.x));
    const int yStart = std::max(0, static_cast<int>(stencil.YStart() / voxelSize.y));
    const int yEnd = std::min(last, static_cast<int>(stencil.YEnd() / voxelSize.y));
    for (int y = yStart; y <= yEnd; ++y) {
        for (int x = xStart; x <= xEnd; ++x) {
            stencil.Apply(VoxelAt(x, y));
        }
    }
    // Crossings depend on the states at both ends of an edge, so the whole range must be stamped
    // before they are computed.
    SetCrossings(stencil, xStart, xEnd, yStart, yEnd);
    Triangulate();
}

// The crossing of an edge is stored in its left voxel, the only one changed here. Equal states
// must clear it, or a crossing from an earlier edit would remain.
void VoxelGrid::SetHorizontalCrossing(const VoxelStencil& stencil, Voxel& xMin, const Voxel& xMax) {
    if (xMin.state == xMax.state) {
        xMin.xEdge = Voxel::kNoCrossing;
    } else {
        stencil.FindHorizontalCrossing(xMin, xMax);
    }
}

void VoxelGrid::SetVerticalCrossing(const VoxelStencil& stencil, Voxel& yMin, const Voxel& yMax) {
    if (yMin.state == yMax.state) {
        yMin.yEdge = Voxel::kNoCrossing;
    } else {
        stencil.FindVerticalCrossing(yMin, yMax);
    }
}

// Recomputes the edges that touch the edited range. Voxels own the edges to their right and above,
// so the range grows by one to the left and downwards to reach the edges leading into it.
void VoxelGrid::SetCrossings(const VoxelStencil& stencil, int xStart, int xEnd, int yStart, int yEnd) {
    bool crossHorizontalGap = false;
    bool includeLastVerticalRow = false;
    bool crossVerticalGap = false;
    // The last column has no right-hand voxel in this grid, so the loop stops one short to keep x
    // + 1 valid. The column is still handled after the walk, where its right edge goes to the
    // neighbour.
    if (xEnd == resolution - 1) {
        xEnd -= 1;
        crossHorizontalGap = xNeighbor != nullptr;
    }
    if (yEnd == resolution - 1) {
        yEnd -= 1;
        includeLastVerticalRow = true;
        crossVerticalGap = yNeighbor != nullptr;
    }
    // This also serves a stencil that covers no voxel. With resolution 8, a range of 8 to 7 has
    // become 7 to 6 after both adjustments: the inner loop is skipped, yet the last column still
    // gets its vertical and gap crossings.
    if (xStart > 0) {
        xStart -= 1;
    }
    if (yStart > 0) {
        yStart -= 1;
    }
    for (int y = yStart; y <= yEnd; ++y) {
        Voxel* a = &VoxelAt(xStart, y);
        for (int x = xStart; x <= xEnd; ++x) {
            Voxel* b = &VoxelAt(x + 1, y);
            SetHorizontalCrossing(stencil, *a, *b);
            SetVerticalCrossing(stencil, *a, VoxelAt(x, y + 1));
            a = b;
        }
        // `a` is now the voxel after the walk (xEnd + 1).
        const int after = static_cast<int>(a - &VoxelAt(0, y));
        // The loop sets vertical crossings only up to xEnd, so the column it ends on needs its
        // own.
        SetVerticalCrossing(stencil, *a, VoxelAt(after, y + 1));
        if (crossHorizontalGap) {
            dummyX->BecomeXDummyOf(xNeighbor->VoxelAt(0, y), gridSize.x);
            SetHorizontalCrossing(stencil, *a, *dummyX);
        }
    }
    // The top row is separate because y + 1 would leave the grid: its vertical edges exist only
    // towards the upper neighbour.
    if (includeLastVerticalRow) {
        const int y = resolution - 1;
        Voxel* a = &VoxelAt(xStart, y);
        for (int x = xStart; x <= xEnd; ++x) {
            Voxel* b = &VoxelAt(x + 1, y);
            SetHorizontalCrossing(stencil, *a, *b);
            if (crossVerticalGap) {
                dummyY->BecomeYDummyOf(yNeighbor->VoxelAt(x, 0), gridSize.y);
                SetVerticalCrossing(stencil, *a, *dummyY);
            }
            a = b;
        }
        if (crossVerticalGap) {
            // Column xEnd + 1 is where `a` stands after the walk, so the copied voxel is the one
            // directly above it.
            dummyY->BecomeYDummyOf(yNeighbor->VoxelAt(xEnd + 1, 0), gridSize.y);
            SetVerticalCrossing(stencil, *a, *dummyY);
        }
        if (crossHorizontalGap) {
            dummyX->BecomeXDummyOf(xNeighbor->VoxelAt(0, y), gridSize.x);
            SetHorizontalCrossing(stencil, *a, *dummyX);
        }
    }
}

// --- Triangulation ---

void VoxelGrid::Triangulate() {
    // Entry 0 has no surface or wall, so loops over the renderers start at 1. Clearing comes
    // before any caching because cached values are indices into the vertex lists being emptied.
    for (size_t k = 1; k < renderers.size(); ++k) {
        renderers[k].Clear();
    }
    if (resolution > 0) {
        FillFirstRowCache();
        TriangulateCellRows();
        // The gap row must follow the cell rows: it needs the top row in the caches and, for the
        // corner cell, the voxel they leave in dummyX.
        if (yNeighbor != nullptr) {
            TriangulateGapRow();
        }
    }
    for (size_t k = 1; k < renderers.size(); ++k) {
        renderers[k].Apply();
    }
}

void VoxelGrid::PrepareCacheForNextCell() {
    for (size_t k = 1; k < renderers.size(); ++k) {
        renderers[k].PrepareCacheForNextCell();
    }
}

void VoxelGrid::PrepareCacheForNextRow() {
    for (size_t k = 1; k < renderers.size(); ++k) {
        renderers[k].PrepareCacheForNextRow();
    }
}

void VoxelGrid::CacheFirstCorner(const Voxel& voxel) {
    if (VoxelRenderer* r = RendererFor(voxel.state)) {
        r->CacheFirstCorner(voxel);
    }
}

void VoxelGrid::CacheNextCorner(int i, const Voxel& voxel) {
    if (VoxelRenderer* r = RendererFor(voxel.state)) {
        r->CacheNextCorner(i, voxel);
    }
}

// Caches the crossing between two horizontal neighbours, then the right-hand corner. The left
// corner must already be cached, by CacheFirstCorner or the preceding call.
void VoxelGrid::CacheNextEdgeAndCorner(int i, const Voxel& xMin, const Voxel& xMax) {
    if (xMin.state != xMax.state) {
        VoxelRenderer* rMin = RendererFor(xMin.state);
        VoxelRenderer* rMax = RendererFor(xMax.state);
        // States 1 and 2 give both renderers a vertex at the same crossing, so their surfaces meet
        // there. States 0 and 2 give only renderer 2 a vertex, together with a wall.
        if (xMin.Filled() && xMax.Filled()) {
            // Between two materials: no wall.
            if (rMin != nullptr) {
                rMin->CacheXEdge(i, xMin);
            }
            if (rMax != nullptr) {
                rMax->CacheXEdge(i, xMin);
            }
        } else if (VoxelRenderer* filled = xMin.Filled() ? rMin : rMax) {
            filled->CacheXEdgeWithWall(i, xMin);
        }
    }
    // The corner is needed even when the states are equal and there is no crossing.
    CacheNextCorner(i, xMax);
}

void VoxelGrid::CacheNextMiddleEdge(const Voxel& yMin, const Voxel& yMax) {
    // This runs before the new edge is cached and also when the states are equal, so the renderers
    // advance by one cell in step with the sweep.
    PrepareCacheForNextCell();
    if (yMin.state != yMax.state) {
        VoxelRenderer* rMin = RendererFor(yMin.state);
        VoxelRenderer* rMax = RendererFor(yMax.state);
        if (yMin.Filled() && yMax.Filled()) {
            if (rMin != nullptr) {
                rMin->CacheYEdge(yMin);
            }
            if (rMax != nullptr) {
                rMax->CacheYEdge(yMin);
            }
        } else if (VoxelRenderer* filled = yMin.Filled() ? rMin : rMax) {
            filled->CacheYEdgeWithWall(yMin);
        }
    }
}

// Caches row 0 as if it were the top of a row below; the first PrepareCacheForNextRow then turns
// it into the bottom of the first cell row.
void VoxelGrid::FillFirstRowCache() {
    CacheFirstCorner(VoxelAt(0, 0));
    for (int x = 0; x < resolution - 1; ++x) {
        CacheNextEdgeAndCorner(x, VoxelAt(x, 0), VoxelAt(x + 1, 0));
    }
    if (xNeighbor != nullptr) {
        // dummyX keeps this voxel after the call, as the lower right corner of the first gap cell.
        dummyX->BecomeXDummyOf(xNeighbor->VoxelAt(0, 0), gridSize.x);
        CacheNextEdgeAndCorner(resolution - 1, VoxelAt(resolution - 1, 0), *dummyX);
    }
}

void VoxelGrid::TriangulateCellRows() {
    for (int y = 0; y < resolution - 1; ++y) {
        // The previous top row becomes the bottom row, so shared vertices are reused and only the
        // new top has to be cached.
        PrepareCacheForNextRow();
        CacheFirstCorner(VoxelAt(0, y + 1));
        CacheNextMiddleEdge(VoxelAt(0, y), VoxelAt(0, y + 1));
        for (int x = 0; x < resolution - 1; ++x) {
            const Voxel& a = VoxelAt(x, y);
            const Voxel& b = VoxelAt(x + 1, y);
            const Voxel& c = VoxelAt(x, y + 1);
            const Voxel& d = VoxelAt(x + 1, y + 1);
            // The top edge, corner d and the right edge must be cached before TriangulateCell,
            // since the fills draw on those vertices. The left and bottom ones come from earlier
            // steps.
            CacheNextEdgeAndCorner(x, c, d);
            CacheNextMiddleEdge(b, d);
            TriangulateCell(x, a, b, c, d);
        }
        if (xNeighbor != nullptr) {
            TriangulateGapCell(y);
        }
    }
}

void VoxelGrid::TriangulateGapCell(int y) {
    // On entry dummyX holds the neighbour's voxel of row y, so only row y + 1 is copied. After the
    // last row dummyX holds the neighbour's top row voxel, which TriangulateGapRow needs.
    dummyT->BecomeXDummyOf(xNeighbor->VoxelAt(0, y + 1), gridSize.x);
    std::swap(dummyT, dummyX); // dummyX: the new upper dummy; dummyT: the previous row's
    const int last = resolution - 1;
    CacheNextEdgeAndCorner(last, VoxelAt(last, y + 1), *dummyX);
    CacheNextMiddleEdge(*dummyT, *dummyX);
    TriangulateCell(last, VoxelAt(last, y), *dummyT, VoxelAt(last, y + 1), *dummyX);
}

void VoxelGrid::TriangulateGapRow() {
    const int last = resolution - 1;
    dummyY->BecomeYDummyOf(yNeighbor->VoxelAt(0, 0), gridSize.y);
    PrepareCacheForNextRow();
    CacheFirstCorner(*dummyY);
    CacheNextMiddleEdge(VoxelAt(0, last), *dummyY);
    for (int x = 0; x < last; ++x) {
        dummyT->BecomeYDummyOf(yNeighbor->VoxelAt(x + 1, 0), gridSize.y);
        // After the swap dummyT is the upper left corner and dummyY the upper right one, which the
        // next step reuses as its left.
        std::swap(dummyT, dummyY);
        CacheNextEdgeAndCorner(x, *dummyT, *dummyY);
        CacheNextMiddleEdge(VoxelAt(x + 1, last), *dummyY);
        TriangulateCell(x, VoxelAt(x, last), VoxelAt(x + 1, last), *dummyT, *dummyY);
    }
    // The corner cell touches three other chunks, and yNeighbor was tested by the caller. dummyT
    // is free to overwrite here, as dummyY holds the last upper left corner.
    if (xNeighbor != nullptr && xyNeighbor != nullptr) {
        dummyT->BecomeXYDummyOf(xyNeighbor->VoxelAt(0, 0), gridSize);
        CacheNextEdgeAndCorner(last, *dummyY, *dummyT);
        CacheNextMiddleEdge(*dummyX, *dummyT);
        TriangulateCell(last, VoxelAt(last, last), *dummyX, *dummyY, *dummyT);
    }
}

template <class Fill> void VoxelGrid::FillWith(const Voxel& corner, Fill fill) {
    if (corner.Filled()) {
        if (VoxelRenderer* r = RendererFor(corner.state)) {
            fill(*r);
        }
    }
}

// Makes all four corners meet in one point, so filled corners leave no hole in the middle. Without
// any sharp feature that point is the mean of the four crossings.
void VoxelGrid::FillJoinedCorners(const FeaturePoint& fA, const FeaturePoint& fB, const FeaturePoint& fC,
                                  const FeaturePoint& fD) {
    FeaturePoint f = FeaturePoint::Average(fA, fB, fC, fD);
    if (!f.exists) {
        f = cell.AverageNESW();
    }
    FillWith(*cell.a, [&](VoxelRenderer& r) { r.FillA(cell, f); });
    FillWith(*cell.b, [&](VoxelRenderer& r) { r.FillB(cell, f); });
    FillWith(*cell.c, [&](VoxelRenderer& r) { r.FillC(cell, f); });
    FillWith(*cell.d, [&](VoxelRenderer& r) { r.FillD(cell, f); });
}

void VoxelGrid::TriangulateCell(int i, const Voxel& a, const Voxel& b, const Voxel& c, const Voxel& d) {
    // The cell only points at the voxels, and the work voxels are overwritten later, so its
    // contents are meaningful only during this call.
    cell.i = i;
    cell.a = &a;
    cell.b = &b;
    cell.c = &c;
    cell.d = &d;

    // The pattern of equal states in the order a, b, c, d, each new state taking the next digit.
    const int states[4] = {a.state, b.state, c.state, d.state};
    // States 3, 0, 0, 5 give digits 0, 1, 1, 2 and thus pattern 112. The first digit is 0 in every
    // pattern and is left out, so only which corners are equal matters, not the state numbers.
    int digits[4] = {0, 0, 0, 0};
    int next = 1;
    for (int k = 1; k < 4; ++k) {
        digits[k] = -1;
        for (int j = 0; j < k; ++j) {
            if (states[j] == states[k]) {
                digits[k] = digits[j];
                break;
            }
        }
        if (digits[k] < 0) {
            digits[k] = next++;
        }
    }
    const int pattern = digits[1] * 100 + digits[2] * 10 + digits[3];

    const auto fillA = [&](const FeaturePoint& f) {
        FillWith(a, [&](VoxelRenderer& r) { r.FillA(cell, f); });
    };
    const auto fillB = [&](const FeaturePoint& f) {
        FillWith(b, [&](VoxelRenderer& r) { r.FillB(cell, f); });
    };
    const auto fillC = [&](const FeaturePoint& f) {
        FillWith(c, [&](VoxelRenderer& r) { r.FillC(cell, f); });
    };
    const auto fillD = [&](const FeaturePoint& f) {
        FillWith(d, [&](VoxelRenderer& r) { r.FillD(cell, f); });
    };
    // The second branch of the 0110 rule: the b-c region joins through the cell.
    const auto fillBCJoined = [&](FeaturePoint fA, FeaturePoint fD) {
        fA.exists = fA.exists && cell.IsInsideABC(fA.position);
        fD.exists = fD.exists && cell.IsInsideBCD(fD.position);
        fillA(fA);
        fillD(fD);
        FillWith(b, [&](VoxelRenderer& r) { r.FillBCToA(cell, fA); });
        FillWith(b, [&](VoxelRenderer& r) { r.FillBCToD(cell, fD); });
    };
    // The same for the a-d diagonal, with a's renderer drawing both halves of the joined region.
    const auto fillADJoined = [&](FeaturePoint fB, FeaturePoint fC) {
        fB.exists = fB.exists && cell.IsInsideABD(fB.position);
        fC.exists = fC.exists && cell.IsInsideACD(fC.position);
        FillWith(a, [&](VoxelRenderer& r) { r.FillADToB(cell, fB); });
        FillWith(a, [&](VoxelRenderer& r) { r.FillADToC(cell, fC); });
        fillB(fB);
        fillC(fC);
    };

    // Four corners can be equal or different in 15 ways: 14 have a case and the default takes 123.
    // The labels drop leading zeros because C++ would read 011 as octal, which is 9.
    switch (pattern) {
    case 0: // 0000
        FillWith(a, [&](VoxelRenderer& r) { r.FillABCD(cell); });
        break;
    case 1: { // 0001
        // Only d differs, so the boundary crosses N and E. Both sides get the same feature and
        // therefore share one outline.
        const FeaturePoint f = cell.FeatureNE();
        FillWith(a, [&](VoxelRenderer& r) { r.FillABC(cell, f); });
        fillD(f);
        break;
    }
    case 10: { // 0010
        const FeaturePoint f = cell.FeatureNW();
        FillWith(a, [&](VoxelRenderer& r) { r.FillABD(cell, f); });
        fillC(f);
        break;
    }
    case 11: { // 0011
        const FeaturePoint f = cell.FeatureEW();
        FillWith(a, [&](VoxelRenderer& r) { r.FillAB(cell, f); });
        FillWith(c, [&](VoxelRenderer& r) { r.FillCD(cell, f); });
        break;
    }
    case 12: { // 0012
        // Three states meet here. S has no crossing because a equals b, so the common point comes
        // from the other three edges.
        const FeaturePoint f = cell.FeatureNEW();
        FillWith(a, [&](VoxelRenderer& r) { r.FillAB(cell, f); });
        fillC(f);
        fillD(f);
        break;
    }
    case 100: { // 0100
        const FeaturePoint f = cell.FeatureSE();
        FillWith(a, [&](VoxelRenderer& r) { r.FillACD(cell, f); });
        fillB(f);
        break;
    }
    case 101: { // 0101
        const FeaturePoint f = cell.FeatureNS();
        FillWith(a, [&](VoxelRenderer& r) { r.FillAC(cell, f); });
        FillWith(b, [&](VoxelRenderer& r) { r.FillBD(cell, f); });
        break;
    }
    case 102: { // 0102
        const FeaturePoint f = cell.FeatureNSE();
        FillWith(a, [&](VoxelRenderer& r) { r.FillAC(cell, f); });
        fillB(f);
        fillD(f);
        break;
    }
    case 110: { // 0110: a = d, b = c
        const FeaturePoint fA = cell.FeatureSW(), fB = cell.FeatureSE(), fC = cell.FeatureNW(),
                           fD = cell.FeatureNE();
        // Both diagonals could join, and a-d takes precedence. If neither does, two materials meet
        // in a common point, while with an empty pair the filled corners stay apart and the gap
        // between them remains empty.
        if (cell.HasConnectionAD(fA, fD)) {
            fillADJoined(fB, fC);
        } else if (cell.HasConnectionBC(fB, fC)) {
            fillBCJoined(fA, fD);
        } else if (a.Filled() && b.Filled()) {
            FillJoinedCorners(fA, fB, fC, fD);
        } else {
            fillA(fA);
            fillB(fB);
            fillC(fC);
            fillD(fD);
        }
        break;
    }
    case 111: { // 0111
        const FeaturePoint f = cell.FeatureSW();
        fillA(f);
        FillWith(b, [&](VoxelRenderer& r) { r.FillBCD(cell, f); });
        break;
    }
    case 112: { // 0112: b = c
        const FeaturePoint fA = cell.FeatureSW(), fB = cell.FeatureSE(), fC = cell.FeatureNW(),
                           fD = cell.FeatureNE();
        if (cell.HasConnectionBC(fB, fC)) {
            fillBCJoined(fA, fD);
        } else if (b.Filled() || cell.HasConnectionAD(fA, fD)) {
            FillJoinedCorners(fA, fB, fC, fD);
        } else {
            fillA(fA);
            fillD(fD);
        }
        break;
    }
    case 120: { // 0120: a = d
        const FeaturePoint fA = cell.FeatureSW(), fB = cell.FeatureSE(), fC = cell.FeatureNW(),
                           fD = cell.FeatureNE();
        if (cell.HasConnectionAD(fA, fD)) {
            fillADJoined(fB, fC);
        } else if (a.Filled() || cell.HasConnectionBC(fB, fC)) {
            FillJoinedCorners(fA, fB, fC, fD);
        } else {
            fillB(fB);
            fillC(fC);
        }
        break;
    }
    case 121: { // 0121
        const FeaturePoint f = cell.FeatureNSW();
        fillA(f);
        FillWith(b, [&](VoxelRenderer& r) { r.FillBD(cell, f); });
        fillC(f);
        break;
    }
    case 122: { // 0122
        const FeaturePoint f = cell.FeatureSEW();
        fillA(f);
        fillB(f);
        FillWith(c, [&](VoxelRenderer& r) { r.FillCD(cell, f); });
        break;
    }
    default: // 0123: all different
        FillJoinedCorners(cell.FeatureSW(), cell.FeatureSE(), cell.FeatureNW(), cell.FeatureNE());
        break;
    }
}

#pragma once
// One chunk of a voxel map: a square grid of voxels with their crossings, and one surface and
// wall builder per material. Editing stamps a stencil into the voxels, recomputes the crossings
// of the edited range (widened by one voxel) and re-triangulates the whole chunk. A chunk also
// triangulates the gap between itself and its right, upper and upper-right neighbours, from
// copies of their voxels, so neighbours must be up to date before it (the map edits upper-right
// chunks first).

#include "core/geometry/VoxelCell.h"
#include "core/geometry/VoxelRenderer.h"
#include "core/geometry/VoxelStencil.h"

#include "engine/object/Component.h"
#include "engine/render/Material.h"

#include <array>
#include <memory>
#include <vector>

struct VoxelMaterials {
    std::shared_ptr<engine::Material> surfaceMaterial;
    std::shared_ptr<engine::Material> wallMaterial;
};

class VoxelGrid : public engine::Component {
public:
    // Builds the voxels (row by row from the bottom), the renderers, and triangulates. The angles
    // are in degrees: the largest angle between boundaries that still makes a sharp feature, and
    // the largest that still counts as parallel.
    void Initialize(int resolution, const engine::Vector2& size, float maxFeatureAngle,
                    float maxParallelAngle, int startingState);
    void CreateVoxels(int i, int x, int y, int startingState);
    // One renderer per material pair: renderers[k] draws state k (entry 0 stays empty).
    void CreateRenderers();
    void Refresh() { Triangulate(); }
    void Triangulate();
    void Apply(const VoxelStencil& stencil);
    void SetCrossings(const VoxelStencil& stencil, int xStart, int xEnd, int yStart, int yEnd);
    // Every voxel takes `value`; no re-triangulation.
    void Reset(int value);

    const Voxel& VoxelAt(int x, int y) const { return voxels[static_cast<size_t>(y * resolution + x)]; }
    Voxel& VoxelAt(int x, int y) { return voxels[static_cast<size_t>(y * resolution + x)]; }
    // The renderer that draws `state`, or nullptr (empty, or beyond the materials).
    VoxelRenderer* RendererFor(int state);

    int resolution = 0;
    std::vector<VoxelMaterials> materials;
    float wallBottom = 0.5f; // the walls' rims, passed to every wall builder
    float wallTop = 0.f;
    VoxelGrid* xNeighbor = nullptr;
    VoxelGrid* yNeighbor = nullptr;
    VoxelGrid* xyNeighbor = nullptr;
    std::vector<Voxel> voxels;
    engine::Vector2 voxelSize{0.f};
    engine::Vector2 gridSize{0.f};
    std::vector<VoxelRenderer> renderers;
    VoxelCell cell;

private:
    void CacheFirstCorner(const Voxel& voxel);
    void CacheNextCorner(int i, const Voxel& voxel);
    void CacheNextEdgeAndCorner(int i, const Voxel& xMin, const Voxel& xMax);
    void CacheNextMiddleEdge(const Voxel& yMin, const Voxel& yMax);
    void FillFirstRowCache();
    void TriangulateCellRows();
    void TriangulateGapCell(int y);
    void TriangulateGapRow();
    void TriangulateCell(int i, const Voxel& a, const Voxel& b, const Voxel& c, const Voxel& d);
    void FillJoinedCorners(const FeaturePoint& fA, const FeaturePoint& fB, const FeaturePoint& fC,
                           const FeaturePoint& fD);
    void SetHorizontalCrossing(const VoxelStencil& stencil, Voxel& xMin, const Voxel& xMax);
    void SetVerticalCrossing(const VoxelStencil& stencil, Voxel& yMin, const Voxel& yMax);
    void PrepareCacheForNextCell();
    void PrepareCacheForNextRow();
    // Calls fill on the renderer of `corner`'s state when the corner is filled.
    template <class Fill> void FillWith(const Voxel& corner, Fill fill);

    // Work voxels for the gap cells; swapped as pointers row by row.
    std::array<Voxel, 3> _dummies;
    Voxel* dummyX = &_dummies[0];
    Voxel* dummyY = &_dummies[1];
    Voxel* dummyT = &_dummies[2];
};

#pragma once
// The two mesh builders of one material of a chunk, and the fills that choose, for the region of
// a cell a corner's material covers, the surface polygon and the wall sections. A fill names the
// corners of its region; walls are added only where the region faces an empty corner, so a
// boundary between two materials has none. With a feature point the region's boundary bends at
// it; without one it runs straight between the crossings.

#include "core/geometry/VoxelGridSurface.h"
#include "core/geometry/VoxelGridWall.h"

struct VoxelRenderer {
    VoxelGridSurface* surface = nullptr;
    VoxelGridWall* wall = nullptr;

    void Clear();
    void Apply();
    void PrepareCacheForNextCell();
    void PrepareCacheForNextRow();
    void CacheFirstCorner(const Voxel& voxel) { surface->CacheFirstCorner(voxel); }
    void CacheNextCorner(int i, const Voxel& voxel) { surface->CacheNextCorner(i, voxel); }
    void CacheXEdge(int i, const Voxel& voxel) { surface->CacheXEdge(i, voxel); }
    void CacheXEdgeWithWall(int i, const Voxel& voxel);
    void CacheYEdge(const Voxel& voxel) { surface->CacheYEdge(voxel); }
    void CacheYEdgeWithWall(const Voxel& voxel);

    void FillA(const VoxelCell& cell, const FeaturePoint& f);
    void FillB(const VoxelCell& cell, const FeaturePoint& f);
    void FillC(const VoxelCell& cell, const FeaturePoint& f);
    void FillD(const VoxelCell& cell, const FeaturePoint& f);
    void FillABC(const VoxelCell& cell, const FeaturePoint& f);
    void FillABD(const VoxelCell& cell, const FeaturePoint& f);
    void FillACD(const VoxelCell& cell, const FeaturePoint& f);
    void FillBCD(const VoxelCell& cell, const FeaturePoint& f);
    void FillAB(const VoxelCell& cell, const FeaturePoint& f);
    void FillAC(const VoxelCell& cell, const FeaturePoint& f);
    void FillBD(const VoxelCell& cell, const FeaturePoint& f);
    void FillCD(const VoxelCell& cell, const FeaturePoint& f);
    void FillADToB(const VoxelCell& cell, const FeaturePoint& f);
    void FillADToC(const VoxelCell& cell, const FeaturePoint& f);
    void FillBCToA(const VoxelCell& cell, const FeaturePoint& f);
    void FillBCToD(const VoxelCell& cell, const FeaturePoint& f);
    void FillABCD(const VoxelCell& cell);
};

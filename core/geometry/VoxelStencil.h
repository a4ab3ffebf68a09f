#pragma once
// The tools that edit a voxel map: a stencil stamps its fill state into the voxels it covers and
// finds where its outline crosses the edges between voxels, with the outline's normal there. The
// base is the square (half-extent `radius`); the circle derives from it. Coordinates are local to
// the chunk being edited (SetCenter moves the stencil into each chunk in turn).

#include "core/geometry/Voxel.h"

class VoxelMap;

class VoxelStencil {
public:
    virtual ~VoxelStencil() = default;

    // A square of half-extent max(r.x, r.y).
    virtual void Initialize(int fillType, const engine::Vector2& radius);
    virtual void Initialize(int fillType, float radius, VoxelMap* ownerMap);
    virtual void SetCenter(float x, float y);
    virtual void Apply(Voxel& voxel) const;
    virtual void FindHorizontalCrossing(Voxel& xMin, const Voxel& xMax) const;
    virtual void FindVerticalCrossing(Voxel& yMin, const Voxel& yMax) const;

    float XStart() const { return centerX - radius.x; }
    float XEnd() const { return centerX + radius.x; }
    float YStart() const { return centerY - radius.y; }
    float YEnd() const { return centerY + radius.y; }

    int fillType = 0;
    float centerX = 0.f;
    float centerY = 0.f;
    engine::Vector2 radius{0.f}; // half-extents
    VoxelMap* map = nullptr;

protected:
    // The normal must point toward the lower state; a kept crossing's normal is turned if not.
    static void ValidateHorizontalNormal(Voxel& xMin, const Voxel& xMax);
    static void ValidateVerticalNormal(Voxel& yMin, const Voxel& yMax);
};

class VoxelStencilCircle : public VoxelStencil {
public:
    void Initialize(int fillType, const engine::Vector2& radius) override;
    void Initialize(int fillType, float radius, VoxelMap* ownerMap) override;
    void Apply(Voxel& voxel) const override;
    void FindHorizontalCrossing(Voxel& xMin, const Voxel& xMax) const override;
    void FindVerticalCrossing(Voxel& yMin, const Voxel& yMax) const override;
    // The outline's outward unit normal at (x, y) if this stencil's state is above `other`'s,
    // else the inward one.
    engine::Vector2 ComputeNormal(float x, float y, const Voxel& other) const;

    float sqrRadius = 0.f;
};

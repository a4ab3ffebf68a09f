#pragma once
// An editable two-dimensional material map made of chunks (VoxelGrid), centred on its object's
// origin in the x-y plane. Reset builds it; each frame the pointer over the map paints (button
// held) with the current stencil, fill state and radius, or digs continuously while dragging when
// smoothDistance is set. An edit stamps into every chunk the stencil reaches, widened by a voxel,
// upper-right chunks first so that each chunk's gap cells see its neighbours' new voxels.

#include "core/geometry/VoxelGrid.h"
#include "core/geometry/VoxelStencil.h"

#include "engine/object/Component.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

// Fill states an origin state must not paint over.
struct PaintConstraints {
    int origin = 0;
    std::vector<int> forbidenLayers;
};

class VoxelMap : public engine::Component {
public:
    static constexpr std::array<const char*, 5> fillTypeNames = {"Empty", "A", "B", "C", "D"};
    static constexpr std::array<const char*, 6> radiusNames = {"0", "1", "2", "3", "4", "5"};
    static constexpr std::array<const char*, 2> stencilNames = {"Square", "Circle"};

    engine::Vector2 size{20.f, 20.f};
    int voxelResolution = 8;
    engine::Vector2 chunkResolution{2.f, 2.f};
    float maxFeatureAngle = 135.f;
    float maxParallelAngle = 8.f;
    // What every chunk is made with: its materials (entry k - 1 draws state k) and wall rims.
    std::vector<VoxelMaterials> materials;
    float wallBottom = 0.5f;
    float wallTop = 0.f;
    // One marker per stencil kind, shown where the pointer is (may be null).
    std::array<engine::Transform*, 2> stencilVisualizations{nullptr, nullptr};
    bool snapToGrid = false;
    float smoothDistance = -1.f; // spacing of the stamps of a drag; negative: no drag stamps
    bool isDigging = false;
    engine::Vector2 previousDigPos{0.f};
    int StartingState = 0;
    int fillTypeIndex = 1;
    float radiusIndex = 1.f;
    int stencilIndex = 0;           // 0 square, 1 circle
    std::vector<VoxelGrid*> chunks; // row by row from the bottom
    float sizeRatio = 1.f;
    engine::Vector2 chunkSize{0.f};
    engine::Vector2 voxelSize{0.f};
    engine::Vector2 halfSize{0.f};
    std::vector<PaintConstraints> Constraints;
    std::map<int, std::array<bool, 5>> constraintsDic;

    VoxelMap();

    void Awake() override { InitConstraints(); }
    // Pointer editing.
    void Update() override;

    // Builds the chunks and the map's trigger box, then gives every voxel state 1.
    void Reset();
    // Destroys every chunk.
    void Clean();
    // Edits at a point in the map's local coordinates (its centre at the origin).
    void EditVoxelWorldPos(const engine::Vector2& p);
    // Stamps the current stencil at `center`, measured from the map's lower-left corner.
    void EditVoxels(const engine::Vector2& center);
    void SetVisualisation(const engine::Vector2& center, bool active);
    void Refresh();
    void CreateChunk(int i, int x, int y);
    void InitConstraints();
    bool CanPaint(int origin, int destination) const;

    int ChunksPerRow() const { return static_cast<int>(chunkResolution.x); }
    int ChunksPerColumn() const { return static_cast<int>(chunkResolution.y); }
    VoxelGrid* ChunkAt(int x, int y) const { return chunks[static_cast<size_t>(y * ChunksPerRow() + x)]; }
    const VoxelStencil& CurrentStencil() const { return *stencils[static_cast<size_t>(stencilIndex)]; }

private:
    std::array<std::unique_ptr<VoxelStencil>, 2> stencils;
    engine::BoxCollider* _collider = nullptr;
};

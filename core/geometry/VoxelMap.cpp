/*
 * Lays out a grid of linked chunks and turns pointer input into stencil stamps on them. Reset has
 * to run first, since Update does nothing without chunks and a collider. From there Update
 * converts the pointer to a local point, EditVoxelWorldPos shifts it to lower-left coordinates and
 * fills in the gaps of a drag, and EditVoxels picks the chunks and applies the stencil. A drag is
 * carried from frame to frame by isDigging and previousDigPos.
 */
#include "core/geometry/VoxelMap.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

// The order has to match stencilIndex and stencilNames: the plain VoxelStencil is the square at 0,
// the circle sits at 1.
VoxelMap::VoxelMap() {
    stencils[0] = std::make_unique<VoxelStencil>();
    stencils[1] = std::make_unique<VoxelStencilCircle>();
}

void VoxelMap::Clean() {
    for (VoxelGrid* chunk : chunks) {
        if (chunk != nullptr) {
            engine::Destroy(chunk->GetGameObject());
        }
    }
    // The list holds bare pointers to components of the objects just destroyed, so none may stay
    // behind.
    chunks.clear();
}

void VoxelMap::Reset() {
    Clean();
    sizeRatio = size.x / size.y;
    halfSize = size * 0.5f;
    // With the default 20 by 20 size, 2 by 2 chunks and 8 voxels per side, a chunk measures 10 and
    // a voxel 1.25.
    chunkSize = size / chunkResolution;
    voxelSize = chunkSize / static_cast<float>(voxelResolution);
    const int perRow = ChunksPerRow(), perColumn = ChunksPerColumn();
    chunks.assign(static_cast<size_t>(std::max(0, perRow * perColumn)), nullptr);
    for (int i = 0, y = 0; y < perColumn; ++y) {
        for (int x = 0; x < perRow; ++x, ++i) {
            CreateChunk(i, x, y);
        }
    }
    Refresh();
    _collider = GetGameObject().GetComponent<engine::BoxCollider>();
    if (_collider == nullptr) {
        _collider = &GetGameObject().AddComponent<engine::BoxCollider>();
    }
    _collider->SetIsTrigger(true);
    _collider->SetSize(engine::Vector3(size.x, size.y, 0.f));
    for (VoxelGrid* chunk : chunks) {
        chunk->Reset(1);
    }
    Refresh();
    // Awake has built this table already; building it again picks up Constraints set since then.
    InitConstraints();
}

void VoxelMap::CreateChunk(int i, int x, int y) {
    auto& object = GetGameObject().GetScene().CreateGameObject(
        "Chunk (" + std::to_string(x) + ", " + std::to_string(y) + ")", &GetTransform());
    // The grid is centred by starting at -halfSize: by default chunk (0, 0) sits at (-10, -10) and
    // chunk (1, 1) at (0, 0).
    object.GetTransform().SetLocalPosition(engine::Vector3(chunkSize.x * static_cast<float>(x) - halfSize.x,
                                                           chunkSize.y * static_cast<float>(y) - halfSize.y,
                                                           0.f));
    VoxelGrid& chunk = object.AddComponent<VoxelGrid>();
    chunk.materials = materials;
    chunk.wallBottom = wallBottom;
    chunk.wallTop = wallTop;
    chunk.Initialize(voxelResolution, chunkSize, maxFeatureAngle, maxParallelAngle, StartingState);
    chunks[static_cast<size_t>(i)] = &chunk;
    // Chunks are made row by row from the lower left, so the ones to the left and below exist
    // already and are linked forward to this one. With two per row, chunk 3 becomes xNeighbor of
    // 2, yNeighbor of 1 and xyNeighbor of 0.
    const int perRow = ChunksPerRow();
    if (x > 0) {
        chunks[static_cast<size_t>(i - 1)]->xNeighbor = &chunk;
    }
    if (y > 0) {
        chunks[static_cast<size_t>(i - perRow)]->yNeighbor = &chunk;
        if (x > 0) {
            chunks[static_cast<size_t>(i - perRow - 1)]->xyNeighbor = &chunk;
        }
    }
}

void VoxelMap::Refresh() {
    for (VoxelGrid* chunk : chunks) {
        chunk->Refresh();
    }
}

void VoxelMap::Update() {
    engine::Camera* camera = engine::Camera::Main();
    if (camera == nullptr || chunks.empty() || _collider == nullptr) {
        return;
    }
    const engine::Vector2 pointer = engine::Input::MousePosition();
    // A pointer on a UI element (a button over the map) is the UI's, not the map's.
    if (engine::RenderSystem::Instance().RaycastUI(pointer) != nullptr) {
        isDigging = false;
        SetVisualisation(engine::Vector2(0.f), false);
        return;
    }
    const engine::Ray ray = camera->ScreenPointToRay(engine::Vector3(pointer, 0.f));
    engine::RaycastHit hit;
    // The map's box is a trigger, so the query has to include triggers; a hit on some other
    // collider edits nothing.
    if (engine::Physics::Raycast(ray.origin, ray.direction, engine::Physics::kInfinity, ~0, hit,
                                 engine::QueryTriggerInteraction::Collide) &&
        hit.collider == _collider) {
        const engine::Vector3 local = GetTransform().InverseTransformPoint(hit.point);
        const engine::Vector2 p(local.x, local.y);
        if (engine::Input::GetMouseButton(0)) {
            EditVoxelWorldPos(p);
            // Raised after the edit, so a press that finds the flag false makes a single stamp,
            // with no trail from the previousDigPos of an earlier stroke.
            isDigging = smoothDistance >= 0.f;
        } else {
            isDigging = false;
        }
        SetVisualisation(p, true);
    } else {
        SetVisualisation(engine::Vector2(0.f), false);
    }
}

void VoxelMap::EditVoxelWorldPos(const engine::Vector2& p) {
    engine::Vector2 q = p + halfSize;
    if (snapToGrid) {
        // Moves the point to the centre of its voxel: with voxels of 1.25, 3 becomes 1.25 * (2 +
        // 0.5) = 3.125.
        q = voxelSize * (glm::trunc(q / voxelSize) + 0.5f);
    }
    // A drag stamps every smoothDistance along the way (never with a spacing of 0, which would
    // make no progress).
    if (isDigging && smoothDistance > 0.f) {
        // EditVoxels moves previousDigPos to each stamp, and the loop ends only because of that.
        // From 0 to 2.5 with a spacing of 1 it stamps at 1 and 2, and the last stamp below lands
        // on 2.5.
        while (glm::distance(previousDigPos, q) > smoothDistance) {
            EditVoxels(previousDigPos + glm::normalize(q - previousDigPos) * smoothDistance);
        }
    }
    EditVoxels(q);
}

void VoxelMap::EditVoxels(const engine::Vector2& center) {
    if (chunks.empty()) {
        return;
    }
    VoxelStencil& s = *stencils[static_cast<size_t>(stencilIndex)];
    s.Initialize(fillTypeIndex, radiusIndex, this);
    s.SetCenter(center.x, center.y);
    // The extra voxel pulls in a chunk whose border cells read the neighbour's voxels. With chunks
    // of 10, voxels of 1.25 and a radius of 1, a centre at x = 11.5 starts at 9.25, in column 0,
    // though the stencil itself begins at 10.5. Clamping keeps the indices inside the grid, and a
    // stencil far outside leaves an empty range.
    const int xEnd =
        std::min(ChunksPerRow() - 1, static_cast<int>((center.x + s.radius.x + voxelSize.x) / chunkSize.x));
    const int xStart = std::max(0, static_cast<int>((center.x - s.radius.x - voxelSize.x) / chunkSize.x));
    const int yEnd = std::min(ChunksPerColumn() - 1,
                              static_cast<int>((center.y + s.radius.y + voxelSize.y) / chunkSize.y));
    const int yStart = std::max(0, static_cast<int>((center.y - s.radius.y - voxelSize.y) / chunkSize.y));
    for (int y = yEnd; y >= yStart; --y) {
        for (int x = xEnd; x >= xStart; --x) {
            // Each chunk gets the centre relative to its own corner: x = 11.5 is 1.5 for column 1
            // and 11.5 for column 0.
            s.SetCenter(center.x - static_cast<float>(x) * chunkSize.x,
                        center.y - static_cast<float>(y) * chunkSize.y);
            ChunkAt(x, y)->Apply(s);
        }
    }
    previousDigPos = center;
}

void VoxelMap::SetVisualisation(const engine::Vector2& center, bool active) {
    engine::Transform* marker = stencilVisualizations[static_cast<size_t>(stencilIndex)];
    // Hiding the others first means a change of stencil leaves no old marker on show, even if the
    // new stencil has none.
    for (engine::Transform* other : stencilVisualizations) {
        if (other != nullptr && other != marker) {
            other->GetGameObject().SetActive(false);
        }
    }
    if (marker == nullptr) {
        return;
    }
    marker->SetLocalPosition(engine::Vector3(center, 0.f));
    // Twice the radius, so a marker one unit wide spans the stencil's full width.
    marker->SetLocalScale(engine::Vector3(1.f) * radiusIndex * 2.f);
    marker->GetGameObject().SetActive(active);
}

// Flattens Constraints into one row of flags per fill state. Entries with the same origin are
// merged, and layers outside 0 to 4 are dropped; origin 2 with layers 0 and 3 sets flags 0 and 3
// of row 2.
void VoxelMap::InitConstraints() {
    constraintsDic.clear();
    for (int k = 0; k < static_cast<int>(fillTypeNames.size()); ++k) {
        std::array<bool, 5> forbidden{};
        for (const PaintConstraints& c : Constraints) {
            if (c.origin == k) {
                for (int layer : c.forbidenLayers) {
                    if (layer >= 0 && layer < static_cast<int>(forbidden.size())) {
                        forbidden[static_cast<size_t>(layer)] = true;
                    }
                }
            }
        }
        constraintsDic[k] = forbidden;
    }
}

bool VoxelMap::CanPaint(int origin, int destination) const {
    const auto it = constraintsDic.find(destination);
    // An unknown destination, or an origin outside the row, gives false before the row is indexed.
    if (it == constraintsDic.end() || origin < 0 || origin >= static_cast<int>(it->second.size())) {
        return false;
    }
    return it->second[static_cast<size_t>(origin)];
}

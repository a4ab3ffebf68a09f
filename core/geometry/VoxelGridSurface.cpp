/*
 * Collects the vertices and triangles of one material's flat surface and hands them to a mesh.
 * Corners and crossings are added once and remembered by index in two rows, the lower and upper
 * side of the current cell row, so that adjoining cells share vertices. Clear comes first, then
 * caching and polygons, then Apply to upload the result.
 */
#include "core/geometry/VoxelGridSurface.h"

#include "engine/object/GameObject.h"

void VoxelGridSurface::Initialize(int voxelResolution, std::shared_ptr<engine::Material> material) {
    auto* renderer = GetGameObject().GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr) {
        renderer = &GetGameObject().AddComponent<engine::MeshRenderer>();
    }
    renderer->SetSharedMaterial(std::move(material));
    mesh = std::make_shared<engine::Mesh>("VoxelGridSurface Mesh");
    renderer->SetMesh(mesh);
    resolution = voxelResolution;
    // A row holds up to resolution cells including the gap cell, so resolution 8 needs 9 corners
    // and 8 horizontal edges.
    cornersMin.assign(static_cast<size_t>(resolution) + 1, 0);
    cornersMax.assign(static_cast<size_t>(resolution) + 1, 0);
    xEdgesMin.assign(static_cast<size_t>(resolution), 0);
    xEdgesMax.assign(static_cast<size_t>(resolution), 0);
}

// Indices start again from 0 afterwards, so anything cached earlier must not be used.
void VoxelGridSurface::Clear() {
    vertices.clear();
    triangles.clear();
    if (mesh) {
        mesh->Clear();
    }
}

void VoxelGridSurface::Apply() {
    uvs.resize(vertices.size());
    for (size_t k = 0; k < vertices.size(); ++k) {
        uvs[k] = engine::Vector2(vertices[k].x, vertices[k].z);
    }
    // The surface is flat and faces -z, so every vertex has that normal (for lit materials).
    normals.assign(vertices.size(), engine::Vector3(0.f, 0.f, -1.f));
    if (mesh) {
        mesh->SetGeometry(vertices, normals, uvs, triangles);
    }
}

int VoxelGridSurface::Add(const engine::Vector2& p) {
    vertices.emplace_back(p.x, p.y, 0.f);
    return static_cast<int>(vertices.size()) - 1;
}

void VoxelGridSurface::CacheFirstCorner(const Voxel& voxel) {
    cornersMax[0] = Add(voxel.position);
}

void VoxelGridSurface::CacheNextCorner(int i, const Voxel& voxel) {
    cornersMax[static_cast<size_t>(i) + 1] = Add(voxel.position);
}

void VoxelGridSurface::CacheXEdge(int i, const Voxel& voxel) {
    xEdgesMax[static_cast<size_t>(i)] = Add(voxel.XEdgePoint());
}

void VoxelGridSurface::CacheYEdge(const Voxel& voxel) {
    yEdgeMax = Add(voxel.YEdgePoint());
}

// The swap leaves outdated indices in the upper row. They are replaced only where this material
// has a corner or crossing, so fills may read just those slots.
void VoxelGridSurface::PrepareCacheForNextRow() {
    cornersMin.swap(cornersMax);
    xEdgesMin.swap(xEdgesMax);
}

void VoxelGridSurface::AddTriangle(int a, int b, int c) {
    triangles.push_back(static_cast<uint32_t>(a));
    triangles.push_back(static_cast<uint32_t>(b));
    triangles.push_back(static_cast<uint32_t>(c));
}

// The corners must follow the outline in order, as the polygon is split into a fan from a: 4, 5,
// 6, 7 becomes 4, 5, 6 and 4, 6, 7.
void VoxelGridSurface::AddQuad(int a, int b, int c, int d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void VoxelGridSurface::AddPentagon(int a, int b, int c, int d, int e) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
    AddTriangle(a, d, e);
}

// Every triangle starts at a, so a must be a corner from which the whole outline can be seen;
// otherwise triangles would overlap or leave the shape.
void VoxelGridSurface::AddHexagon(int a, int b, int c, int d, int e, int f) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
    AddTriangle(a, d, e);
    AddTriangle(a, e, f);
}

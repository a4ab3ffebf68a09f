/*
 * Collects wall vertices in bottom and top pairs while cells are visited, then hands them to the
 * mesh in one go. Crossings are cached first, sections then join cached pairs by index, and Apply
 * derives the normals from the finished triangles before it uploads. Vertices and normals grow
 * together through AddPair, so one index fits both lists.
 */
#include "core/geometry/VoxelGridWall.h"

#include "engine/object/GameObject.h"

void VoxelGridWall::Initialize(int voxelResolution, std::shared_ptr<engine::Material> material) {
    auto* renderer = GetGameObject().GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr) {
        renderer = &GetGameObject().AddComponent<engine::MeshRenderer>();
    }
    renderer->SetSharedMaterial(std::move(material));
    mesh = std::make_shared<engine::Mesh>("VoxelGridWall Mesh");
    renderer->SetMesh(mesh);
    resolution = voxelResolution;
    xEdgesMin.assign(static_cast<size_t>(resolution), 0);
    xEdgesMax.assign(static_cast<size_t>(resolution), 0);
}

// The edge caches keep their old indices, so a crossing has to be cached again before a section
// may use it.
void VoxelGridWall::Clear() {
    vertices.clear();
    normals.clear();
    triangles.clear();
    if (mesh) {
        mesh->Clear();
    }
}

void VoxelGridWall::Apply() {
    // Each vertex: the area-weighted sum of the normals of the triangles that use it. The halves
    // of a section through a feature point have pairs of their own, so the corner stays hard.
    for (engine::Vector3& n : normals) {
        n = engine::Vector3(0.f);
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // The length of the cross product is twice the triangle's area, so adding it unnormalized
        // gives the weighting.
        const engine::Vector3 face = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (engine::Vector3& n : normals) {
        n = engine::math::Normalized(n);
    }
    if (mesh) {
        mesh->SetGeometry(vertices, normals, {}, triangles);
    }
}

int VoxelGridWall::AddPair(const engine::Vector2& p, const engine::Vector3& normal) {
    const int index = static_cast<int>(vertices.size());
    vertices.emplace_back(p.x, p.y, bottom);
    vertices.emplace_back(p.x, p.y, top);
    normals.push_back(normal);
    normals.push_back(normal);
    return index;
}

void VoxelGridWall::CacheXEdge(int i, const Voxel& voxel) {
    xEdgesMax[static_cast<size_t>(i)] = AddPair(voxel.XEdgePoint(), engine::Vector3(voxel.xNormal, 0.f));
}

void VoxelGridWall::CacheYEdge(const Voxel& voxel) {
    yEdgeMax = AddPair(voxel.YEdgePoint(), engine::Vector3(voxel.yNormal, 0.f));
}

// Two triangles share the diagonal from a's bottom to b's top: pairs 0 and 2 give 0, 2, 3 and 0,
// 3, 1.
void VoxelGridWall::AddSection(int a, int b) {
    const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    triangles.insert(triangles.end(), {ua, ub, ub + 1, ua, ub + 1, ua + 1});
}

// With four vertices stored and pairs 0 and 2 given, the new pairs at F are 4 and 6, and the bands
// run 0 to 4 and 6 to 2.
void VoxelGridWall::AddSection(int a, int b, const engine::Vector2& f) {
    AddSection(a, AddPoint(f, a));
    AddSection(AddPoint(f, b), b);
}

int VoxelGridWall::AddPoint(const engine::Vector2& f, int normalIndex) {
    const engine::Vector3 normal = normals[static_cast<size_t>(normalIndex)]; // a copy: the list grows
    return AddPair(f, normal);
}

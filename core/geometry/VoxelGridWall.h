#pragma once
// The wall of one material of a chunk: a vertical band extruded from z = bottom to z = top along
// the boundary where the material meets empty space. Every crossing is a pair of vertices (k at
// the bottom, k + 1 at the top), shared between neighbouring cells through index caches like the
// surface's. A section is the band between two crossings; the order of the two decides the side
// it faces (toward the empty side, with top nearer the viewer than bottom). A section through a
// feature point F is two halves that meet at F without sharing vertices, so the corner is crisp.

#include "core/geometry/VoxelCell.h"

#include "engine/object/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

#include <memory>
#include <vector>

class VoxelGridWall : public engine::Component {
public:
    float bottom = 0.5f; // z of the far rim
    float top = 0.f;     // z of the near rim (the surface's plane)
    float _normalsAngle = 60.f;

    void Initialize(int resolution, std::shared_ptr<engine::Material> material);
    void Clear();
    // Writes the vertices and triangles to the mesh with the vertex normals recalculated from the
    // triangles that use each vertex.
    void Apply();

    void CacheXEdge(int i, const Voxel& voxel);
    void CacheYEdge(const Voxel& voxel);
    void PrepareCacheForNextCell() { yEdgeMin = yEdgeMax; }
    void PrepareCacheForNextRow() { xEdgesMin.swap(xEdgesMax); }

    // The band between crossing pair a and crossing pair b.
    void AddSection(int a, int b);
    // Through F: the two halves meet at F with pairs of their own.
    void AddSection(int a, int b, const engine::Vector2& f);
    // A new pair at F with the normal of vertex `normalIndex`; returns its bottom vertex.
    int AddPoint(const engine::Vector2& f, int normalIndex);

    // Sections named by the edges they run between: AB = S, CD = N, AC = W, BD = E.
    void AddABAC(int i) { AddSection(S(i), W()); }
    void AddABBD(int i) { AddSection(S(i), E()); }
    void AddABCD(int i) { AddSection(S(i), N(i)); }
    void AddACAB(int i) { AddSection(W(), S(i)); }
    void AddACBD(int /*i*/) { AddSection(W(), E()); }
    void AddACCD(int i) { AddSection(W(), N(i)); }
    void AddBDAB(int i) { AddSection(E(), S(i)); }
    void AddBDAC(int /*i*/) { AddSection(E(), W()); }
    void AddBDCD(int i) { AddSection(E(), N(i)); }
    void AddCDAB(int i) { AddSection(N(i), S(i)); }
    void AddCDAC(int i) { AddSection(N(i), W()); }
    void AddCDBD(int i) { AddSection(N(i), E()); }
    void AddABAC(int i, const engine::Vector2& f) { AddSection(S(i), W(), f); }
    void AddABBD(int i, const engine::Vector2& f) { AddSection(S(i), E(), f); }
    void AddABCD(int i, const engine::Vector2& f) { AddSection(S(i), N(i), f); }
    void AddACAB(int i, const engine::Vector2& f) { AddSection(W(), S(i), f); }
    void AddACBD(int /*i*/, const engine::Vector2& f) { AddSection(W(), E(), f); }
    void AddACCD(int i, const engine::Vector2& f) { AddSection(W(), N(i), f); }
    void AddBDAB(int i, const engine::Vector2& f) { AddSection(E(), S(i), f); }
    void AddBDAC(int /*i*/, const engine::Vector2& f) { AddSection(E(), W(), f); }
    void AddBDCD(int i, const engine::Vector2& f) { AddSection(E(), N(i), f); }
    void AddCDAB(int i, const engine::Vector2& f) { AddSection(N(i), S(i), f); }
    void AddCDAC(int i, const engine::Vector2& f) { AddSection(N(i), W(), f); }
    void AddCDBD(int i, const engine::Vector2& f) { AddSection(N(i), E(), f); }
    // Half sections from a crossing to F, and from F to a crossing.
    void AddFromAB(int i, const engine::Vector2& f) { AddSection(S(i), AddPoint(f, S(i))); }
    void AddFromAC(int /*i*/, const engine::Vector2& f) { AddSection(W(), AddPoint(f, W())); }
    void AddFromBD(int /*i*/, const engine::Vector2& f) { AddSection(E(), AddPoint(f, E())); }
    void AddFromCD(int i, const engine::Vector2& f) { AddSection(N(i), AddPoint(f, N(i))); }
    void AddToAB(int i, const engine::Vector2& f) { AddSection(AddPoint(f, S(i)), S(i)); }
    void AddToAC(int /*i*/, const engine::Vector2& f) { AddSection(AddPoint(f, W()), W()); }
    void AddToBD(int /*i*/, const engine::Vector2& f) { AddSection(AddPoint(f, E()), E()); }
    void AddToCD(int i, const engine::Vector2& f) { AddSection(AddPoint(f, N(i)), N(i)); }

    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh; }
    const std::vector<engine::Vector3>& Vertices() const { return vertices; }
    const std::vector<engine::Vector3>& Normals() const { return normals; }
    const std::vector<uint32_t>& Triangles() const { return triangles; }

private:
    int S(int i) const { return xEdgesMin[static_cast<size_t>(i)]; }
    int N(int i) const { return xEdgesMax[static_cast<size_t>(i)]; }
    int W() const { return yEdgeMin; }
    int E() const { return yEdgeMax; }
    int AddPair(const engine::Vector2& p, const engine::Vector3& normal);

    std::shared_ptr<engine::Mesh> mesh;
    int resolution = 0;
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector3> normals;
    std::vector<uint32_t> triangles;
    std::vector<int> xEdgesMin, xEdgesMax;
    int yEdgeMin = 0, yEdgeMax = 0;
};

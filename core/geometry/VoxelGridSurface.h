#pragma once
// The flat surface of one material of a chunk, built cell by cell in one pass over the chunk.
// Vertices are shared between neighbouring cells through index caches: every corner and every
// edge crossing is added once (when its row or edge is cached) and referred to by index by all
// the cells that touch it; a cell adds polygons over those indices and at most one vertex of its
// own, a sharp-feature point F.
//
// Polygons are fans from their first vertex, listed clockwise seen with x right and y up, so the
// surface faces -z (toward a camera in front of the chunk plane), and so do its normals. Vertices
// lie at z = 0.

#include "core/geometry/VoxelCell.h"

#include "engine/object/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

#include <memory>
#include <vector>

class VoxelGridSurface : public engine::Component {
public:
    // Sets the material on this object's mesh renderer (added if missing), gives it a new mesh
    // named "VoxelGridSurface Mesh" and sizes the caches for `resolution` voxels per side.
    void Initialize(int resolution, std::shared_ptr<engine::Material> material);
    void Clear();
    // Writes the vertices, triangles and texture coordinates (x, z of each vertex) to the mesh.
    void Apply();

    void CacheFirstCorner(const Voxel& voxel);
    void CacheNextCorner(int i, const Voxel& voxel);
    void CacheXEdge(int i, const Voxel& voxel);
    void CacheYEdge(const Voxel& voxel);
    void PrepareCacheForNextCell() { yEdgeMin = yEdgeMax; }
    void PrepareCacheForNextRow();

    void AddTriangle(int a, int b, int c);
    void AddQuad(int a, int b, int c, int d);
    void AddPentagon(int a, int b, int c, int d, int e);
    void AddHexagon(int a, int b, int c, int d, int e, int f);

    // Region adders (see the references A, B, C, D, S, N, W, E below; F is the feature point).
    void AddQuadABCD(int i) { AddQuad(A(i), C(i), D(i), B(i)); }
    void AddTriangleA(int i) { AddTriangle(A(i), W(), S(i)); }
    void AddQuadA(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddQuad(F, S(i), A(i), W()); });
    }
    void AddTriangleB(int i) { AddTriangle(B(i), S(i), E()); }
    void AddQuadB(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddQuad(F, E(), B(i), S(i)); });
    }
    void AddTriangleC(int i) { AddTriangle(C(i), N(i), W()); }
    void AddQuadC(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddQuad(F, W(), C(i), N(i)); });
    }
    void AddTriangleD(int i) { AddTriangle(D(i), E(), N(i)); }
    void AddQuadD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddQuad(F, N(i), D(i), E()); });
    }
    void AddPentagonABC(int i) { AddPentagon(A(i), C(i), N(i), E(), B(i)); }
    void AddHexagonABC(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddHexagon(F, E(), B(i), A(i), C(i), N(i)); });
    }
    void AddPentagonABD(int i) { AddPentagon(B(i), A(i), W(), N(i), D(i)); }
    void AddHexagonABD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddHexagon(F, N(i), D(i), B(i), A(i), W()); });
    }
    void AddPentagonACD(int i) { AddPentagon(C(i), D(i), E(), S(i), A(i)); }
    void AddHexagonACD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddHexagon(F, S(i), A(i), C(i), D(i), E()); });
    }
    void AddPentagonBCD(int i) { AddPentagon(D(i), B(i), S(i), W(), C(i)); }
    void AddHexagonBCD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddHexagon(F, W(), C(i), D(i), B(i), S(i)); });
    }
    void AddQuadAB(int i) { AddQuad(A(i), W(), E(), B(i)); }
    void AddPentagonAB(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, E(), B(i), A(i), W()); });
    }
    void AddQuadAC(int i) { AddQuad(A(i), C(i), N(i), S(i)); }
    void AddPentagonAC(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, S(i), A(i), C(i), N(i)); });
    }
    void AddQuadBD(int i) { AddQuad(S(i), N(i), D(i), B(i)); }
    void AddPentagonBD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, N(i), D(i), B(i), S(i)); });
    }
    void AddQuadCD(int i) { AddQuad(W(), C(i), D(i), E()); }
    void AddPentagonCD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, W(), C(i), D(i), E()); });
    }
    void AddQuadBCToA(int i) { AddQuad(W(), C(i), B(i), S(i)); }
    void AddPentagonBCToA(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, W(), C(i), B(i), S(i)); });
    }
    void AddQuadBCToD(int i) { AddQuad(E(), B(i), C(i), N(i)); }
    void AddPentagonBCToD(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, E(), B(i), C(i), N(i)); });
    }
    void AddQuadADToB(int i) { AddQuad(S(i), A(i), D(i), E()); }
    void AddPentagonADToB(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, S(i), A(i), D(i), E()); });
    }
    void AddQuadADToC(int i) { AddQuad(N(i), D(i), A(i), W()); }
    void AddPentagonADToC(int i, const engine::Vector2& f) {
        WithF(f, [&](int F) { AddPentagon(F, N(i), D(i), A(i), W()); });
    }

    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh; }
    const std::vector<engine::Vector3>& Vertices() const { return vertices; }
    const std::vector<uint32_t>& Triangles() const { return triangles; }

private:
    int A(int i) const { return cornersMin[static_cast<size_t>(i)]; }
    int B(int i) const { return cornersMin[static_cast<size_t>(i) + 1]; }
    int C(int i) const { return cornersMax[static_cast<size_t>(i)]; }
    int D(int i) const { return cornersMax[static_cast<size_t>(i) + 1]; }
    int S(int i) const { return xEdgesMin[static_cast<size_t>(i)]; }
    int N(int i) const { return xEdgesMax[static_cast<size_t>(i)]; }
    int W() const { return yEdgeMin; }
    int E() const { return yEdgeMax; }
    int Add(const engine::Vector2& p);
    // F's index is the vertex count at the call; F is appended after the polygon.
    template <class Polygon> void WithF(const engine::Vector2& f, Polygon polygon) {
        const int index = static_cast<int>(vertices.size());
        polygon(index);
        Add(f);
    }

    std::shared_ptr<engine::Mesh> mesh;
    int resolution = 0;
    std::vector<engine::Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Vector3> normals; // all (0, 0, -1)
    std::vector<int> cornersMin, cornersMax; // resolution + 1 entries each
    std::vector<int> xEdgesMin, xEdgesMax;   // resolution entries each
    int yEdgeMin = 0, yEdgeMax = 0;
};

#pragma once
// Triangle meshes: positions, normals, vertex colours, texture coordinates and triangle indices,
// optionally split into sub-meshes (one material each). Front faces wind clockwise seen from
// outside, so cross(b - a, c - a) of a front face points out (left-handed, as the camera is).
// A mesh counts its changes (Version) so that a GPU copy is refreshed only when it changed.

#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// An axis-aligned box.
struct Bounds {
    Vector3 center{0.f};
    Vector3 extents{0.f}; // half the size

    Bounds() = default;
    Bounds(const Vector3& inCenter, const Vector3& size) : center(inCenter), extents(size * 0.5f) {}
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.f; }
    void SetMinMax(const Vector3& min, const Vector3& max);
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    bool Contains(const Vector3& point) const;
    // The bounds of this box moved by a transform matrix (the box around the transformed box).
    Bounds Transformed(const Matrix4& m) const;
    bool operator==(const Bounds&) const = default;
};

struct SubMesh {
    int indexStart = 0;
    int indexCount = 0;
};

class Mesh {
public:
    explicit Mesh(std::string name = "Mesh");
    ~Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Setting the positions keeps the other arrays only where they have the same length; colours
    // default to white, normals to zero (RecalculateNormals), texture coordinates to zero. The other
    // arrays must have one entry per vertex (else std::invalid_argument).
    void SetVertices(std::vector<Vector3> positions);
    void SetNormals(std::vector<Vector3> normals);
    void SetColors(std::vector<Color> colors);
    void SetUVs(std::vector<Vector2> uvs);
    // Tangents (xyz along the texture's u, w the bitangent's sign) for shaders that bend normals;
    // empty unless set, and emptied by new positions of another count.
    void SetTangents(std::vector<Vector4> tangents);
    // Indices of triangles, three per triangle; one sub-mesh covering them all. Indices beyond the
    // vertex count are a programmer error (std::out_of_range), and so is a count not a multiple of 3.
    void SetTriangles(std::vector<uint32_t> indices);
    // Splits the triangles into sub-meshes; ranges outside the index list are refused
    // (std::out_of_range).
    void SetSubMeshes(std::vector<SubMesh> subMeshes);
    // Replaces the whole geometry by copies of the given arrays, reusing this mesh's storage, so a
    // mesh rebuilt every frame allocates nothing once it has grown to its size. Empty normals or
    // texture coordinates give zeros; colours are white; the triangles form one sub-mesh. The same
    // checks as the setters above apply.
    void SetGeometry(std::span<const Vector3> positions, std::span<const Vector3> normals,
                     std::span<const Vector2> uvs, std::span<const uint32_t> indices);
    void Clear();

    const std::vector<Vector3>& Vertices() const { return _positions; }
    const std::vector<Vector3>& Normals() const { return _normals; }
    const std::vector<Color>& Colors() const { return _colors; }
    const std::vector<Vector2>& UVs() const { return _uvs; }
    const std::vector<Vector4>& Tangents() const { return _tangents; }
    const std::vector<uint32_t>& Triangles() const { return _indices; }
    const std::vector<SubMesh>& SubMeshes() const { return _subMeshes; }
    int VertexCount() const { return static_cast<int>(_positions.size()); }
    int TriangleCount() const { return static_cast<int>(_indices.size() / 3); }

    // Per-vertex normals: the area-weighted sum of the normals of the faces that share the vertex
    // (meshes whose faces do not share vertices look flat).
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& GetBounds() const { return _bounds; }

    uint64_t Version() const { return _version; }
    // A number no other mesh of this process has, for caches keyed by mesh.
    uint64_t Id() const { return _id; }

private:
    void Changed() { ++_version; }

    std::string _name;
    std::vector<Vector3> _positions;
    std::vector<Vector3> _normals;
    std::vector<Color> _colors;
    std::vector<Vector2> _uvs;
    std::vector<Vector4> _tangents;
    std::vector<uint32_t> _indices;
    std::vector<SubMesh> _subMeshes;
    Bounds _bounds;
    uint64_t _version = 1;
    uint64_t _id;
};

} // namespace engine

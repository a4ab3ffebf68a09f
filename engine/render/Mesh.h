#pragma once
// Triangle meshes: positions, normals, vertex colours, texture coordinates and triangle indices,
// optionally split into sub-meshes (one material each). Front faces wind clockwise seen from
// outside, so cross(b - a, c - a) of a front face points out (left-handed, as the camera is).
// A mesh counts its changes (Version) so that a GPU copy is refreshed only when it changed.
// A mesh may be made with the code that fills it (Mesh::Deferred): that code runs at the first
// reading or change of its geometry, so a mesh that nothing draws (a headless run) costs neither
// the time to make it nor its memory. Once a GPU has copied a deferred mesh unchanged since it was
// made, its arrays may go (LetGeometryGo) and are made again, the same, when next read. Meshes are
// read and changed on one thread (the main one); a deferred mesh is one Deferred made (never a
// const object).

#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    // A copy has the original's geometry (made first if it was not yet).
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    // A mesh whose geometry `build` fills (through the setters below) when it is first read or
    // changed; until then it holds nothing.
    using Build = std::function<void(Mesh&)>;
    static std::shared_ptr<Mesh> Deferred(std::string name, Build build);
    // Whether the geometry is there (always, unless made by Deferred and not read since).
    bool IsBuilt() const { return !_build; }
    // Frees the arrays of a mesh made by Deferred and not changed since, for a backend that has
    // copied them; their next reading runs the build code again (the same geometry, at the same
    // version). The counts, sub-meshes, bounds and version stay readable without it. Other
    // meshes keep their arrays.
    void LetGeometryGo() const;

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

    const std::vector<Vector3>& Vertices() const { return Built()._positions; }
    const std::vector<Vector3>& Normals() const { return Built()._normals; }
    const std::vector<Color>& Colors() const { return Built()._colors; }
    const std::vector<Vector2>& UVs() const { return Built()._uvs; }
    const std::vector<Vector4>& Tangents() const { return Built()._tangents; }
    const std::vector<uint32_t>& Triangles() const { return Built()._indices; }
    const std::vector<SubMesh>& SubMeshes() const { return _gone ? _subMeshes : Built()._subMeshes; }
    int VertexCount() const { return _gone ? _goneVertices : static_cast<int>(Built()._positions.size()); }
    int TriangleCount() const {
        return _gone ? _goneIndices / 3 : static_cast<int>(Built()._indices.size() / 3);
    }

    // Per-vertex normals: the area-weighted sum of the normals of the faces that share the vertex
    // (meshes whose faces do not share vertices look flat).
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& GetBounds() const { return _gone ? _bounds : Built()._bounds; }

    uint64_t Version() const { return _gone ? _version : Built()._version; }
    // A number no other mesh of this process has, for caches keyed by mesh.
    uint64_t Id() const { return _id; }

private:
    void Changed() { ++_version; }
    // The mesh with its geometry made (see Deferred).
    const Mesh& Built() const {
        if (_build) {
            const_cast<Mesh*>(this)->RunBuild();
        }
        return *this;
    }
    void RunBuild();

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
    Build _build; // the code that makes the geometry, until it has run
    // What Deferred made, to make it again after LetGeometryGo: the code and the version it gave.
    Build _remake;
    uint64_t _madeVersion = 0;
    // The arrays were let go (LetGeometryGo); the counts they had.
    mutable bool _gone = false;
    mutable int _goneVertices = 0;
    mutable int _goneIndices = 0;
};

} // namespace engine

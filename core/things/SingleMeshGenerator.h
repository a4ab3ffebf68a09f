#pragma once
// Accumulates unshared triangles (each with its own three vertices: position, normal, tangent,
// colour, texture coordinate) and turns them into one mesh on a new scene object with one
// material. Quads, extruded quads (boxes) and flat ribbons along line segments are built on the
// triangle.
//
// Two ways to fill it: growing buffers (triangles are appended while the buffers hold at most
// 65000 vertices; a mesh of 65011 vertices or more is refused), or a triangle count announced
// beforehand (SetupWithPredictedTriangles, at most 65000), which fills arrays allocated once in
// place, so that no buffer grows or moves however many triangles are added. A finalised mesh can
// be refreshed in place only with the same vertex count; Clear first to change its size.
//
// Vertices are never shared between triangles, so normals, colours and texture coordinates stay
// per face. Front faces wind clockwise seen from outside, as every mesh of the engine.

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/ObjectHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
class Transform;
} // namespace engine

struct VertexInfo {
    engine::Vector3 position{0.f};
    engine::Vector3 normal{0.f};
    engine::Vector3 tangent{0.f};
    engine::Color color = engine::Color::White();
    engine::Vector2 uv{0.f};

    VertexInfo Clone() const { return *this; }
    // "[vert] at: (x, y, z) n: ... t: ... c: ... uv: ..."
    std::string ToString() const;
};

// One segment of a ribbon drawn by DrawLine; the corners and direction are worked out there.
class LineElement {
public:
    LineElement(const engine::Vector3& p1_, const engine::Vector3& p2_, float size_, const engine::Color& c_)
        : p1(p1_), p2(p2_), size(size_), c(c_) {}
    LineElement(const engine::Vector3& p1_, const engine::Vector3& p2_, float size_, int idxTriangle_)
        : p1(p1_), p2(p2_), size(size_), idxTriangle(idxTriangle_) {}

    engine::Vector3 p1{0.f}, p2{0.f}; // the segment's ends
    float size = 0.f;                 // the ribbon's width
    engine::Vector3 p1Left{0.f}, p1Right{0.f}, p2Left{0.f}, p2Right{0.f};
    engine::Vector3 dir{0.f}; // unit direction from p1 to p2
    int idxTriangle = -1;
    engine::Color c = engine::Color::White();
    bool isSmoothable = true;
};

// An 8-bit colour, as the mesh buffers keep them.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    static Color32 From(const engine::Color& c);
    engine::Color ToColor() const;
    bool operator==(const Color32&) const = default;
};

// How a renderer casts shadows. The engine draws no shadows yet; the setting is kept with the
// generator for renderers that will.
enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class SingleMeshGenerator {
public:
    static constexpr int kMaxPredictedTriangles = 65000;
    static constexpr int kMaxGrowingVertices = 65000;   // more refuses further triangles
    static constexpr int kMaxFinalizedVertices = 65011; // this many or more is refused
    static constexpr int windingOrder[3] = {0, 1, 2};

    SingleMeshGenerator(std::string nameMesh_, std::shared_ptr<engine::Material> matToUse_, int sortingOrder);
    ~SingleMeshGenerator();
    SingleMeshGenerator(const SingleMeshGenerator&) = delete;
    SingleMeshGenerator& operator=(const SingleMeshGenerator&) = delete;

    // Switches to arrays of 3 x n vertices filled in place (n at most 65000; more is refused and
    // logged, and the generator stays as it was). Nothing happens when already set up for n.
    void SetupWithPredictedTriangles(int nbTrianglesPredicted_);

    // The full form: one normal, colour, tangent and texture coordinate per vertex.
    void addTriangle(const engine::Vector3& v1, const engine::Vector3& v2, const engine::Vector3& v3,
                     const engine::Vector3& n1, const engine::Vector3& n2, const engine::Vector3& n3,
                     const engine::Color& c1, const engine::Color& c2, const engine::Color& c3,
                     const engine::Vector3& t1, const engine::Vector3& t2, const engine::Vector3& t3,
                     const engine::Vector2& uv1, const engine::Vector2& uv2, const engine::Vector2& uv3);
    void addTriangle(const engine::Vector3& v1, const engine::Vector3& v2, const engine::Vector3& v3,
                     const engine::Vector3& normal, const engine::Color& color,
                     const engine::Vector3& tangent, const engine::Vector2& uv1, const engine::Vector2& uv2,
                     const engine::Vector2& uv3);
    void addTriangle(const engine::Vector3& v1, const engine::Vector3& v2, const engine::Vector3& v3,
                     const engine::Vector3& normal, const engine::Color& c1, const engine::Color& c2,
                     const engine::Color& c3, const engine::Vector3& tangent, const engine::Vector2& uv1,
                     const engine::Vector2& uv2, const engine::Vector2& uv3);
    void addTriangle(const VertexInfo& v1, const VertexInfo& v2, const VertexInfo& v3);

    // Triangles (v1, v2, v3) and (v1, v3, v4).
    void addQuad(const VertexInfo& v1, const VertexInfo& v2, const VertexInfo& v3, const VertexInfo& v4);
    // The same with every normal n_ and tangent t_; v1's and v4's texture coordinates move by uvOffset.
    void addQuadWithOverride(VertexInfo v1, VertexInfo v2, VertexInfo v3, VertexInfo v4,
                             const engine::Vector3& n_, const engine::Vector3& t_,
                             const engine::Vector2& uvOffset);
    // A box: the quad as its top face (normal up) and five faces down to a copy `depth` below.
    // The corners go clockwise seen from above: v1 back left, v2 front left, v3 front right,
    // v4 back right (back is -z, left -x); each face then faces outward along its normal. The side
    // faces' texture coordinates along x move by depth / uvDist.x on the back and front faces.
    void addQuadWithDepth(const VertexInfo& v1, const VertexInfo& v2, const VertexInfo& v3,
                          const VertexInfo& v4, float depth, const engine::Vector2& uvDist);
    // A flat ribbon in the horizontal plane along the segments, joined from one to the next,
    // facing up; the texture repeats max(1, whole part of length x uvScale_) times along it, evenly
    // per segment. The elements' corners and directions are written back.
    void DrawLine(std::vector<LineElement>& elements, float uvScale_);

    // Builds the mesh object under `parent` (or at the root of the active scene), or refreshes its
    // mesh, from what was added; the buffers are then ready for the next fill.
    void FinalizeMesh(engine::Transform* parent, bool isStatic);
    void SwitchToMaterial(std::shared_ptr<engine::Material> material);
    void ToggleVisibility(bool isVisible);
    // Empties the growing buffers and destroys the mesh object.
    void Clear();
    void ClearObjMesh();
    std::string ToString() const;

    // --- Properties ---
    engine::GameObject* ObjMesh() const { return objMesh.Get(); }
    const std::shared_ptr<engine::Mesh>& Mesh() const { return mesh; }
    engine::MeshRenderer* MeshRenderer() const;
    bool ReceiveShadow = false;
    ShadowCastingMode CastShadowMode = ShadowCastingMode::Off;
    bool IsUsingVertexColor = false;
    int Layer = 0;

    // Vertices written since the last finalise (three per triangle).
    int IdxTriangleCurrent() const { return idxTriangleCurrent; }
    bool UsesPredictedTriangles() const { return _usePredictedNbTriangles; }
    int NbPredictedTriangles() const { return _nbPredictedTriangles; }
    int NbGrowingVertices() const { return static_cast<int>(newVertices.size()); }
    const std::vector<engine::Vector3>& VerticesFixed() const { return newVerticesFixed; }
    const std::vector<uint32_t>& TrianglesFixed() const { return newTrianglesFixed; }

private:
    int _sortingOrder = 0;
    std::string nameMesh;
    std::shared_ptr<engine::Material> matToUse;
    engine::ObjectHandle objMesh;
    bool _isStatic = false;
    std::shared_ptr<engine::Mesh> mesh;

    std::vector<engine::Vector3> newVertices;
    std::vector<uint32_t> newTriangles;
    std::vector<Color32> newColors;
    std::vector<engine::Vector3> newNormals;
    std::vector<engine::Vector4> newTangents;
    std::vector<engine::Vector2> newUV1s;
    int idxTriangleCurrent = 0;
    bool _usePredictedNbTriangles = false;
    int _nbPredictedTriangles = 0;
    std::vector<engine::Vector3> newVerticesFixed;
    std::vector<uint32_t> newTrianglesFixed;
    std::vector<Color32> newColorsFixed;
    std::vector<engine::Vector3> newNormalsFixed;
    std::vector<engine::Vector4> newTangentsFixed;
    std::vector<engine::Vector2> newUV1sFixed;
};

/*
 * Builds one mesh out of loose triangles and puts it on a scene object. Quads, boxes and ribbons
 * break down into the fullest addTriangle, which writes either to growing buffers or to arrays
 * sized in advance. FinalizeMesh copies that data into the mesh, creating the object when none is
 * alive and refreshing it otherwise. Both ways of filling share idxTriangleCurrent, the index of
 * the next vertex, which returns to 0 on a completed finalise, on Clear and on a new prediction. A
 * prediction has to be set before the triangles it is meant to hold.
 */
#include "core/things/SingleMeshGenerator.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

constexpr Vector3 kUp(0.f, 1.f, 0.f);
constexpr Vector3 kDown(0.f, -1.f, 0.f);
constexpr Vector3 kRight(1.f, 0.f, 0.f);
constexpr Vector3 kLeft(-1.f, 0.f, 0.f);
constexpr Vector3 kForward(0.f, 0.f, 1.f);
constexpr Vector3 kBack(0.f, 0.f, -1.f);

// %g keeps six significant digits and drops trailing zeros, so 2 prints as 2 and 0.1 as 0.1, well
// within 32 bytes.
std::string Text(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(v));
    return buffer;
}
std::string Text(const Vector3& v) {
    return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
}
std::string Text(const Vector2& v) {
    return "(" + Text(v.x) + ", " + Text(v.y) + ")";
}
std::string Text(const Color& c) {
    return "RGBA(" + Text(c.r) + ", " + Text(c.g) + ", " + Text(c.b) + ", " + Text(c.a) + ")";
}

// Clamping comes first because the cast to eight bits does not saturate: 1.2 would give 306, which
// wraps to 50. The value is then rounded, so 0.5 becomes 127.5 and then 128.
uint8_t Channel(float v) {
    const float clamped = std::clamp(v, 0.f, 1.f);
    return static_cast<uint8_t>(std::lround(clamped * 255.f));
}

} // namespace

std::string VertexInfo::ToString() const {
    return "[vert] at: " + Text(position) + " n: " + Text(normal) + " t: " + Text(tangent) +
           " c: " + Text(color) + " uv: " + Text(uv);
}

Color32 Color32::From(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// Inverse of From up to rounding: 0.5 was stored as 128 and comes back as about 0.502. Converting
// that again gives 128, so repeated round trips do not drift.
Color Color32::ToColor() const {
    return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f,
            static_cast<float>(a) / 255.f};
}

SingleMeshGenerator::SingleMeshGenerator(std::string nameMesh_, std::shared_ptr<engine::Material> matToUse_,
                                         int sortingOrder)
    : _sortingOrder(sortingOrder), nameMesh(std::move(nameMesh_)), matToUse(std::move(matToUse_)) {}

SingleMeshGenerator::~SingleMeshGenerator() = default;

// Looks the component up through the handle on each call, so the result is null before the first
// finalise and after the object is gone.
engine::MeshRenderer* SingleMeshGenerator::MeshRenderer() const {
    engine::GameObject* o = objMesh.Get();
    return o != nullptr ? o->GetComponent<engine::MeshRenderer>() : nullptr;
}

std::string SingleMeshGenerator::ToString() const {
    return "[SingleMeshGenerator] " + nameMesh +
           " mat: " + (matToUse ? matToUse->Name() : std::string("noMat")) +
           " ordering: " + std::to_string(_sortingOrder);
}

// Nothing in the class sets _usePredictedNbTriangles back to false, so the switch to fixed arrays
// is permanent; Clear keeps the prediction too.
void SingleMeshGenerator::SetupWithPredictedTriangles(int nbTrianglesPredicted_) {
    // Repeating the same count also keeps the fill position and the triangles already written.
    if (_usePredictedNbTriangles && _nbPredictedTriangles == nbTrianglesPredicted_) {
        return;
    }
    // Zero is accepted: addTriangle then refuses each triangle and FinalizeMesh builds nothing.
    if (nbTrianglesPredicted_ < 0 || nbTrianglesPredicted_ > kMaxPredictedTriangles) {
        engine::Log::Error("[SingleMeshGenerator] SetupWithPredictedTrianglesnbTrianglesPredicted_: " +
                           std::to_string(nbTrianglesPredicted_) + " me: " + ToString());
        return;
    }
    _nbPredictedTriangles = nbTrianglesPredicted_;
    _usePredictedNbTriangles = true;
    const size_t n = static_cast<size_t>(nbTrianglesPredicted_) * 3;
    newVerticesFixed.assign(n, Vector3(0.f));
    // With zeroed indices, an unfilled slot is a triangle whose corners are all vertex 0. It has
    // no area, so filling less than predicted after a fresh setup shows nothing extra.
    newTrianglesFixed.assign(n, 0u);
    newColorsFixed.assign(n, Color32{});
    newNormalsFixed.assign(n, Vector3(0.f));
    newTangentsFixed.assign(n, Vector4(0.f));
    newUV1sFixed.assign(n, Vector2(0.f));
    idxTriangleCurrent = 0;
}

// Takes the corners in the caller's order, without testing area or winding. A refused triangle
// writes nothing and leaves the fill position where it was.
void SingleMeshGenerator::addTriangle(const Vector3& v1, const Vector3& v2, const Vector3& v3,
                                      const Vector3& n1, const Vector3& n2, const Vector3& n3,
                                      const Color& c1, const Color& c2, const Color& c3, const Vector3& t1,
                                      const Vector3& t2, const Vector3& t3, const Vector2& uv1,
                                      const Vector2& uv2, const Vector2& uv3) {
    // Tested before adding, and the size grows in threes: at 64998 vertices one more triangle is
    // taken, giving 65001, and the next is refused. That stays below kMaxFinalizedVertices.
    if (newVertices.size() > static_cast<size_t>(kMaxGrowingVertices)) {
        engine::Log::Error("[SingleMeshGen] addTriangle but newVertices.Count exceeding max number allowed!");
        return;
    }
    const Vector3* positions[3] = {&v1, &v2, &v3};
    const Vector3* normals[3] = {&n1, &n2, &n3};
    const Color* colors[3] = {&c1, &c2, &c3};
    const Vector3* tangents[3] = {&t1, &t2, &t3};
    const Vector2* uvs[3] = {&uv1, &uv2, &uv3};
    // Index of this triangle's first vertex. In growing mode it equals newVertices.size(), because
    // both advance by three and are reset together.
    const int k = idxTriangleCurrent;
    if (_usePredictedNbTriangles) {
        // k + 2 is the last slot needed. A prediction of 2 gives 6 slots: k = 3 needs slot 5 and
        // fits, k = 6 needs slot 8 and is refused.
        if (k + 2 >= 3 * _nbPredictedTriangles) {
            engine::Log::Error("[SingleMeshGen] WRONG PREDICTION Predicted " +
                               std::to_string(_nbPredictedTriangles) + " and idxTri: " + std::to_string(k) +
                               " me: " + ToString());
            return;
        }
        for (int j = 0; j < 3; ++j) {
            const size_t at = static_cast<size_t>(k + j);
            newVerticesFixed[at] = *positions[j];
            newNormalsFixed[at] = *normals[j];
            newTangentsFixed[at] = Vector4(*tangents[j], 0.f);
            newColorsFixed[at] = Color32::From(*colors[j]);
            newUV1sFixed[at] = *uvs[j];
            // The corners are stored in the order given and only the index goes through
            // windingOrder; with {0, 1, 2}, the triangle at k = 6 gets indices 6, 7 and 8.
            newTrianglesFixed[at] = static_cast<uint32_t>(k + windingOrder[j]);
        }
    } else {
        for (int j = 0; j < 3; ++j) {
            newVertices.push_back(*positions[j]);
            newNormals.push_back(*normals[j]);
            newTangents.emplace_back(*tangents[j], 0.f);
            newColors.push_back(Color32::From(*colors[j]));
            newUV1s.push_back(*uvs[j]);
            newTriangles.push_back(static_cast<uint32_t>(k + windingOrder[j]));
        }
    }
    idxTriangleCurrent += 3;
}

void SingleMeshGenerator::addTriangle(const Vector3& v1, const Vector3& v2, const Vector3& v3,
                                      const Vector3& normal, const Color& color, const Vector3& tangent,
                                      const Vector2& uv1, const Vector2& uv2, const Vector2& uv3) {
    addTriangle(v1, v2, v3, normal, normal, normal, color, color, color, tangent, tangent, tangent, uv1, uv2,
                uv3);
}

void SingleMeshGenerator::addTriangle(const Vector3& v1, const Vector3& v2, const Vector3& v3,
                                      const Vector3& normal, const Color& c1, const Color& c2,
                                      const Color& c3, const Vector3& tangent, const Vector2& uv1,
                                      const Vector2& uv2, const Vector2& uv3) {
    addTriangle(v1, v2, v3, normal, normal, normal, c1, c2, c3, tangent, tangent, tangent, uv1, uv2, uv3);
}

void SingleMeshGenerator::addTriangle(const VertexInfo& v1, const VertexInfo& v2, const VertexInfo& v3) {
    addTriangle(v1.position, v2.position, v3.position, v1.normal, v2.normal, v3.normal, v1.color, v2.color,
                v3.color, v1.tangent, v2.tangent, v3.tangent, v1.uv, v2.uv, v3.uv);
}

// The corners on the diagonal v1-v3 are written twice, so a quad takes six vertices and counts as
// two triangles in a prediction.
void SingleMeshGenerator::addQuad(const VertexInfo& v1, const VertexInfo& v2, const VertexInfo& v3,
                                  const VertexInfo& v4) {
    addTriangle(v1, v2, v3);
    addTriangle(v1, v3, v4);
}

// The corners come by value, so the overrides touch local copies and a caller can reuse its
// vertices for another face, as addQuadWithDepth does.
void SingleMeshGenerator::addQuadWithOverride(VertexInfo v1, VertexInfo v2, VertexInfo v3, VertexInfo v4,
                                              const Vector3& n_, const Vector3& t_, const Vector2& uvOffset) {
    for (VertexInfo* v : {&v1, &v2, &v3, &v4}) {
        v->normal = n_;
        v->tangent = t_;
    }
    v1.uv += uvOffset;
    v4.uv += uvOffset;
    addQuad(v1, v2, v3, v4);
}

// Six quads make 12 triangles, or 36 vertices, to allow for in a prediction. The normals and
// tangents passed in are replaced on each face, while the colours carry over.
void SingleMeshGenerator::addQuadWithDepth(const VertexInfo& v1, const VertexInfo& v2, const VertexInfo& v3,
                                           const VertexInfo& v4, float depth, const Vector2& uvDist) {
    addQuadWithOverride(v1, v2, v3, v4, kUp, kRight, {0.f, 0.f});
    VertexInfo b1 = v1.Clone(), b2 = v2.Clone(), b3 = v3.Clone(), b4 = v4.Clone();
    for (VertexInfo* b : {&b1, &b2, &b3, &b4}) {
        b->position += kDown * depth;
    }
    // Only uvDist.x is read, and 0 means no shift instead of a division by zero. Depth 2 with
    // uvDist.x 4 gives 0.5: the bottom corners of the back face move by -0.5 along x, those of the
    // front by +0.5.
    const float shift = uvDist.x != 0.f ? depth / uvDist.x : 0.f;
    // Each side joins an edge of the top to the same edge of the bottom, clockwise seen from
    // outside: back (v4-v1), front (v2-v3), left (v1-v2), right (v3-v4).
    addQuadWithOverride(b1, v1, v4, b4, kBack, kRight, Vector2(kLeft.x, kLeft.y) * shift);
    // The bottom corners go first and fourth because those are the two that addQuadWithOverride
    // shifts.
    addQuadWithOverride(b3, v3, v2, b2, kForward, kLeft, Vector2(kRight.x, kRight.y) * shift);
    addQuadWithOverride(b2, v2, v1, b1, kLeft, kBack, {0.f, 0.f});
    addQuadWithOverride(b4, v4, v3, b3, kRight, kForward, {0.f, 0.f});
    // Listed in the reverse order of the top, so that it winds clockwise when seen from below.
    addQuadWithOverride(b1, b4, b3, b2, kDown, kLeft, {0.f, 0.f});
}

// Works in two passes, since the texture scale needs the length of the whole line before the first
// triangle is written. A prediction must allow two triangles per element.
void SingleMeshGenerator::DrawLine(std::vector<LineElement>& elements, float uvScale_) {
    if (elements.empty()) {
        return;
    }
    float totalLength = 0.f;
    Vector3 lastDir = kForward;
    for (size_t i = 0; i < elements.size(); ++i) {
        LineElement& e = elements[i];
        const Vector3 d = e.p2 - e.p1;
        const float length = glm::length(d);
        // A segment of no length has no direction of its own: it keeps the previous one (so its
        // corners stay finite and the ribbon stays joined).
        e.dir = length > 0.f ? d / length : lastDir;
        lastDir = e.dir;
        // Crossing with kUp gives a horizontal vector, so the ribbon lies flat. For a segment
        // along +z of size 2, half is (-1, 0, 0): the Left corners land at x + 1 and the Right
        // ones at x - 1, the order that makes the triangles below face up.
        const Vector3 half = glm::cross(e.dir, kUp) * (0.5f * e.size);
        if (i == 0) {
            e.p1Left = e.p1 - half;
            e.p1Right = e.p1 + half;
        } else {
            // Taking over the previous end corners closes the gap at a bend. From the second
            // segment on, p1 only affects direction and length, so it should continue the previous
            // p2.
            e.p1Left = elements[i - 1].p2Left;
            e.p1Right = elements[i - 1].p2Right;
        }
        e.p2Left = e.p2 - half;
        e.p2Right = e.p2 + half;
        totalLength += length;
    }
    // Length 10 at scale 0.25 gives 2.5, cut to 2 repeats, so the texture ends on a whole tile.
    const float repeats = std::max(1.f, std::floor(totalLength * uvScale_));
    const float n = static_cast<float>(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        const LineElement& e = elements[i];
        // Texture position follows the segment's number, not its length: with 4 segments and 2
        // repeats, the first runs from 0 to 0.5 and the last from 1.5 to 2.
        const float v0 = static_cast<float>(i) / n * repeats;
        const float v1 = static_cast<float>(i + 1) / n * repeats;
        addTriangle(e.p1Left, e.p1Right, e.p2Left, kUp, e.c, e.dir, {0.f, v0}, {1.f, v0}, {0.f, v1});
        addTriangle(e.p1Right, e.p2Right, e.p2Left, kUp, e.c, e.dir, {1.f, v0}, {1.f, v1}, {0.f, v1});
    }
}

// A refusal leaves the buffered triangles in place. The parent, layer, material, sorting order and
// static flag reach the object only when it is created; a refresh replaces mesh data alone.
void SingleMeshGenerator::FinalizeMesh(engine::Transform* parent, bool isStatic) {
    if (_usePredictedNbTriangles ? _nbPredictedTriangles == 0 : newVertices.empty()) {
        return;
    }
    // This has to precede the size checks, or the mesh of a lost object would still impose its
    // vertex count on the new one.
    if (!objMesh.IsAlive()) {
        // The object went with its scene (or was destroyed by its owner): a new one is built.
        mesh.reset();
    }
    if (!_usePredictedNbTriangles) {
        const int count = static_cast<int>(newVertices.size());
        if (count >= kMaxFinalizedVertices) {
            engine::Log::Error("[SingleMeshGenerator] mesh too big #Vertices: " + std::to_string(count) +
                               " me: " + ToString());
            return;
        }
        if (mesh && mesh->VertexCount() != count) {
            engine::Log::Error("[SingleMeshGenerator] mesh PROBLEM #Vertices: " + std::to_string(count) +
                               " mesh.vertices.Length: " + std::to_string(mesh->VertexCount()) +
                               " me: " + ToString());
            return;
        }
        if (mesh && !mesh->Colors().empty() && mesh->Colors().size() != newColors.size()) {
            engine::Log::Error(
                "[SingleMeshGenerator] colors PROBLEM #newColors: " + std::to_string(newColors.size()) +
                " mesh.colors32.Length: " + std::to_string(mesh->VertexCount()) + " me: " + ToString());
            return;
        }
    }
    _isStatic = isStatic;
    engine::GameObject* object = objMesh.Get();
    if (object == nullptr) {
        // A parent decides the scene, which need not be the active one.
        engine::Scene* scene =
            parent != nullptr ? &parent->GetGameObject().GetScene() : engine::SceneManager::GetActiveScene();
        if (scene == nullptr) {
            engine::Log::Error("[SingleMeshGenerator] FinalizeMesh without a scene to build in me: " +
                               ToString());
            return;
        }
        object = &scene->CreateGameObject(nameMesh, parent);
        object->GetTransform().SetLocalPosition(Vector3(0.f));
        object->SetLayer(Layer);
        mesh = std::make_shared<engine::Mesh>(nameMesh);
        auto& renderer = object->AddComponent<engine::MeshRenderer>();
        renderer.SetSharedMaterial(matToUse);
        renderer.SetSortingOrder(_sortingOrder);
        renderer.SetMesh(mesh);
        renderer.SetStatic(_isStatic);
        // objMesh and mesh are set and dropped together, so a live object implies a mesh, and the
        // code below can use it without a null test.
        objMesh = object->Handle();
    }
    const bool fixed = _usePredictedNbTriangles;
    // New positions first: they size the mesh, and the other arrays must match them.
    mesh->SetTriangles({});
    // The index list was emptied just above, so old indices are not left pointing past the end if
    // the vertex array shrinks.
    mesh->SetVertices(fixed ? newVerticesFixed : newVertices);
    mesh->SetTriangles(fixed ? newTrianglesFixed : newTriangles);
    // Without the flag, colours already on the mesh are left untouched.
    if (IsUsingVertexColor) {
        const std::vector<Color32>& source = fixed ? newColorsFixed : newColors;
        std::vector<Color> colors(source.size());
        std::transform(source.begin(), source.end(), colors.begin(),
                       [](const Color32& c) { return c.ToColor(); });
        mesh->SetColors(std::move(colors));
    }
    mesh->SetNormals(fixed ? newNormalsFixed : newNormals);
    mesh->SetTangents(fixed ? newTangentsFixed : newTangents);
    mesh->SetUVs(fixed ? newUV1sFixed : newUV1s);
    mesh->RecalculateBounds();
    // The fixed arrays are not emptied: the next round overwrites them from slot 0, and slots it
    // does not reach keep their previous triangle.
    if (!fixed) {
        for (auto* list : {&newVertices, &newNormals}) {
            list->clear();
            list->shrink_to_fit();
        }
        newTriangles.clear();
        newTriangles.shrink_to_fit();
        newColors.clear();
        newColors.shrink_to_fit();
        newTangents.clear();
        newTangents.shrink_to_fit();
        newUV1s.clear();
        newUV1s.shrink_to_fit();
    }
    idxTriangleCurrent = 0;
}

// matToUse does not change, so an object built later starts with the constructor's material again.
void SingleMeshGenerator::SwitchToMaterial(std::shared_ptr<engine::Material> material) {
    if (engine::MeshRenderer* renderer = MeshRenderer()) {
        renderer->SetSharedMaterial(std::move(material));
    }
}

void SingleMeshGenerator::ToggleVisibility(bool isVisible) {
    if (engine::GameObject* o = objMesh.Get()) {
        o->SetActive(isVisible);
    }
}

void SingleMeshGenerator::Clear() {
    newVertices.clear();
    newTriangles.clear();
    newColors.clear();
    newNormals.clear();
    newTangents.clear();
    newUV1s.clear();
    idxTriangleCurrent = 0;
    ClearObjMesh();
}

// With handle and mesh both dropped, the next FinalizeMesh builds a new object and is not held to
// the old vertex count. Unlike Clear, this keeps the buffered triangles.
void SingleMeshGenerator::ClearObjMesh() {
    if (engine::GameObject* o = objMesh.Get()) {
        engine::Destroy(*o);
    }
    objMesh = {};
    mesh.reset();
}

/*
 * Builds flat-shaded meshes from simple shape descriptions and puts them into scenes. Each shape
 * function clamps its counts and wraps a recipe in a deferred mesh; when the mesh is first read,
 * the recipe fills a Builder, whose arrays then move into the mesh. Round shapes are profiles
 * turned around Y, closed with flat caps where the profile stops short of the axis. All faces pass
 * through Builder::Tri, which orients them away from a centre point, so a recipe may list corners
 * in either direction but must supply a centre strictly on the inner side of each face. Shared
 * keeps one default mesh per type, and CreatePrimitive hangs it on a new object.
 */
#include "engine/render/Primitives.h"

#include "engine/object/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kTau = 2.f * std::numbers::pi_v<float>;

// Collects unshared faces. Every primitive is convex around `center`, so the outward side of a
// face is the side away from it: winding is fixed here, whatever order the shape code gives.
class Builder {
public:
    // The origin serves shapes that surround it evenly; Cone and Wedge pass a point of their own.
    explicit Builder(Vector3 center = Vector3(0.f)) : _center(center) {}

    void Tri(Vector3 a, Vector3 b, Vector3 c, Vector2 ua = {0.f, 0.f}, Vector2 ub = {1.f, 0.f},
             Vector2 uc = {0.5f, 1.f}) {
        // The cross product's length is twice the triangle's area, and its direction is the side
        // from which a, b, c run counter-clockwise.
        Vector3 n = glm::cross(b - a, c - a);
        // Returning here also keeps normalize below from dividing by a length of zero.
        if (glm::length(n) < 1e-12f) {
            return; // degenerate (a pole's sliver): nothing to see
        }
        // Compares the normal with the line from the centre to the face's middle; a negative
        // result means it points inward. Swapping two corners reverses the winding, and their UVs
        // go along so that the texture stays in place.
        if (glm::dot(n, (a + b + c) / 3.f - _center) < 0.f) {
            std::swap(b, c);
            std::swap(ub, uc);
            n = -n;
        }
        n = glm::normalize(n);
        for (const auto& [p, uv] : {std::pair{a, ua}, std::pair{b, ub}, std::pair{c, uc}}) {
            // Three new vertices per triangle, with no reuse, so each face keeps its own normal
            // and the indices simply count up.
            _indices.push_back(static_cast<uint32_t>(_positions.size()));
            _positions.push_back(p);
            _normals.push_back(n);
            _uvs.push_back(uv);
        }
    }
    // Corners in order around the quad.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        // Both halves share the a-c diagonal and its UVs, so the texture runs across the square
        // without a break. Each half is oriented on its own, which agrees as long as the four
        // corners are coplanar.
        Tri(a, b, c, {0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f});
        Tri(a, c, d, {0.f, 0.f}, {1.f, 1.f}, {0.f, 1.f});
    }
    // A quad on a plane through the centre (a plane primitive): faces `up`.
    void FacingQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                    const Vector3& up) {
        // Such a quad would hold the usual centre in its own plane, where the outward test gives
        // zero and decides nothing. Placing the centre one `up` behind the quad's middle makes the
        // test choose the `up` side. The centre stays changed afterwards, so later faces need
        // their own call.
        _center = (a + c) * 0.5f - up;
        Quad(a, b, c, d);
    }

    void Fill(Mesh& mesh) {
        // Moves the arrays out, so a Builder fills one mesh and is spent.
        mesh.SetVertices(std::move(_positions));
        mesh.SetNormals(std::move(_normals));
        mesh.SetUVs(std::move(_uvs));
        mesh.SetTriangles(std::move(_indices));
    }

private:
    Vector3 _center;
    std::vector<Vector3> _positions;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uvs;
    std::vector<uint32_t> _indices;
};

// Angle 0 lies on +X and a quarter turn on +Z.
Vector3 Ring(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// A surface of revolution around Y through the profile points (radius, y), from bottom to top.
void Revolve(Builder& b, const std::vector<Vector2>& profile, int segments) {
    for (int s = 0; s < segments; ++s) {
        const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
        // Written as i + 1 < size because size() - 1 would wrap around for an empty profile.
        for (size_t i = 0; i + 1 < profile.size(); ++i) {
            const Vector2 p = profile[i], q = profile[i + 1];
            const Vector3 p0 = Ring(p.x, a0, p.y), p1 = Ring(p.x, a1, p.y);
            const Vector3 q0 = Ring(q.x, a0, q.y), q1 = Ring(q.x, a1, q.y);
            // On the axis both ring points coincide, so the band narrows to one triangle. A
            // default sphere, 12 segments by 8 rings, gets 2 triangles and 6 quads per segment,
            // 168 triangles in all.
            if (p.x <= 1e-6f) {
                b.Tri(p0, q0, q1);
            } else if (q.x <= 1e-6f) {
                b.Tri(p0, p1, q0);
            } else {
                b.Quad(p0, p1, q1, q0);
            }
        }
    }
}

// A fan around the axis. The same code serves top and bottom, because the Builder's centre lies
// between them and each cap turns away from it.
void Cap(Builder& b, float radius, float y, int segments) {
    const Vector3 c(0.f, y, 0.f);
    for (int s = 0; s < segments; ++s) {
        const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
        b.Tri(c, Ring(radius, a0, y), Ring(radius, a1, y));
    }
}

// The shapes are made when first read: a run that draws nothing never makes them.
template <class Shape> std::shared_ptr<Mesh> Made(const char* name, Shape shape) {
    // The recipe runs after the shape function has returned, so it must capture its values by
    // copy, as the callers do.
    return Mesh::Deferred(name, [shape](Mesh& mesh) {
        Builder b = shape();
        b.Fill(mesh);
    });
}

} // namespace

namespace primitives {

std::shared_ptr<Mesh> Box(const Vector3& size) {
    return Made("Cube", [h = size * 0.5f] {
        Builder b;
        // Corners are given as signs and scaled by the half size: (1, -1, 1) with size (2, 4, 6)
        // becomes (1, -2, 3).
        const auto v = [&](float x, float y, float z) { return Vector3(x * h.x, y * h.y, z * h.z); };
        b.Quad(v(-1, -1, -1), v(1, -1, -1), v(1, 1, -1), v(-1, 1, -1)); // front (-Z)
        b.Quad(v(1, -1, 1), v(-1, -1, 1), v(-1, 1, 1), v(1, 1, 1));     // back (+Z)
        b.Quad(v(-1, -1, 1), v(-1, -1, -1), v(-1, 1, -1), v(-1, 1, 1)); // left
        b.Quad(v(1, -1, -1), v(1, -1, 1), v(1, 1, 1), v(1, 1, -1));     // right
        b.Quad(v(-1, 1, -1), v(1, 1, -1), v(1, 1, 1), v(-1, 1, 1));     // top
        b.Quad(v(-1, -1, 1), v(1, -1, 1), v(1, -1, -1), v(-1, -1, -1)); // bottom
        return b;
    });
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
    // Fewer than three segments would enclose no volume.
    segments = std::max(3, segments);
    // With one ring the profile would be just the two poles, leaving no surface between them.
    rings = std::max(2, rings);
    return Made("Sphere", [=] {
        std::vector<Vector2> profile;
        for (int r = 0; r <= rings; ++r) {
            const float a = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
            // Pole radii are set to exactly 0, since the float sine of pi is not quite zero. The
            // minus sign puts the first point at the bottom.
            profile.emplace_back(r == 0 || r == rings ? 0.f : radius * std::sin(a), -radius * std::cos(a));
        }
        Builder b;
        Revolve(b, profile, segments);
        return b;
    });
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    return Made("Cylinder", [=] {
        Builder b;
        Revolve(b, {{radius, -height * 0.5f}, {radius, height * 0.5f}}, segments);
        Cap(b, radius, -height * 0.5f, segments);
        Cap(b, radius, height * 0.5f, segments);
        return b;
    });
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    return Made("Capsule", [=] {
        // With radius 0.5 and height 2 this is 0.5, so the profile runs from y = -1 to y = 1. A
        // height below twice the radius gives 0, and the shape becomes a sphere.
        const float half = std::max(height * 0.5f - radius, 0.f); // half the straight part
        std::vector<Vector2> profile;
        for (int r = 0; r <= capRings; ++r) { // bottom half-sphere, pole first
            const float a =
                0.5f * std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(capRings);
            profile.emplace_back(r == 0 ? 0.f : radius * std::sin(a), -half - radius * std::cos(a));
        }
        // Counting down continues the profile upward. The band between the last point of the first
        // loop and the first of this one forms the straight side, which needs no code of its own.
        for (int r = capRings; r >= 0; --r) { // top half-sphere, equator first
            const float a =
                0.5f * std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(capRings);
            profile.emplace_back(r == 0 ? 0.f : radius * std::sin(a), half + radius * std::cos(a));
        }
        Builder b;
        Revolve(b, profile, segments);
        return b;
    });
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments) {
    segments = std::max(3, segments);
    return Made("Cone", [=] {
        // The centre of a cone's mass, not its half height, is inside every face's outward test.
        Builder b(Vector3(0.f, -height * 0.25f, 0.f));
        // The tip has radius 0, so Revolve makes one triangle per segment for the side.
        Revolve(b, {{radius, -height * 0.5f}, {0.f, height * 0.5f}}, segments);
        Cap(b, radius, -height * 0.5f, segments);
        return b;
    });
}

std::shared_ptr<Mesh> Plane(float width, float depth, int subdivisions) {
    subdivisions = std::max(1, subdivisions);
    return Made("Plane", [=] {
        Builder b;
        const float n = static_cast<float>(subdivisions);
        for (int i = 0; i < subdivisions; ++i) {
            for (int j = 0; j < subdivisions; ++j) {
                // A square's far edge uses the same formula as its neighbour's near edge, so the
                // two meet exactly. Width 10 in 2 subdivisions gives -5 to 0 and 0 to 5. Each
                // square spans the full 0 to 1 UV range, so a texture repeats once per square.
                const float x0 = width * (static_cast<float>(i) / n - 0.5f),
                            x1 = width * (static_cast<float>(i + 1) / n - 0.5f);
                const float z0 = depth * (static_cast<float>(j) / n - 0.5f),
                            z1 = depth * (static_cast<float>(j + 1) / n - 0.5f);
                b.FacingQuad({x0, 0.f, z0}, {x1, 0.f, z0}, {x1, 0.f, z1}, {x0, 0.f, z1}, math::Up());
            }
        }
        return b;
    });
}

std::shared_ptr<Mesh> Wedge(const Vector3& size) {
    return Made("Wedge", [h = size * 0.5f] {
        // The centre of the triangle profile lies a third of the way up from the bottom back edge.
        Builder b(Vector3(0.f, -h.y / 3.f, h.z / 3.f));
        const Vector3 bfl(-h.x, -h.y, -h.z), bfr(h.x, -h.y, -h.z), bbl(-h.x, -h.y, h.z), bbr(h.x, -h.y, h.z);
        const Vector3 tbl(-h.x, h.y, h.z), tbr(h.x, h.y, h.z);
        // The slope joins the bottom edge at -Z to the top edge at +Z; with no top edge at -Z, the
        // two sides are triangles.
        b.Quad(bfl, bfr, tbr, tbl); // slope
        b.Quad(bbl, bbr, tbr, tbl); // back
        b.Quad(bfl, bfr, bbr, bbl); // bottom
        b.Tri(bfl, bbl, tbl);       // left side
        b.Tri(bfr, bbr, tbr);       // right side
        return b;
    });
}

std::shared_ptr<Mesh> Quad(float width, float height) {
    return Made("Quad", [x = width * 0.5f, y = height * 0.5f] {
        Builder b;
        // The direction passed as `up` is the one the square should be seen from, here against
        // forward.
        b.FacingQuad({-x, -y, 0.f}, {x, -y, 0.f}, {x, y, 0.f}, {-x, y, 0.f}, -math::Forward());
        return b;
    });
}

std::shared_ptr<Mesh> Shared(PrimitiveType type) {
    // Indexed by the enum's value, so a new PrimitiveType needs a larger array, a case below and
    // an entry in kNames. The pointers stay here until the process ends, and changing a returned
    // mesh changes it for all its users.
    static std::array<std::shared_ptr<Mesh>, 8> made;
    auto& slot = made[static_cast<size_t>(type)];
    if (!slot) {
        switch (type) {
        case PrimitiveType::Cube:
            slot = Box();
            break;
        case PrimitiveType::Sphere:
            slot = Sphere();
            break;
        case PrimitiveType::Cylinder:
            slot = Cylinder();
            break;
        case PrimitiveType::Capsule:
            slot = Capsule();
            break;
        case PrimitiveType::Cone:
            slot = Cone();
            break;
        case PrimitiveType::Plane:
            slot = Plane();
            break;
        case PrimitiveType::Wedge:
            slot = Wedge();
            break;
        case PrimitiveType::Quad:
            slot = Quad();
            break;
        }
    }
    return slot;
}

} // namespace primitives

GameObject& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name,
                            std::shared_ptr<Material> material) {
    // Must keep the order of PrimitiveType, whose value is the index.
    static const char* const kNames[] = {"Cube", "Sphere", "Cylinder", "Capsule",
                                         "Cone", "Plane",  "Wedge",    "Quad"};
    GameObject& go = scene.CreateGameObject(name.empty() ? kNames[static_cast<int>(type)] : std::move(name));
    auto& renderer = go.AddComponent<MeshRenderer>();
    renderer.SetMesh(primitives::Shared(type));
    renderer.SetSharedMaterial(material ? std::move(material) : Material::Create("Default", Color::White()));
    return go;
}

} // namespace engine

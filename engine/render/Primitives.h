#pragma once
// Primitive meshes with flat faces (no vertex shared between faces), for the bright low-poly look:
// every face lit evenly by the directional light. All are centred on the origin except the plane,
// which lies in y = 0 facing up. Each call makes a new mesh; the Shared* forms give one mesh per
// shape for the whole process, so that renderers that use them batch together.

#include "engine/render/Mesh.h"

#include <memory>

namespace engine {

class GameObject;
class Material;
class Scene;

enum class PrimitiveType { Cube, Sphere, Cylinder, Capsule, Cone, Plane, Wedge, Quad };

namespace primitives {

std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1.f));
// `segments` around (at least 3), `rings` from pole to pole (at least 2).
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 12, int rings = 8);
// Axis along Y.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.f, int segments = 12);
// Axis along Y; `height` includes both half-sphere ends (at least 2 x radius).
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.f, int segments = 12, int capRings = 3);
// Base at y = -height/2, tip at y = +height/2.
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.f, int segments = 12);
// width along X, depth along Z, `subdivisions` squares per side.
std::shared_ptr<Mesh> Plane(float width = 10.f, float depth = 10.f, int subdivisions = 1);
// A ramp: the slope rises along +Z from the bottom front edge to the top back edge.
std::shared_ptr<Mesh> Wedge(const Vector3& size = Vector3(1.f));
// A 1 x 1 square in the XY plane facing -Z (towards a camera looking along +Z).
std::shared_ptr<Mesh> Quad(float width = 1.f, float height = 1.f);

// The mesh of that type at its default size, made once.
std::shared_ptr<Mesh> Shared(PrimitiveType type);

} // namespace primitives

// A new object in `scene` with a mesh renderer showing the shared primitive with `material`
// (a plain white lit material when null).
GameObject& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name = "",
                            std::shared_ptr<Material> material = nullptr);

} // namespace engine

#pragma once
// Internal to engine/physics: callers keep out (this header names Bullet types).
//
// Exact geometry of collider shapes for the queries (rays, sphere overlaps, closest points). Bullet's
// own ray casts go through an iterative convex cast whose normals are only close to the true ones;
// the movement code tells flat ground from slopes by the normal, so boxes, spheres, capsules and
// convex hulls are intersected analytically here, and triangle meshes triangle by triangle.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace engine::detail {

enum class ShapeKind : uint8_t { None, Box, Sphere, Capsule, Hull, Mesh };

// A shape in its own frame (a collider's centre is folded into the frame), with the object's scale
// already applied.
struct ShapeGeom {
    ShapeKind kind = ShapeKind::None;
    btVector3 halfExtents{0, 0, 0}; // box
    btScalar radius = 0;            // sphere, capsule
    btScalar halfHeight = 0;        // capsule: half the distance between the centres of its caps
    int axis = 1;                   // capsule: 0 x, 1 y, 2 z
    // Hull, scaled: a point is inside when normal . p <= offset for every face.
    std::vector<btVector3> planeNormals;
    std::vector<btScalar> planeOffsets;
    std::vector<btVector3> hullTriangles; // hull, scaled: three corners per triangle of its faces
    // Mesh: the unscaled triangle tree and the scale it is shown at.
    const btBvhTriangleMeshShape* mesh = nullptr;
    const btScaledBvhTriangleMeshShape* scaledMesh = nullptr;
    btVector3 meshScale{1, 1, 1};
};

struct ShapeRayHit {
    btScalar distance = 0;
    btVector3 normal{0, 0, 0}; // world space, unit
    int triangleIndex = -1;
};

// Ray (unit direction) against the shape at `pose`; a ray starting inside a solid shape does not hit
// it, and mesh triangles are hit from their front side only (front: (v1 - v0) x (v2 - v0)).
bool RayShape(const ShapeGeom& geom, const btTransform& pose, const btVector3& origin, const btVector3& dir,
              btScalar maxDistance, ShapeRayHit& hit);

// Sphere (world centre and radius) touches or overlaps the shape.
bool SphereOverlapsShape(const ShapeGeom& geom, const btTransform& pose, const btVector3& center,
                         btScalar radius);

// The point of the shape's surface nearest `point`; `inside` tells that the point is within a solid
// shape (the returned point is then the point itself).
btVector3 ClosestPointOnShape(const ShapeGeom& geom, const btTransform& pose, const btVector3& point,
                              bool& inside);

// Nearest point of a triangle to p.
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                 const btVector3& c);

} // namespace engine::detail

// The physics engine: Bullet shapes built from colliders (boxes, spheres, capsules, meshes and
// hulls) and rebuilt when a collider's size or scale changes.

#include "engine/physics/PhysicsCommon_internal.h"

#include "engine/base/Log.h"

#include <LinearMath/btConvexHullComputer.h>

namespace engine::detail {

// Turns a collider's settings and scale into a Bullet shape, and records the same dimensions in
// ShapeGeom for the engine's own use. BuildShape handles boxes, spheres and capsules itself,
// reusing the existing shape's memory when the kind still fits. Meshes go to BuildMesh, which
// makes a triangle tree or a convex hull, keeps it while the source mesh stays the same and then
// only applies the new scale. UpdateHullGeometry follows for hulls, deriving scaled planes and
// triangles from the unscaled ones. A false result means that no usable shape was made.
bool PhysicsEngine::BuildShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    const btVector3& s = p.scale;
    ShapeGeom& g = p.geom;
    switch (c.Type()) {
    case ColliderType::Box: {
        const auto& box = static_cast<const BoxCollider&>(c);
        btVector3 h = Abs(ToBt(box.Size())) * btScalar(0.5) * s;
        // A flat or zero-sized box is given a minimum thickness on each axis.
        h.setMax(btVector3(kMinExtent, kMinExtent, kMinExtent));
        g.kind = ShapeKind::Box;
        g.halfExtents = h;
        p.frameOffset = ToBt(box.Center()) * s;
        if (p.shape && p.shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            // Rebuilt in place: the compound and the collision object keep their pointer.
            auto* shape = static_cast<btBoxShape*>(p.shape.get());
            // The new box is constructed in the memory of the old one, so p.shape still owns a
            // valid object of the same type and address.
            shape->~btBoxShape();
            new (shape) btBoxShape(h);
        } else {
            // The old shape is parked instead of being destroyed at once, so a pointer to it held
            // elsewhere does not dangle during the swap. Whatever was parked before is released
            // here.
            p.retired = std::move(p.shape);
            p.shape = std::make_unique<btBoxShape>(h);
        }
        return true;
    }
    case ColliderType::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(c);
        // A sphere cannot be stretched, so the largest scale component counts: radius 0.5 under
        // scale (1,3,2) becomes 1.5.
        const btScalar r = std::max(std::fabs(sphere.Radius()) * s[s.maxAxis()], kMinExtent);
        g.kind = ShapeKind::Sphere;
        g.radius = r;
        p.frameOffset = ToBt(sphere.Center()) * s;
        if (p.shape && p.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            static_cast<btSphereShape*>(p.shape.get())->setUnscaledRadius(r);
        } else {
            p.retired = std::move(p.shape);
            p.shape = std::make_unique<btSphereShape>(r);
        }
        return true;
    }
    case ColliderType::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        const int axis = capsule.Direction();
        // The radius follows the larger of the two scales across the capsule; for axis 1 those are
        // components 2 and 0.
        const btScalar across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const btScalar r = std::max(std::fabs(capsule.Radius()) * across, kMinExtent);
        // Height is measured from tip to tip, so the caps are taken off: height 2 with radius 0.5
        // leaves a half height of 0.5, and Bullet gets the cylinder length 1. A height below the
        // diameter gives 0, which is a sphere.
        const btScalar hh = std::max(btScalar(0), std::fabs(capsule.Height()) * s[axis] * btScalar(0.5) - r);
        g.kind = ShapeKind::Capsule;
        g.radius = r;
        g.halfHeight = hh;
        g.axis = axis;
        p.frameOffset = ToBt(capsule.Center()) * s;
        auto* old = p.shape && p.shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE
                        ? static_cast<btCapsuleShape*>(p.shape.get())
                        : nullptr;
        // Each axis has its own Bullet class, so the memory is reused only while the direction
        // stays the same.
        if (old != nullptr && old->getUpAxis() == axis) {
            old->~btCapsuleShape();
            if (axis == 0) {
                new (old) btCapsuleShapeX(r, 2 * hh);
            } else if (axis == 1) {
                new (old) btCapsuleShape(r, 2 * hh);
            } else {
                new (old) btCapsuleShapeZ(r, 2 * hh);
            }
            return true;
        }
        p.retired = std::move(p.shape);
        if (axis == 0) {
            p.shape = std::make_unique<btCapsuleShapeX>(r, 2 * hh);
        } else if (axis == 1) {
            p.shape = std::make_unique<btCapsuleShape>(r, 2 * hh);
        } else {
            p.shape = std::make_unique<btCapsuleShapeZ>(r, 2 * hh);
        }
        return true;
    }
    case ColliderType::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(c);
        // Triangle meshes are kept for colliders that are neither on a body nor triggers; the
        // others get a hull, even if Convex is not set.
        return BuildMesh(p, mesh, mesh.Convex() || p.body != nullptr || p.trigger);
    }
    }
    return false;
}

namespace {

// Why a mesh cannot be used, or empty when it can.
std::string MeshProblem(const CollisionMesh& m, bool asHull) {
    // Checked for both kinds, since a single NaN or infinity would spoil the bounds of the whole
    // shape.
    for (const Vector3& v : m.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return "a vertex is not a finite number";
        }
    }
    // A hull is computed from the points alone, so the triangle list is not looked at.
    if (asHull) {
        return m.vertices.size() < 4 ? "a convex shape needs at least 4 vertices" : "";
    }
    if (m.triangles.empty()) {
        return "it has no triangles";
    }
    if (m.triangles.size() % 3 != 0) {
        return "its triangle list has " + std::to_string(m.triangles.size()) +
               " indices, not a multiple of 3";
    }
    for (size_t i = 0; i < m.triangles.size(); ++i) {
        // Bullet reads vertices through these indices without checking them, so one out of range
        // would read outside the array.
        const int index = m.triangles[i];
        if (index < 0 || static_cast<size_t>(index) >= m.vertices.size()) {
            return "triangle index " + std::to_string(i) + " is " + std::to_string(index) + ", outside the " +
                   std::to_string(m.vertices.size()) + " vertices";
        }
    }
    return "";
}

} // namespace

// Rebuilds only for a new source mesh or a change between hull and triangles; otherwise a call
// just applies the scale. Returning false leaves the reason in the log.
bool PhysicsEngine::BuildMesh(ColliderProxy& p, const MeshCollider& mesh, bool asHull) {
    const std::shared_ptr<const CollisionMesh>& src = mesh.SharedMesh();
    if (!src) {
        Log::Error("[Physics] mesh collider " + PathOf(mesh) + " has no mesh; it stays out of the world");
        return false;
    }
    // The source is compared by pointer, not by content. A shape must also exist, so a build that
    // failed after the reset below is tried again.
    const bool built =
        p.meshSource == src && p.shape && (asHull ? p.geom.kind == ShapeKind::Hull : p.meshTree != nullptr);
    if (!built) {
        const std::string problem = MeshProblem(*src, asHull);
        if (!problem.empty()) {
            Log::Error("[Physics] mesh collider " + PathOf(mesh) + ": " + problem +
                       "; it stays out of the world");
            return false;
        }
        // Taken down from the outside in: the scaled shape refers to the tree, and the tree to the
        // array.
        p.shape.reset();
        p.meshTree.reset();
        p.meshArray.reset();
        p.hullPoints.clear();
        p.hullTriangles.clear();
        p.hullNormals.clear();
        p.hullFaceCorner.clear();
        if (asHull) {
            btConvexHullComputer hull;
            hull.compute(&src->vertices[0].x, static_cast<int>(sizeof(Vector3)),
                         static_cast<int>(src->vertices.size()), 0, 0);
            // The simplest solid, a tetrahedron, has 4 faces; points in a plane or on a line give
            // fewer.
            if (hull.faces.size() < 4) {
                Log::Error("[Physics] mesh collider " + PathOf(mesh) +
                           ": its vertices are flat, a convex shape needs volume; it stays out of the world");
                return false;
            }
            btVector3 centroid(0, 0, 0);
            for (int i = 0; i < hull.vertices.size(); ++i) {
                p.hullPoints.push_back(hull.vertices[i]);
                centroid += hull.vertices[i];
            }
            // The mean of the hull's corners lies inside it, which makes it a reference for
            // telling outward from inward below.
            centroid /= btScalar(hull.vertices.size());
            std::vector<int> loop;
            for (int f = 0; f < hull.faces.size(); ++f) {
                loop.clear();
                const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
                const btConvexHullComputer::Edge* e = start;
                do {
                    loop.push_back(e->getTargetVertex());
                    // The size limit ends the walk even if the edges do not lead back to the
                    // start, as a face cannot have more corners than the hull.
                    e = e->getNextEdgeOfFace();
                } while (e != start && loop.size() <= p.hullPoints.size());
                if (loop.size() < 3) {
                    continue;
                }
                // Sums the cross products of a fan of triangles around the first corner. The sum
                // is twice the face's area vector, so thin triangles weigh little and a face of
                // almost no area can be recognized by its length.
                btVector3 n(0, 0, 0);
                const btVector3& v0 = p.hullPoints[static_cast<size_t>(loop[0])];
                for (size_t k = 1; k + 1 < loop.size(); ++k) {
                    n += (p.hullPoints[static_cast<size_t>(loop[k])] - v0)
                             .cross(p.hullPoints[static_cast<size_t>(loop[k + 1])] - v0);
                }
                if (n.length2() <= btScalar(1e-20)) {
                    continue;
                }
                n.normalize();
                if (n.dot(centroid - v0) > 0) {
                    n = -n; // outward
                }
                p.hullNormals.push_back(n);
                // Any corner fixes the plane's distance; the first is kept so that
                // UpdateHullGeometry can work it out again for each scale.
                p.hullFaceCorner.push_back(loop[0]);
                // The same fan as above splits the face: corners 0, 1, 2, 3 give the triangles 0 1
                // 2 and 0 2 3.
                for (size_t k = 1; k + 1 < loop.size(); ++k) {
                    p.hullTriangles.insert(p.hullTriangles.end(), {loop[0], loop[k], loop[k + 1]});
                }
            }
            auto shape = std::make_unique<btConvexHullShape>(&p.hullPoints[0].x(),
                                                             static_cast<int>(p.hullPoints.size()),
                                                             static_cast<int>(sizeof(btVector3)));
            shape->setMargin(kHullMargin);
            p.shape = std::move(shape);
        } else {
            // Bullet reads the vertices and indices in place through these pointers and strides
            // and makes no copy.
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(src->triangles.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(src->triangles.data());
            part.m_triangleIndexStride = static_cast<int>(3 * sizeof(int));
            part.m_numVertices = static_cast<int>(src->vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(src->vertices.data());
            part.m_vertexStride = static_cast<int>(sizeof(Vector3));
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            p.meshArray = std::make_unique<btTriangleIndexVertexArray>();
            p.meshArray->addIndexedMesh(part, PHY_INTEGER);
            p.meshTree = std::make_unique<btBvhTriangleMeshShape>(p.meshArray.get(), true, true);
            p.shape = std::make_unique<btScaledBvhTriangleMeshShape>(p.meshTree.get(), p.scale);
        }
        // Besides marking what was built, this shared pointer keeps the arrays alive that a
        // triangle mesh still reads.
        p.meshSource = src;
        // Sits inside the build branch, so a mere change of scale does not repeat the warning.
        if (asHull && !mesh.Convex() && !p.trigger) {
            Log::Warning("[Physics] mesh collider " + PathOf(mesh) +
                         " is on a rigid body: its convex hull is used");
        } else if (asHull && !mesh.Convex()) {
            Log::Warning("[Physics] mesh collider " + PathOf(mesh) +
                         " is a trigger: its convex hull is used");
        }
    }
    // Mesh vertices are already relative to the collider's origin, and there is no separate center
    // as with the other kinds.
    p.frameOffset.setValue(0, 0, 0);
    if (asHull) {
        p.shape->setLocalScaling(p.scale);
        p.geom.kind = ShapeKind::Hull;
        UpdateHullGeometry(p);
    } else {
        auto* scaled = static_cast<btScaledBvhTriangleMeshShape*>(p.shape.get());
        // The scale sits in a wrapper around the tree, so resizing does not rebuild the tree.
        scaled->setLocalScaling(p.scale);
        p.geom.kind = ShapeKind::Mesh;
        p.geom.mesh = p.meshTree.get();
        p.geom.scaledMesh = scaled;
        p.geom.meshScale = p.scale;
    }
    return true;
}

// Starts from the unscaled hull each time, so repeated scale changes do not add up errors. It
// divides by each scale component, so none may be zero.
void PhysicsEngine::UpdateHullGeometry(ColliderProxy& p) {
    ShapeGeom& g = p.geom;
    const btVector3& s = p.scale;
    const size_t faces = p.hullNormals.size();
    g.planeNormals.resize(faces);
    g.planeOffsets.resize(faces);
    for (size_t f = 0; f < faces; ++f) {
        // Under a scale S a plane n.x = d becomes (n / S).x' = d.
        const btVector3& n = p.hullNormals[f];
        // Under scale (2,1,1) the normal (0.6, 0.8, 0) becomes (0.3, 0.8, 0), and after
        // normalizing about (0.351, 0.936, 0). Multiplying by the scale instead would tilt it the
        // wrong way.
        btVector3 ns(n.x() / s.x(), n.y() / s.y(), n.z() / s.z());
        const btScalar len = ns.length();
        ns /= len;
        g.planeNormals[f] = ns;
        // Normalizing changes the plane's distance as well, so it is taken anew from a scaled
        // corner of the face.
        g.planeOffsets[f] = ns.dot(p.hullPoints[static_cast<size_t>(p.hullFaceCorner[f])] * s);
    }
    g.hullTriangles.resize(p.hullTriangles.size());
    for (size_t i = 0; i < p.hullTriangles.size(); ++i) {
        // Indices are resolved to scaled points here, three in a row for each triangle.
        g.hullTriangles[i] = p.hullPoints[static_cast<size_t>(p.hullTriangles[i])] * s;
    }
}

} // namespace engine::detail

/*
 * Answers three questions about a collision shape by direct geometry: where a ray enters it,
 * whether a sphere touches it, and which of its points is nearest to a given one. Each entry point
 * takes world coordinates, turns them into the shape's local frame with the pose, picks the test
 * by shape kind and turns the result back. Boxes, spheres, capsules and hulls count as solid, so a
 * ray starting inside one reports no hit. Meshes are surfaces without an inside, tested triangle
 * by triangle through callbacks that Bullet's tree calls.
 */
#include "engine/physics/ShapeGeometry_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::detail {

namespace {

// Floor below which a divisor counts as zero. It is compared with direction components, squared
// lengths and determinants alike, so it is not a distance.
constexpr btScalar kParallel = btScalar(1e-12);

btVector3 AxisVector(int axis) {
    btVector3 a(0, 0, 0);
    a[axis] = 1;
    return a;
}

// Ray against a box centred at the origin (local space). Slab method; the entering slab gives the
// exact face normal.
bool RayBox(const btVector3& h, const btVector3& o, const btVector3& d, btScalar maxDistance, btScalar& t,
            btVector3& normal) {
    // The ray is inside the box while it is inside all three slabs, that is from the latest entry
    // to the earliest exit. For half extents of 1, origin (-3, 0, 0) and direction +x, the x slab
    // gives 2 and 4; y and z are parallel and contain the origin, so the hit is at 2 with normal
    // (-1, 0, 0).
    btScalar tEnter = -std::numeric_limits<btScalar>::infinity();
    btScalar tExit = std::numeric_limits<btScalar>::infinity();
    int enterAxis = -1;
    btScalar enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a slab never crosses its faces: it misses if it starts outside, and
        // otherwise the slab sets no limit. Skipping it also avoids the division below.
        if (std::fabs(d[i]) < kParallel) {
            if (o[i] < -h[i] || o[i] > h[i]) {
                return false;
            }
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t1 = (-h[i] - o[i]) * inv;
        btScalar t2 = (h[i] - o[i]) * inv;
        // The entering face is the one facing against the ray.
        const btScalar sign = d[i] > 0 ? btScalar(-1) : btScalar(1);
        // For a negative direction the far face is computed first; the sign was taken from the
        // direction, so the swap does not affect it.
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        // The strict comparison lets the lower axis supply the normal when the ray enters exactly
        // at an edge or corner.
        if (t1 > tEnter) {
            tEnter = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) {
            return false;
        }
    }
    if (enterAxis < 0 || tEnter < 0 || tEnter > maxDistance) {
        return false; // starts inside (or beyond reach)
    }
    t = tEnter;
    normal.setValue(0, 0, 0);
    normal[enterAxis] = enterSign;
    return true;
}

// First entry of a ray into a sphere, for an origin outside it.
bool RaySphere(const btVector3& c, btScalar r, const btVector3& o, const btVector3& d, btScalar& t) {
    // d must be of unit length: the entry is then the smaller root of t*t + 2*b*t + cc = 0. For
    // radius 1 at the origin, o = (-3, 0, 0) and d = +x, b is -3, cc is 8 and the root 3 - 1 = 2.
    const btVector3 oc = o - c;
    const btScalar b = oc.dot(d);
    const btScalar cc = oc.length2() - r * r;
    // Outside the sphere and heading away from its centre.
    if (cc > 0 && b > 0) {
        return false;
    }
    const btScalar disc = b * b - cc;
    if (disc < 0) {
        return false;
    }
    // An origin on the surface can give a root slightly below zero through rounding, hence the
    // clamp.
    t = std::max(btScalar(0), -b - std::sqrt(disc));
    return true;
}

btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    // A segment of no length, as in a capsule with half height 0, is a single point; dividing by
    // len2 would fail.
    if (len2 <= kParallel) {
        return a;
    }
    const btScalar s = std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1));
    return a + ab * s;
}

// Treats the capsule as a cylinder side plus a sphere at each end and keeps the nearest hit. hh is
// half the inner segment from p0 to p1, so the whole shape reaches hh + r from its centre along
// the axis.
bool RayCapsule(btScalar r, btScalar hh, int axis, const btVector3& o, const btVector3& d,
                btScalar maxDistance, btScalar& t, btVector3& normal) {
    const btVector3 a = AxisVector(axis);
    const btVector3 p0 = a * -hh;
    const btVector3 p1 = a * hh;
    if ((o - ClosestOnSegment(o, p0, p1)).length2() < r * r) {
        return false; // starts inside
    }
    btScalar best = std::numeric_limits<btScalar>::infinity();
    btVector3 bestNormal(0, 1, 0);
    // Side of the cylinder between the caps.
    const btVector3 oPerp = o - a * o.dot(a);
    const btVector3 dPerp = d - a * d.dot(a);
    const btScalar qa = dPerp.length2();
    // A ray along the axis cannot enter through the side, only through a cap, and qa would be a
    // zero divisor.
    if (qa > kParallel) {
        // The side is a circle once the axis component is removed. dPerp is not of unit length, so
        // the full quadratic is needed. With r = 1, hh = 2, axis y, o = (-3, 1, 0) and d = +x: qa
        // = 1, qb = -6, qc = 8, disc = 4, tc = 2.
        const btScalar qb = 2 * oPerp.dot(dPerp);
        const btScalar qc = oPerp.length2() - r * r;
        const btScalar disc = qb * qb - 4 * qa * qc;
        if (disc >= 0) {
            const btScalar tc = std::max(btScalar(0), (-qb - std::sqrt(disc)) / (2 * qa));
            const btVector3 p = o + d * tc;
            const btScalar along = p.dot(a);
            // The quadratic describes an endless cylinder; a hit beyond the inner segment is left
            // to the caps.
            if (along >= -hh && along <= hh && tc < best) {
                best = tc;
                bestNormal = (p - a * along).normalized();
            }
        }
    }
    // The two caps.
    for (const btVector3& c : {p0, p1}) {
        // Whole spheres are tested, not halves. Where a sphere's entry point lies inside the
        // capsule, the ray has already entered through the side or the other cap, so keeping the
        // nearest hit is enough.
        btScalar ts;
        if (RaySphere(c, r, o, d, ts) && ts < best) {
            best = ts;
            bestNormal = (o + d * ts - c) / r;
        }
    }
    if (best > maxDistance) {
        return false;
    }
    t = best;
    normal = bestNormal.normalized();
    return true;
}

bool RayHull(const ShapeGeom& g, const btVector3& o, const btVector3& d, btScalar maxDistance, btScalar& t,
             btVector3& normal) {
    // The same interval clipping as in RayBox, with any number of planes whose normals point
    // outwards. A plane with normal (-1, 0, 0) and offset 1, met from (-3, 0, 0) along +x, gives
    // dist -2, denom -1 and tp 2.
    btScalar tEnter = -std::numeric_limits<btScalar>::infinity();
    btScalar tExit = std::numeric_limits<btScalar>::infinity();
    int enterPlane = -1;
    for (size_t i = 0; i < g.planeNormals.size(); ++i) {
        const btVector3& n = g.planeNormals[i];
        const btScalar denom = n.dot(d);
        const btScalar dist = g.planeOffsets[i] - n.dot(o); // >= 0: origin on the inner side
        if (std::fabs(denom) < kParallel) {
            if (dist < 0) {
                return false;
            }
            continue;
        }
        const btScalar tp = dist / denom;
        // A negative denom means the ray moves towards the inner side, so this crossing can only
        // be an entry; otherwise it is an exit.
        if (denom < 0) {
            if (tp > tEnter) {
                tEnter = tp;
                enterPlane = static_cast<int>(i);
            }
        } else {
            tExit = std::min(tExit, tp);
        }
        if (tEnter > tExit) {
            return false;
        }
    }
    // enterPlane stays -1 when no plane faces the ray, which includes a hull without planes. A
    // negative tEnter means the ray starts inside or the hull lies behind it.
    if (enterPlane < 0 || tEnter < 0 || tEnter > maxDistance) {
        return false;
    }
    t = tEnter;
    normal = g.planeNormals[static_cast<size_t>(enterPlane)];
    return true;
}

// Triangle test for the mesh tree: front faces only, keeps the nearest hit.
class MeshRayCallback final : public btTriangleCallback {
public:
    // best begins at the reach, so the test that keeps the nearest triangle also drops those out
    // of reach.
    MeshRayCallback(const btVector3& from, const btVector3& dir, btScalar maxT)
        : _from(from), _dir(dir), best(maxT) {}

    void processTriangle(btVector3* tri, int /*partId*/, int triangleIndex) override {
        const btVector3 e1 = tri[1] - tri[0];
        const btVector3 e2 = tri[2] - tri[0];
        const btVector3 n = e1.cross(e2);
        // The winding decides the front: n points to the side from which the corners run
        // counterclockwise.
        if (n.dot(_dir) >= 0) {
            return; // back face or edge-on
        }
        // Moller-Trumbore.
        const btVector3 pv = _dir.cross(e2);
        const btScalar det = e1.dot(pv);
        if (std::fabs(det) < kParallel) {
            return;
        }
        const btScalar inv = btScalar(1) / det;
        const btVector3 tv = _from - tri[0];
        // u and v are the weights of the second and third corner; the point is in the triangle
        // when neither is negative and their sum is at most 1.
        const btScalar u = tv.dot(pv) * inv;
        if (u < 0 || u > 1) {
            return;
        }
        const btVector3 qv = tv.cross(e1);
        const btScalar v = _dir.dot(qv) * inv;
        if (v < 0 || u + v > 1) {
            return;
        }
        const btScalar tt = e2.dot(qv) * inv;
        if (tt < 0 || tt >= best) {
            return;
        }
        best = tt;
        // Kept at its raw length, because RayShape still has to correct it for the scale before
        // normalising.
        normal = n;
        triangle = triangleIndex;
        found = true;
    }

    btVector3 _from;
    btVector3 _dir; // not unit: the ray in unscaled mesh space
    btScalar best;
    btVector3 normal{0, 0, 0};
    int triangle = -1;
    bool found = false;
};

// Records whether any visited triangle comes within the radius of the centre; exact contact
// counts. processTriangle returns nothing and so cannot end Bullet's walk, but once touching is
// set the remaining triangles cost no distance test.
class MeshSphereCallback final : public btTriangleCallback {
public:
    MeshSphereCallback(const btVector3& c, btScalar r) : _c(c), _r2(r * r) {}
    void processTriangle(btVector3* tri, int /*partId*/, int /*triangleIndex*/) override {
        if (!touching && (ClosestPointOnTriangle(_c, tri[0], tri[1], tri[2]) - _c).length2() <= _r2) {
            touching = true;
        }
    }
    btVector3 _c;
    btScalar _r2;
    bool touching = false;
};

// Keeps the nearest point over the visited triangles by squared distance, which saves a square
// root. If none is visited, closest stays at the local origin.
class MeshClosestCallback final : public btTriangleCallback {
public:
    explicit MeshClosestCallback(const btVector3& p) : _p(p) {}
    void processTriangle(btVector3* tri, int /*partId*/, int /*triangleIndex*/) override {
        const btVector3 q = ClosestPointOnTriangle(_p, tri[0], tri[1], tri[2]);
        const btScalar d2 = (q - _p).length2();
        if (d2 < best) {
            best = d2;
            closest = q;
        }
    }
    btVector3 _p;
    btScalar best = std::numeric_limits<btScalar>::infinity();
    btVector3 closest{0, 0, 0};
};

// A point lying on a plane counts as inside. A hull without planes contains nothing; without that
// last check the empty loop would accept every point.
bool InsideHull(const ShapeGeom& g, const btVector3& p) {
    for (size_t i = 0; i < g.planeNormals.size(); ++i) {
        if (g.planeNormals[i].dot(p) > g.planeOffsets[i]) {
            return false;
        }
    }
    return !g.planeNormals.empty();
}

// hullTriangles is a flat list, three points per triangle. The result is on the surface even for a
// point inside, so callers ask InsideHull first. With no triangles p itself comes back.
btVector3 ClosestOnHullSurface(const ShapeGeom& g, const btVector3& p) {
    btScalar best = std::numeric_limits<btScalar>::infinity();
    btVector3 closest = p;
    for (size_t i = 0; i + 2 < g.hullTriangles.size(); i += 3) {
        const btVector3 q =
            ClosestPointOnTriangle(p, g.hullTriangles[i], g.hullTriangles[i + 1], g.hullTriangles[i + 2]);
        const btScalar d2 = (q - p).length2();
        if (d2 < best) {
            best = d2;
            closest = q;
        }
    }
    return closest;
}

} // namespace

btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                 const btVector3& c) {
    // Voronoi regions of the triangle (Ericson, Real-Time Collision Detection, 5.1.5).
    const btVector3 ab = b - a;
    const btVector3 ac = c - a;
    const btVector3 ap = p - a;
    const btScalar d1 = ab.dot(ap);
    const btScalar d2 = ac.dot(ap);
    // Behind a along both edges, so the corner itself is nearest. The tests for b and c below
    // follow the same pattern.
    if (d1 <= 0 && d2 <= 0) {
        return a;
    }
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp);
    const btScalar d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) {
        return b;
    }
    // vc, vb and va are the unnormalised weights of c, b and a; one that is not positive puts p on
    // or beyond the opposite edge. With a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0) and p = (1,
    // -1, 0), d1 = 2, d3 = -2 and vc = -8, so the answer is halfway along ab, (1, 0, 0).
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        return a + ab * (d1 / (d1 - d3));
    }
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp);
    const btScalar d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) {
        return c;
    }
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return a + ac * (d2 / (d2 - d6));
    }
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // p projects into the face. For the same triangle and p = (0.5, 0.5, 3) the weights are va =
    // 8, vb = 4, vc = 4, which gives (0.5, 0.5, 0).
    const btScalar denom = btScalar(1) / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// dir must be of unit length for hit.distance to be a world distance. hit is written only on
// success, and triangleIndex only for a mesh, so for other kinds it keeps what the caller put
// there.
bool RayShape(const ShapeGeom& g, const btTransform& pose, const btVector3& origin, const btVector3& dir,
              btScalar maxDistance, ShapeRayHit& hit) {
    const btMatrix3x3& basis = pose.getBasis();
    // World to local: rotation only (scale is already in the shape).
    const btVector3 o = (origin - pose.getOrigin()) * basis; // v * M is M^T v
    const btVector3 d = dir * basis;
    btScalar t = 0;
    btVector3 n(0, 1, 0);
    switch (g.kind) {
    case ShapeKind::Box:
        if (!RayBox(g.halfExtents, o, d, maxDistance, t, n)) {
            return false;
        }
        break;
    case ShapeKind::Sphere: {
        // RaySphere expects an origin outside, so starting inside is ruled out before it runs.
        if (o.length2() < g.radius * g.radius || !RaySphere(btVector3(0, 0, 0), g.radius, o, d, t) ||
            t > maxDistance) {
            return false;
        }
        n = (o + d * t).normalized();
        break;
    }
    case ShapeKind::Capsule:
        if (!RayCapsule(g.radius, g.halfHeight, g.axis, o, d, maxDistance, t, n)) {
            return false;
        }
        break;
    case ShapeKind::Hull:
        if (!RayHull(g, o, d, maxDistance, t, n)) {
            return false;
        }
        break;
    case ShapeKind::Mesh: {
        // The tree holds the unscaled triangles: run the ray there. Under a scale the ray parameter
        // is kept (the map is linear), normals go through the inverse transpose.
        const btVector3 s = g.meshScale;
        // Divides by each scale component, so none may be zero. With scale 2, a ray from x = -10
        // along +x becomes -5 with step 0.5; it meets mesh x = -1 at parameter 8, and the scaled
        // surface at -2 is indeed 8 away.
        const btVector3 from(o.x() / s.x(), o.y() / s.y(), o.z() / s.z());
        const btVector3 dd(d.x() / s.x(), d.y() / s.y(), d.z() / s.z());
        // The tree needs an end point, so an unlimited distance has to become finite. Mesh hits
        // farther than this are not reported.
        const btScalar reach = std::min(maxDistance, btScalar(1e6));
        MeshRayCallback cb(from, dd, reach);
        const_cast<btBvhTriangleMeshShape*>(g.mesh)->performRaycast(&cb, from, from + dd * reach);
        if (!cb.found) {
            return false;
        }
        t = cb.best;
        // Dividing again, not multiplying, keeps the normal perpendicular to the stretched
        // surface: (1, 1, 0) under scale (2, 1, 1) becomes (0.5, 1, 0) before normalising.
        const btVector3 ns(cb.normal.x() / s.x(), cb.normal.y() / s.y(), cb.normal.z() / s.z());
        n = ns.normalized();
        hit.triangleIndex = cb.triangle;
        break;
    }
    case ShapeKind::None:
        return false;
    }
    hit.distance = t;
    hit.normal = basis * n;
    return true;
}

bool SphereOverlapsShape(const ShapeGeom& g, const btTransform& pose, const btVector3& center,
                         btScalar radius) {
    const btVector3 c = (center - pose.getOrigin()) * pose.getBasis();
    const btScalar r2 = radius * radius;
    switch (g.kind) {
    case ShapeKind::Box: {
        btVector3 q = c;
        // Clamping gives the box point nearest the centre, or the centre itself when it is inside,
        // which makes the distance 0. For half extents of 1, (3, 0.5, 0) clamps to (1, 0.5, 0), so
        // a radius of 2 just touches.
        q.setMax(-g.halfExtents);
        q.setMin(g.halfExtents);
        return (q - c).length2() <= r2;
    }
    case ShapeKind::Sphere:
        return c.length() <= radius + g.radius;
    case ShapeKind::Capsule: {
        const btVector3 a = AxisVector(g.axis);
        const btVector3 q = ClosestOnSegment(c, a * -g.halfHeight, a * g.halfHeight);
        return (q - c).length() <= radius + g.radius;
    }
    case ShapeKind::Hull:
        // The inside test is needed as well: a small sphere deep in the hull is farther from every
        // face than its radius.
        return InsideHull(g, c) || (ClosestOnHullSurface(g, c) - c).length2() <= r2;
    case ShapeKind::Mesh: {
        MeshSphereCallback cb(c, radius);
        const btVector3 ext(radius, radius, radius);
        // Uses the scaled mesh, since a sphere carried into unscaled space could become an
        // ellipsoid. The box around the sphere limits the walk to nearby triangles. A sphere
        // enclosed by the mesh without reaching a triangle does not overlap.
        g.scaledMesh->processAllTriangles(&cb, c - ext, c + ext);
        return cb.touching;
    }
    case ShapeKind::None:
        break;
    }
    return false;
}

btVector3 ClosestPointOnShape(const ShapeGeom& g, const btTransform& pose, const btVector3& point,
                              bool& inside) {
    const btVector3 c = (point - pose.getOrigin()) * pose.getBasis();
    inside = false;
    btVector3 q = c;
    switch (g.kind) {
    case ShapeKind::Box:
        q.setMax(-g.halfExtents);
        q.setMin(g.halfExtents);
        // Clamping changed nothing, so the point is in the box or on its surface. Spheres and
        // capsules differ: a point exactly at the radius counts as outside there.
        inside = q == c;
        break;
    case ShapeKind::Sphere: {
        const btScalar len = c.length();
        inside = len < g.radius;
        // With a positive radius, a point at the centre counts as inside and never reaches the
        // division by len. Outside, radius 2 and c = (5, 0, 0) scale by 0.4 to (2, 0, 0).
        if (!inside) {
            q = c * (g.radius / len);
        }
        break;
    }
    case ShapeKind::Capsule: {
        const btVector3 a = AxisVector(g.axis);
        const btVector3 s = ClosestOnSegment(c, a * -g.halfHeight, a * g.halfHeight);
        const btScalar len = (c - s).length();
        inside = len < g.radius;
        if (!inside) {
            q = s + (c - s) * (g.radius / len);
        }
        break;
    }
    case ShapeKind::Hull:
        inside = InsideHull(g, c);
        if (!inside) {
            q = ClosestOnHullSurface(g, c);
        }
        break;
    case ShapeKind::Mesh: {
        MeshClosestCallback cb(c);
        // A box meant to take in the whole mesh, so the walk visits every triangle and the cost
        // grows with their number.
        const btVector3 big(btScalar(1e9), btScalar(1e9), btScalar(1e9));
        g.scaledMesh->processAllTriangles(&cb, -big, big);
        q = cb.closest;
        break;
    }
    case ShapeKind::None:
        break;
    }
    // An inside point is returned exactly as given, without rounding from the trip through local
    // space. For ShapeKind::None q is still c, so the point comes back with inside false.
    return inside ? point : pose * q;
}

} // namespace engine::detail

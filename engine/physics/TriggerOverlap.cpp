/*
 * Measures how far apart two simple shapes are, or how deep they overlap, and hands Bullet that
 * number as a single contact point. NewTriggerOverlap picks a separation function by the two shape
 * types and builds a collision algorithm around it in the dispatcher's memory. At each
 * processCollision the algorithm empties its manifold and refills it with one point at most. Box
 * pairs go through a separating-axis test; capsule pairs reduce the capsule to a segment and
 * subtract the radii from a distance. The separation functions hold no state: what lasts between
 * steps is the manifold, released only by an algorithm that obtained it itself.
 */
#include "engine/physics/TriggerOverlap_internal.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <new>

namespace engine::detail {

namespace {

// Below this length the cross product of two edges is taken as parallel: the face axes decide.
constexpr btScalar kParallelEdges = btScalar(1e-6);

// A pair's signed separation, its shapes in the order the function names them.
using Separation = btScalar (*)(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b);

btScalar BoxAgainstBox(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
    const auto* boxA = static_cast<const btBoxShape*>(a.getCollisionShape());
    const auto* boxB = static_cast<const btBoxShape*>(b.getCollisionShape());
    return BoxSeparation(a.getWorldTransform(), boxA->getHalfExtentsWithMargin(), b.getWorldTransform(),
                         boxB->getHalfExtentsWithMargin());
}

// The capsule's segment, its ends in world space.
void CapsuleSegment(const btCollisionObjectWrapper& capsule, btVector3& from, btVector3& to) {
    const auto* shape = static_cast<const btCapsuleShape*>(capsule.getCollisionShape());
    btVector3 half(0, 0, 0);
    // The half height leaves out the caps, so the ends are the centres of the caps and callers
    // subtract the radius themselves.
    half[shape->getUpAxis()] = shape->getHalfHeight();
    from = capsule.getWorldTransform() * -half;
    to = capsule.getWorldTransform() * half;
}

// The segment is measured against the box's core in the box's own frame, then the capsule's radius
// and the box's margin come off. Once the segment touches the core the distance is 0, so the
// result goes no lower than minus their sum: radius 0.5 and margin 0.04 give -0.54 at any greater
// depth.
btScalar CapsuleAgainstBox(const btCollisionObjectWrapper& capsule, const btCollisionObjectWrapper& box) {
    btVector3 from;
    btVector3 to;
    CapsuleSegment(capsule, from, to);
    const auto* boxShape = static_cast<const btBoxShape*>(box.getCollisionShape());
    const btTransform& pose = box.getWorldTransform();
    const btVector3 localFrom = pose.invXform(from);
    // A vector times a matrix applies the transpose, here the inverse rotation. This is a
    // direction, so unlike localFrom it must not take the box's translation.
    const btVector3 localAlong = (to - from) * pose.getBasis(); // into the box's axes
    const btScalar radius = static_cast<const btCapsuleShape*>(capsule.getCollisionShape())->getRadius();
    return SegmentBoxDistance(localFrom, localAlong, boxShape->getHalfExtentsWithoutMargin()) -
           (radius + boxShape->getMargin());
}

btScalar CapsuleAgainstSphere(const btCollisionObjectWrapper& capsule, const btCollisionObjectWrapper& sphere) {
    btVector3 from;
    btVector3 to;
    CapsuleSegment(capsule, from, to);
    const btVector3 centre = sphere.getWorldTransform().getOrigin();
    const btVector3 along = to - from;
    const btScalar length2 = along.length2();
    // Clamping keeps the nearest point between the cap centres. For a segment from (0, -1, 0) to
    // (0, 1, 0) and a sphere at (2, 3, 0), t is 8 / 4 = 2, clamped to 1, and the distance is
    // measured from (0, 1, 0). A segment of no length would divide by zero, so its start is used.
    const btScalar t = length2 > SIMD_EPSILON ? btClamped((centre - from).dot(along) / length2, btScalar(0), btScalar(1))
                                              : btScalar(0);
    const btScalar radii = static_cast<const btCapsuleShape*>(capsule.getCollisionShape())->getRadius() +
                           static_cast<const btSphereShape*>(sphere.getCollisionShape())->getRadius();
    return (centre - (from + along * t)).length() - radii;
}

class TriggerOverlap final : public btActivatingCollisionAlgorithm {
public:
    TriggerOverlap(const btCollisionAlgorithmConstructionInfo& info, btPersistentManifold* shared,
                   const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, Separation separation,
                   bool swapped)
        : btActivatingCollisionAlgorithm(info, a, b), _manifold(shared), _separation(separation), _swapped(swapped) {
        // A manifold passed in is borrowed. Without one, a new manifold is taken only if the
        // dispatcher wants this pair to collide; otherwise it stays null and processCollision does
        // nothing.
        if (_manifold == nullptr && m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject())) {
            _manifold = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
            _ownsManifold = true;
        }
    }

    ~TriggerOverlap() override {
        if (_ownsManifold && _manifold != nullptr) {
            m_dispatcher->releaseManifold(_manifold);
        }
    }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo& /*info*/, btManifoldResult* result) override {
        if (_manifold == nullptr) {
            return;
        }
        // The result writes its points into the manifold set here, so this has to come before
        // addContactPoint.
        result->setPersistentManifold(_manifold);
        // The separation functions cast each shape to a fixed type, so the wrappers must be passed
        // in the order the function names them; the wrong order would read a box as a capsule.
        const btScalar separation = _swapped ? _separation(*b, *a) : _separation(*a, *b);
        // One point, as of this step: its distance is all a trigger reads.
        _manifold->clearManifold();
        // The threshold is a positive distance, so a pair slightly apart also gets a point. A
        // point in the manifold therefore doesn't prove overlap; the sign of its distance does.
        if (separation < _manifold->getContactBreakingThreshold()) {
            const btVector3& centreA = a->getWorldTransform().getOrigin();
            const btVector3& centreB = b->getWorldTransform().getOrigin();
            // Bullet expects the normal to point from b towards a. The line between the centres
            // gives only a rough direction, not the true contact normal, and coincident centres
            // fall back to up because a zero vector can't be normalised.
            btVector3 normal = centreA - centreB;
            normal = normal.length2() > SIMD_EPSILON ? normal.normalized() : btVector3(0, 1, 0);
            result->addContactPoint(normal, (centreA + centreB) * btScalar(0.5), separation);
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject* /*a*/, btCollisionObject* /*b*/, const btDispatcherInfo& /*info*/,
                                   btManifoldResult* /*result*/) override {
        return btScalar(1); // no sweeps: triggers only overlap
    }

    // A borrowed manifold is not listed, by the same ownership test as in the destructor.
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (_ownsManifold && _manifold != nullptr) {
            manifolds.push_back(_manifold);
        }
    }

private:
    btPersistentManifold* _manifold;
    Separation _separation;
    bool _swapped; // the function names b's shape first
    bool _ownsManifold = false;
};

} // namespace

// Each axis gives a gap: the centres' offset along it less both boxes' half widths along it. One
// positive gap proves the boxes apart, so the largest is kept. Two aligned boxes of half extents 1
// with centres 3 apart on x give 3 - 2 = 1 on x and -2 on y and z, so the result is 1.
btScalar BoxSeparation(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb) {
    // In a's frame: r[i][j] is a's axis i against b's axis j, t the centres' offset.
    const btMatrix3x3 r = a.getBasis().transposeTimes(b.getBasis());
    const btVector3 t = (b.getOrigin() - a.getOrigin()) * a.getBasis();
    btScalar absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            absR[i][j] = btFabs(r[i][j]);
        }
    }
    btScalar separation = -BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) { // a's faces
        // Half the width of b seen along a's axis i. A box of half extents 1 turned by 45 degrees
        // about z reaches about 0.71 + 0.71 = 1.41 along x.
        const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        separation = std::max(separation, btFabs(t[i]) - (ha[i] + rb));
    }
    for (int j = 0; j < 3; ++j) { // b's faces
        const btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        const btScalar along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        separation = std::max(separation, btFabs(along) - (ra + hb[j]));
    }
    for (int i = 0; i < 3; ++i) { // a's edge i across b's edge j
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // The cross product of two unit axes is as long as the sine of their angle. It has no
            // component along a's axis i, so the other two give its length.
            const btScalar length = btSqrt(r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j]);
            if (length < kParallelEdges) {
                continue;
            }
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const btScalar distance = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            // Dividing by the length turns the gap into a real distance, comparable with the face
            // axes. With edges 30 degrees apart the length is 0.5, and a raw gap of 0.1 means 0.2.
            separation = std::max(separation, (distance - (ra + rb)) / length);
        }
    }
    return separation;
}

btScalar SegmentBoxDistance(const btVector3& from, const btVector3& along, const btVector3& half) {
    // The squared distance is a convex quadratic of t between the points where the segment
    // crosses a face plane: the least of each piece's minimum is the answer.
    btScalar cuts[8] = {0, 1};
    // The two ends plus at most two crossings on each of three axes fill the eight slots exactly.
    int count = 2;
    for (int k = 0; k < 3; ++k) {
        // A segment parallel to these faces never crosses them, and the division below would fail.
        if (along[k] == 0) {
            continue;
        }
        for (const btScalar face : {-half[k], half[k]}) {
            const btScalar t = (face - from[k]) / along[k];
            if (t > 0 && t < 1) {
                cuts[count++] = t;
            }
        }
    }
    std::sort(cuts, cuts + count);
    btScalar best = BT_LARGE_FLOAT;
    for (int i = 0; i + 1 < count; ++i) {
        const btScalar lo = cuts[i];
        const btScalar hi = cuts[i + 1];
        // The midpoint decides the side for the whole piece, since no face plane is crossed
        // between two neighbouring cuts.
        const btScalar mid = (lo + hi) * btScalar(0.5);
        // On this piece each axis is inside its slab or beyond one face throughout: beyond, the
        // gap is (from - face) + t along.
        btScalar offset[3] = {0, 0, 0};
        btScalar slope[3] = {0, 0, 0};
        btScalar offsetSlope = 0;
        btScalar slope2 = 0;
        for (int k = 0; k < 3; ++k) {
            const btScalar x = from[k] + mid * along[k];
            if (x > half[k] || x < -half[k]) {
                offset[k] = from[k] - (x > half[k] ? half[k] : -half[k]);
                slope[k] = along[k];
                offsetSlope += offset[k] * slope[k];
                slope2 += slope[k] * slope[k];
            }
        }
        // The parabola's lowest point, held within the piece. With no slope the gap is constant
        // and any t serves. From (-3, 2, 0) along (6, 0, 0) past a box of half extents 1, the
        // first piece ends at t = 1/3 with offsets -2 and 1: t = 12 / 36 = 1/3, the x gap closes
        // and the squared distance is 1.
        const btScalar t = slope2 > 0 ? btClamped(-offsetSlope / slope2, lo, hi) : lo;
        btScalar distance2 = 0;
        for (int k = 0; k < 3; ++k) {
            const btScalar gap = offset[k] + t * slope[k];
            distance2 += gap * gap;
        }
        best = std::min(best, distance2);
    }
    return btSqrt(best);
}

btCollisionAlgorithm* NewTriggerOverlap(btCollisionDispatcher& dispatcher, btPersistentManifold* shared,
                                        const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
    const int typeA = a->getCollisionShape()->getShapeType();
    const int typeB = b->getCollisionShape()->getShapeType();
    Separation separation = nullptr;
    bool swapped = false;
    auto pick = [&](int first, int second, Separation f) {
        if (separation != nullptr) {
            return;
        }
        if (typeA == first && typeB == second) {
            separation = f;
        } else if (typeA == second && typeB == first) {
            separation = f;
            // The types matched in reverse order, which processCollision undoes when it calls the
            // function.
            swapped = true;
        }
    };
    pick(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &BoxAgainstBox);
    pick(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &CapsuleAgainstBox);
    pick(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &CapsuleAgainstSphere);
    // Leaving before the allocation means an unsupported pair has nothing to give back.
    if (separation == nullptr) {
        return nullptr;
    }
    btCollisionAlgorithmConstructionInfo info;
    // The base class takes its dispatcher from here, and the constructor already needs it to
    // obtain a manifold.
    info.m_dispatcher1 = &dispatcher;
    info.m_manifold = shared;
    // The memory is the dispatcher's, so the object ends with a destructor call and
    // freeCollisionAlgorithm, not with delete.
    void* memory = dispatcher.allocateCollisionAlgorithm(sizeof(TriggerOverlap));
    return new (memory) TriggerOverlap(info, shared, a, b, separation, swapped);
}

} // namespace engine::detail

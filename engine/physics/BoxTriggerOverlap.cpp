/*
 * Tests two boxes along separating axes and hands Bullet the result as at most one contact point.
 * NewBoxTriggerOverlap builds the algorithm in the dispatcher's memory, and its constructor adopts
 * the manifold it is given or requests one. Each processCollision then empties that manifold,
 * measures the boxes with BoxSeparation and adds a point if they are close enough, so no point
 * carries over from the call before.
 */
#include "engine/physics/BoxTriggerOverlap_internal.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include <algorithm>
#include <new>

namespace engine::detail {

namespace {

// Below this length the cross product of two edges is taken as parallel: the face axes decide.
constexpr btScalar kParallelEdges = btScalar(1e-6);

class BoxTriggerOverlap final : public btActivatingCollisionAlgorithm {
public:
    BoxTriggerOverlap(const btCollisionAlgorithmConstructionInfo& info, btPersistentManifold* shared,
                      const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(info, a, b), _manifold(shared) {
        // A manifold passed in stays the property of its giver. With none given and needsCollision
        // refusing the pair, _manifold stays null and processCollision does nothing.
        if (_manifold == nullptr && m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject())) {
            _manifold = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
            _ownsManifold = true;
        }
    }

    ~BoxTriggerOverlap() override {
        // Only a manifold requested by the constructor goes back; releasing a shared one would
        // take it from its owner.
        if (_ownsManifold && _manifold != nullptr) {
            m_dispatcher->releaseManifold(_manifold);
        }
    }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo& /*info*/, btManifoldResult* result) override {
        if (_manifold == nullptr) {
            return;
        }
        // addContactPoint writes into the manifold set here, so this has to come first.
        result->setPersistentManifold(_manifold);
        const btTransform& poseA = a->getWorldTransform();
        const btTransform& poseB = b->getWorldTransform();
        // The casts are unchecked: both shapes must be boxes.
        const auto* boxA = static_cast<const btBoxShape*>(a->getCollisionShape());
        const auto* boxB = static_cast<const btBoxShape*>(b->getCollisionShape());
        const btScalar separation =
            BoxSeparation(poseA, boxA->getHalfExtentsWithMargin(), poseB, boxB->getHalfExtentsWithMargin());
        // One point, as of this step: its distance is all a trigger reads.
        _manifold->clearManifold();
        // The threshold is a small positive distance, so boxes slightly apart keep a point. With a
        // threshold of 0.02, say, a gap of 0.01 still adds one, at distance +0.01.
        if (separation < _manifold->getContactBreakingThreshold()) {
            btVector3 normal = poseA.getOrigin() - poseB.getOrigin();
            // The normal points from b to a, as Bullet expects. Coinciding centres give no
            // direction to normalise, so an arbitrary up is used.
            normal = normal.length2() > SIMD_EPSILON ? normal.normalized() : btVector3(0, 1, 0);
            result->addContactPoint(normal, (poseA.getOrigin() + poseB.getOrigin()) * btScalar(0.5), separation);
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject* /*a*/, btCollisionObject* /*b*/, const btDispatcherInfo& /*info*/,
                                   btManifoldResult* /*result*/) override {
        return btScalar(1); // no sweeps: triggers only overlap
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (_ownsManifold && _manifold != nullptr) {
            manifolds.push_back(_manifold);
        }
    }

private:
    btPersistentManifold* _manifold;
    bool _ownsManifold = false;
};

} // namespace

// Each axis gives the centres' distance along it minus the reach of both boxes, and the largest
// value wins because one gap is enough to part them. Aligned unit cubes with centres 1.2 apart on
// x give 1.2 - (0.5 + 0.5) = 0.2 on x and 0 - 1 = -1 on y and z, so the result is 0.2.
btScalar BoxSeparation(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb) {
    // In a's frame: r[i][j] is a's axis i against b's axis j, t the centres' offset.
    const btMatrix3x3 r = a.getBasis().transposeTimes(b.getBasis());
    // Vector times matrix multiplies by the transpose, which for a rotation is the inverse.
    const btVector3 t = (b.getOrigin() - a.getOrigin()) * a.getBasis();
    btScalar absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            absR[i][j] = btFabs(r[i][j]);
        }
    }
    btScalar separation = -BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) { // a's faces
        const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        separation = std::max(separation, btFabs(t[i]) - (ha[i] + rb));
    }
    for (int j = 0; j < 3; ++j) { // b's faces
        const btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        // The offset is in a's frame, where b's axis j is column j of r; their dot product is the
        // offset along that axis.
        const btScalar along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        separation = std::max(separation, btFabs(along) - (ra + hb[j]));
    }
    for (int i = 0; i < 3; ++i) { // a's edge i across b's edge j
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // The cross product of the two edges has no component along a's axis i, so its length
            // comes from the other two: the sine of the angle between the edges.
            const btScalar length = btSqrt(r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j]);
            if (length < kParallelEdges) {
                continue;
            }
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The axis is perpendicular to both edges, so ha[i] and hb[j] add nothing to the
            // reach.
            const btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const btScalar distance = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            // Distance and reach are both scaled by the axis length; dividing makes them
            // comparable with the face results.
            separation = std::max(separation, (distance - (ra + rb)) / length);
        }
    }
    return separation;
}

btCollisionAlgorithm* NewBoxTriggerOverlap(btCollisionDispatcher& dispatcher, btPersistentManifold* shared,
                                           const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
    btCollisionAlgorithmConstructionInfo info;
    info.m_dispatcher1 = &dispatcher;
    info.m_manifold = shared;
    void* memory = dispatcher.allocateCollisionAlgorithm(sizeof(BoxTriggerOverlap));
    // The object lives in memory from the dispatcher, so it must be destroyed in place and handed
    // back there, not deleted.
    return new (memory) BoxTriggerOverlap(info, shared, a, b);
}

} // namespace engine::detail

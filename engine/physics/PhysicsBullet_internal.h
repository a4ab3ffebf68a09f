#pragma once
// Internal to engine/physics: the Bullet objects behind the physics engine (its world, dispatcher,
// broadphase and solver), each cut to what this world uses. Callers keep out.

#include "engine/physics/PhysicsCommon_internal.h"
#include "engine/physics/TriggerOverlap_internal.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>

#include <new>

namespace engine::detail {

// Bullet's world with three of its per-step passes cut to what this world uses. Without body sweeps
// (no continuous detection), predicting every body's motion to create predictive contacts only
// resets its hit fraction; and the kinematic bodies whose velocities are worked out from their
// moves are among the non-static bodies, so the static colliders need not be walked for them.
class World final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override {
        if (getDispatchInfo().m_useContinuous) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            m_nonStaticRigidBodies[i]->setHitFraction(1);
        }
    }

    // A body without a solid has no bounds worth keeping: they stay where PhysicsEngine parked
    // them (see UpdateBodyBounds), out of the moving proxies, the pair search and the rays.
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if ((m_forceUpdateAllAabbs || o->isActive()) && !Shapeless(*o)) {
                updateSingleAabb(o);
            }
        }
    }

    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) {
                body->saveKinematicState(timeStep);
            }
        }
    }
};

// What a trigger needs of an overlap is that there is one: its depth and points are read by
// nothing. When GJK finds two convex shapes overlapping, Bullet's usual solver (EPA) works out the
// exact depth, which costs more than the rest of the test; this one answers at once with the
// shapes' centres, a depth below zero all the same.
class OverlapOnly final : public btConvexPenetrationDepthSolver {
public:
    bool calcPenDepth(btSimplexSolverInterface& /*simplex*/, const btConvexShape* /*a*/, const btConvexShape* /*b*/,
                      const btTransform& transA, const btTransform& transB, btVector3& v, btVector3& pa,
                      btVector3& pb, btIDebugDraw* /*debugDraw*/) override {
        pa = transA.getOrigin();
        pb = transB.getOrigin();
        if ((pb - pa).length2() < btScalar(1e-12)) {
            pb += btVector3(0, btScalar(1e-3), 0); // a direction, however the shapes sit
        }
        v = pb - pa;
        return true;
    }
};

// Trigger pairs with a closed form (two boxes, a capsule and a box or a sphere) are decided by it
// (TriggerOverlap); other trigger pairs of convex shapes are tested with the overlap-only solver
// above; every other pair (and sphere against sphere, which Bullet answers without EPA) as Bullet
// chooses.
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                        btPersistentManifold* shared, ebtDispatcherQueryType type) override {
        const btCollisionShape* shapeA = a->getCollisionShape();
        const btCollisionShape* shapeB = b->getCollisionShape();
        const bool trigger = !a->getCollisionObject()->hasContactResponse() ||
                             !b->getCollisionObject()->hasContactResponse();
        if (type == BT_CONTACT_POINT_ALGORITHMS && trigger) {
            if (btCollisionAlgorithm* direct = NewTriggerOverlap(*this, shared, a, b)) {
                return direct;
            }
        }
        const bool spheres = shapeA->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
                             shapeB->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
        if (type != BT_CONTACT_POINT_ALGORITHMS || !trigger || !shapeA->isConvex() || !shapeB->isConvex() ||
            spheres) {
            return btCollisionDispatcher::findAlgorithm(a, b, shared, type);
        }
        btCollisionAlgorithmConstructionInfo info;
        info.m_dispatcher1 = this;
        info.m_manifold = shared;
        void* memory = allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
        return new (memory) btConvexConvexAlgorithm(shared, info, a, b, &_overlapOnly, 0, 3);
    }

private:
    OverlapOnly _overlapOnly;
};


struct PhysicsEngine::Bullet {
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    Bullet() {
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static objects are kept asleep and their bounds updated by hand when they move; only
        // awake objects get their bounds recomputed each step.
        world.setForceUpdateAllAabbs(false);
        // Six solver iterations, as engines of this kind do by default: enough for stacked pieces
        // and jointed chains, and a good part of a step cheaper than Bullet's ten.
        world.getSolverInfo().m_numIterations = 6;
        // Pairs are looked for once per step, tree against tree, not at every bounds update: a
        // racer re-placed before each of its rays would otherwise search the trees each time.
        broadphase.m_deferedcollide = true;
        // No body sweeps (none has a motion threshold): bounds need not be stretched to where
        // each body is predicted to go.
        world.getDispatchInfo().m_useContinuous = false;
    }
};

} // namespace engine::detail

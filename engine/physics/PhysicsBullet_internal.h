#pragma once
// Internal to engine/physics: the Bullet objects behind the physics engine (its world, dispatcher,
// broadphase and solver), each cut to what this world uses. Callers keep out.

#include "engine/physics/PhysicsCommon_internal.h"
#include "engine/physics/TriggerOverlap_internal.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>

#include <algorithm>
#include <new>
#include <vector>

namespace engine::detail {

// The objects that can move in a step, in the order of Bullet's object array: the non-static bodies
// and the triggers that ride on bodies (kept awake). Static colliders sleep from the start and
// nothing wakes them, so the per-step passes below walk this short list instead of every object.
// Keeping the array's order keeps the step exactly what walking every object gave: the same island
// numbers, the same order of bounds updates in the broadphase.
class MovingObjects {
public:
    void AddRider(btCollisionObject* o) { _riders.push_back(o); }
    void RemoveRider(btCollisionObject* o) { _riders.erase(std::remove(_riders.begin(), _riders.end(), o), _riders.end()); }

    // Gathers and sorts them: at each bounds update, the first pass of a step's collision detection,
    // so that the island passes later in the step walk the same list.
    const std::vector<btCollisionObject*>& Gather(const btAlignedObjectArray<btRigidBody*>& bodies) {
        _sorted.clear();
        for (int i = 0; i < bodies.size(); ++i) {
            _sorted.push_back(bodies[i]);
        }
        _sorted.insert(_sorted.end(), _riders.begin(), _riders.end());
        std::sort(_sorted.begin(), _sorted.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        return _sorted;
    }
    const std::vector<btCollisionObject*>& Sorted() const { return _sorted; }

private:
    std::vector<btCollisionObject*> _riders; // triggers of bodies
    std::vector<btCollisionObject*> _sorted; // reused: no allocation in a steady step
};

// Bullet's island bookkeeping (which awake bodies touch, so that they sleep and wake together) on
// the moving objects only. Bullet's own walks every object twice a step to give the static ones a
// tag they already have: -1, no island.
class Islands final : public btSimulationIslandManager {
public:
    explicit Islands(const MovingObjects& moving) : _moving(moving) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        int index = 0;
        for (btCollisionObject* o : _moving.Sorted()) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(index++);
            }
            o->setCompanionId(-1);
            o->setHitFraction(btScalar(1));
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld* /*world*/) override {
        int index = 0;
        for (btCollisionObject* o : _moving.Sorted()) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    const MovingObjects& _moving;
};

// Bullet's world with its per-step passes cut to what this world uses. Without body sweeps (no
// continuous detection), predicting every body's motion to create predictive contacts only resets
// its hit fraction; the kinematic bodies whose velocities are worked out from their moves are
// among the non-static bodies; and only the moving objects (above) can need new bounds or an
// island, so the static colliders are not walked at all.
class World final : public btDiscreteDynamicsWorld {
public:
    World(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
          btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), _islands(_moving) {
        // Bullet's own island manager goes; ours is a member, which Bullet must not free.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = &_islands;
        m_ownsIslandManager = false;
    }

    MovingObjects& Moving() { return _moving; }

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
        _moving.Gather(m_nonStaticRigidBodies);
        if (m_forceUpdateAllAabbs) {
            for (int i = 0; i < m_collisionObjects.size(); ++i) {
                if (!Shapeless(*m_collisionObjects[i])) {
                    updateSingleAabb(m_collisionObjects[i]);
                }
            }
            return;
        }
        for (btCollisionObject* o : _moving.Sorted()) {
            if (o->isActive() && !Shapeless(*o)) {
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

private:
    MovingObjects _moving;
    Islands _islands;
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


// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms (4.5 MB, made
// whole up front); a race keeps far fewer touching pairs at once. A pool that runs full hands out
// heap memory instead, so its size changes what is kept ready, never what a step computes.
inline btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct PhysicsEngine::Bullet {
    btDefaultCollisionConfiguration config{CollisionPools()};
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

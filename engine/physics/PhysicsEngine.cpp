// The physics world behind PhysicsWorld, Physics and the physics components.
//
// [SECTION] Bullet set-up: groups, pair filter, the Bullet objects
// [SECTION] Records: entering and leaving the world, placement, re-homing
// [SECTION] Shapes
// [SECTION] Following transforms
// [SECTION] Bodies
// [SECTION] Joints
// [SECTION] The step: write-back, pairs, notices
// [SECTION] Queries
// [SECTION] Debug lines
//
// Who may pair (broadphase groups): static solids meet dynamic bodies and body triggers; kinematic
// bodies meet dynamic bodies and every trigger; static triggers meet everything that has a body;
// dynamic bodies and body triggers meet everything. Parts of one body never meet each other. So a
// kinematic racer moved by its transform enters static triggers, and two static or two kinematic
// things never cost a pair.

#include "engine/physics/PhysicsEngine_internal.h"

#include "engine/physics/TriggerOverlap_internal.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>
#include <LinearMath/btConvexHullComputer.h>
#include <LinearMath/btIDebugDraw.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace engine::detail {

namespace {

// [SECTION] Bullet set-up

enum Group : int { kStatic = 1, kDynamic = 2, kKinematic = 4, kStaticTrigger = 8, kBodyTrigger = 16 };
constexpr int kAllGroups = kStatic | kDynamic | kKinematic | kStaticTrigger | kBodyTrigger;

int MaskFor(int group) {
    switch (group) {
    case kStatic:
        return kDynamic | kBodyTrigger;
    case kKinematic:
        return kDynamic | kStaticTrigger | kBodyTrigger;
    case kStaticTrigger:
        return kDynamic | kKinematic | kBodyTrigger;
    default:
        return kAllGroups;
    }
}

// Groups, and parts of one body kept apart (each Bullet object carries its body's serial, 0 static).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
            return false;
        }
        const int b0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
        const int b1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
        return b0 == 0 || b0 != b1;
    }
};

constexpr btScalar kMinScale = btScalar(1e-4); // shapes never collapse to nothing
constexpr btScalar kMinExtent = btScalar(1e-4);
constexpr btScalar kHullMargin = btScalar(0.01);  // Bullet inflates hulls by their margin
constexpr btScalar kSleepLinear = btScalar(0.1);  // m/s
constexpr btScalar kSleepAngular = btScalar(0.1); // rad/s
constexpr int64_t kMoverSteps = 50;               // "moved lately": within this many steps (1 s)
constexpr size_t kMaxRecordedRays = 4096;
constexpr btScalar kParkedAt = btScalar(1e7); // bounds of a body without a solid (metres)
constexpr btScalar kShortRay = btScalar(20);   // rays up to this long look for leaves by their box
constexpr size_t kRebuildTreeAfter = 32;      // colliders entering at once
constexpr int64_t kTreeSettleSteps = 3;       // Bullet moves still proxies to their tree after 2 steps

btVector3 AbsScale(const Transform& t) {
    const Vector3 s = t.LossyScale();
    btVector3 r(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    r.setMax(btVector3(kMinScale, kMinScale, kMinScale));
    return r;
}

uint64_t ParentVersion(const Transform& t) {
    return t.Parent() != nullptr ? t.Parent()->Version() : 0;
}

void NotePlacedSphere(ColliderProxy& p) {
    const Transform& t = *p.transform;
    p.spunInPlace = true;
    p.placedParentVersion = ParentVersion(t);
    p.placedLocalPosition = t.LocalPosition();
    p.placedLocalScale = t.LocalScale();
}

btVector3 Abs(const btVector3& v) {
    return btVector3(std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z()));
}

btTransform TransformPose(const Transform& t) {
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

uint64_t PairKey(uint32_t lo, uint32_t hi) {
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

std::string PathOf(const Collider& c) {
    return c.GetGameObject().HierarchyPath();
}

// A body without a solid (a hair piece: a mass on a joint) has nothing to touch: it pairs with
// nothing, so that the pair search and the rays pass it by.
int BodyMask(const BodyProxy& b) {
    return b.solids.empty() ? 0 : MaskFor(b.kinematic ? kKinematic : kDynamic);
}

template <class T> void EraseValue(std::vector<T*>& list, T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// A body's empty compound: it has no collider.
bool Shapeless(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    return shape != nullptr && shape->isCompound() &&
           static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0;
}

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

} // namespace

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

PhysicsEngine& PhysicsEngine::Get() {
    // Never destroyed: components of scenes still alive at exit may unregister late.
    static PhysicsEngine* engine = new PhysicsEngine();
    return *engine;
}

PhysicsEngine::PhysicsEngine() {
    _pairs.reserve(256);
    _current.reserve(256);
    _events.reserve(256);
    _collisions.reserve(64);
}

bool PhysicsEngine::Empty() const {
    return _colliders.empty() && _bodies.empty() && ConnectedJointCount() == 0;
}

// A world that has emptied starts again from scratch, serials from 1: a scene built twice behaves
// the same twice.
void PhysicsEngine::EnsureWorld() {
    if (_bt && (!Empty() || _nextSerial == 1)) {
        return;
    }
    _bt = std::make_unique<Bullet>();
    _bt->world.setGravity(ToBt(gravity));
    _nextSerial = 1;
    _pairs.clear();
}

void PhysicsEngine::SetGravity(const Vector3& g) {
    gravity = g;
    if (!_bt) {
        return;
    }
    _bt->world.setGravity(ToBt(g));
    // Bullet leaves sleeping bodies with the old gravity.
    for (auto& b : _bodies) {
        if (!b->kinematic && b->rb->_useGravity) {
            b->body->setGravity(ToBt(g));
            b->body->activate(true);
        }
    }
}

int PhysicsEngine::ConnectedJointCount() const {
    int n = 0;
    for (const JointState* s : _joints) {
        n += s->constraint ? 1 : 0;
    }
    return n;
}

// [SECTION] Records

void PhysicsEngine::QueueCollider(Collider& c) {
    if (c._proxy != nullptr || c._queued) {
        return;
    }
    c._queued = true;
    _queuedColliders.push_back(&c);
}

void PhysicsEngine::QueueBody(Rigidbody& rb) {
    if (rb._proxy != nullptr || rb._queued) {
        return;
    }
    rb._queued = true;
    _queuedBodies.push_back(&rb);
}

void PhysicsEngine::FlushWaiting() {
    if (_flushing) {
        return;
    }
    _flushing = true;
    // Bodies first, so that colliders entering with them attach at once.
    for (size_t i = 0; i < _queuedBodies.size(); ++i) {
        Rigidbody* rb = _queuedBodies[i];
        rb->_queued = false;
        EnterBody(*rb);
    }
    _queuedBodies.clear();
    for (size_t i = 0; i < _queuedColliders.size(); ++i) {
        Collider* c = _queuedColliders[i];
        c->_queued = false;
        EnterCollider(*c);
    }
    if (_queuedColliders.size() >= kRebuildTreeAfter) {
        // A level was loaded. Bullet's bounds tree grows one insertion at a time, which leaves it
        // lopsided for a row of colliders along a track: once the new colliders have settled in
        // its tree of still things (a few steps), it is built again from the top.
        _rebuildTreeAtStep = _stepCount + kTreeSettleSteps;
    }
    _queuedColliders.clear();
    for (size_t i = 0; i < _dirtyColliders.size(); ++i) {
        ColliderProxy* p = _dirtyColliders[i];
        if (p == nullptr) {
            continue; // left the world meanwhile
        }
        const MeshCollider* mesh = p->collider->Type() == ColliderType::Mesh
                                       ? static_cast<const MeshCollider*>(p->collider)
                                       : nullptr;
        if (mesh != nullptr && mesh->SharedMesh() != p->meshSource) {
            // A new mesh: enter again, so that a bad one leaves the world the usual way.
            Collider& c = *p->collider;
            RemoveCollider(c);
            EnterCollider(c);
            continue;
        }
        if (p->trigger != p->collider->IsTrigger() ||
            (mesh != nullptr && mesh->Convex() != (p->geom.kind == ShapeKind::Hull) && p->body == nullptr)) {
            Rehome(*p);
        }
        SyncCollider(*p, true);
    }
    _dirtyColliders.clear();
    _flushing = false;
}

void PhysicsEngine::EnterCollider(Collider& c) {
    EnsureWorld();
    auto owned = std::make_unique<ColliderProxy>();
    ColliderProxy& p = *owned;
    p.collider = &c;
    p.transform = &c.GetTransform();
    p.trigger = c.IsTrigger();
    p.scale = AbsScale(*p.transform);
    p.body = NearestBody(c); // the shape of a mesh depends on it
    if (!BuildShape(p)) {
        return; // logged; stays out until its shape changes
    }
    p.body = nullptr;
    p.serial = _nextSerial++;
    p.index = static_cast<int>(_colliders.size());
    c._proxy = &p;
    _colliders.push_back(std::move(owned));
    Place(p); // at its transform: only a later move makes it a mover
}

void PhysicsEngine::RemoveCollider(Collider& c) {
    if (c._queued) {
        EraseValue(_queuedColliders, &c);
        c._queued = false;
    }
    ColliderProxy* p = c._proxy;
    if (p == nullptr) {
        return;
    }
    MovePairsToPendingExits(c);
    Unplace(*p);
    std::replace(_dirtyColliders.begin(), _dirtyColliders.end(), p, static_cast<ColliderProxy*>(nullptr));
    if (p->inMovers) {
        EraseValue(_moverColliders, p);
    }
    const size_t index = static_cast<size_t>(p->index);
    if (index + 1 != _colliders.size()) {
        _colliders[index] = std::move(_colliders.back());
        _colliders[index]->index = static_cast<int>(index);
    }
    _colliders.pop_back();
    c._proxy = nullptr;
}

void PhysicsEngine::DestroyCollider(Collider& c, bool notify) {
    RemoveCollider(c);
    PurgeCollider(c, notify);
}

void PhysicsEngine::ColliderChanged(Collider& c) {
    if (ColliderProxy* p = c._proxy) {
        if (!p->shapeDirty) {
            p->shapeDirty = true;
            _dirtyColliders.push_back(p);
        }
    } else if (!c._queued && c.IsActiveAndEnabled()) {
        QueueCollider(c); // kept out by a bad shape: try again
    }
}

BodyProxy* PhysicsEngine::NearestBody(const Collider& c) const {
    for (Transform* t = &c.GetTransform(); t != nullptr; t = t->Parent()) {
        Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>();
        if (rb != nullptr && rb->_proxy != nullptr && !rb->_proxy->leaving) {
            return rb->_proxy;
        }
    }
    return nullptr;
}

btTransform PhysicsEngine::ColliderWorldFrame(const ColliderProxy& p) const {
    btTransform frame = TransformPose(*p.transform);
    frame.setOrigin(frame * p.frameOffset);
    return frame;
}

void PhysicsEngine::Place(ColliderProxy& p) {
    p.trigger = p.collider->IsTrigger();
    p.spunInPlace = false; // placed anew: what placed it before tells nothing
    BodyProxy* b = NearestBody(*p.collider);
    if (p.collider->Type() == ColliderType::Mesh) {
        const auto& mesh = static_cast<const MeshCollider&>(*p.collider);
        const bool hull = mesh.Convex() || b != nullptr || p.trigger;
        if (hull != (p.geom.kind == ShapeKind::Hull)) {
            p.body = b;
            p.shape.reset();
            BuildShape(p); // the mesh was accepted before; its other form is built from it
        }
    }
    p.body = b;
    p.version = p.transform->Version();
    btDiscreteDynamicsWorld& world = _bt->world;
    if (b != nullptr && !p.trigger) {
        p.localToBody = p.transform == b->transform
                            ? btTransform(btMatrix3x3::getIdentity(), p.frameOffset)
                            : TransformPose(*b->transform).inverse() * ColliderWorldFrame(p);
        p.childIndex = b->compound->getNumChildShapes();
        b->compound->addChildShape(p.localToBody, p.shape.get());
        b->solids.push_back(&p);
        b->layersAt = BodyProxy::kLayersUnknown;
        p.pose = b->body->getWorldTransform() * p.localToBody;
        if (b->chained) {
            AddBodyToWorld(*b); // it can meet things now: Bullet's world moves it from here on
        }
        UpdateBodyShape(*b);
        UpdateMassProperties(*b);
        UpdateBodyBounds(*b);
        p.retired.reset();
        return;
    }
    p.object = std::make_unique<btCollisionObject>();
    btCollisionObject& obj = *p.object;
    obj.setCollisionShape(p.shape.get());
    obj.setUserPointer(&p);
    obj.setUserIndex(kColliderObject);
    obj.setUserIndex2(b != nullptr ? static_cast<int>(b->serial) : 0);
    int group = kStatic;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        group = b != nullptr ? kBodyTrigger : kStaticTrigger;
    }
    obj.setCollisionFlags(flags);
    p.pose = ColliderWorldFrame(p);
    obj.setWorldTransform(p.pose);
    world.addCollisionObject(&obj, group, MaskFor(group));
    // Asleep, a static object costs nothing per step; a body's trigger must stay awake to meet
    // static colliders.
    obj.forceActivationState(b != nullptr ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world.updateSingleAabb(&obj);
    if (b != nullptr) {
        b->triggers.push_back(&p);
        b->layersAt = BodyProxy::kLayersUnknown;
    }
    p.retired.reset();
}

void PhysicsEngine::Unplace(ColliderProxy& p) {
    BodyProxy* b = p.body;
    if (p.object) {
        _bt->world.removeCollisionObject(p.object.get());
        p.object.reset();
        if (b != nullptr) {
            EraseValue(b->triggers, &p);
            b->layersAt = BodyProxy::kLayersUnknown;
        }
    } else if (b != nullptr && p.childIndex >= 0) {
        // The compound moves its last child into the freed place; the records follow.
        const int i = p.childIndex;
        b->compound->removeChildShapeByIndex(i);
        b->compound->recalculateLocalAabb();
        ColliderProxy* last = b->solids.back();
        b->solids[static_cast<size_t>(i)] = last;
        last->childIndex = i;
        b->solids.pop_back();
        b->layersAt = BodyProxy::kLayersUnknown;
        UpdateBodyShape(*b);
        UpdateMassProperties(*b);
        UpdateBodyBounds(*b);
    }
    p.body = nullptr;
    p.childIndex = -1;
}

void PhysicsEngine::Rehome(ColliderProxy& p) {
    Unplace(p);
    Place(p);
}

// [SECTION] Shapes

bool PhysicsEngine::BuildShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    const btVector3& s = p.scale;
    ShapeGeom& g = p.geom;
    switch (c.Type()) {
    case ColliderType::Box: {
        const auto& box = static_cast<const BoxCollider&>(c);
        btVector3 h = Abs(ToBt(box.Size())) * btScalar(0.5) * s;
        h.setMax(btVector3(kMinExtent, kMinExtent, kMinExtent));
        g.kind = ShapeKind::Box;
        g.halfExtents = h;
        p.frameOffset = ToBt(box.Center()) * s;
        if (p.shape && p.shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            // Rebuilt in place: the compound and the collision object keep their pointer.
            auto* shape = static_cast<btBoxShape*>(p.shape.get());
            shape->~btBoxShape();
            new (shape) btBoxShape(h);
        } else {
            p.retired = std::move(p.shape);
            p.shape = std::make_unique<btBoxShape>(h);
        }
        return true;
    }
    case ColliderType::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(c);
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
        const btScalar across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const btScalar r = std::max(std::fabs(capsule.Radius()) * across, kMinExtent);
        const btScalar hh = std::max(btScalar(0), std::fabs(capsule.Height()) * s[axis] * btScalar(0.5) - r);
        g.kind = ShapeKind::Capsule;
        g.radius = r;
        g.halfHeight = hh;
        g.axis = axis;
        p.frameOffset = ToBt(capsule.Center()) * s;
        auto* old = p.shape && p.shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE
                        ? static_cast<btCapsuleShape*>(p.shape.get())
                        : nullptr;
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
        return BuildMesh(p, mesh, mesh.Convex() || p.body != nullptr || p.trigger);
    }
    }
    return false;
}

namespace {

// Why a mesh cannot be used, or empty when it can.
std::string MeshProblem(const CollisionMesh& m, bool asHull) {
    for (const Vector3& v : m.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return "a vertex is not a finite number";
        }
    }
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
        const int index = m.triangles[i];
        if (index < 0 || static_cast<size_t>(index) >= m.vertices.size()) {
            return "triangle index " + std::to_string(i) + " is " + std::to_string(index) + ", outside the " +
                   std::to_string(m.vertices.size()) + " vertices";
        }
    }
    return "";
}

} // namespace

bool PhysicsEngine::BuildMesh(ColliderProxy& p, const MeshCollider& mesh, bool asHull) {
    const std::shared_ptr<const CollisionMesh>& src = mesh.SharedMesh();
    if (!src) {
        Log::Error("[Physics] mesh collider " + PathOf(mesh) + " has no mesh; it stays out of the world");
        return false;
    }
    const bool built =
        p.meshSource == src && p.shape && (asHull ? p.geom.kind == ShapeKind::Hull : p.meshTree != nullptr);
    if (!built) {
        const std::string problem = MeshProblem(*src, asHull);
        if (!problem.empty()) {
            Log::Error("[Physics] mesh collider " + PathOf(mesh) + ": " + problem +
                       "; it stays out of the world");
            return false;
        }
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
            centroid /= btScalar(hull.vertices.size());
            std::vector<int> loop;
            for (int f = 0; f < hull.faces.size(); ++f) {
                loop.clear();
                const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
                const btConvexHullComputer::Edge* e = start;
                do {
                    loop.push_back(e->getTargetVertex());
                    e = e->getNextEdgeOfFace();
                } while (e != start && loop.size() <= p.hullPoints.size());
                if (loop.size() < 3) {
                    continue;
                }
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
                p.hullFaceCorner.push_back(loop[0]);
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
        p.meshSource = src;
        if (asHull && !mesh.Convex() && !p.trigger) {
            Log::Warning("[Physics] mesh collider " + PathOf(mesh) +
                         " is on a rigid body: its convex hull is used");
        } else if (asHull && !mesh.Convex()) {
            Log::Warning("[Physics] mesh collider " + PathOf(mesh) +
                         " is a trigger: its convex hull is used");
        }
    }
    p.frameOffset.setValue(0, 0, 0);
    if (asHull) {
        p.shape->setLocalScaling(p.scale);
        p.geom.kind = ShapeKind::Hull;
        UpdateHullGeometry(p);
    } else {
        auto* scaled = static_cast<btScaledBvhTriangleMeshShape*>(p.shape.get());
        scaled->setLocalScaling(p.scale);
        p.geom.kind = ShapeKind::Mesh;
        p.geom.mesh = p.meshTree.get();
        p.geom.scaledMesh = scaled;
        p.geom.meshScale = p.scale;
    }
    return true;
}

void PhysicsEngine::UpdateHullGeometry(ColliderProxy& p) {
    ShapeGeom& g = p.geom;
    const btVector3& s = p.scale;
    const size_t faces = p.hullNormals.size();
    g.planeNormals.resize(faces);
    g.planeOffsets.resize(faces);
    for (size_t f = 0; f < faces; ++f) {
        // Under a scale S a plane n.x = d becomes (n / S).x' = d.
        const btVector3& n = p.hullNormals[f];
        btVector3 ns(n.x() / s.x(), n.y() / s.y(), n.z() / s.z());
        const btScalar len = ns.length();
        ns /= len;
        g.planeNormals[f] = ns;
        g.planeOffsets[f] = ns.dot(p.hullPoints[static_cast<size_t>(p.hullFaceCorner[f])] * s);
    }
    g.hullTriangles.resize(p.hullTriangles.size());
    for (size_t i = 0; i < p.hullTriangles.size(); ++i) {
        g.hullTriangles[i] = p.hullPoints[static_cast<size_t>(p.hullTriangles[i])] * s;
    }
}

// [SECTION] Following transforms

void PhysicsEngine::NoteMoved(ColliderProxy* p, BodyProxy* b) {
    if (p != nullptr && p->body == nullptr) {
        p->lastMovedStep = _stepCount;
        if (!p->inMovers) {
            p->inMovers = true;
            _moverColliders.push_back(p);
        }
    }
    if (b != nullptr) {
        b->lastMovedStep = _stepCount;
        if (!b->inMovers) {
            b->inMovers = true;
            _moverBodies.push_back(b);
        }
    }
}

void PhysicsEngine::PruneMovers() {
    for (size_t i = 0; i < _moverColliders.size();) {
        ColliderProxy* p = _moverColliders[i];
        if (p->body != nullptr || p->lastMovedStep + kMoverSteps < _stepCount) {
            p->inMovers = false;
            _moverColliders[i] = _moverColliders.back();
            _moverColliders.pop_back();
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < _moverBodies.size();) {
        BodyProxy* b = _moverBodies[i];
        if (b->lastMovedStep + kMoverSteps < _stepCount) {
            b->inMovers = false;
            _moverBodies[i] = _moverBodies.back();
            _moverBodies.pop_back();
        } else {
            ++i;
        }
    }
}

namespace {

// The bounds Bullet would give the object in its new pose are those it has: a shape turned in
// place (a coin spinning about its centre) keeps them. Bullet would otherwise take a still
// object out of the tree of still ones at every such move, and search it for pairs at every step.
bool BoundsUnchanged(const btCollisionObject& object) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (proxy == nullptr) {
        return false;
    }
    btVector3 lo;
    btVector3 hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    // As updateSingleAabb widens them.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    return lo - threshold == proxy->m_aabbMin && hi + threshold == proxy->m_aabbMax;
}

} // namespace

bool PhysicsEngine::SyncCollider(ColliderProxy& p, bool force, bool bodyBoundsLater) {
    const uint64_t version = p.transform->Version();
    if (!force && version == p.version && !p.shapeDirty) {
        return false;
    }
    const bool centredSphere = p.object && p.geom.kind == ShapeKind::Sphere && p.frameOffset.isZero();
    if (!force && !p.shapeDirty && centredSphere) {
        // A sphere turned about its centre (a spinning coin) fills the same space: nothing to do.
        // Told by what placed it (cheap), else by where it is.
        const Transform& t = *p.transform;
        const bool turnedOnly = p.spunInPlace && ParentVersion(t) == p.placedParentVersion &&
                                t.LocalPosition() == p.placedLocalPosition && t.LocalScale() == p.placedLocalScale;
        if (turnedOnly) {
            p.version = version;
            return false;
        }
        if (ToBt(t.Position()) == p.pose.getOrigin() && AbsScale(t) == p.scale) {
            p.version = version;
            NotePlacedSphere(p);
            return false;
        }
    }
    p.version = version;
    const btVector3 scale = AbsScale(*p.transform);
    bool rebuilt = false;
    if (p.shapeDirty || scale != p.scale) {
        p.scale = scale;
        p.shapeDirty = false;
        btCollisionShape* before = p.shape.get();
        if (BuildShape(p)) {
            rebuilt = true;
            if (p.shape.get() != before) {
                Rehome(p); // a new shape object: place it again
                p.retired.reset();
                return true;
            }
        }
    }
    btDiscreteDynamicsWorld& world = _bt->world;
    if (p.object) {
        p.pose = ColliderWorldFrame(p);
        p.object->setWorldTransform(p.pose);
        if (!BoundsUnchanged(*p.object)) {
            world.updateSingleAabb(p.object.get());
        }
        if (centredSphere) {
            NotePlacedSphere(p);
        }
        NoteMoved(&p, nullptr);
    } else if (BodyProxy* b = p.body) {
        p.localToBody = p.transform == b->transform
                            ? btTransform(btMatrix3x3::getIdentity(), p.frameOffset)
                            : TransformPose(*b->transform).inverse() * ColliderWorldFrame(p);
        b->compound->updateChildTransform(p.childIndex, p.localToBody, true);
        p.pose = b->body->getWorldTransform() * p.localToBody;
        UpdateBodyShape(*b);
        if (rebuilt) {
            UpdateMassProperties(*b);
        }
        if (!bodyBoundsLater) {
            UpdateBodyBounds(*b);
        }
    }
    return true;
}

void PhysicsEngine::SyncBody(BodyProxy& b) {
    const uint64_t version = b.transform->Version();
    if (version == b.version) {
        return;
    }
    b.version = version;
    btRigidBody& body = *b.body;
    const btTransform pose = TransformPose(*b.transform);
    body.setWorldTransform(pose);
    if (!b.kinematic) {
        // Placed by hand: no sweep from the old pose. (A kinematic body keeps its pose at the last
        // step as the interpolation pose, from which Bullet works out its velocity.)
        body.setInterpolationWorldTransform(pose);
    }
    Wake(body);
    // By index: a collider whose shape object changes is placed again (and moves in the list).
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderProxy* p = b.solids[i];
        if (p->transform == b.transform && p->scale == AbsScale(*p->transform)) {
            p->pose = pose * p->localToBody;
            p->version = version;
        } else {
            SyncCollider(*p, true, true);
        }
    }
    for (size_t i = 0; i < b.triggers.size(); ++i) {
        SyncCollider(*b.triggers[i], false); // objects of their own: the body's bounds are not theirs
    }
    UpdateBodyBounds(b);
    NoteMoved(nullptr, &b);
}

namespace {

unsigned LayerBit(const ColliderProxy& p) {
    return 1u << static_cast<unsigned>(p.collider->GetGameObject().Layer());
}

} // namespace

// A query sees only the colliders on its layers: movers without one are left for the next query
// that can see them or for the step, which brings everything up to date. (A racer that moves
// between its ground rays would otherwise re-place its body, its triggers and its hair clasps
// for every ray.)
void PhysicsEngine::PrepareQuery(int layerMask) {
    Flush();
    const unsigned mask = static_cast<unsigned>(layerMask);
    const uint64_t layerChanges = GameObject::LayerChanges();
    for (size_t i = 0; i < _moverBodies.size(); ++i) {
        BodyProxy& b = *_moverBodies[i];
        if (b.layersAt != layerChanges) {
            b.layers = 0;
            for (const ColliderProxy* p : b.solids) {
                b.layers |= LayerBit(*p);
            }
            for (const ColliderProxy* p : b.triggers) {
                b.layers |= LayerBit(*p);
            }
            b.layersAt = layerChanges;
        }
        if ((b.layers & mask) != 0) {
            SyncBody(b);
        }
    }
    for (size_t i = 0; i < _moverColliders.size(); ++i) {
        ColliderProxy& p = *_moverColliders[i];
        if (p.body == nullptr && (LayerBit(p) & mask) != 0) {
            SyncCollider(p, false);
        }
    }
}

void PhysicsEngine::SyncAll() {
    Flush();
    for (size_t i = 0; i < _bodies.size(); ++i) {
        SyncBody(*_bodies[i]);
    }
    for (size_t i = 0; i < _colliders.size(); ++i) {
        SyncCollider(*_colliders[i], false);
    }
    PruneMovers();
}

// [SECTION] Bodies

void PhysicsEngine::EnterBody(Rigidbody& rb) {
    EnsureWorld();
    auto owned = std::make_unique<BodyProxy>();
    BodyProxy& b = *owned;
    b.rb = &rb;
    b.transform = &rb.GetTransform();
    b.serial = _nextSerial++;
    b.index = static_cast<int>(_bodies.size());
    b.compound = std::make_unique<btCompoundShape>(false, 0);
    btRigidBody::btRigidBodyConstructionInfo info(rb._mass, nullptr, b.compound.get());
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setUserPointer(&b);
    body.setUserIndex(kBodyObject);
    body.setUserIndex2(static_cast<int>(b.serial));
    body.setSleepingThresholds(kSleepLinear, kSleepAngular);
    const btTransform pose = TransformPose(*b.transform);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.version = b.transform->Version();
    b.kinematic = rb._isKinematic;
    rb._proxy = &b;
    _bodies.push_back(std::move(owned));
    AddBodyToWorld(b);
    // Colliders already in the world under this body now belong to it.
    std::vector<Collider*> found;
    rb.GetGameObject().GetComponentsInChildren<Collider>(found);
    for (Collider* c : found) {
        if (c->_proxy != nullptr && c->_proxy->body != &b && NearestBody(*c) == &b) {
            Rehome(*c->_proxy);
        }
    }
    if (b.kinematic) {
        NoteMoved(nullptr, &b); // kinematic bodies are there to be moved by hand: watch it from the start
    } else {
        body.setLinearVelocity(ToBt(rb._velocity));
        body.setAngularVelocity(ToBt(rb._angularVelocity));
    }
}

void PhysicsEngine::AddBodyToWorld(BodyProxy& b) {
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0)); // sets the static flag, cleared below
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Awake while it is moved by hand (each move wakes it), asleep after it has stood still
        // as long as a dynamic body must: an awake kinematic body costs its bounds, its velocity
        // and its place among the moving proxies at every step, and keeps every body resting on
        // it awake. (A wall of pieces waiting to be broken is many such bodies.)
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    } else {
        body.setCollisionFlags(flags);
        UpdateMassProperties(b);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    body.setFlags(rb._useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    const int group = b.kinematic ? kKinematic : kDynamic;
    _bt->world.addRigidBody(&body, group, BodyMask(b));
    b.chained = false;
    b.parked = false; // a new broadphase proxy
    UpdateBodyBounds(b);
    body.setGravity(rb._useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    b.dampingForDt = -1.f;
}

void PhysicsEngine::ApplyBodySettings(BodyProxy& b) {
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    if (rb._isKinematic != b.kinematic) {
        // A new kind of body: out of the world and back in with its new group.
        _bt->world.removeRigidBody(&body);
        b.kinematic = rb._isKinematic;
        body.clearForces();
        AddBodyToWorld(b);
        return;
    }
    if (!b.kinematic) {
        UpdateMassProperties(b);
        body.activate(true);
    }
    body.setFlags(rb._useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb._useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    b.dampingForDt = -1.f;
}

// A body of one collider centred on its origin (a wall piece, a hair segment) collides with that
// shape itself: Bullet's compound costs a good part of a step for nothing then.
void PhysicsEngine::UpdateBodyShape(BodyProxy& b) {
    if (btBroadphaseProxy* proxy = b.body->getBroadphaseHandle()) {
        const int mask = BodyMask(b);
        if (proxy->m_collisionFilterMask != mask) {
            proxy->m_collisionFilterMask = mask;
            if (mask == 0) {
                _bt->world.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &_bt->dispatcher);
            }
        }
    }
    btCollisionShape* wanted = b.compound.get();
    if (b.solids.size() == 1 && b.solids[0]->transform == b.transform && b.solids[0]->frameOffset.isZero()) {
        wanted = b.solids[0]->shape.get();
    }
    btRigidBody& body = *b.body;
    if (body.getCollisionShape() == wanted) {
        return;
    }
    body.setCollisionShape(wanted);
    if (body.getBroadphaseHandle() != nullptr) {
        // The pairs' algorithms were made for the old shape.
        _bt->world.getPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(), &_bt->dispatcher);
        UpdateBodyBounds(b);
    }
}

// A body with solids has its bounds worked out from them; one without is parked once, far from
// everything, so that it leaves the moving proxies for good until it gets a solid.
void PhysicsEngine::UpdateBodyBounds(BodyProxy& b) {
    btRigidBody& body = *b.body;
    if (!b.solids.empty()) {
        b.parked = false;
        _bt->world.updateSingleAabb(&body);
        return;
    }
    btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    if (b.parked || proxy == nullptr) {
        return;
    }
    const btVector3 far(kParkedAt, kParkedAt, kParkedAt);
    _bt->broadphase.setAabb(proxy, far, far, &_bt->dispatcher);
    b.parked = true;
}

void PhysicsEngine::UpdateMassProperties(BodyProxy& b) {
    if (b.kinematic) {
        return;
    }
    const btScalar mass = b.rb->_mass;
    btVector3 inertia(0, 0, 0);
    if (b.compound->getNumChildShapes() > 0) {
        b.body->getCollisionShape()->calculateLocalInertia(mass, inertia);
    }
    if (!(inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0)) {
        inertia.setValue(mass * btScalar(0.1), mass * btScalar(0.1),
                         mass * btScalar(0.1)); // a ball of radius 0.5
    }
    b.body->setMassProps(mass, inertia);
    b.body->updateInertiaTensor();
}

void PhysicsEngine::UpdateDamping(float dt) {
    for (auto& bp : _bodies) {
        BodyProxy& b = *bp;
        if (b.dampingForDt == dt) {
            continue;
        }
        b.dampingForDt = dt;
        // Bullet scales velocity by (1 - d)^dt each step; the drag the components describe scales
        // it by 1 - drag * dt.
        auto toBullet = [dt](float drag) {
            const double f = std::max(0.0, 1.0 - static_cast<double>(drag) * dt);
            return f <= 0.0 ? btScalar(1) : static_cast<btScalar>(1.0 - std::pow(f, 1.0 / dt));
        };
        b.body->setDamping(toBullet(b.rb->_drag), toBullet(b.rb->_angularDrag));
        b.linearDampingFactor = std::pow(btScalar(1) - b.body->getLinearDamping(), btScalar(dt));
        b.angularDampingFactor = std::pow(btScalar(1) - b.body->getAngularDamping(), btScalar(dt));
    }
}

void PhysicsEngine::RemoveBody(Rigidbody& rb) {
    if (rb._queued) {
        EraseValue(_queuedBodies, &rb);
        rb._queued = false;
    }
    BodyProxy* b = rb._proxy;
    if (b == nullptr) {
        return;
    }
    b->leaving = true;
    for (JointState* s : _joints) {
        if (s->a == b || s->b == b) {
            RemoveConstraint(*s);
        }
        s->dirty = true;
    }
    if (!b->kinematic) {
        rb._velocity = FromBt(b->body->getLinearVelocity());
        rb._angularVelocity = FromBt(b->body->getAngularVelocity());
    }
    // Its colliders go to the next body up, or become static.
    std::vector<ColliderProxy*> parts(b->solids);
    parts.insert(parts.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderProxy* p : parts) {
        Rehome(*p);
    }
    _bt->world.removeRigidBody(b->body.get());
    if (b->inMovers) {
        EraseValue(_moverBodies, b);
    }
    const size_t index = static_cast<size_t>(b->index);
    if (index + 1 != _bodies.size()) {
        _bodies[index] = std::move(_bodies.back());
        _bodies[index]->index = static_cast<int>(index);
    }
    _bodies.pop_back();
    rb._proxy = nullptr;
}

void PhysicsEngine::DestroyBody(Rigidbody& rb) {
    RemoveBody(rb);
    for (JointState* s : _joints) {
        if (s->joint->_connectedBody == &rb) {
            s->joint->_connectedBody = nullptr;
            s->dirty = true;
        }
    }
}

bool PhysicsEngine::ClosestPointOnBody(const BodyProxy& b, const btVector3& point, btVector3& closest) const {
    btScalar best = std::numeric_limits<btScalar>::infinity();
    for (const ColliderProxy* p : b.solids) {
        bool inside = false;
        const btVector3 q = ClosestPointOnShape(p->geom, p->pose, point, inside);
        if (inside) {
            return false;
        }
        const btScalar d2 = (q - point).length2();
        if (d2 < best) {
            best = d2;
            closest = q;
        }
    }
    return best < std::numeric_limits<btScalar>::infinity();
}

// [SECTION] Joints

void PhysicsEngine::AddJoint(ConfigurableJoint& j) {
    _joints.push_back(j._state.get());
}

void PhysicsEngine::ForgetJoint(ConfigurableJoint& j) {
    RemoveConstraint(*j._state);
    EraseValue(_joints, j._state.get());
}

void PhysicsEngine::JointChanged(ConfigurableJoint& j) {
    j._state->dirty = true;
}

void PhysicsEngine::RemoveConstraint(JointState& s) {
    if (s.constraint) {
        _bt->world.removeConstraint(s.constraint.get());
        if (s.a != nullptr) {
            s.a->body->activate(true);
        }
        if (s.b != nullptr) {
            s.b->body->activate(true);
        }
        s.constraint.reset();
        s.inBullet = false;
        s.sixAxis = nullptr;
        s.ball = nullptr;
    }
    s.a = nullptr;
    s.b = nullptr;
}

namespace {

btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondary) {
    btVector3 x = ToBt(axis);
    if (x.length2() < btScalar(1e-12)) {
        x.setValue(1, 0, 0);
    }
    x.normalize();
    btVector3 y = ToBt(secondary);
    y -= x * x.dot(y);
    if (y.length2() < btScalar(1e-12)) {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

btVector3 ScaledPoint(const Vector3& p, const Transform& t) {
    return ToBt(p * t.LossyScale());
}

// Bullet's point-to-point constraint works out, at every step, Jacobians that only its obsolete
// solver path reads (the solver's rows come from getInfo2); this one skips them.
class BallConstraint final : public btPoint2PointConstraint {
public:
    using btPoint2PointConstraint::btPoint2PointConstraint;
    void buildJacobian() override { m_appliedImpulse = 0; }
};

// Points held together, rotation free about them.
bool IsBallJoint(const ConfigurableJoint& j) {
    using M = ConfigurableJointMotion;
    return j.XMotion() == M::Locked && j.YMotion() == M::Locked && j.ZMotion() == M::Locked &&
           j.AngularXMotion() == M::Free && j.AngularYMotion() == M::Free && j.AngularZMotion() == M::Free;
}

} // namespace

void PhysicsEngine::ConnectJoint(JointState& s, BodyProxy& a, BodyProxy& b) {
    ConfigurableJoint& j = *s.joint;
    s.frameBasisA = JointBasis(j._axis, j._secondaryAxis);
    // The relative rotation the bodies have now is the joint's rest.
    s.frameBasisB = b.body->getWorldTransform().getBasis().transpose() *
                    a.body->getWorldTransform().getBasis() * s.frameBasisA;
    s.a = &a;
    s.b = &b;
    s.collisionDisabled = !j._enableCollision;
    BuildConstraint(s);
    a.body->activate(true);
    b.body->activate(true);
}

// The cheapest Bullet constraint that gives the joint's motions, between the connected bodies, in
// the world. The rest rotation is the one taken when the joint connected, so that a joint whose
// motions change between free and limited keeps it.
void PhysicsEngine::BuildConstraint(JointState& s) {
    const ConfigurableJoint& j = *s.joint;
    const btVector3 pivotA = ScaledPoint(j._anchor, *s.a->transform);
    const btVector3 pivotB = ScaledPoint(j._connectedAnchor, *s.b->transform);
    if (IsBallJoint(j)) {
        auto ball = std::make_unique<BallConstraint>(*s.a->body, *s.b->body, pivotA, pivotB);
        s.ball = ball.get();
        s.sixAxis = nullptr;
        s.constraint = std::move(ball);
    } else {
        auto sixAxis = std::make_unique<btGeneric6DofSpring2Constraint>(
            *s.a->body, *s.b->body, btTransform(s.frameBasisA, pivotA), btTransform(s.frameBasisB, pivotB),
            RO_XYZ);
        s.sixAxis = sixAxis.get();
        s.ball = nullptr;
        s.constraint = std::move(sixAxis);
        ApplyJointLimits(s);
    }
    s.appliedAnchor = j._anchor;
    s.appliedConnectedAnchor = j._connectedAnchor;
    _bt->world.addConstraint(s.constraint.get(), s.collisionDisabled);
    s.inBullet = true;
}

void PhysicsEngine::ApplyJointLimits(JointState& s) {
    const ConfigurableJoint& j = *s.joint;
    for (int axis = 0; axis < 6; ++axis) {
        btScalar lo = 0;
        btScalar hi = 0;
        switch (j._motion[axis]) {
        case ConfigurableJointMotion::Locked:
            break;
        case ConfigurableJointMotion::Free:
            lo = 1; // lower above upper: no limit
            hi = -1;
            break;
        case ConfigurableJointMotion::Limited:
            if (axis < 3) {
                lo = -std::fabs(j._linearLimit);
                hi = std::fabs(j._linearLimit);
            } else if (axis == 3) {
                lo = j._lowAngularX * math::kDeg2Rad;
                hi = j._highAngularX * math::kDeg2Rad;
            } else {
                hi = std::fabs(axis == 4 ? j._angularY : j._angularZ) * math::kDeg2Rad;
                lo = -hi;
            }
            break;
        }
        s.sixAxis->setLimit(axis, lo, hi);
    }
}

void PhysicsEngine::ApplyJointFrames(JointState& s) {
    const ConfigurableJoint& j = *s.joint;
    const btVector3 pivotA = ScaledPoint(j._anchor, *s.a->transform);
    const btVector3 pivotB = ScaledPoint(j._connectedAnchor, *s.b->transform);
    if (s.ball != nullptr) {
        s.ball->setPivotA(pivotA);
        s.ball->setPivotB(pivotB);
    } else {
        s.sixAxis->setFrames(btTransform(s.frameBasisA, pivotA), btTransform(s.frameBasisB, pivotB));
    }
    s.appliedAnchor = j._anchor;
    s.appliedConnectedAnchor = j._connectedAnchor;
    s.a->body->activate(true);
    s.b->body->activate(true);
}

void PhysicsEngine::SyncJoints() {
    for (JointState* s : _joints) {
        ConfigurableJoint& j = *s->joint;
        BodyProxy* a = nullptr;
        BodyProxy* b = nullptr;
        if (s->enabled) {
            if (s->dirty || s->constraint == nullptr || s->a == nullptr) {
                Rigidbody* own = j.GetGameObject().GetComponent<Rigidbody>();
                if (own == nullptr && s->dirty) {
                    Log::Error("[Physics] joint on " + j.GetGameObject().HierarchyPath() +
                               " has no Rigidbody on its object; it holds nothing");
                }
                a = own != nullptr ? own->_proxy : nullptr;
            } else {
                a = s->a;
            }
            b = j._connectedBody != nullptr ? j._connectedBody->_proxy : nullptr;
        }
        const bool wanted = a != nullptr && b != nullptr && a != b;
        if (s->constraint && (!wanted || s->reconnect || s->a != a || s->b != b ||
                              s->collisionDisabled == j._enableCollision)) {
            RemoveConstraint(*s);
        }
        s->reconnect = false;
        if (!wanted) {
            s->dirty = false;
            continue;
        }
        if (!s->constraint) {
            ConnectJoint(*s, *a, *b);
        } else {
            if (s->dirty && IsBallJoint(j) != (s->ball != nullptr)) {
                // Between free and limited: the other kind of constraint, with the same rest.
                _bt->world.removeConstraint(s->constraint.get());
                BuildConstraint(*s);
                s->a->body->activate(true);
                s->b->body->activate(true);
            } else if (s->dirty && s->sixAxis != nullptr) {
                ApplyJointLimits(*s);
            }
            if (s->appliedAnchor != j._anchor || s->appliedConnectedAnchor != j._connectedAnchor) {
                ApplyJointFrames(*s);
            }
        }
        s->dirty = false;
    }
}

// [SECTION] The step

void PhysicsEngine::Step(float dt) {
    if (!(dt > 0.f)) {
        return;
    }
    if (_stepping) {
        throw std::logic_error("PhysicsWorld::Step called while a physics step is running");
    }
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(_stepping);
    ++_stepCount;
    // What is waiting enters before anything else: it is what creates the Bullet world in the
    // first place, so a process's first world must not wait for a query to bring it in.
    Flush();
    if (_bt) {
        SyncAll();
        SyncJoints();
        UpdateChains(_bt->world);
        UpdateDamping(dt);
        for (auto& b : _bodies) {
            b->velocityBeforeStep = b->kinematic ? btVector3(0, 0, 0) : b->body->getLinearVelocity();
        }
        // One Bullet step of exactly dt (no sub-stepping, no interpolation).
        _bt->world.stepSimulation(dt, 0, dt);
        StepChains(_bt->world, dt);
        if (_stepCount == _rebuildTreeAtStep) {
            _bt->broadphase.optimize();
        }
        WriteBack();
    }
    CollectPairs();
    Dispatch();
}

void PhysicsEngine::WriteBack() {
    for (auto& bp : _bodies) {
        BodyProxy& b = *bp;
        if (b.kinematic || !b.body->isActive()) {
            continue;
        }
        const btTransform& pose = b.body->getWorldTransform();
        b.transform->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b.version = b.transform->Version();
        for (ColliderProxy* p : b.solids) {
            p->pose = pose * p->localToBody;
            p->version = p->transform->Version();
        }
        for (size_t i = 0; i < b.triggers.size(); ++i) {
            SyncCollider(*b.triggers[i], false);
        }
    }
}

namespace {

ColliderProxy* PartOf(const btCollisionObject* o, int child) {
    if (o->getUserIndex() == kColliderObject) {
        return static_cast<ColliderProxy*>(o->getUserPointer());
    }
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    if (child >= 0 && static_cast<size_t>(child) < b->solids.size()) {
        return b->solids[static_cast<size_t>(child)];
    }
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

GameObject* BodyObjectOf(const ColliderProxy& p) {
    if (p.body == nullptr || p.body->transform == p.transform) {
        return nullptr;
    }
    return &p.body->rb->GetGameObject();
}

// One side's view of a new contact.
void FillCollision(Collision& out, const btPersistentManifold& m, bool selfIsBody0, ColliderProxy& self,
                   ColliderProxy& other) {
    out.collider = other.collider;
    out.rigidbody = other.body != nullptr ? other.body->rb : nullptr;
    const btVector3 vSelf = self.body != nullptr ? self.body->velocityBeforeStep : btVector3(0, 0, 0);
    const btVector3 vOther = other.body != nullptr ? other.body->velocityBeforeStep : btVector3(0, 0, 0);
    out.relativeVelocity = FromBt(vOther - vSelf);
    btVector3 impulse(0, 0, 0);
    out.contactCount = std::min(m.getNumContacts(), Collision::kMaxContacts);
    for (int i = 0; i < out.contactCount; ++i) {
        const btManifoldPoint& pt = m.getContactPoint(i);
        // Bullet's normal points from body 1 towards body 0.
        const btVector3 n = selfIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        ContactPoint& cp = out.contacts[static_cast<size_t>(i)];
        cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
        cp.normal = FromBt(n);
        cp.separation = pt.getDistance();
        cp.thisCollider = self.collider;
        cp.otherCollider = other.collider;
        impulse += n * pt.getAppliedImpulse();
    }
    out.impulse = FromBt(impulse);
}

} // namespace

void PhysicsEngine::CollectPairs() {
    _events.clear();
    _collisions.clear();
    for (const Pair& pe : _pendingExits) {
        _events.push_back({EventKind::TriggerExit, pe.a, pe.b, pe.bodyObjectA, pe.bodyObjectB, -1});
    }
    _pendingExits.clear();
    _current.clear();
    if (_bt) {
        btCollisionDispatcher& d = _bt->dispatcher;
        const int count = d.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) {
                continue;
            }
            const btManifoldPoint& first = m->getContactPoint(0);
            ColliderProxy* p0 = PartOf(m->getBody0(), first.m_index0);
            ColliderProxy* p1 = PartOf(m->getBody1(), first.m_index1);
            if (p0 == nullptr || p1 == nullptr || p0 == p1) {
                continue;
            }
            btScalar nearest = first.getDistance();
            for (int k = 1; k < points; ++k) {
                nearest = std::min(nearest, m->getContactPoint(k).getDistance());
            }
            const bool body0First = p0->serial < p1->serial;
            ColliderProxy* pa = body0First ? p0 : p1;
            ColliderProxy* pb = body0First ? p1 : p0;
            const uint64_t key = PairKey(pa->serial, pb->serial);
            // Touching starts at overlap and lasts while Bullet keeps the contact (its points live
            // within a small distance), so that resting contacts do not flicker.
            if (nearest > 0 && !WasTouching(key)) {
                continue;
            }
            Pair pair{key,
                      pa->collider,
                      pb->collider,
                      BodyObjectOf(*pa),
                      BodyObjectOf(*pb),
                      pa->trigger || pb->trigger};
            pair.manifold = m;
            pair.aIsBody0 = body0First;
            _current.push_back(pair);
        }
    }
    std::sort(_current.begin(), _current.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    _current.erase(std::unique(_current.begin(), _current.end(),
                               [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                   _current.end());

    auto exit = [this](const Pair& p) {
        if (p.trigger) {
            _events.push_back({EventKind::TriggerExit, p.a, p.b, p.bodyObjectA, p.bodyObjectB, -1});
        }
    };
    auto enter = [this](const Pair& p) {
        if (p.trigger) {
            _events.push_back({EventKind::TriggerEnter, p.a, p.b, p.bodyObjectA, p.bodyObjectB, -1});
            return;
        }
        const int index = static_cast<int>(_collisions.size());
        _collisions.emplace_back();
        _collisions.emplace_back();
        FillCollision(_collisions[static_cast<size_t>(index)], *p.manifold, p.aIsBody0, *p.a->_proxy,
                      *p.b->_proxy);
        FillCollision(_collisions[static_cast<size_t>(index) + 1], *p.manifold, !p.aIsBody0, *p.b->_proxy,
                      *p.a->_proxy);
        _events.push_back({EventKind::CollisionEnter, p.a, p.b, p.bodyObjectA, p.bodyObjectB, index});
    };
    size_t i = 0;
    size_t j = 0;
    while (i < _pairs.size() || j < _current.size()) {
        if (j == _current.size() || (i < _pairs.size() && _pairs[i].key < _current[j].key)) {
            exit(_pairs[i++]);
        } else if (i == _pairs.size() || _current[j].key < _pairs[i].key) {
            enter(_current[j++]);
        } else {
            const Pair& before = _pairs[i++];
            const Pair& now = _current[j++];
            if (before.trigger != now.trigger) {
                exit(before); // a collider turned trigger or back
                enter(now);
            } else if (now.trigger) {
                _events.push_back(
                    {EventKind::TriggerStay, now.a, now.b, now.bodyObjectA, now.bodyObjectB, -1});
            }
        }
    }
    _pairs.swap(_current);
    for (Pair& p : _pairs) {
        p.manifold = nullptr; // valid during this step only
    }
}

bool PhysicsEngine::WasTouching(uint64_t key) const {
    auto it = std::lower_bound(_pairs.begin(), _pairs.end(), key,
                               [](const Pair& p, uint64_t k) { return p.key < k; });
    return it != _pairs.end() && it->key == key;
}

void PhysicsEngine::Dispatch() {
    for (size_t i = 0; i < _events.size(); ++i) {
        const auto index = static_cast<std::ptrdiff_t>(i);
        if (_events[i].a != nullptr) {
            Deliver(_events[i], index, true);
        }
        if (_events[i].a != nullptr) {
            Deliver(_events[i], index, false);
        }
    }
    _events.clear();
    _collisions.clear();
}

void PhysicsEngine::Deliver(const Event& local, std::ptrdiff_t index, bool toA) {
    // An event of _events is read afresh before every call: a notice that destroys one of the two
    // colliders clears it.
    auto current = [&]() -> const Event* {
        if (index < 0) {
            return &local;
        }
        const Event* now = &_events[static_cast<size_t>(index)];
        return now->a != nullptr ? now : nullptr;
    };
    for (int target = 0; target < 2; ++target) {
        const Event* now = current();
        if (now == nullptr) {
            return;
        }
        Collider* self = toA ? now->a : now->b;
        GameObject* receiver =
            target == 0 ? &self->GetGameObject() : (toA ? now->bodyObjectA : now->bodyObjectB);
        const bool stay = now->kind == EventKind::TriggerStay;
        if (receiver == nullptr || (stay && receiver->DeafToTriggerStay()) || receiver->IsDestroyed() ||
            !receiver->ActiveInHierarchy()) {
            continue; // an object going away or switched off hears nothing
        }
        const auto& components = receiver->Components();
        const size_t count = components.size();
        bool deaf = stay;
        for (size_t k = 0; k < count && k < components.size(); ++k) {
            now = current();
            if (now == nullptr) {
                return;
            }
            Component* c = components[k].get();
            if (c->IsDestroyed() || (stay && !c->HearsTriggerStay())) {
                continue;
            }
            Collider& other = *(toA ? now->b : now->a);
            switch (now->kind) {
            case EventKind::TriggerEnter:
                c->OnTriggerEnter(other);
                break;
            case EventKind::TriggerStay:
                c->OnTriggerStay(other);
                deaf = deaf && !c->HearsTriggerStay();
                break;
            case EventKind::TriggerExit:
                c->OnTriggerExit(other);
                break;
            case EventKind::CollisionEnter:
                c->OnCollisionEnter(_collisions[static_cast<size_t>(now->collision + (toA ? 0 : 1))]);
                break;
            }
        }
        // Only when the list is the one walked: a notice may have added a component.
        if (deaf && components.size() == count) {
            receiver->_deafToTriggerStay = true;
        }
    }
}

void PhysicsEngine::MovePairsToPendingExits(Collider& c) {
    size_t out = 0;
    for (size_t i = 0; i < _pairs.size(); ++i) {
        const Pair& p = _pairs[i];
        if (p.a == &c || p.b == &c) {
            if (p.trigger) {
                _pendingExits.push_back(p);
                _pendingExits.back().manifold = nullptr;
            }
            continue;
        }
        _pairs[out++] = p;
    }
    _pairs.resize(out);
}

void PhysicsEngine::PurgeCollider(Collider& c, bool deliverExits) {
    for (Event& e : _events) {
        if (e.a == &c || e.b == &c) {
            e.a = nullptr;
            e.b = nullptr;
        }
    }
    // Exits waiting for the next step: the other side hears of them now, while c still exists.
    for (size_t i = 0; i < _pendingExits.size();) {
        if (_pendingExits[i].a != &c && _pendingExits[i].b != &c) {
            ++i;
            continue;
        }
        const Pair p = _pendingExits[i];
        _pendingExits.erase(_pendingExits.begin() + static_cast<std::ptrdiff_t>(i));
        if (deliverExits) {
            const Event e{EventKind::TriggerExit, p.a, p.b, p.bodyObjectA, p.bodyObjectB, -1};
            Deliver(e, -1, p.a != &c);
        }
    }
}

// [SECTION] Queries

bool PhysicsEngine::HitsTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

template <class Visit>
void PhysicsEngine::VisitRay(const btVector3& from, const btVector3& to, Visit&& visit) {
    struct Callback final : btBroadphaseRayCallback {
        Visit& v;
        explicit Callback(Visit& f) : v(f) {}
        bool process(const btBroadphaseProxy* proxy) override {
            v(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } cb(visit);
    btVector3 dir = to - from;
    const btScalar length = dir.length();
    dir /= length;
    for (int i = 0; i < 3; ++i) {
        cb.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0 ? 1u : 0u;
    }
    cb.m_lambda_max = length;
    if (length > kShortRay) {
        _bt->broadphase.rayTest(from, to, cb);
        return;
    }
    // A short ray (every ray of the racers) looks for the bounds that overlap its own box, which
    // costs a tree walk a fraction of Bullet's ray walk, and tests the ray against those leaves'
    // bounds only. The candidates are the same; the tests that follow pick the hit.
    struct Leaves final : btDbvt::ICollide {
        Callback& cb;
        const btVector3& from;
        explicit Leaves(Callback& c, const btVector3& f) : cb(c), from(f) {}
        void Process(const btDbvtNode* leaf) override {
            const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
            btScalar enter = 1;
            if (btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, enter, 0, cb.m_lambda_max)) {
                cb.process(static_cast<const btBroadphaseProxy*>(leaf->data));
            }
        }
    } leaves(cb, from);
    btVector3 lo = from;
    btVector3 hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& tree : _bt->broadphase.m_sets) {
        // Bullet's walk (collideTV) grows a heap array for its stack at every call; these trees
        // are shallow enough for one on the stack (a deeper branch is left to Bullet).
        constexpr int kStackDepth = 64;
        const btDbvtNode* stack[kStackDepth];
        int count = 0;
        if (tree.m_root != nullptr) {
            stack[count++] = tree.m_root;
        }
        while (count > 0) {
            const btDbvtNode* node = stack[--count];
            if (!Intersect(node->volume, box)) {
                continue;
            }
            if (!node->isinternal()) {
                leaves.Process(node);
            } else if (count + 2 <= kStackDepth) {
                stack[count++] = node->childs[0];
                stack[count++] = node->childs[1];
            } else {
                tree.collideTV(node, box, leaves);
            }
        }
    }
}

namespace {

bool ValidRay(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& dir) {
    const float len = glm::length(direction);
    if (!(len > 0.f) || !std::isfinite(len) || !(maxDistance >= 0.f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z)) {
        return false;
    }
    dir = ToBt(direction / len);
    return true;
}

constexpr btScalar kRayReach = btScalar(1e6); // rays without an end are cut here for the broadphase

bool OnLayers(const ColliderProxy& p, int layerMask) {
    const int layer = p.collider->GetGameObject().Layer();
    return (static_cast<unsigned>(layerMask) & (1u << static_cast<unsigned>(layer))) != 0;
}

} // namespace

bool PhysicsEngine::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                            RaycastHit* hit, QueryTriggerInteraction triggers) {
    btVector3 dir;
    if (!ValidRay(origin, direction, maxDistance, dir)) {
        return false;
    }
    PrepareQuery(layerMask);
    const btVector3 from = ToBt(origin);
    const btScalar reach = std::min(btScalar(maxDistance), kRayReach);
    const bool withTriggers = HitsTriggers(triggers);
    ColliderProxy* best = nullptr;
    ShapeRayHit bestHit;
    btScalar bestDistance = maxDistance;
    auto test = [&](ColliderProxy& p) {
        if ((p.trigger && !withTriggers) || !OnLayers(p, layerMask)) {
            return;
        }
        ShapeRayHit h;
        if (!RayShape(p.geom, p.pose, from, dir, bestDistance, h)) {
            return;
        }
        if (best == nullptr || h.distance < bestDistance ||
            (h.distance == bestDistance && p.serial < best->serial)) {
            best = &p;
            bestHit = h;
            bestDistance = h.distance;
        }
    };
    if (_bt && reach > 0) {
        VisitRay(from, from + dir * reach, [&](const btCollisionObject* o) {
            if (o->getUserIndex() == kColliderObject) {
                test(*static_cast<ColliderProxy*>(o->getUserPointer()));
            } else {
                for (ColliderProxy* p : static_cast<BodyProxy*>(o->getUserPointer())->solids) {
                    test(*p);
                }
            }
        });
    }
    const Vector3 unit = FromBt(dir);
    if (best == nullptr) {
        if (_recordRays) {
            RecordRay(origin, origin + unit * std::min(maxDistance, 100.f), Vector3(0.f), false);
        }
        return false;
    }
    if (hit != nullptr) {
        hit->point = origin + unit * bestHit.distance;
        hit->normal = FromBt(bestHit.normal);
        hit->distance = bestHit.distance;
        hit->collider = best->collider;
        hit->triangleIndex = bestHit.triangleIndex;
    }
    if (_recordRays) {
        RecordRay(origin, origin + unit * bestHit.distance, FromBt(bestHit.normal), true);
    }
    return true;
}

int PhysicsEngine::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              int layerMask, std::vector<RaycastHit>& hits,
                              QueryTriggerInteraction triggers) {
    hits.clear();
    btVector3 dir;
    if (!ValidRay(origin, direction, maxDistance, dir)) {
        return 0;
    }
    PrepareQuery(layerMask);
    const btVector3 from = ToBt(origin);
    const btScalar reach = std::min(btScalar(maxDistance), kRayReach);
    const bool withTriggers = HitsTriggers(triggers);
    const Vector3 unit = FromBt(dir);
    auto test = [&](ColliderProxy& p) {
        if ((p.trigger && !withTriggers) || !OnLayers(p, layerMask)) {
            return;
        }
        ShapeRayHit h;
        if (RayShape(p.geom, p.pose, from, dir, maxDistance, h)) {
            hits.push_back(
                {origin + unit * h.distance, FromBt(h.normal), h.distance, p.collider, h.triangleIndex});
        }
    };
    if (_bt && reach > 0) {
        VisitRay(from, from + dir * reach, [&](const btCollisionObject* o) {
            if (o->getUserIndex() == kColliderObject) {
                test(*static_cast<ColliderProxy*>(o->getUserPointer()));
            } else {
                for (ColliderProxy* p : static_cast<BodyProxy*>(o->getUserPointer())->solids) {
                    test(*p);
                }
            }
        });
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
        if (x.distance != y.distance) {
            return x.distance < y.distance;
        }
        return x.collider->_proxy->serial < y.collider->_proxy->serial;
    });
    if (_recordRays) {
        const bool any = !hits.empty();
        RecordRay(origin, origin + unit * (any ? hits.back().distance : std::min(maxDistance, 100.f)),
                  any ? hits.front().normal : Vector3(0.f), any);
    }
    return static_cast<int>(hits.size());
}

int PhysicsEngine::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                 std::vector<Collider*>* results, QueryTriggerInteraction triggers) {
    if (results != nullptr) {
        results->clear();
    }
    if (!(radius >= 0.f) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        return 0;
    }
    PrepareQuery(layerMask);
    if (!_bt) {
        return 0;
    }
    const btVector3 c = ToBt(center);
    const bool withTriggers = HitsTriggers(triggers);
    int found = 0;
    auto test = [&](ColliderProxy& p) {
        if ((results == nullptr && found > 0) || (p.trigger && !withTriggers) || !OnLayers(p, layerMask)) {
            return;
        }
        if (SphereOverlapsShape(p.geom, p.pose, c, radius)) {
            ++found;
            if (results != nullptr) {
                results->push_back(p.collider);
            }
        }
    };
    struct Callback final : btBroadphaseAabbCallback {
        decltype(test)& t;
        explicit Callback(decltype(test)& f) : t(f) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kColliderObject) {
                t(*static_cast<ColliderProxy*>(o->getUserPointer()));
            } else {
                for (ColliderProxy* p : static_cast<BodyProxy*>(o->getUserPointer())->solids) {
                    t(*p);
                }
            }
            return true;
        }
    } cb(test);
    const btVector3 ext(radius, radius, radius);
    _bt->broadphase.aabbTest(c - ext, c + ext, cb);
    if (results != nullptr) {
        std::sort(results->begin(), results->end(),
                  [](const Collider* x, const Collider* y) { return x->_proxy->serial < y->_proxy->serial; });
    }
    return found;
}

// [SECTION] Debug lines

void PhysicsEngine::SetRecordRays(bool record) {
    _recordRays = record;
    if (record) {
        _rays.reserve(kMaxRecordedRays);
    } else {
        _rays.clear();
    }
}

void PhysicsEngine::RecordRay(const Vector3& from, const Vector3& to, const Vector3& normal, bool hit) {
    if (_rays.size() < kMaxRecordedRays) {
        _rays.push_back({from, to, normal, hit});
    }
}

namespace {

class LineSink final : public btIDebugDraw {
public:
    explicit LineSink(std::vector<DebugLine>& out) : _out(out) {}
    Color color;
    btTransform pose = btTransform::getIdentity(); // for triangles given in a shape's frame

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& /*color*/) override {
        _out.push_back({FromBt(from), FromBt(to), color});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char* warning) override {
        Log::Warning(std::string("[Physics] ") + warning);
    }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return DBG_DrawWireframe; }

    void Triangle(const btVector3& a, const btVector3& b, const btVector3& c) {
        const btVector3 wa = pose * a;
        const btVector3 wb = pose * b;
        const btVector3 wc = pose * c;
        drawLine(wa, wb, {});
        drawLine(wb, wc, {});
        drawLine(wc, wa, {});
    }

private:
    std::vector<DebugLine>& _out;
};

class TriangleLines final : public btTriangleCallback {
public:
    explicit TriangleLines(LineSink& sink) : _sink(sink) {}
    void processTriangle(btVector3* t, int, int) override { _sink.Triangle(t[0], t[1], t[2]); }

private:
    LineSink& _sink;
};

} // namespace

void PhysicsEngine::CollectDebugLines(std::vector<DebugLine>& out) {
    PrepareQuery();
    LineSink sink(out);
    const btVector3 none(0, 0, 0);
    for (const auto& pp : _colliders) {
        const ColliderProxy& p = *pp;
        if (p.trigger) {
            sink.color = {1.f, 0.9f, 0.1f, 1.f};
        } else if (p.body == nullptr) {
            sink.color = {0.6f, 0.6f, 0.6f, 1.f};
        } else if (p.body->kinematic) {
            sink.color = {0.2f, 0.9f, 0.9f, 1.f};
        } else if (p.body->body->isActive()) {
            sink.color = {0.2f, 0.9f, 0.2f, 1.f};
        } else {
            sink.color = {0.1f, 0.4f, 0.1f, 1.f};
        }
        const ShapeGeom& g = p.geom;
        switch (g.kind) {
        case ShapeKind::Box:
            sink.drawBox(-g.halfExtents, g.halfExtents, p.pose, none);
            break;
        case ShapeKind::Sphere:
            sink.drawSphere(g.radius, p.pose, none);
            break;
        case ShapeKind::Capsule:
            sink.drawCapsule(g.radius, g.halfHeight, g.axis, p.pose, none);
            break;
        case ShapeKind::Hull:
            sink.pose = p.pose;
            for (size_t i = 0; i + 2 < g.hullTriangles.size(); i += 3) {
                sink.Triangle(g.hullTriangles[i], g.hullTriangles[i + 1], g.hullTriangles[i + 2]);
            }
            break;
        case ShapeKind::Mesh: {
            sink.pose = p.pose;
            TriangleLines lines(sink);
            const btVector3 big(btScalar(1e9), btScalar(1e9), btScalar(1e9));
            g.scaledMesh->processAllTriangles(&lines, -big, big);
            break;
        }
        case ShapeKind::None:
            break;
        }
    }
    for (const RecordedRay& r : _rays) {
        if (r.hit) {
            out.push_back({r.from, r.to, {1.f, 0.2f, 0.2f, 1.f}});
            out.push_back({r.to, r.to + r.normal * 0.25f, {1.f, 0.2f, 1.f, 1.f}});
        } else {
            out.push_back({r.from, r.to, {0.9f, 0.9f, 0.9f, 1.f}});
        }
    }
    _rays.clear();
}

} // namespace engine::detail

#pragma once
// Internal to engine/physics: callers keep out (this header names Bullet types).
//
// The records the world keeps beside Bullet's objects, and the engine that owns them. Public
// components hold a pointer to their record while they are in the world; the engine owns records,
// Bullet objects and shapes.
//
// Contents: conversions; ColliderProxy; BodyProxy; JointState; PhysicsEngine.

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeGeometry_internal.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::detail {

// [SECTION] Conversions

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

// What btCollisionObject::activate(true) does, without its two calls into Bullet when the object
// is awake already (nearly every call: a moved or pushed body): its sleep countdown starts again.
inline void Wake(btCollisionObject& o) {
    if (o.getActivationState() == ACTIVE_TAG) {
        o.setDeactivationTime(0);
    } else {
        o.activate(true);
    }
}

// What a Bullet object's user pointer points to (its user index says which).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;

// [SECTION] ColliderProxy: a collider in the world

struct ColliderProxy {
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    uint32_t serial = 0;       // orders notices: assigned on entry, counted from 1 in a fresh world
    int index = -1;            // slot in PhysicsEngine::_colliders
    bool trigger = false;      // as placed in the world
    BodyProxy* body = nullptr; // the body it is part of; nullptr when static
    int childIndex = -1;       // solid part of a body: its child in the body's compound
    // Static colliders and every trigger have a Bullet object of their own; solid parts of a body
    // are children of the body's compound shape.
    std::unique_ptr<btCollisionObject> object;
    btTransform localToBody = btTransform::getIdentity(); // solid parts of a body
    btTransform pose = btTransform::getIdentity();        // world frame of the shape, as the world has it
    btVector3 frameOffset{0, 0, 0}; // the collider's centre, scaled, in its object's frame
    uint64_t version = 0;           // Transform::Version() at the last sync
    btVector3 scale{1, 1, 1};       // |LossyScale| the shape was built for
    bool shapeDirty = false;        // a parameter changed since the shape was built
    // A sphere at its object's origin, as last placed: the parent chain's version and its own local
    // position and scale. While these hold, only its own rotation changed, which moves nothing.
    bool spunInPlace = false;
    uint64_t placedParentVersion = 0;
    Vector3 placedLocalPosition{0.f};
    Vector3 placedLocalScale{1.f};
    bool inMovers = false;
    int64_t lastMovedStep = 0;
    // Colliders on one transform are chained (PhysicsEngine::_onTransform holds the first); one
    // whose transform changed since the step waits in PhysicsEngine::_toSync.
    ColliderProxy* nextOnTransform = nullptr;
    bool syncQueued = false;
    ShapeGeom geom;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> retired; // a replaced shape, kept until Bullet lets go of it
    // Mesh colliders: the source (kept alive for Bullet, which reads its arrays) and the tree.
    std::shared_ptr<const CollisionMesh> meshSource;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btBvhTriangleMeshShape> meshTree;
    std::vector<btVector3> hullPoints;  // unscaled hull corners
    std::vector<int> hullTriangles;     // unscaled: three corner indices per face triangle
    std::vector<btVector3> hullNormals; // unscaled outward face normals, one per face
    std::vector<int> hullFaceCorner;    // one corner index per face, for its plane
};

// [SECTION] BodyProxy: a rigid body in the world

struct BodyProxy {
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    uint32_t serial = 0;
    int index = -1;         // slot in PhysicsEngine::_bodies
    bool kinematic = false; // as placed in the world
    bool leaving = false;   // being removed: colliders must not attach to it
    bool parked = false;    // without a solid: its bounds set once, far from everything
    bool chainable = false; // scratch of UpdateChains
    bool chained = false;   // out of Bullet's world, stepped with the joint chains (JointChains.cpp)
    int chainSlot = -1;     // its place among the chains' moving bodies during a step
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> solids;   // index = child index in the compound
    std::vector<ColliderProxy*> triggers; // trigger colliders attached to it (objects of their own)
    // The layers of its colliders, as of GameObject::LayerChanges() == layersAt (kLayersUnknown: to
    // be worked out again).
    unsigned layers = 0;
    uint64_t layersAt = kLayersUnknown;
    static constexpr uint64_t kLayersUnknown = ~uint64_t{0};
    uint64_t version = 0;
    bool inMovers = false;
    int64_t lastMovedStep = 0;
    float dampingForDt = -1.f; // the step duration the Bullet damping was worked out for
    btScalar linearDampingFactor = 1;  // what that damping leaves of a velocity after a step
    btScalar angularDampingFactor = 1;
    btVector3 velocityBeforeStep{0, 0, 0};
};

// [SECTION] JointState: what the world keeps of a ConfigurableJoint

struct JointState {
    ConfigurableJoint* joint = nullptr;
    bool enabled = false;   // enabled and active: it may connect
    bool dirty = true;      // settings changed: re-check at the next step
    bool reconnect = false; // the joint's frame changed: connect afresh
    // While connected, one of two Bullet constraints: a point-to-point one when the joint only
    // holds the two points together (linear axes locked, angular axes free: a ball joint, three
    // rows and a cheap set-up each step), the six-axis one otherwise.
    std::unique_ptr<btTypedConstraint> constraint;
    btGeneric6DofSpring2Constraint* sixAxis = nullptr; // the constraint, when six-axis
    btPoint2PointConstraint* ball = nullptr;           // the constraint, when a ball joint
    BodyProxy* a = nullptr;                            // the joint's own body, while connected
    BodyProxy* b = nullptr;                            // the connected body, while connected
    bool collisionDisabled = false;
    bool inBullet = false; // the constraint is in Bullet's world (not solved with the joint chains)
    btMatrix3x3 frameBasisA = btMatrix3x3::getIdentity();
    btMatrix3x3 frameBasisB = btMatrix3x3::getIdentity();
    Vector3 appliedAnchor{0.f};
    Vector3 appliedConnectedAnchor{0.f};
};

// [SECTION] PhysicsEngine

// Four floats worked on at once (x, y, z and a last lane kept at zero): the joint chains' solver
// runs on these, each lane doing what the same component of a Vector3 would, in the same order.
using Lanes = float __attribute__((vector_size(16)));

class PhysicsEngine {
public:
    static PhysicsEngine& Get();

    // --- Components ---
    void QueueCollider(Collider& c);
    void RemoveCollider(Collider& c);
    // Out of the world and forgotten; with `notify`, trigger volumes it was in hear its exit now.
    void DestroyCollider(Collider& c, bool notify);
    void ColliderChanged(Collider& c);
    void QueueBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void DestroyBody(Rigidbody& rb);
    // Applies the body's kinematic flag, mass, gravity and velocities to its Bullet body.
    void ApplyBodySettings(BodyProxy& b);
    void AddJoint(ConfigurableJoint& j);
    void ForgetJoint(ConfigurableJoint& j);
    void JointChanged(ConfigurableJoint& j);
    // Enters what is waiting and rebuilds changed shapes.
    void Flush() {
        if (!_queuedBodies.empty() || !_queuedColliders.empty() || !_dirtyColliders.empty()) {
            FlushWaiting();
        }
    }
    // Flush, and everything on layerMask's layers that moved lately brought to its transform:
    // what a query needs.
    void PrepareQuery(int layerMask = ~0);
    // A body and its attached colliders brought to its transform now.
    void SyncBody(BodyProxy& b);

    // --- Step and queries ---
    void Step(float dt);
    void SyncAll();
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                 RaycastHit* hit, QueryTriggerInteraction triggers);
    int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                   std::vector<RaycastHit>& hits, QueryTriggerInteraction triggers);
    int OverlapSphere(const Vector3& center, float radius, int layerMask, std::vector<Collider*>* results,
                      QueryTriggerInteraction triggers);
    // Nearest point of the body's colliders to `point`; false when there is none or the point is
    // inside one of them.
    bool ClosestPointOnBody(const BodyProxy& b, const btVector3& point, btVector3& closest) const;

    // --- Settings and facts ---
    Vector3 gravity{0.f, -9.81f, 0.f};
    bool queriesHitTriggers = true;
    bool jointChainsMove = true; // PhysicsWorld::SetJointChainsMove
    void SetGravity(const Vector3& g);
    void SetRecordRays(bool record);
    bool RecordRays() const { return _recordRays; }
    void CollectDebugLines(std::vector<DebugLine>& out);
    int ColliderCount() const { return static_cast<int>(_colliders.size()); }
    int BodyCount() const { return static_cast<int>(_bodies.size()); }
    int ConnectedJointCount() const;
    int64_t StepCount() const { return _stepCount; }

private:
    struct Bullet;
    struct Pair {
        uint64_t key; // lower serial in the high half
        Collider* a;  // the collider with the lower serial
        Collider* b;
        GameObject* bodyObjectA; // object of a's body when it differs from a's own object
        GameObject* bodyObjectB;
        bool trigger;
        const btPersistentManifold* manifold = nullptr; // while the step that found it runs
        bool aIsBody0 = true;                           // a is the manifold's body 0
    };
    enum class EventKind : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
    struct Event {
        EventKind kind;
        Collider* a;
        Collider* b;
        GameObject* bodyObjectA;
        GameObject* bodyObjectB;
        int collision = -1; // CollisionEnter: index of a's view in _collisions (b's view follows)
    };
    struct ChainState { // a moving body of the joint chains during a step
        BodyProxy* proxy;
        float inverseMass;
        float inverseInertia; // the same about every axis
        Lanes linear;
        Lanes angular;
    };
    struct ChainRow {  // a ball joint of the joint chains during a step
        int slotA;     // index in _chainStates of each side; -1 for a side that holds still
        int slotB;
        Lanes armA;    // from each body's centre to the joint's point, in world axes
        Lanes armB;
        Lanes turnA;   // the arms times their side's inverse inertia: an impulse's turn
        Lanes turnB;
        Lanes inverseK[3]; // columns of the inverse of the 3x3 mass the two points show to an impulse
        // The velocity that closes the error reduction's share of the gap, less that of the point on
        // a side that holds still (kinematic or asleep: its velocity is that of the whole step).
        Lanes bias;
    };
    struct RecordedRay {
        Vector3 from;
        Vector3 to;
        Vector3 normal;
        bool hit;
    };

    PhysicsEngine();
    void FlushWaiting();
    void EnsureWorld();
    bool Empty() const;
    void EnterCollider(Collider& c);
    void EnterBody(Rigidbody& rb);
    // Places a collider in the world: as part of its nearest body, or static.
    void Place(ColliderProxy& p);
    // Takes a collider's Bullet parts out of the world (its record stays).
    void Unplace(ColliderProxy& p);
    void Rehome(ColliderProxy& p);
    BodyProxy* NearestBody(const Collider& c) const;
    bool BuildShape(ColliderProxy& p);
    bool BuildMesh(ColliderProxy& p, const MeshCollider& mesh, bool asHull);
    void UpdateHullGeometry(ColliderProxy& p);
    btTransform ColliderWorldFrame(const ColliderProxy& p) const;
    // Brings a collider to its transform. `bodyBoundsLater`: the caller updates the bounds of the
    // collider's body itself once it is done (a body syncing all its colliders).
    bool SyncCollider(ColliderProxy& p, bool force, bool bodyBoundsLater = false);
    void UpdateBodyShape(BodyProxy& b);
    void UpdateBodyBounds(BodyProxy& b);
    void UpdateMassProperties(BodyProxy& b);
    void AddBodyToWorld(BodyProxy& b);
    void NoteMoved(ColliderProxy* p, BodyProxy* b);
    void PruneMovers();
    // The collider's transform is watched from its entry to its removal (see Transform::AddWatch):
    // a change queues the colliders on it and below it for the next sync.
    void Watch(ColliderProxy& p);
    void Unwatch(ColliderProxy& p);
    void TransformChanged(Transform& t);
    void QueueSync(ColliderProxy& p);
    void RemoveConstraint(JointState& s);
    void SyncJoints();
    void ConnectJoint(JointState& s, BodyProxy& a, BodyProxy& b);
    void BuildConstraint(JointState& s);
    void ApplyJointLimits(JointState& s);
    void ApplyJointFrames(JointState& s);
    void UpdateDamping(float dt);
    // Takes the bodies that only ball joints move out of Bullet's world, and puts back those that
    // no longer qualify (see JointChains.cpp).
    void UpdateChains(btDiscreteDynamicsWorld& world);
    void StepChains(btDiscreteDynamicsWorld& world, float dt);
    void OrderChainRows();
    void WriteBack();
    void CollectPairs();
    void Dispatch();
    // Sends one side of an event: _events[index], or `local` when index < 0.
    void Deliver(const Event& local, std::ptrdiff_t index, bool toA);
    bool WasTouching(uint64_t key) const;
    void MovePairsToPendingExits(Collider& c);
    void PurgeCollider(Collider& c, bool deliverExits);
    void RecordRay(const Vector3& from, const Vector3& to, const Vector3& normal, bool hit);
    bool HitsTriggers(QueryTriggerInteraction q) const;
    template <class Visit> void VisitRay(const btVector3& from, const btVector3& to, Visit&& visit);

    std::unique_ptr<Bullet> _bt;
    std::vector<std::unique_ptr<ColliderProxy>> _colliders;
    std::vector<std::unique_ptr<BodyProxy>> _bodies;
    std::vector<JointState*> _joints; // every joint that exists, enabled or not
    std::vector<Collider*> _queuedColliders;
    std::vector<Rigidbody*> _queuedBodies;
    std::vector<ColliderProxy*> _dirtyColliders;
    std::vector<ColliderProxy*> _moverColliders;
    std::vector<BodyProxy*> _moverBodies;
    std::unordered_map<const Transform*, ColliderProxy*> _onTransform; // the first collider on each
    std::vector<ColliderProxy*> _toSync;  // colliders whose transform changed since the last sync
    std::vector<ColliderProxy*> _syncing; // the list being synced (scratch of SyncAll)
    std::vector<Pair> _pairs;        // touching pairs after the last step, sorted by key
    std::vector<Pair> _current;      // scratch for the next set
    std::vector<Pair> _pendingExits; // trigger pairs broken by a disabled collider
    std::vector<Event> _events;
    std::vector<Collision> _collisions;
    std::vector<BodyProxy*> _chainBodies;
    std::vector<JointState*> _chainJoints;
    std::vector<ChainState> _chainStates;
    std::vector<ChainRow> _chainRows;
    std::vector<ChainRow> _chainRowsOrdered; // scratch of OrderChainRows, as are the three below
    std::vector<int> _chainRowDepth;
    std::vector<int> _chainSlotDepth;
    std::vector<int> _chainDepthStart;
    std::vector<RecordedRay> _rays;
    std::vector<RaycastHit> _scratchHits;
    uint32_t _nextSerial = 1;
    int64_t _stepCount = 0;
    int64_t _rebuildTreeAtStep = -1; // a step after a level load, to rebuild Bullet's bounds tree
    bool _stepping = false;
    bool _flushing = false;
    bool _recordRays = false;
};

} // namespace engine::detail

// The physics world behind PhysicsWorld, Physics and the physics components: the engine's own
// state, and colliders entering and leaving the world (placement, re-homing to their body).
//
// The engine's other files, by concern: PhysicsShapes (Bullet shapes of colliders),
// PhysicsSync (following moved transforms), PhysicsBodies (rigid bodies), PhysicsJoints
// (configurable joints), PhysicsStep (the step, contact and trigger notices), PhysicsQueries (rays,
// overlaps and the recorded debug lines). What they share is in PhysicsCommon_internal.h and, for
// the Bullet objects, PhysicsBullet_internal.h.
//
// [SECTION] The engine: the world's creation, gravity
// [SECTION] Records: entering and leaving the world, placement, re-homing

#include "engine/physics/PhysicsBullet_internal.h"

namespace engine::detail {

// [SECTION] The engine

PhysicsEngine& PhysicsEngine::Get() {
    // Never destroyed: components of scenes still alive at exit may unregister late.
    static PhysicsEngine* engine = new PhysicsEngine();
    return *engine;
}

PhysicsEngine::PhysicsEngine() {
    Transform::SetChangeWatcher([](Transform& t) { PhysicsEngine::Get().TransformChanged(t); });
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
    Watch(p);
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
    Unwatch(*p);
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
        _bt->world.Moving().AddRider(&obj);
    }
    p.retired.reset();
}

void PhysicsEngine::Unplace(ColliderProxy& p) {
    BodyProxy* b = p.body;
    if (p.object) {
        _bt->world.removeCollisionObject(p.object.get());
        if (b != nullptr) {
            _bt->world.Moving().RemoveRider(p.object.get());
        }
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

} // namespace engine::detail

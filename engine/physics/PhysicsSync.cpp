// The physics engine: following transforms. Colliders and bodies whose transforms moved are
// re-placed in the world before a step or a query, and only those.

#include "engine/physics/PhysicsBullet_internal.h"

namespace engine::detail {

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

void PhysicsEngine::Watch(ColliderProxy& p) {
    ColliderProxy*& first = _onTransform[p.transform];
    p.nextOnTransform = first;
    first = &p;
    p.transform->AddWatch();
}

void PhysicsEngine::Unwatch(ColliderProxy& p) {
    p.transform->RemoveWatch();
    const auto it = _onTransform.find(p.transform);
    if (it != _onTransform.end()) {
        for (ColliderProxy** link = &it->second; *link != nullptr; link = &(*link)->nextOnTransform) {
            if (*link == &p) {
                *link = p.nextOnTransform;
                break;
            }
        }
        if (it->second == nullptr) {
            _onTransform.erase(it);
        }
    }
    p.nextOnTransform = nullptr;
    if (p.syncQueued) {
        EraseValue(_toSync, &p);
        std::replace(_syncing.begin(), _syncing.end(), &p, static_cast<ColliderProxy*>(nullptr));
        p.syncQueued = false;
    }
}

void PhysicsEngine::QueueSync(ColliderProxy& p) {
    if (!p.syncQueued) {
        p.syncQueued = true;
        _toSync.push_back(&p);
    }
}

// A change moves the transform and everything below it: the colliders on watched transforms in
// that subtree are queued (subtrees with nothing watched are passed by).
void PhysicsEngine::TransformChanged(Transform& t) {
    if (t.IsWatched()) {
        if (const auto it = _onTransform.find(&t); it != _onTransform.end()) {
            for (ColliderProxy* p = it->second; p != nullptr; p = p->nextOnTransform) {
                QueueSync(*p);
            }
        }
    }
    for (Transform* child : t.Children()) {
        if (child->IsWatchedBelow()) {
            TransformChanged(*child);
        }
    }
}

// Only a collider whose transform, or one above it, changed since the last sync can be out of
// place (a collider entering is placed where it is; a changed shape is synced by Flush): those are
// synced, in the order of _colliders, as a walk over every collider would meet them, so that
// Bullet's bounds tree sees the same updates in the same order.
void PhysicsEngine::SyncAll() {
    Flush();
    for (size_t i = 0; i < _bodies.size(); ++i) {
        SyncBody(*_bodies[i]);
    }
    _syncing.swap(_toSync);
    std::sort(_syncing.begin(), _syncing.end(),
              [](const ColliderProxy* a, const ColliderProxy* b) { return a->index < b->index; });
    for (size_t i = 0; i < _syncing.size(); ++i) {
        if (ColliderProxy* p = _syncing[i]) { // nullptr: it left the world meanwhile
            p->syncQueued = false;
            SyncCollider(*p, false);
        }
    }
    _syncing.clear();
    PruneMovers();
}

} // namespace engine::detail

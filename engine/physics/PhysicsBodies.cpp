// The physics engine: rigid bodies (kinematic and dynamic) entering and leaving the world, their
// shapes, bounds, mass and damping.

#include "engine/physics/PhysicsBullet_internal.h"

namespace engine::detail {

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

} // namespace engine::detail

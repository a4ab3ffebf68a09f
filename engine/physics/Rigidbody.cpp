/*
 * Keeps a body's settings in the component and passes them on to its Bullet body while it has one.
 * Enabling only queues the component; the engine's Flush later gives it a proxy, and a null proxy
 * means it is out of the world. Calls that apply forces or set velocities therefore go through one
 * helper that flushes, checks the proxy, syncs the pose and wakes the body. Settings made without
 * a proxy stay in the fields.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsEngine_internal.h"

#include <cmath>

namespace engine {

using detail::FromBt;
using detail::PhysicsEngine;
using detail::ToBt;

namespace {

// The body when it can take forces: in the world, dynamic, and at its transform's pose.
btRigidBody* DynamicBody(detail::BodyProxy* const& proxy) {
    // The proxy is taken by reference to the member because Flush may set it. A pointer passed by
    // value would still be null for a body enabled just before this call, and its first force
    // would be lost.
    PhysicsEngine& e = PhysicsEngine::Get();
    e.Flush();
    if (proxy == nullptr || proxy->kinematic) {
        return nullptr;
    }
    // The pose must be current before the caller uses it: AddForceAtPosition measures its lever
    // arm from the centre of mass.
    e.SyncBody(*proxy);
    // Bullet does not simulate a sleeping body, so a force or velocity given to one would show no
    // motion.
    detail::Wake(*proxy->body);
    return proxy->body.get();
}

} // namespace

// OnDestroy makes the same call, so DestroyBody has to cope with a body it has already let go.
Rigidbody::~Rigidbody() {
    PhysicsEngine::Get().DestroyBody(*this);
}

void Rigidbody::OnEnable() {
    PhysicsEngine::Get().QueueBody(*this);
}
void Rigidbody::OnDisable() {
    PhysicsEngine::Get().RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
    PhysicsEngine::Get().DestroyBody(*this);
}

void Rigidbody::SetMass(float mass) {
    // Written as a negated comparison so that NaN is refused too, since every comparison with NaN
    // is false. Infinity passes that test and is caught by isfinite.
    if (!(mass > 0.f) || !std::isfinite(mass)) {
        Log::Error("[Physics] refused mass " + std::to_string(mass) + " for " +
                   GetGameObject().HierarchyPath());
        return;
    }
    _mass = mass;
    if (_proxy != nullptr) {
        PhysicsEngine::Get().ApplyBodySettings(*_proxy);
    }
}

void Rigidbody::SetDrag(float drag) {
    // The negated form refuses NaN along with negative values.
    if (!(drag >= 0.f)) {
        Log::Error("[Physics] refused drag " + std::to_string(drag) + " for " +
                   GetGameObject().HierarchyPath());
        return;
    }
    _drag = drag;
    if (_proxy != nullptr) {
        // No step runs with a negative dt, so -1 matches none and marks the damping held for the
        // last dt as out of date.
        _proxy->dampingForDt = -1.f;
    }
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    if (!(angularDrag >= 0.f)) {
        Log::Error("[Physics] refused angular drag " + std::to_string(angularDrag) + " for " +
                   GetGameObject().HierarchyPath());
        return;
    }
    _angularDrag = angularDrag;
    if (_proxy != nullptr) {
        _proxy->dampingForDt = -1.f;
    }
}

void Rigidbody::SetUseGravity(bool useGravity) {
    _useGravity = useGravity;
    if (_proxy != nullptr) {
        PhysicsEngine::Get().ApplyBodySettings(*_proxy);
    }
}

void Rigidbody::SetIsKinematic(bool isKinematic) {
    // Setting the same kind again must not reach the code below, which would clear the stored
    // velocities.
    if (_isKinematic == isKinematic) {
        return;
    }
    _isKinematic = isKinematic;
    // Velocity() reads these fields for a kinematic body, so without the reset it would report
    // values from before the change.
    if (isKinematic) {
        _velocity = Vector3(0.f);
        _angularVelocity = Vector3(0.f);
    }
    PhysicsEngine& e = PhysicsEngine::Get();
    e.Flush();
    if (_proxy != nullptr) {
        e.SyncBody(*_proxy); // change kind where the transform has it
        e.ApplyBodySettings(*_proxy);
    }
}

// Bullet owns the velocity of a dynamic body, so the field is read only for kinematic bodies and
// those without a proxy. There is no Flush: a body still queued reports the stored value.
Vector3 Rigidbody::Velocity() const {
    if (_proxy != nullptr && !_proxy->kinematic) {
        return FromBt(_proxy->body->getLinearVelocity());
    }
    return _velocity;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    // Stored before DynamicBody flushes, so the field already holds the new value if the body
    // enters the world during that call. For a kinematic or absent body this is all that happens.
    _velocity = velocity;
    if (btRigidBody* body = DynamicBody(_proxy)) {
        body->setLinearVelocity(ToBt(velocity));
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    if (_proxy != nullptr && !_proxy->kinematic) {
        return FromBt(_proxy->body->getAngularVelocity());
    }
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity) {
    _angularVelocity = angularVelocity;
    if (btRigidBody* body = DynamicBody(_proxy)) {
        body->setAngularVelocity(ToBt(angularVelocity));
    }
}

Vector3 Rigidbody::Position() const {
    PhysicsEngine& e = PhysicsEngine::Get();
    e.Flush();
    if (_proxy == nullptr) {
        return GetTransform().Position();
    }
    // A transform moved by hand since the last step is taken over first, so the answer is not the
    // old pose.
    e.SyncBody(*_proxy);
    return FromBt(_proxy->body->getWorldTransform().getOrigin());
}

Quaternion Rigidbody::Rotation() const {
    PhysicsEngine& e = PhysicsEngine::Get();
    e.Flush();
    if (_proxy == nullptr) {
        return GetTransform().Rotation();
    }
    e.SyncBody(*_proxy);
    return FromBt(_proxy->body->getWorldTransform().getRotation());
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* body = DynamicBody(_proxy);
    if (body == nullptr) {
        return;
    }
    const btVector3 f = ToBt(force);
    // Bullet divides by the mass, so the two modes that ignore mass multiply by it beforehand.
    // With mass 2, an Acceleration of 3 becomes a force of 6, which again accelerates the body by
    // 3.
    switch (mode) {
    case ForceMode::Force:
        body->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        body->applyCentralForce(f * _mass);
        break;
    case ForceMode::Impulse:
        body->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        body->applyCentralImpulse(f * _mass);
        break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    btRigidBody* body = DynamicBody(_proxy);
    if (body == nullptr) {
        return;
    }
    const btVector3 f = ToBt(force);
    // Bullet wants the point relative to the centre of mass, in world axes, not as a world
    // position.
    const btVector3 arm = ToBt(position) - body->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force:
        body->applyForce(f, arm);
        break;
    case ForceMode::Acceleration:
        body->applyForce(f * _mass, arm);
        break;
    case ForceMode::Impulse:
        body->applyImpulse(f, arm);
        break;
    case ForceMode::VelocityChange:
        body->applyImpulse(f * _mass, arm);
        break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* body = DynamicBody(_proxy);
    if (body == nullptr) {
        return;
    }
    const btVector3 t = ToBt(torque);
    // Acceleration and velocity change ignore the inertia: scale by it.
    const btMatrix3x3 inertia = body->getInvInertiaTensorWorld().inverse();
    // Bullet multiplies a torque by the inverse world inertia, so inertia * t comes out as a plain
    // angular acceleration of t. VelocityChange needs no such detour and adds t to the spin
    // directly.
    switch (mode) {
    case ForceMode::Force:
        body->applyTorque(t);
        break;
    case ForceMode::Acceleration:
        body->applyTorque(inertia * t);
        break;
    case ForceMode::Impulse:
        body->applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        body->setAngularVelocity(body->getAngularVelocity() + t);
        break;
    }
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition,
                                  float explosionRadius, float upwardsModifier, ForceMode mode) {
    btRigidBody* body = DynamicBody(_proxy);
    if (body == nullptr) {
        return;
    }
    const btVector3 centre = ToBt(explosionPosition);
    btVector3 at;
    // From here on, at is both the point that sets the distance and the point where the force is
    // applied.
    if (!PhysicsEngine::Get().ClosestPointOnBody(*_proxy, centre, at)) {
        at = body->getCenterOfMassPosition(); // inside it, or it has no collider
    }
    const btScalar distance = (at - centre).length();
    if (explosionRadius > 0.f && distance > explosionRadius) {
        return;
    }
    // Force 100 and radius 10 with the nearest point at (6, 0, 0) from the explosion give a
    // falloff of 0.4, so a push of 40 along x. An upwardsModifier of 8 turns the direction to
    // (0.6, 0.8, 0) and the push to (24, 32, 0); the falloff still uses the true distance of 6.
    const btScalar falloff = explosionRadius > 0.f ? 1 - distance / explosionRadius : btScalar(1);
    btVector3 direction = at - (centre - btVector3(0, upwardsModifier, 0));
    if (direction.length2() < btScalar(1e-12)) {
        return; // the explosion sits on the point: no direction to push along
    }
    direction.normalize();
    // The mode is passed on, so the scaling by mass happens in one place.
    AddForceAtPosition(FromBt(direction * (explosionForce * falloff)), FromBt(at), mode);
}

// A kinematic body or one outside the world reports false, so false does not prove that the body
// is being simulated.
bool Rigidbody::IsSleeping() const {
    return _proxy != nullptr && !_proxy->kinematic && !_proxy->body->isActive();
}

void Rigidbody::WakeUp() {
    if (_proxy != nullptr && !_proxy->kinematic) {
        _proxy->body->activate(true);
    }
}

void Rigidbody::Sleep() {
    if (_proxy != nullptr && !_proxy->kinematic) {
        // Both velocities are cleared so that the body does not resume its old motion when
        // something wakes it.
        _proxy->body->setLinearVelocity(btVector3(0, 0, 0));
        _proxy->body->setAngularVelocity(btVector3(0, 0, 0));
        _proxy->body->setActivationState(ISLAND_SLEEPING);
    }
}

bool Rigidbody::IsInWorld() const {
    // Without this a body enabled since the last step would still count as outside.
    PhysicsEngine::Get().Flush();
    return _proxy != nullptr;
}

} // namespace engine

/*
 * Passes changes of a collider on to the physics engine and answers questions from the engine's
 * record in _proxy. Setters store a value and announce it through ShapeChanged, without touching
 * the shape in the world themselves. Readers first let the engine catch up, then check _proxy,
 * which is null while the collider is out of the world.
 */
#include "engine/physics/Collider.h"

#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsEngine_internal.h"

#include <cmath>
#include <stdexcept>

namespace engine {

using detail::PhysicsEngine;

// Nothing may keep pointing here; a destructor sends no notices.
Collider::~Collider() {
    // The derived part is already gone, so nothing reached from here may call the pure virtual
    // Type().
    PhysicsEngine::Get().DestroyCollider(*this, false);
}

void Collider::OnEnable() {
    PhysicsEngine::Get().QueueCollider(*this);
}
void Collider::OnDisable() {
    PhysicsEngine::Get().RemoveCollider(*this);
}
void Collider::OnDestroy() {
    PhysicsEngine::Get().DestroyCollider(*this, true);
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (_isTrigger == isTrigger) {
        return;
    }
    _isTrigger = isTrigger;
    // The flag can alter the shape itself: a static mesh collider uses its triangles when solid
    // but a convex hull as a trigger.
    ShapeChanged();
}

void Collider::ShapeChanged() {
    PhysicsEngine::Get().ColliderChanged(*this);
}

bool Collider::IsInWorld() const {
    PhysicsEngine::Get().Flush();
    return _proxy != nullptr;
}

Rigidbody* Collider::AttachedRigidbody() const {
    PhysicsEngine::Get().Flush();
    // Null covers two cases: not in the world, or in it without a body.
    return _proxy != nullptr && _proxy->body != nullptr ? _proxy->body->rb : nullptr;
}

void Collider::GetBounds(Vector3& min, Vector3& max) const {
    PhysicsEngine::Get().PrepareQuery();
    if (_proxy == nullptr) {
        min = max = GetTransform().Position();
        return;
    }
    btVector3 lo;
    btVector3 hi;
    _proxy->shape->getAabb(_proxy->pose, lo, hi);
    min = detail::FromBt(lo);
    max = detail::FromBt(hi);
}

void BoxCollider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
    // A size of (-2, 1, 1) is stored as (2, 1, 1), so Size() may differ from what was set.
    _size = glm::abs(size);
    ShapeChanged();
}

void SphereCollider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    _radius = std::fabs(radius);
    ShapeChanged();
}

void CapsuleCollider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = std::fabs(radius);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = std::fabs(height);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    // Checked before the write, so a rejected value leaves the capsule as it was.
    if (direction < 0 || direction > 2) {
        throw std::out_of_range("direction");
    }
    _direction = direction;
    ShapeChanged();
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh) {
    _mesh = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    _convex = convex;
    ShapeChanged();
}

GameObject& Collision::GetGameObject() const {
    return collider->GetGameObject();
}

Transform& Collision::GetTransform() const {
    // For a collider on a child of a body this is the body's transform, while GetGameObject still
    // gives the child.
    return rigidbody != nullptr ? rigidbody->GetTransform() : collider->GetTransform();
}

const ContactPoint& Collision::GetContact(int index) const {
    // The bound is contactCount, not the array's size: with two contacts, index 2 throws although
    // the slot exists.
    if (index < 0 || index >= contactCount) {
        throw std::out_of_range("index");
    }
    return contacts[static_cast<size_t>(index)];
}

} // namespace engine

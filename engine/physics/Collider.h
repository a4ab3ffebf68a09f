#pragma once
// Colliders: the shapes of game objects in the physics world.
//
// A collider is in the world while it is enabled and its object is active in the hierarchy. It
// belongs to the nearest Rigidbody up its hierarchy (its own object included) and moves with that
// body; without one it is static, and still follows its transform when something moves it. A
// trigger collider takes no part in collisions: it reports what enters, stays in and leaves it
// through Component::OnTriggerEnter / OnTriggerStay / OnTriggerExit, on every component of both
// objects (and of the Rigidbody's object when a collider is on a child of it). Solid colliders of
// which at least one moves under the simulation report OnCollisionEnter when they start touching.
//
// Shapes take their object's scale (Transform::LossyScale, as absolute values). Parameter changes
// and adds take effect before the next query or physics step. The body a collider belongs to is
// found when it enters the world (or when a Rigidbody above it comes or goes); re-parenting an
// enabled collider under another body takes effect once it is disabled and enabled again.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <array>
#include <memory>
#include <vector>

namespace engine {

class GameObject;
class Rigidbody;
class Transform;

namespace detail {
class PhysicsEngine;
struct ColliderProxy;
} // namespace detail

enum class ColliderType { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    ~Collider() override;

    virtual ColliderType Type() const = 0;

    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool isTrigger);

    // In the physics world: enabled, on an object active in the hierarchy, with a usable shape.
    bool IsInWorld() const;
    // The body this collider is part of; nullptr when static or not in the world.
    Rigidbody* AttachedRigidbody() const;
    // World-space bounds of the shape; both corners at the object's position when not in the world.
    void GetBounds(Vector3& min, Vector3& max) const;

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

protected:
    Collider() = default;
    // A shape parameter changed.
    void ShapeChanged();

private:
    friend class detail::PhysicsEngine;
    bool _isTrigger = false;
    bool _queued = false;                    // waiting to enter the world
    detail::ColliderProxy* _proxy = nullptr; // the world's record while in the world
};

class BoxCollider final : public Collider {
public:
    ColliderType Type() const override { return ColliderType::Box; }
    // Centre of the box in the object's local space.
    Vector3 Center() const { return _center; }
    void SetCenter(const Vector3& center);
    // Full edge lengths in the object's local space (1, 1, 1 by default).
    Vector3 Size() const { return _size; }
    void SetSize(const Vector3& size);

private:
    Vector3 _center{0.f};
    Vector3 _size{1.f};
};

class SphereCollider final : public Collider {
public:
    ColliderType Type() const override { return ColliderType::Sphere; }
    Vector3 Center() const { return _center; }
    void SetCenter(const Vector3& center);
    // Scaled by the largest axis of the object's scale. 0.5 by default.
    float Radius() const { return _radius; }
    void SetRadius(float radius);

private:
    Vector3 _center{0.f};
    float _radius = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    ColliderType Type() const override { return ColliderType::Capsule; }
    Vector3 Center() const { return _center; }
    void SetCenter(const Vector3& center);
    // Radius of the caps (0.5 by default), scaled by the larger of the two other axes' scale.
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    // Full height, caps included (2 by default); never less than twice the radius in effect.
    float Height() const { return _height; }
    void SetHeight(float height);
    // Axis of the capsule: 0 x, 1 y (the default), 2 z. Other values throw std::out_of_range.
    int Direction() const { return _direction; }
    void SetDirection(int direction);

private:
    Vector3 _center{0.f};
    float _radius = 0.5f;
    float _height = 2.f;
    int _direction = 1;
};

// Triangles for a MeshCollider. A triangle's front side is the one its normal
// (v1 - v0) x (v2 - v0) points to; rays hit mesh triangles from the front only.
struct CollisionMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles; // three vertex indices per triangle
};

// A mesh shape for ramps, slopes and other authored ground. A static solid mesh uses the triangles
// as they are; a convex mesh collider, a trigger, or a mesh collider on a rigid body uses the
// convex hull of the vertices (a trigger must know what is inside it). A mesh that is missing or
// malformed is logged and keeps the collider out of the world. The mesh must not change while a
// collider uses it (set a new one instead).
class MeshCollider final : public Collider {
public:
    ColliderType Type() const override { return ColliderType::Mesh; }
    const std::shared_ptr<const CollisionMesh>& SharedMesh() const { return _mesh; }
    void SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh);
    bool Convex() const { return _convex; }
    void SetConvex(bool convex);

private:
    std::shared_ptr<const CollisionMesh> _mesh;
    bool _convex = false;
};

struct ContactPoint {
    Vector3 point{0.f};
    Vector3 normal{0.f};    // unit, pointing from the other collider towards this one
    float separation = 0.f; // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a component learns when its object starts touching another (OnCollisionEnter), seen from its
// side: the other collider and its body.
struct Collision {
    static constexpr int kMaxContacts = 4;

    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // its body; nullptr when static
    // Velocity of the other body minus this one's, both as they were before the step.
    Vector3 relativeVelocity{0.f};
    Vector3 impulse{0.f}; // total impulse the step applied to this side's contacts
    int contactCount = 0;
    std::array<ContactPoint, kMaxContacts> contacts{};

    // The other collider's object.
    GameObject& GetGameObject() const;
    // The other body's transform, or the other collider's when it is static.
    Transform& GetTransform() const;
    // Throws std::out_of_range("index") outside 0..contactCount-1.
    const ContactPoint& GetContact(int index) const;
};

} // namespace engine

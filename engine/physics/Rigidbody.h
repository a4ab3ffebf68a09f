#pragma once
// A body moved by the physics step: dynamic (forces, gravity, collisions) or kinematic (it follows
// its transform and pushes dynamic bodies out of its way). Its shape is the colliders on its object
// and below it (those not under a nearer Rigidbody). A dynamic body writes its pose to its transform
// after every step; moving the transform of any body by hand places the body there.
//
// Units: metres, seconds, kilograms; angular velocity in radians per second. While the body is not
// in the world (disabled, or its object inactive) forces are ignored and settings are kept.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

namespace engine {

namespace detail {
class PhysicsEngine;
struct BodyProxy;
} // namespace detail

enum class ForceMode {
    Force = 0,          // newtons, over the next step
    Impulse = 1,        // newton-seconds, at once
    VelocityChange = 2, // metres per second, at once, whatever the mass
    Acceleration = 5,   // metres per second squared, over the next step, whatever the mass
};

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    // Kilograms, 1 by default. Zero, negative or non-finite values are logged and ignored.
    float Mass() const { return _mass; }
    void SetMass(float mass);
    // Linear and angular drag: each step velocity is scaled by 1 - drag * dt (not below 0).
    // Defaults 0 and 0.05; negative values are logged and ignored.
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float angularDrag);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool isKinematic);

    // A kinematic body's velocity is the one last set (physics does not read it).
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& angularVelocity);

    // Pose of the body as the physics world holds it (its centre of mass is its object's origin).
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 WorldCenterOfMass() const { return Position(); }

    // Forces act on dynamic bodies in the world only.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // An explosion of `explosionForce` at `explosionPosition` reaching `explosionRadius` (0: any
    // distance). The force acts at the point of the body's colliders nearest the explosion (its
    // centre of mass when the explosion is inside it or it has no collider), along the line from the
    // explosion to that point, scaled by 1 - distance / radius; nothing beyond the radius. A
    // positive `upwardsModifier` moves the explosion that far down for the direction only, so that
    // it throws bodies upwards.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

    // Sleeping bodies are not simulated until something touches or moves them.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();
    bool IsInWorld() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class detail::PhysicsEngine;
    float _mass = 1.f;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    bool _queued = false; // waiting to enter the world
    // Held while out of the world, and for kinematic bodies.
    Vector3 _velocity{0.f};
    Vector3 _angularVelocity{0.f};
    detail::BodyProxy* _proxy = nullptr; // the world's record while in the world
};

} // namespace engine

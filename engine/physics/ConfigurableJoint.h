#pragma once
// A joint between the Rigidbody on its own object and a connected Rigidbody. The anchor is a point
// in this object's local space, the connected anchor a point in the connected object's local space;
// the joint holds the two points together along the locked axes and keeps the relative rotation
// the bodies had when they were connected along the locked angular axes. Anchors may change every
// step (to grow or shrink a chain smoothly); motions and limits at any time.
//
// With no connected body the joint is disconnected and does nothing (it does not pin its body to
// the world). Axes are the joint's frame: x along `Axis`, y along `SecondaryAxis`, in this object's
// local space; changing one connects the joint afresh, taking the rest rotation anew. All motions
// are Free by default, as a joint that holds nothing until it is told to. Connected bodies do not
// collide with each other unless EnableCollision is set.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <memory>

namespace engine {

class Rigidbody;

namespace detail {
class PhysicsEngine;
struct JointState;
} // namespace detail

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

class ConfigurableJoint final : public Component {
public:
    ConfigurableJoint();
    ~ConfigurableJoint() override;

    Rigidbody* ConnectedBody() const { return _connectedBody; }
    // nullptr disconnects. Connecting to the joint's own body is logged and refused.
    void SetConnectedBody(Rigidbody* body);
    // The two bodies are joined in the world now.
    bool IsConnected() const;

    // Points are scaled by each object's scale as it is when the point is set or the joint connects.
    Vector3 Anchor() const { return _anchor; }
    void SetAnchor(const Vector3& anchor);
    Vector3 ConnectedAnchor() const { return _connectedAnchor; }
    void SetConnectedAnchor(const Vector3& connectedAnchor);
    Vector3 Axis() const { return _axis; }
    void SetAxis(const Vector3& axis);
    Vector3 SecondaryAxis() const { return _secondaryAxis; }
    void SetSecondaryAxis(const Vector3& secondaryAxis);

    ConfigurableJointMotion XMotion() const { return _motion[0]; }
    ConfigurableJointMotion YMotion() const { return _motion[1]; }
    ConfigurableJointMotion ZMotion() const { return _motion[2]; }
    ConfigurableJointMotion AngularXMotion() const { return _motion[3]; }
    ConfigurableJointMotion AngularYMotion() const { return _motion[4]; }
    ConfigurableJointMotion AngularZMotion() const { return _motion[5]; }
    void SetXMotion(ConfigurableJointMotion m) { SetMotion(0, m); }
    void SetYMotion(ConfigurableJointMotion m) { SetMotion(1, m); }
    void SetZMotion(ConfigurableJointMotion m) { SetMotion(2, m); }
    void SetAngularXMotion(ConfigurableJointMotion m) { SetMotion(3, m); }
    void SetAngularYMotion(ConfigurableJointMotion m) { SetMotion(4, m); }
    void SetAngularZMotion(ConfigurableJointMotion m) { SetMotion(5, m); }

    // Limited linear axes move within +-LinearLimit (metres).
    float LinearLimit() const { return _linearLimit; }
    void SetLinearLimit(float limit);
    // Limited angular axes, in degrees: x within [low, high], y and z within +-limit.
    float LowAngularXLimit() const { return _lowAngularX; }
    float HighAngularXLimit() const { return _highAngularX; }
    float AngularYLimit() const { return _angularY; }
    float AngularZLimit() const { return _angularZ; }
    void SetAngularXLimits(float low, float high);
    void SetAngularYLimit(float limit);
    void SetAngularZLimit(float limit);

    // The two bodies collide with each other (false by default).
    bool EnableCollision() const { return _enableCollision; }
    void SetEnableCollision(bool enable);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class detail::PhysicsEngine;
    void SetMotion(int index, ConfigurableJointMotion motion);

    Rigidbody* _connectedBody = nullptr; // non-owning; cleared when that body is destroyed
    Vector3 _anchor{0.f};
    Vector3 _connectedAnchor{0.f};
    Vector3 _axis{1.f, 0.f, 0.f};
    Vector3 _secondaryAxis{0.f, 1.f, 0.f};
    ConfigurableJointMotion _motion[6] = {ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                          ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                          ConfigurableJointMotion::Free, ConfigurableJointMotion::Free};
    float _linearLimit = 0.f;
    float _lowAngularX = 0.f;
    float _highAngularX = 0.f;
    float _angularY = 0.f;
    float _angularZ = 0.f;
    bool _enableCollision = false;
    std::unique_ptr<detail::JointState> _state; // the world's record of this joint
};

} // namespace engine

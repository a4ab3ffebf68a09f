/*
 * Setters store the joint's settings and flag its shared JointState; none of them touches Bullet.
 * PhysicsEngine keeps a pointer to that state from construction to destruction and, in SyncJoints
 * during a step, compares flags and settings, then builds, adjusts or removes the constraint.
 * Several changes between two steps therefore cost one update.
 */
#include "engine/physics/ConfigurableJoint.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsEngine_internal.h"

#include <stdexcept>

namespace engine {

using detail::PhysicsEngine;

ConfigurableJoint::ConfigurableJoint() : _state(std::make_unique<detail::JointState>()) {
    _state->joint = this;
    PhysicsEngine::Get().AddJoint(*this);
}

ConfigurableJoint::~ConfigurableJoint() {
    // The engine's joint list holds a raw pointer to _state, so the constraint and that entry must
    // go before the member is freed.
    PhysicsEngine::Get().ForgetJoint(*this);
}

void ConfigurableJoint::OnEnable() {
    _state->enabled = true;
    _state->dirty = true;
}

void ConfigurableJoint::OnDisable() {
    _state->enabled = false;
    _state->dirty = true;
}

void ConfigurableJoint::OnDestroy() {
    OnDisable();
}

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
    if (body != nullptr && &body->GetGameObject() == &GetGameObject()) {
        Log::Error("[Physics] joint on " + GetGameObject().HierarchyPath() +
                   " cannot connect to its own body");
        return;
    }
    _connectedBody = body;
    _state->dirty = true;
}

bool ConfigurableJoint::IsConnected() const {
    // Stays false after SetConnectedBody until a step has built the constraint.
    return _state->constraint != nullptr;
}

void ConfigurableJoint::SetAnchor(const Vector3& anchor) {
    // Needs no dirty flag: SyncJoints compares the anchor with the one last applied and moves the
    // pivots without reconnecting.
    _anchor = anchor;
}
void ConfigurableJoint::SetConnectedAnchor(const Vector3& connectedAnchor) {
    _connectedAnchor = connectedAnchor;
}

// The frame's axes are fixed when the joint connects: a change reconnects it.
void ConfigurableJoint::SetAxis(const Vector3& axis) {
    _axis = axis;
    PhysicsEngine::Get().JointChanged(*this);
    _state->reconnect = true;
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3& secondaryAxis) {
    _secondaryAxis = secondaryAxis;
    PhysicsEngine::Get().JointChanged(*this);
    _state->reconnect = true;
}

void ConfigurableJoint::SetMotion(int index, ConfigurableJointMotion motion) {
    if (static_cast<int>(motion) < 0 || static_cast<int>(motion) > 2) {
        throw std::out_of_range("motion");
    }
    _motion[index] = motion;
    PhysicsEngine::Get().JointChanged(*this);
}

void ConfigurableJoint::SetLinearLimit(float limit) {
    // The sign is dropped when the limit is applied: 0.5 and -0.5 both allow -0.5 to 0.5.
    _linearLimit = limit;
    PhysicsEngine::Get().JointChanged(*this);
}

void ConfigurableJoint::SetAngularXLimits(float low, float high) {
    _lowAngularX = low;
    _highAngularX = high;
    PhysicsEngine::Get().JointChanged(*this);
}

void ConfigurableJoint::SetAngularYLimit(float limit) {
    _angularY = limit;
    PhysicsEngine::Get().JointChanged(*this);
}

void ConfigurableJoint::SetAngularZLimit(float limit) {
    _angularZ = limit;
    PhysicsEngine::Get().JointChanged(*this);
}

void ConfigurableJoint::SetEnableCollision(bool enable) {
    // A changed value makes SyncJoints remove the constraint and connect afresh, which also takes
    // the rest rotation anew.
    _enableCollision = enable;
    PhysicsEngine::Get().JointChanged(*this);
}

} // namespace engine

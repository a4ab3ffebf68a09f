// The physics engine: configurable joints as Bullet constraints, their frames and limits.

#include "engine/physics/PhysicsBullet_internal.h"

#include "engine/base/Log.h"

namespace engine::detail {

// Holds pairs of rigid bodies together with Bullet constraints. AddJoint lists a joint's state,
// and a later JointChanged only marks it dirty; SyncJoints does the work, looking up both bodies,
// then connecting, rebuilding, adjusting or removing the constraint. ConnectJoint fixes the rest
// rotation and BuildConstraint picks the kind of constraint. JointState carries the constraint,
// the bodies and the last applied anchors from one pass to the next.
void PhysicsEngine::AddJoint(ConfigurableJoint& j) {
    _joints.push_back(j._state.get());
}

// The list holds a bare pointer to a state the joint owns, so this has to run while the joint
// still exists.
void PhysicsEngine::ForgetJoint(ConfigurableJoint& j) {
    RemoveConstraint(*j._state);
    EraseValue(_joints, j._state.get());
}

void PhysicsEngine::JointChanged(ConfigurableJoint& j) {
    j._state->dirty = true;
}

// Can be called on a state without a constraint, and then only clears the bodies. With a and b
// null, the next SyncJoints looks the joint's own body up again.
void PhysicsEngine::RemoveConstraint(JointState& s) {
    if (s.constraint) {
        // The world keeps a plain pointer to the constraint, so it must let go before the reset
        // below destroys it.
        _bt->world.removeConstraint(s.constraint.get());
        // A sleeping body that the joint held up would otherwise stay hanging in the air.
        if (s.a != nullptr) {
            s.a->body->activate(true);
        }
        if (s.b != nullptr) {
            s.b->body->activate(true);
        }
        s.constraint.reset();
        s.inBullet = false;
        // Both typed pointers alias the constraint just destroyed, so they are cleared along with
        // it.
        s.sixAxis = nullptr;
        s.ball = nullptr;
    }
    s.a = nullptr;
    s.b = nullptr;
}

namespace {

// Builds an orthonormal frame: x along the axis, y the part of the secondary axis at right angles
// to it, z their cross product. Axis (1,0,0) with secondary (1,1,0) gives y = (0,1,0).
btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondary) {
    btVector3 x = ToBt(axis);
    if (x.length2() < btScalar(1e-12)) {
        x.setValue(1, 0, 0);
    }
    x.normalize();
    btVector3 y = ToBt(secondary);
    y -= x * x.dot(y);
    // A secondary axis that is zero or parallel to x leaves nothing to normalize, so any
    // perpendicular is taken.
    if (y.length2() < btScalar(1e-12)) {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    // The constructor reads row by row, which makes x, y and z the columns: the matrix takes joint
    // directions to body directions.
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// Rigid body transforms carry no scale, so it goes into the point: anchor (0,1,0) under scale 2
// becomes (0,2,0).
btVector3 ScaledPoint(const Vector3& p, const Transform& t) {
    return ToBt(p * t.LossyScale());
}

// Bullet's point-to-point constraint works out, at every step, Jacobians that only its obsolete
// solver path reads (the solver's rows come from getInfo2); this one skips them.
class BallConstraint final : public btPoint2PointConstraint {
public:
    using btPoint2PointConstraint::btPoint2PointConstraint;
    void buildJacobian() override { m_appliedImpulse = 0; }
};

// Points held together, rotation free about them.
bool IsBallJoint(const ConfigurableJoint& j) {
    using M = ConfigurableJointMotion;
    return j.XMotion() == M::Locked && j.YMotion() == M::Locked && j.ZMotion() == M::Locked &&
           j.AngularXMotion() == M::Free && j.AngularYMotion() == M::Free && j.AngularZMotion() == M::Free;
}

} // namespace

// Frame B is chosen so that B's rotation times frame B equals A's rotation times frame A, which
// makes every joint angle zero at this moment. If A is turned 30 degrees against B, those 30
// degrees go into frame B and later angles count from there.
void PhysicsEngine::ConnectJoint(JointState& s, BodyProxy& a, BodyProxy& b) {
    ConfigurableJoint& j = *s.joint;
    s.frameBasisA = JointBasis(j._axis, j._secondaryAxis);
    // The relative rotation the bodies have now is the joint's rest.
    s.frameBasisB = b.body->getWorldTransform().getBasis().transpose() *
                    a.body->getWorldTransform().getBasis() * s.frameBasisA;
    // BuildConstraint reads both bodies from the state, so they are set first.
    s.a = &a;
    s.b = &b;
    // Bullet takes this flag when the constraint is added; the copy lets SyncJoints notice a later
    // change and reconnect.
    s.collisionDisabled = !j._enableCollision;
    BuildConstraint(s);
    a.body->activate(true);
    b.body->activate(true);
}

// The cheapest Bullet constraint that gives the joint's motions, between the connected bodies, in
// the world. The rest rotation is the one taken when the joint connected, so that a joint whose
// motions change between free and limited keeps it.
void PhysicsEngine::BuildConstraint(JointState& s) {
    const ConfigurableJoint& j = *s.joint;
    const btVector3 pivotA = ScaledPoint(j._anchor, *s.a->transform);
    const btVector3 pivotB = ScaledPoint(j._connectedAnchor, *s.b->transform);
    if (IsBallJoint(j)) {
        auto ball = std::make_unique<BallConstraint>(*s.a->body, *s.b->body, pivotA, pivotB);
        s.ball = ball.get();
        s.sixAxis = nullptr;
        s.constraint = std::move(ball);
    } else {
        auto sixAxis = std::make_unique<btGeneric6DofSpring2Constraint>(
            *s.a->body, *s.b->body, btTransform(s.frameBasisA, pivotA), btTransform(s.frameBasisB, pivotB),
            RO_XYZ);
        s.sixAxis = sixAxis.get();
        s.ball = nullptr;
        s.constraint = std::move(sixAxis);
        // A new constraint starts with Bullet's default limits, so the joint's own go in before it
        // joins the world.
        ApplyJointLimits(s);
    }
    s.appliedAnchor = j._anchor;
    s.appliedConnectedAnchor = j._connectedAnchor;
    _bt->world.addConstraint(s.constraint.get(), s.collisionDisabled);
    s.inBullet = true;
}

// Needs a six-axis constraint. Axes 0 to 2 are linear and 3 to 5 angular, in radians: a Y limit of
// 30 degrees becomes -0.5236 to 0.5236.
void PhysicsEngine::ApplyJointLimits(JointState& s) {
    const ConfigurableJoint& j = *s.joint;
    for (int axis = 0; axis < 6; ++axis) {
        // Equal limits of zero lock the axis, so the Locked case has nothing to set.
        btScalar lo = 0;
        btScalar hi = 0;
        switch (j._motion[axis]) {
        case ConfigurableJointMotion::Locked:
            break;
        case ConfigurableJointMotion::Free:
            lo = 1; // lower above upper: no limit
            hi = -1;
            break;
        case ConfigurableJointMotion::Limited:
            if (axis < 3) {
                // Without the absolute value a negative limit would put lower above upper, which
                // means free.
                lo = -std::fabs(j._linearLimit);
                hi = std::fabs(j._linearLimit);
            } else if (axis == 3) {
                lo = j._lowAngularX * math::kDeg2Rad;
                hi = j._highAngularX * math::kDeg2Rad;
            } else {
                hi = std::fabs(axis == 4 ? j._angularY : j._angularZ) * math::kDeg2Rad;
                lo = -hi;
            }
            break;
        }
        s.sixAxis->setLimit(axis, lo, hi);
    }
}

// Moves the pivots of the live constraint; the bases stay as they were, so the rest rotation
// survives an anchor change.
void PhysicsEngine::ApplyJointFrames(JointState& s) {
    const ConfigurableJoint& j = *s.joint;
    const btVector3 pivotA = ScaledPoint(j._anchor, *s.a->transform);
    const btVector3 pivotB = ScaledPoint(j._connectedAnchor, *s.b->transform);
    if (s.ball != nullptr) {
        s.ball->setPivotA(pivotA);
        s.ball->setPivotB(pivotB);
    } else {
        s.sixAxis->setFrames(btTransform(s.frameBasisA, pivotA), btTransform(s.frameBasisB, pivotB));
    }
    s.appliedAnchor = j._anchor;
    s.appliedConnectedAnchor = j._connectedAnchor;
    s.a->body->activate(true);
    s.b->body->activate(true);
}

void PhysicsEngine::SyncJoints() {
    for (JointState* s : _joints) {
        ConfigurableJoint& j = *s->joint;
        BodyProxy* a = nullptr;
        BodyProxy* b = nullptr;
        if (s->enabled) {
            // The component lookup is skipped while a clean joint still has its constraint and
            // body.
            if (s->dirty || s->constraint == nullptr || s->a == nullptr) {
                Rigidbody* own = j.GetGameObject().GetComponent<Rigidbody>();
                // Logged only for a dirty joint, and the flag is cleared further down, so the
                // message does not repeat on each pass.
                if (own == nullptr && s->dirty) {
                    Log::Error("[Physics] joint on " + j.GetGameObject().HierarchyPath() +
                               " has no Rigidbody on its object; it holds nothing");
                }
                a = own != nullptr ? own->_proxy : nullptr;
            } else {
                a = s->a;
            }
            b = j._connectedBody != nullptr ? j._connectedBody->_proxy : nullptr;
        }
        const bool wanted = a != nullptr && b != nullptr && a != b;
        // The flags are opposites, so equal values mean the collision setting has changed. A joint
        // removed here and still wanted is connected anew below, with a new rest rotation.
        if (s->constraint && (!wanted || s->reconnect || s->a != a || s->b != b ||
                              s->collisionDisabled == j._enableCollision)) {
            RemoveConstraint(*s);
        }
        s->reconnect = false;
        if (!wanted) {
            s->dirty = false;
            continue;
        }
        if (!s->constraint) {
            ConnectJoint(*s, *a, *b);
        } else {
            if (s->dirty && IsBallJoint(j) != (s->ball != nullptr)) {
                // Between free and limited: the other kind of constraint, with the same rest.
                _bt->world.removeConstraint(s->constraint.get());
                // Storing the new constraint destroys the old one, which is why it leaves the
                // world first. RemoveConstraint would not do here, as it also clears the bodies
                // BuildConstraint needs.
                BuildConstraint(*s);
                s->a->body->activate(true);
                s->b->body->activate(true);
            } else if (s->dirty && s->sixAxis != nullptr) {
                ApplyJointLimits(*s);
            }
            // Anchors are compared by value, so a change to them is picked up even when the joint
            // is not dirty.
            if (s->appliedAnchor != j._anchor || s->appliedConnectedAnchor != j._connectedAnchor) {
                ApplyJointFrames(*s);
            }
        }
        s->dirty = false;
    }
}

} // namespace engine::detail

// Chains of bodies that touch nothing, solved by the engine itself instead of Bullet.
//
// A dynamic body without a solid collider can only be moved by gravity, forces, its drag and its
// joints. When all its joints are ball joints and lead only to other such bodies or to kinematic
// ones (a hair strand: pieces hanging from a clasp that rides a head), nothing in Bullet's world
// can reach it, and Bullet's per-body and per-constraint set-up costs far more than the few
// impulses it needs. Such bodies and their joints are taken out of Bullet's world and stepped
// here, with Bullet's own integration of each body and the same solver settings (iterations,
// error reduction), so that they move as they would in Bullet's world. Their Bullet bodies stay
// the record of their state, so every Rigidbody call works on them unchanged.
//
// A body leaves the chains as soon as it gets a solid, becomes kinematic, or a joint ties it to a
// dynamic body of Bullet's world or holds more than its points together.
#include "engine/physics/PhysicsEngine_internal.h"

#include <cmath>

namespace engine::detail {

namespace {

bool Dynamic(const BodyProxy& b) {
    return !b.kinematic;
}

// Moved by impulses this step: dynamic and awake (a sleeping body holds its place until woken).
bool Moves(const btRigidBody& body) {
    return !body.isStaticOrKinematicObject() && body.isActive();
}

btMatrix3x3 Skew(const btVector3& v) {
    return btMatrix3x3(0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0);
}

} // namespace

void PhysicsEngine::UpdateChains(btDiscreteDynamicsWorld& world) {
    for (auto& bp : _bodies) {
        bp->chainable = Dynamic(*bp) && bp->solids.empty() && !bp->leaving;
    }
    // A joint that is not a ball joint, or that ties a piece to a dynamic body of Bullet's world,
    // keeps its bodies in Bullet's world; that spreads along the chain until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (JointState* s : _joints) {
            if (!s->constraint) {
                continue;
            }
            BodyProxy& a = *s->a;
            BodyProxy& b = *s->b;
            const bool keepA = s->ball == nullptr || (Dynamic(b) && !b.chainable);
            const bool keepB = s->ball == nullptr || (Dynamic(a) && !a.chainable);
            if (keepA && a.chainable) {
                a.chainable = false;
                changed = true;
            }
            if (keepB && b.chainable) {
                b.chainable = false;
                changed = true;
            }
        }
    }
    _chainBodies.clear();
    for (auto& bp : _bodies) {
        BodyProxy& b = *bp;
        if (b.chainable && !b.chained) {
            world.removeRigidBody(b.body.get());
            b.chained = true;
        } else if (!b.chainable && b.chained) {
            AddBodyToWorld(b); // clears `chained`
        }
        if (b.chained) {
            _chainBodies.push_back(&b);
        }
    }
    _chainJoints.clear();
    for (JointState* s : _joints) {
        if (!s->constraint) {
            continue;
        }
        const bool inChain = s->a->chained || s->b->chained;
        if (inChain && s->inBullet) {
            world.removeConstraint(s->constraint.get());
            s->inBullet = false;
        } else if (!inChain && !s->inBullet) {
            world.addConstraint(s->constraint.get(), s->collisionDisabled);
            s->inBullet = true;
        }
        if (inChain) {
            _chainJoints.push_back(s);
        }
    }
}

// One step as Bullet's world takes it: drag, gravity and forces into the velocities; the joints
// solved on velocities, the points' gap closed by the error reduction share of it per step; the
// poses moved by the velocities.
void PhysicsEngine::StepChains(btDiscreteDynamicsWorld& world, float dt) {
    if (_chainBodies.empty()) {
        return;
    }
    const btContactSolverInfo& info = world.getSolverInfo();
    for (BodyProxy* b : _chainBodies) {
        btRigidBody& body = *b->body;
        if (Moves(body)) {
            // Bullet damps the velocity the step starts with, then adds what forces give.
            body.applyDamping(dt);
            body.applyGravity();
            body.integrateVelocities(dt);
        }
    }
    // Each joint's set-up holds for the whole step: arms, the inverse of the 3x3 mass the two
    // points show to an impulse between them, and the gap to close.
    _chainRows.clear();
    for (JointState* s : _chainJoints) {
        btRigidBody& a = s->ball->getRigidBodyA();
        btRigidBody& b = s->ball->getRigidBodyB();
        ChainRow row;
        row.joint = s;
        row.armA = a.getCenterOfMassTransform().getBasis() * s->ball->getPivotInA();
        row.armB = b.getCenterOfMassTransform().getBasis() * s->ball->getPivotInB();
        row.movesA = Moves(a);
        row.movesB = Moves(b);
        if (!row.movesA && !row.movesB) {
            continue;
        }
        btMatrix3x3 k(0, 0, 0, 0, 0, 0, 0, 0, 0);
        btScalar inverseMass = 0;
        if (row.movesA) {
            const btMatrix3x3 arm = Skew(row.armA);
            k -= arm * a.getInvInertiaTensorWorld() * arm;
            inverseMass += a.getInvMass();
        }
        if (row.movesB) {
            const btMatrix3x3 arm = Skew(row.armB);
            k -= arm * b.getInvInertiaTensorWorld() * arm;
            inverseMass += b.getInvMass();
        }
        k[0][0] += inverseMass;
        k[1][1] += inverseMass;
        k[2][2] += inverseMass;
        if (!(std::fabs(k.determinant()) > btScalar(1e-12))) {
            continue;
        }
        row.inverseMass = k.inverse();
        const btVector3 pointA = a.getCenterOfMassPosition() + row.armA;
        const btVector3 pointB = b.getCenterOfMassPosition() + row.armB;
        row.bias = (pointB - pointA) * (info.m_erp / dt);
        _chainRows.push_back(row);
    }
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        for (const ChainRow& row : _chainRows) {
            btRigidBody& a = row.joint->ball->getRigidBodyA();
            btRigidBody& b = row.joint->ball->getRigidBodyB();
            const btVector3 velocityA = a.getLinearVelocity() + a.getAngularVelocity().cross(row.armA);
            const btVector3 velocityB = b.getLinearVelocity() + b.getAngularVelocity().cross(row.armB);
            const btVector3 impulse = row.inverseMass * (row.bias - (velocityA - velocityB));
            if (row.movesA) {
                a.setLinearVelocity(a.getLinearVelocity() + impulse * a.getInvMass());
                a.setAngularVelocity(a.getAngularVelocity() + a.getInvInertiaTensorWorld() * row.armA.cross(impulse));
            }
            if (row.movesB) {
                b.setLinearVelocity(b.getLinearVelocity() - impulse * b.getInvMass());
                b.setAngularVelocity(b.getAngularVelocity() - b.getInvInertiaTensorWorld() * row.armB.cross(impulse));
            }
        }
    }
    for (BodyProxy* b : _chainBodies) {
        btRigidBody& body = *b->body;
        if (Moves(body)) {
            btTransform pose;
            body.predictIntegratedTransform(dt, pose);
            body.proceedToTransform(pose);
        }
        body.clearForces();
    }
}

} // namespace engine::detail

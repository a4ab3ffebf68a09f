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

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::detail {

namespace {

bool Dynamic(const BodyProxy& b) {
    return !b.kinematic;
}

// Moved by this step: dynamic and awake (a sleeping body holds its place until woken).
bool Moves(const btRigidBody& body) {
    return !body.isStaticOrKinematicObject() && body.isActive();
}

// A body without a collider turns like a ball: the same inertia about every axis, whatever its
// rotation, which the chains' step relies on.
bool Isotropic(const btRigidBody& body) {
    const btVector3& d = body.getInvInertiaDiagLocal();
    return d.x() == d.y() && d.y() == d.z();
}

// Column-major: SkewOf(v) * w = v x w.
Matrix3 SkewOf(const Vector3& v) {
    return Matrix3(0.f, v.z, -v.y, -v.z, 0.f, v.x, v.y, -v.x, 0.f);
}

// Bullet's matrices are row-major.
Matrix3 ToMat3(const btMatrix3x3& m) {
    return Matrix3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

Lanes ToLanes(const Vector3& v) {
    return Lanes{v.x, v.y, v.z, 0.f};
}

Vector3 FromLanes(const Lanes& l) {
    return Vector3(l[0], l[1], l[2]);
}

// a x b, lane by lane as glm::cross works it out.
Lanes Cross(const Lanes& a, const Lanes& b) {
    const Lanes aYzx = __builtin_shufflevector(a, a, 1, 2, 0, 3);
    const Lanes aZxy = __builtin_shufflevector(a, a, 2, 0, 1, 3);
    const Lanes bYzx = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    const Lanes bZxy = __builtin_shufflevector(b, b, 2, 0, 1, 3);
    return aYzx * bZxy - bYzx * aZxy;
}

// The matrix of columns m times v, summed in glm's order.
Lanes Times(const Lanes (&m)[3], const Lanes& v) {
    return m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
}

} // namespace

void PhysicsEngine::UpdateChains(btDiscreteDynamicsWorld& world) {
    for (auto& bp : _bodies) {
        bp->chainable = Dynamic(*bp) && bp->solids.empty() && !bp->leaving && Isotropic(*bp->body);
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
// poses moved by the velocities. The bodies' state is worked on in a compact copy and written back
// once; their inertia is the same about every axis (see Isotropic), so it is one number.
void PhysicsEngine::StepChains(btDiscreteDynamicsWorld& world, float dt) {
    if (_chainBodies.empty()) {
        return;
    }
    const btContactSolverInfo& info = world.getSolverInfo();
    _chainStates.clear();
    for (BodyProxy* b : _chainBodies) {
        btRigidBody& body = *b->body;
        b->chainSlot = -1;
        if (!Moves(body)) {
            continue;
        }
        b->chainSlot = static_cast<int>(_chainStates.size());
        ChainState state;
        state.proxy = b;
        state.inverseMass = body.getInvMass();
        state.inverseInertia = body.getInvInertiaDiagLocal().x();
        // Bullet damps the velocity the step starts with, then adds what forces give.
        state.linear = ToLanes(FromBt(body.getLinearVelocity()) * b->linearDampingFactor +
                               (FromBt(body.getGravity()) + FromBt(body.getTotalForce()) * state.inverseMass) * dt);
        state.angular = ToLanes(FromBt(body.getAngularVelocity()) * b->angularDampingFactor +
                                FromBt(body.getTotalTorque()) * (state.inverseInertia * dt));
        _chainStates.push_back(state);
    }
    // Each joint's set-up holds for the whole step: arms, the inverse of the 3x3 mass the two
    // points show to an impulse between them, and the gap to close. A side that holds still
    // (kinematic or asleep) has no state: its point's velocity, that of the whole step, goes into
    // the bias, and the solver moves only the other side.
    _chainRows.clear();
    const float errorReduction = info.m_erp / dt;
    for (JointState* s : _chainJoints) {
        const bool movesA = s->a->chained && s->a->chainSlot >= 0;
        const bool movesB = s->b->chained && s->b->chainSlot >= 0;
        if (!movesA && !movesB) {
            continue;
        }
        const btRigidBody& a = *s->a->body;
        const btRigidBody& b = *s->b->body;
        const Vector3 armA = FromBt(a.getCenterOfMassTransform().getBasis() * s->ball->getPivotInA());
        const Vector3 armB = FromBt(b.getCenterOfMassTransform().getBasis() * s->ball->getPivotInB());
        const ChainState* stateA = movesA ? &_chainStates[static_cast<size_t>(s->a->chainSlot)] : nullptr;
        const ChainState* stateB = movesB ? &_chainStates[static_cast<size_t>(s->b->chainSlot)] : nullptr;
        const float massA = stateA != nullptr ? stateA->inverseMass : 0.f;
        const float massB = stateB != nullptr ? stateB->inverseMass : 0.f;
        const float inertiaA = stateA != nullptr ? stateA->inverseInertia : 0.f;
        const float inertiaB = stateB != nullptr ? stateB->inverseInertia : 0.f;
        const Vector3 turnA = armA * inertiaA;
        const Vector3 turnB = armB * inertiaB;
        // For a side of inverse mass m and inverse inertia i with arm r: m + i (|r|^2 - r r^T).
        const float diagonal =
            massA + inertiaA * glm::dot(armA, armA) + massB + inertiaB * glm::dot(armB, armB);
        Matrix3 k = -(glm::outerProduct(armA, turnA) + glm::outerProduct(armB, turnB));
        k[0][0] += diagonal;
        k[1][1] += diagonal;
        k[2][2] += diagonal;
        if (!(std::fabs(glm::determinant(k)) > 1e-12f)) {
            continue;
        }
        const Matrix3 inverseK = glm::inverse(k);
        const Vector3 pointA = FromBt(a.getCenterOfMassPosition()) + armA;
        const Vector3 pointB = FromBt(b.getCenterOfMassPosition()) + armB;
        Vector3 bias = (pointB - pointA) * errorReduction;
        if (!movesA) {
            bias -= FromBt(a.getLinearVelocity()) + glm::cross(FromBt(a.getAngularVelocity()), armA);
        }
        if (!movesB) {
            bias += FromBt(b.getLinearVelocity()) + glm::cross(FromBt(b.getAngularVelocity()), armB);
        }
        ChainRow row;
        row.slotA = movesA ? s->a->chainSlot : -1;
        row.slotB = movesB ? s->b->chainSlot : -1;
        row.armA = ToLanes(armA);
        row.armB = ToLanes(armB);
        row.turnA = ToLanes(turnA);
        row.turnB = ToLanes(turnB);
        for (int c = 0; c < 3; ++c) {
            row.inverseK[c] = ToLanes(inverseK[c]);
        }
        row.bias = ToLanes(bias);
        _chainRows.push_back(row);
    }
    OrderChainRows();
    // Rows of one depth are alike (a strand's first joint holds to a still clasp, the others join
    // two moving pieces), so the three cases below follow each other predictably.
    ChainState* states = _chainStates.data();
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        for (const ChainRow& row : _chainRows) {
            if (row.slotA >= 0 && row.slotB >= 0) {
                ChainState& a = states[row.slotA];
                ChainState& b = states[row.slotB];
                const Lanes velocityA = a.linear + Cross(a.angular, row.armA);
                const Lanes velocityB = b.linear + Cross(b.angular, row.armB);
                const Lanes impulse = Times(row.inverseK, row.bias - (velocityA - velocityB));
                a.linear += impulse * a.inverseMass;
                a.angular += Cross(row.turnA, impulse);
                b.linear -= impulse * b.inverseMass;
                b.angular -= Cross(row.turnB, impulse);
            } else if (row.slotA >= 0) {
                ChainState& a = states[row.slotA];
                const Lanes impulse = Times(row.inverseK, row.bias - (a.linear + Cross(a.angular, row.armA)));
                a.linear += impulse * a.inverseMass;
                a.angular += Cross(row.turnA, impulse);
            } else {
                ChainState& b = states[row.slotB];
                const Lanes impulse = Times(row.inverseK, row.bias + (b.linear + Cross(b.angular, row.armB)));
                b.linear -= impulse * b.inverseMass;
                b.angular -= Cross(row.turnB, impulse);
            }
        }
    }
    // Bullet's cap on a step's turn: a quarter turn.
    const float maxAngular = SIMD_HALF_PI / dt;
    for (const ChainState& state : _chainStates) {
        btRigidBody& body = *state.proxy->body;
        const Vector3 linear = FromLanes(state.linear);
        Vector3 angular = FromLanes(state.angular);
        const float speed = glm::length(angular);
        if (speed > maxAngular) {
            angular *= maxAngular / speed;
        }
        body.setLinearVelocity(ToBt(linear));
        body.setAngularVelocity(ToBt(angular));
        btTransform pose = body.getCenterOfMassTransform();
        pose.getOrigin() += ToBt(linear * dt);
        const float angle = std::min(speed, maxAngular) * dt;
        if (angle > 1e-9f) {
            // The step's turn about the angular velocity's axis (Rodrigues: with a unit axis u,
            // [u]x^2 = u u^T - 1), then the basis made orthonormal again so that rounding does
            // not build up.
            const Vector3 unit = angular / speed;
            const Matrix3 turn = Matrix3(std::cos(angle)) + SkewOf(unit) * std::sin(angle) +
                                 glm::outerProduct(unit, unit) * (1.f - std::cos(angle));
            const Matrix3 basis = turn * ToMat3(pose.getBasis());
            const Vector3 x = glm::normalize(basis[0]);
            const Vector3 y = glm::normalize(basis[1] - x * glm::dot(x, basis[1]));
            const Vector3 z = glm::cross(x, y);
            pose.getBasis().setValue(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        }
        // The world inertia of a ball does not turn with it: only the pose is set.
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
    }
    for (BodyProxy* b : _chainBodies) {
        b->body->clearForces();
    }
}

// Rows that share no moving body commute: the order of the solver matters only between rows that
// share one. Each row gets its depth (one more than that of the last row before it on either of
// its bodies) and the rows go by depth, keeping their order within a depth. Every row still comes
// after the rows it depends on, so the impulses are exactly those of the written order, but the
// rows of different strands now alternate and a row no longer waits for the one just before it.
void PhysicsEngine::OrderChainRows() {
    const size_t rows = _chainRows.size();
    _chainSlotDepth.assign(_chainStates.size(), 0);
    _chainRowDepth.resize(rows);
    int deepest = 0;
    for (size_t i = 0; i < rows; ++i) {
        const ChainRow& row = _chainRows[i];
        int depth = 0;
        for (const int slot : {row.slotA, row.slotB}) {
            if (slot >= 0) {
                depth = std::max(depth, _chainSlotDepth[static_cast<size_t>(slot)]);
            }
        }
        ++depth;
        for (const int slot : {row.slotA, row.slotB}) {
            if (slot >= 0) {
                _chainSlotDepth[static_cast<size_t>(slot)] = depth;
            }
        }
        _chainRowDepth[i] = depth;
        deepest = std::max(deepest, depth);
    }
    // A counting sort: where each depth's rows start, then each row to its place.
    _chainDepthStart.assign(static_cast<size_t>(deepest) + 2, 0);
    for (size_t i = 0; i < rows; ++i) {
        ++_chainDepthStart[static_cast<size_t>(_chainRowDepth[i]) + 1];
    }
    for (size_t d = 1; d < _chainDepthStart.size(); ++d) {
        _chainDepthStart[d] += _chainDepthStart[d - 1];
    }
    _chainRowsOrdered.resize(rows);
    for (size_t i = 0; i < rows; ++i) {
        int& place = _chainDepthStart[static_cast<size_t>(_chainRowDepth[i])];
        _chainRowsOrdered[static_cast<size_t>(place++)] = _chainRows[i];
    }
    _chainRows.swap(_chainRowsOrdered);
}

} // namespace engine::detail

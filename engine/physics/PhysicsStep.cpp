// The physics engine's step: Bullet's step, the bodies written back to their transforms, then the
// contact and trigger pairs found and their enter, stay and exit notices delivered.

#include "engine/physics/PhysicsBullet_internal.h"

#include <stdexcept>

namespace engine::detail {

// The order matters: Flush and the syncs bring the world level with the transforms, velocities are
// saved before the solver changes them, and Dispatch comes last so that a notice sees the new
// poses and a complete event list.
void PhysicsEngine::Step(float dt) {
    // Written as a negated comparison so that a NaN dt is turned away along with zero and negative
    // ones. Such a call does not count as a step, and waiting exits stay waiting.
    if (!(dt > 0.f)) {
        return;
    }
    if (_stepping) {
        throw std::logic_error("PhysicsWorld::Step called while a physics step is running");
    }
    // Clears the flag on every way out, also when a notice throws during Dispatch; otherwise each
    // later Step would throw too.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(_stepping);
    ++_stepCount;
    // What is waiting enters before anything else: it is what creates the Bullet world in the
    // first place, so a process's first world must not wait for a query to bring it in.
    Flush();
    if (_bt) {
        SyncAll();
        SyncJoints();
        UpdateChains(_bt->world);
        UpdateDamping(dt);
        for (auto& b : _bodies) {
            // The solver changes velocities on impact, so FillCollision needs those from before
            // it. A kinematic body counts as standing still here, even while its transform moves.
            b->velocityBeforeStep = b->kinematic ? btVector3(0, 0, 0) : b->body->getLinearVelocity();
        }
        // One Bullet step of exactly dt (no sub-stepping, no interpolation).
        _bt->world.stepSimulation(dt, 0, dt);
        if (jointChainsMove) {
            StepChains(_bt->world, dt);
        }
        if (_stepCount == _rebuildTreeAtStep) {
            _bt->broadphase.optimize();
        }
        WriteBack();
    }
    CollectPairs();
    Dispatch();
}

void PhysicsEngine::WriteBack() {
    for (auto& bp : _bodies) {
        BodyProxy& b = *bp;
        if (b.kinematic || !b.body->isActive()) {
            continue;
        }
        const btTransform& pose = b.body->getWorldTransform();
        b.transform->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // Taking the version just after the write keeps the next SyncBody from reading the
        // engine's own write as a move by hand, which would wake the body again.
        b.version = b.transform->Version();
        for (ColliderProxy* p : b.solids) {
            p->pose = pose * p->localToBody;
            p->version = p->transform->Version();
        }
        // Triggers are objects of their own, not children of the body's compound, so they must be
        // moved after it. The loop goes by index because SyncCollider may place a trigger again
        // and change the list.
        for (size_t i = 0; i < b.triggers.size(); ++i) {
            SyncCollider(*b.triggers[i], false);
        }
    }
}

namespace {

// Finds the collider a contact belongs to. A body's solids are indexed by the compound's child
// number. With child -1, a body of one solid still gives solids[0], while a body of three gives
// nullptr and CollectPairs passes the manifold over.
ColliderProxy* PartOf(const btCollisionObject* o, int child) {
    if (o->getUserIndex() == kColliderObject) {
        return static_cast<ColliderProxy*>(o->getUserPointer());
    }
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    if (child >= 0 && static_cast<size_t>(child) < b->solids.size()) {
        return b->solids[static_cast<size_t>(child)];
    }
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

// Null also when the collider sits on the body's own transform: Deliver already tells that object
// as the collider's owner and would otherwise tell it twice.
GameObject* BodyObjectOf(const ColliderProxy& p) {
    if (p.body == nullptr || p.body->transform == p.transform) {
        return nullptr;
    }
    return &p.body->rb->GetGameObject();
}

// One side's view of a new contact.
void FillCollision(Collision& out, const btPersistentManifold& m, bool selfIsBody0, ColliderProxy& self,
                   ColliderProxy& other) {
    out.collider = other.collider;
    out.rigidbody = other.body != nullptr ? other.body->rb : nullptr;
    const btVector3 vSelf = self.body != nullptr ? self.body->velocityBeforeStep : btVector3(0, 0, 0);
    const btVector3 vOther = other.body != nullptr ? other.body->velocityBeforeStep : btVector3(0, 0, 0);
    // As seen from self: moving at 5 along x into a collider without a body gives 0 - 5, so (-5,
    // 0, 0).
    out.relativeVelocity = FromBt(vOther - vSelf);
    btVector3 impulse(0, 0, 0);
    out.contactCount = std::min(m.getNumContacts(), Collision::kMaxContacts);
    for (int i = 0; i < out.contactCount; ++i) {
        const btManifoldPoint& pt = m.getContactPoint(i);
        // Bullet's normal points from body 1 towards body 0.
        const btVector3 n = selfIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        ContactPoint& cp = out.contacts[static_cast<size_t>(i)];
        cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
        cp.normal = FromBt(n);
        cp.separation = pt.getDistance();
        cp.thisCollider = self.collider;
        cp.otherCollider = other.collider;
        impulse += n * pt.getAppliedImpulse();
    }
    out.impulse = FromBt(impulse);
}

} // namespace

void PhysicsEngine::CollectPairs() {
    _events.clear();
    _collisions.clear();
    for (const Pair& pe : _pendingExits) {
        _events.push_back({EventKind::TriggerExit, pe.a, pe.b, pe.bodyObjectA, pe.bodyObjectB, -1});
    }
    _pendingExits.clear();
    _current.clear();
    if (_bt) {
        btCollisionDispatcher& d = _bt->dispatcher;
        const int count = d.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) {
                continue;
            }
            const btManifoldPoint& first = m->getContactPoint(0);
            ColliderProxy* p0 = PartOf(m->getBody0(), first.m_index0);
            ColliderProxy* p1 = PartOf(m->getBody1(), first.m_index1);
            if (p0 == nullptr || p1 == nullptr || p0 == p1) {
                continue;
            }
            // The deepest point decides. A new pair with a gap of 0.01 is passed over, while the
            // same gap keeps a pair of the last step; a distance of 0 or less starts one.
            btScalar nearest = first.getDistance();
            for (int k = 1; k < points; ++k) {
                nearest = std::min(nearest, m->getContactPoint(k).getDistance());
            }
            // Bullet may list the two bodies either way round. Ordering by serial gives the same
            // two colliders the same key at every step, and aIsBody0 remembers which side the
            // contact normals belong to.
            const bool body0First = p0->serial < p1->serial;
            ColliderProxy* pa = body0First ? p0 : p1;
            ColliderProxy* pb = body0First ? p1 : p0;
            const uint64_t key = PairKey(pa->serial, pb->serial);
            // Touching starts at overlap and lasts while Bullet keeps the contact (its points live
            // within a small distance), so that resting contacts do not flicker.
            if (nearest > 0 && !WasTouching(key)) {
                continue;
            }
            Pair pair{key,
                      pa->collider,
                      pb->collider,
                      BodyObjectOf(*pa),
                      BodyObjectOf(*pb),
                      pa->trigger || pb->trigger};
            pair.manifold = m;
            pair.aIsBody0 = body0First;
            _current.push_back(pair);
        }
    }
    // Both the merge below and the binary search in WasTouching need key order, which also makes
    // the order of notices independent of Bullet's manifold order.
    std::sort(_current.begin(), _current.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    // Two colliders can share several manifolds; one entry per key keeps them to one notice.
    _current.erase(std::unique(_current.begin(), _current.end(),
                               [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                   _current.end());

    auto exit = [this](const Pair& p) {
        if (p.trigger) {
            _events.push_back({EventKind::TriggerExit, p.a, p.b, p.bodyObjectA, p.bodyObjectB, -1});
        }
    };
    auto enter = [this](const Pair& p) {
        if (p.trigger) {
            _events.push_back({EventKind::TriggerEnter, p.a, p.b, p.bodyObjectA, p.bodyObjectB, -1});
            return;
        }
        // Each contact takes two neighbouring entries, a's view at index and b's at index + 1, and
        // Deliver relies on that layout. Both are added before either is filled, so no reference
        // is lost when the vector grows.
        const int index = static_cast<int>(_collisions.size());
        _collisions.emplace_back();
        _collisions.emplace_back();
        FillCollision(_collisions[static_cast<size_t>(index)], *p.manifold, p.aIsBody0, *p.a->_proxy,
                      *p.b->_proxy);
        FillCollision(_collisions[static_cast<size_t>(index) + 1], *p.manifold, !p.aIsBody0, *p.b->_proxy,
                      *p.a->_proxy);
        _events.push_back({EventKind::CollisionEnter, p.a, p.b, p.bodyObjectA, p.bodyObjectB, index});
    };
    size_t i = 0;
    size_t j = 0;
    // Walks the last step's pairs and this step's together in key order. With keys 3, 7 before and
    // 3, 9 now, 3 is in both and stays, 7 exits and 9 enters. Solid pairs send a notice only on
    // entering.
    while (i < _pairs.size() || j < _current.size()) {
        if (j == _current.size() || (i < _pairs.size() && _pairs[i].key < _current[j].key)) {
            exit(_pairs[i++]);
        } else if (i == _pairs.size() || _current[j].key < _pairs[i].key) {
            enter(_current[j++]);
        } else {
            const Pair& before = _pairs[i++];
            const Pair& now = _current[j++];
            if (before.trigger != now.trigger) {
                exit(before); // a collider turned trigger or back
                enter(now);
            } else if (now.trigger) {
                _events.push_back(
                    {EventKind::TriggerStay, now.a, now.b, now.bodyObjectA, now.bodyObjectB, -1});
            }
        }
    }
    // From here on _pairs holds this step's pairs, so WasTouching must be asked before the swap.
    // The old list's storage is used again by the next step.
    _pairs.swap(_current);
    for (Pair& p : _pairs) {
        p.manifold = nullptr; // valid during this step only
    }
}

bool PhysicsEngine::WasTouching(uint64_t key) const {
    auto it = std::lower_bound(_pairs.begin(), _pairs.end(), key,
                               [](const Pair& p, uint64_t k) { return p.key < k; });
    return it != _pairs.end() && it->key == key;
}

void PhysicsEngine::Dispatch() {
    for (size_t i = 0; i < _events.size(); ++i) {
        const auto index = static_cast<std::ptrdiff_t>(i);
        if (_events[i].a != nullptr) {
            Deliver(_events[i], index, true);
        }
        if (_events[i].a != nullptr) {
            Deliver(_events[i], index, false);
        }
    }
    _events.clear();
    _collisions.clear();
}

// Tells one side of an event: first the collider's own object, then the object of its body if that
// is another. An index of -1 means the event is not in _events, as for exits sent by
// PurgeCollider, and local is used as it stands.
void PhysicsEngine::Deliver(const Event& local, std::ptrdiff_t index, bool toA) {
    // An event of _events is read afresh before every call: a notice that destroys one of the two
    // colliders clears it.
    auto current = [&]() -> const Event* {
        if (index < 0) {
            return &local;
        }
        const Event* now = &_events[static_cast<size_t>(index)];
        return now->a != nullptr ? now : nullptr;
    };
    for (int target = 0; target < 2; ++target) {
        const Event* now = current();
        if (now == nullptr) {
            return;
        }
        Collider* self = toA ? now->a : now->b;
        GameObject* receiver =
            target == 0 ? &self->GetGameObject() : (toA ? now->bodyObjectA : now->bodyObjectB);
        const bool stay = now->kind == EventKind::TriggerStay;
        if (receiver == nullptr || (stay && receiver->DeafToTriggerStay()) || receiver->IsDestroyed() ||
            !receiver->ActiveInHierarchy()) {
            continue; // an object going away or switched off hears nothing
        }
        const auto& components = receiver->Components();
        const size_t count = components.size();
        bool deaf = stay;
        // The count is taken once, so a component added by a notice does not hear this event; the
        // second test stops the walk if a notice shortens the list.
        for (size_t k = 0; k < count && k < components.size(); ++k) {
            now = current();
            if (now == nullptr) {
                return;
            }
            Component* c = components[k].get();
            if (c->IsDestroyed() || (stay && !c->HearsTriggerStay())) {
                continue;
            }
            Collider& other = *(toA ? now->b : now->a);
            switch (now->kind) {
            case EventKind::TriggerEnter:
                c->OnTriggerEnter(other);
                break;
            case EventKind::TriggerStay:
                c->OnTriggerStay(other);
                // Asked again after the call, as the answer may have changed during it. One
                // component that still hears stays is enough to keep the object from being marked
                // deaf and skipped at later stays.
                deaf = deaf && !c->HearsTriggerStay();
                break;
            case EventKind::TriggerExit:
                c->OnTriggerExit(other);
                break;
            case EventKind::CollisionEnter:
                c->OnCollisionEnter(_collisions[static_cast<size_t>(now->collision + (toA ? 0 : 1))]);
                break;
            }
        }
        // Only when the list is the one walked: a notice may have added a component.
        if (deaf && components.size() == count) {
            receiver->_deafToTriggerStay = true;
        }
    }
}

// Takes c out of the touching pairs, so a later touch counts as new. Trigger pairs wait for the
// next CollectPairs, while solid ones go without notice. Closing the gaps in place keeps the key
// order WasTouching needs: keys 2, 5, 8 with c in 5 become 2, 8.
void PhysicsEngine::MovePairsToPendingExits(Collider& c) {
    size_t out = 0;
    for (size_t i = 0; i < _pairs.size(); ++i) {
        const Pair& p = _pairs[i];
        if (p.a == &c || p.b == &c) {
            if (p.trigger) {
                _pendingExits.push_back(p);
                _pendingExits.back().manifold = nullptr;
            }
            continue;
        }
        _pairs[out++] = p;
    }
    _pairs.resize(out);
}

// Removes c from what is still to be delivered. Clearing both ends of an event makes a Deliver
// already under way stop at its next read. Pairs still in _pairs are not touched here;
// MovePairsToPendingExits handles those.
void PhysicsEngine::PurgeCollider(Collider& c, bool deliverExits) {
    for (Event& e : _events) {
        if (e.a == &c || e.b == &c) {
            e.a = nullptr;
            e.b = nullptr;
        }
    }
    // Exits waiting for the next step: the other side hears of them now, while c still exists.
    for (size_t i = 0; i < _pendingExits.size();) {
        if (_pendingExits[i].a != &c && _pendingExits[i].b != &c) {
            ++i;
            continue;
        }
        // Copied and erased before the notice runs, since the notice may itself change
        // _pendingExits. The index stays put because the next entry has slid into its place.
        const Pair p = _pendingExits[i];
        _pendingExits.erase(_pendingExits.begin() + static_cast<std::ptrdiff_t>(i));
        if (deliverExits) {
            const Event e{EventKind::TriggerExit, p.a, p.b, p.bodyObjectA, p.bodyObjectB, -1};
            Deliver(e, -1, p.a != &c);
        }
    }
}

} // namespace engine::detail

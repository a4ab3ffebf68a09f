// The physics engine's queries: rays (closest and all hits) and sphere overlaps with layer masks,
// and the debug lines of recorded rays and shapes.
//
// [SECTION] Queries
// [SECTION] Debug lines

#include "engine/physics/PhysicsBullet_internal.h"

#include "engine/base/Log.h"

#include <LinearMath/btIDebugDraw.h>

namespace engine::detail {

// [SECTION] Queries

bool PhysicsEngine::HitsTriggers(QueryTriggerInteraction q) const {
    // UseGlobal defers to the engine-wide setting; a value that is neither of these two leaves
    // triggers out.
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

// Hands the visitor each collision object whose broadphase bounds the ray meets, in no useful
// order. Bounds are only a first sieve: the visitor has to test the real shapes and choose among
// them. The ends must differ, because the direction is divided by the length.
template <class Visit>
void PhysicsEngine::VisitRay(const btVector3& from, const btVector3& to, Visit&& visit) {
    struct Callback final : btBroadphaseRayCallback {
        Visit& v;
        explicit Callback(Visit& f) : v(f) {}
        bool process(const btBroadphaseProxy* proxy) override {
            v(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } cb(visit);
    btVector3 dir = to - from;
    const btScalar length = dir.length();
    dir /= length;
    for (int i = 0; i < 3; ++i) {
        // The box test multiplies by inverses, so a zero component gets a huge number in place of
        // a division by zero. A ray from (0,0,0) to (0,0,-4) has direction (0,0,-1), inverse
        // (huge, huge, -1) and signs 0, 0, 1; the sign picks which side of the bounds is met first
        // on that axis.
        cb.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0 ? 1u : 0u;
    }
    // The direction has unit length, so distances along the ray are in world units and its end
    // lies at the length.
    cb.m_lambda_max = length;
    if (length > kShortRay) {
        _bt->broadphase.rayTest(from, to, cb);
        return;
    }
    // A short ray (every ray of the racers) looks for the bounds that overlap its own box, which
    // costs a tree walk a fraction of Bullet's ray walk, and tests the ray against those leaves'
    // bounds only. The candidates are the same; the tests that follow pick the hit.
    struct Leaves final : btDbvt::ICollide {
        Callback& cb;
        const btVector3& from;
        explicit Leaves(Callback& c, const btVector3& f) : cb(c), from(f) {}
        void Process(const btDbvtNode* leaf) override {
            const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
            // Only receives the entry distance, which is not used here; the return value decides.
            btScalar enter = 1;
            if (btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, enter, 0, cb.m_lambda_max)) {
                cb.process(static_cast<const btBroadphaseProxy*>(leaf->data));
            }
        }
    } leaves(cb, from);
    // The ray's ends in any order become a proper minimum and maximum: from (0,2,0) to (0,-1,0)
    // gives a box from (0,-1,0) to (0,2,0).
    btVector3 lo = from;
    btVector3 hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    // The broadphase keeps moving and resting objects in separate trees, and a ray has to search
    // both.
    for (const btDbvt& tree : _bt->broadphase.m_sets) {
        // Bullet's walk (collideTV) grows a heap array for its stack at every call; these trees
        // are shallow enough for one on the stack (a deeper branch is left to Bullet).
        constexpr int kStackDepth = 64;
        const btDbvtNode* stack[kStackDepth];
        int count = 0;
        if (tree.m_root != nullptr) {
            stack[count++] = tree.m_root;
        }
        while (count > 0) {
            const btDbvtNode* node = stack[--count];
            // A node's volume encloses its children, so a miss here drops the whole branch.
            if (!Intersect(node->volume, box)) {
                continue;
            }
            if (!node->isinternal()) {
                // Overlapping the ray's box is not enough, since a slanted ray misses much of it;
                // Process tests the ray itself against the leaf.
                leaves.Process(node);
            } else if (count + 2 <= kStackDepth) {
                // The node was popped before the check, so both children must fit: at a count of
                // 62 they fill the last two places, at 63 the branch goes to collideTV, which
                // feeds the same leaves.
                stack[count++] = node->childs[0];
                stack[count++] = node->childs[1];
            } else {
                tree.collideTV(node, box, leaves);
            }
        }
    }
}

namespace {

// Comparisons are negated so that NaN fails them too. An infinite maxDistance is accepted, a zero
// direction is not. The unit direction is written only on success.
bool ValidRay(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& dir) {
    const float len = glm::length(direction);
    if (!(len > 0.f) || !std::isfinite(len) || !(maxDistance >= 0.f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z)) {
        return false;
    }
    dir = ToBt(direction / len);
    return true;
}

// An infinite reach could not be used as it is: multiplied by a zero component of the direction it
// gives NaN.
constexpr btScalar kRayReach = btScalar(1e6); // rays without an end are cut here for the broadphase

// Bit n of the mask stands for layer n: layer 3 passes a mask of 8. The unsigned casts let bit 31
// be tested like the others.
bool OnLayers(const ColliderProxy& p, int layerMask) {
    const int layer = p.collider->GetGameObject().Layer();
    return (static_cast<unsigned>(layerMask) & (1u << static_cast<unsigned>(layer))) != 0;
}

} // namespace

// Finds the closest hit by testing the exact shape of every candidate from VisitRay and keeping
// the best so far. On a miss the caller's hit is left untouched, and a null hit asks only for yes
// or no.
bool PhysicsEngine::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                            RaycastHit* hit, QueryTriggerInteraction triggers) {
    btVector3 dir;
    if (!ValidRay(origin, direction, maxDistance, dir)) {
        return false;
    }
    PrepareQuery(layerMask);
    const btVector3 from = ToBt(origin);
    const btScalar reach = std::min(btScalar(maxDistance), kRayReach);
    const bool withTriggers = HitsTriggers(triggers);
    ColliderProxy* best = nullptr;
    ShapeRayHit bestHit;
    // Shrinks with each better hit, so later shapes are tested over a shorter ray.
    btScalar bestDistance = maxDistance;
    auto test = [&](ColliderProxy& p) {
        if ((p.trigger && !withTriggers) || !OnLayers(p, layerMask)) {
            return;
        }
        ShapeRayHit h;
        if (!RayShape(p.geom, p.pose, from, dir, bestDistance, h)) {
            return;
        }
        // The null check accepts a first hit lying exactly at maxDistance, which is not less than
        // the starting value. Equal distances go to the lower serial, so the answer does not
        // depend on the order of the tree walk.
        if (best == nullptr || h.distance < bestDistance ||
            (h.distance == bestDistance && p.serial < best->serial)) {
            best = &p;
            bestHit = h;
            bestDistance = h.distance;
        }
    };
    // A maxDistance of zero passes ValidRay but ends here as a miss, since VisitRay cannot take a
    // ray without length.
    if (_bt && reach > 0) {
        VisitRay(from, from + dir * reach, [&](const btCollisionObject* o) {
            // The user index tells what the user pointer is: a single collider with its own
            // object, or a body whose solid colliders share one. Casting without this check would
            // read the wrong type.
            if (o->getUserIndex() == kColliderObject) {
                test(*static_cast<ColliderProxy*>(o->getUserPointer()));
            } else {
                for (ColliderProxy* p : static_cast<BodyProxy*>(o->getUserPointer())->solids) {
                    test(*p);
                }
            }
        });
    }
    const Vector3 unit = FromBt(dir);
    if (best == nullptr) {
        if (_recordRays) {
            // A miss may have an infinite distance, so the recorded line is cut at 100.
            RecordRay(origin, origin + unit * std::min(maxDistance, 100.f), Vector3(0.f), false);
        }
        return false;
    }
    if (hit != nullptr) {
        // Distance is measured along the unit direction, whatever length the caller's had: from
        // (0,5,0) along (0,-2,0) to a surface at y = 1 the distance is 4 and the point (0,1,0).
        hit->point = origin + unit * bestHit.distance;
        hit->normal = FromBt(bestHit.normal);
        hit->distance = bestHit.distance;
        hit->collider = best->collider;
        hit->triangleIndex = bestHit.triangleIndex;
    }
    if (_recordRays) {
        RecordRay(origin, origin + unit * bestHit.distance, FromBt(bestHit.normal), true);
    }
    return true;
}

// Collects at most one hit per test of a collider, nearest first. The list is emptied before the
// ray is checked, so an invalid ray leaves no old hits behind.
int PhysicsEngine::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              int layerMask, std::vector<RaycastHit>& hits,
                              QueryTriggerInteraction triggers) {
    hits.clear();
    btVector3 dir;
    if (!ValidRay(origin, direction, maxDistance, dir)) {
        return 0;
    }
    PrepareQuery(layerMask);
    const btVector3 from = ToBt(origin);
    const btScalar reach = std::min(btScalar(maxDistance), kRayReach);
    const bool withTriggers = HitsTriggers(triggers);
    const Vector3 unit = FromBt(dir);
    auto test = [&](ColliderProxy& p) {
        if ((p.trigger && !withTriggers) || !OnLayers(p, layerMask)) {
            return;
        }
        ShapeRayHit h;
        // Unlike in Raycast the distance does not shrink, because hits behind the nearest one
        // count too.
        if (RayShape(p.geom, p.pose, from, dir, maxDistance, h)) {
            hits.push_back(
                {origin + unit * h.distance, FromBt(h.normal), h.distance, p.collider, h.triangleIndex});
        }
    };
    if (_bt && reach > 0) {
        VisitRay(from, from + dir * reach, [&](const btCollisionObject* o) {
            if (o->getUserIndex() == kColliderObject) {
                test(*static_cast<ColliderProxy*>(o->getUserPointer()));
            } else {
                for (ColliderProxy* p : static_cast<BodyProxy*>(o->getUserPointer())->solids) {
                    test(*p);
                }
            }
        });
    }
    // The serial settles equal distances, as the sort itself promises no order for them. It is
    // read through the collider's proxy, so each collider in the list must still have one.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
        if (x.distance != y.distance) {
            return x.distance < y.distance;
        }
        return x.collider->_proxy->serial < y.collider->_proxy->serial;
    });
    if (_recordRays) {
        const bool any = !hits.empty();
        RecordRay(origin, origin + unit * (any ? hits.back().distance : std::min(maxDistance, 100.f)),
                  any ? hits.front().normal : Vector3(0.f), any);
    }
    return static_cast<int>(hits.size());
}

// With a result list it gathers every collider touched, ordered by serial; with a null list it is
// a yes or no question, and the return value is 0 or 1.
int PhysicsEngine::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                 std::vector<Collider*>* results, QueryTriggerInteraction triggers) {
    if (results != nullptr) {
        results->clear();
    }
    // Radius zero is allowed and tests a point. The negated comparison also turns away NaN.
    if (!(radius >= 0.f) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        return 0;
    }
    PrepareQuery(layerMask);
    if (!_bt) {
        return 0;
    }
    const btVector3 c = ToBt(center);
    const bool withTriggers = HitsTriggers(triggers);
    int found = 0;
    auto test = [&](ColliderProxy& p) {
        // Without a list one hit settles the answer, so the remaining candidates skip the shape
        // test.
        if ((results == nullptr && found > 0) || (p.trigger && !withTriggers) || !OnLayers(p, layerMask)) {
            return;
        }
        if (SphereOverlapsShape(p.geom, p.pose, c, radius)) {
            ++found;
            if (results != nullptr) {
                results->push_back(p.collider);
            }
        }
    };
    // Repeats the sorting of user pointers done for rays: own object or body with solids. It takes
    // the lambda by decltype because the type has no name to write.
    struct Callback final : btBroadphaseAabbCallback {
        decltype(test)& t;
        explicit Callback(decltype(test)& f) : t(f) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kColliderObject) {
                t(*static_cast<ColliderProxy*>(o->getUserPointer()));
            } else {
                for (ColliderProxy* p : static_cast<BodyProxy*>(o->getUserPointer())->solids) {
                    t(*p);
                }
            }
            return true;
        }
    } cb(test);
    // The tree is asked with the cube around the sphere, which also finds bounds in its corners.
    // With radius 2, a point at (1.9, 1.9, 0) is inside the cube but about 2.69 from the center,
    // so the exact test has to follow.
    const btVector3 ext(radius, radius, radius);
    _bt->broadphase.aabbTest(c - ext, c + ext, cb);
    if (results != nullptr) {
        std::sort(results->begin(), results->end(),
                  [](const Collider* x, const Collider* y) { return x->_proxy->serial < y->_proxy->serial; });
    }
    return found;
}

// [SECTION] Debug lines

void PhysicsEngine::SetRecordRays(bool record) {
    // Turning recording on reserves the full capacity, so adding rays does not reallocate; turning
    // it off drops what was recorded.
    _recordRays = record;
    if (record) {
        _rays.reserve(kMaxRecordedRays);
    } else {
        _rays.clear();
    }
}

void PhysicsEngine::RecordRay(const Vector3& from, const Vector3& to, const Vector3& normal, bool hit) {
    // Once the list is full further rays are dropped without a message, until CollectDebugLines or
    // switching off empties it.
    if (_rays.size() < kMaxRecordedRays) {
        _rays.push_back({from, to, normal, hit});
    }
}

namespace {

// Bullet's drawBox, drawSphere and drawCapsule break their shapes into drawLine calls, which end
// up here as DebugLine entries. The color Bullet passes is ignored for the member, so that must be
// set before each shape.
class LineSink final : public btIDebugDraw {
public:
    explicit LineSink(std::vector<DebugLine>& out) : _out(out) {}
    Color color;
    btTransform pose = btTransform::getIdentity(); // for triangles given in a shape's frame

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& /*color*/) override {
        _out.push_back({FromBt(from), FromBt(to), color});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char* warning) override {
        Log::Warning(std::string("[Physics] ") + warning);
    }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return DBG_DrawWireframe; }

    // Applies the pose member itself, as drawLine expects world positions. Shapes drawn through
    // Bullet's own functions pass their transform as an argument and do not use the member.
    void Triangle(const btVector3& a, const btVector3& b, const btVector3& c) {
        const btVector3 wa = pose * a;
        const btVector3 wb = pose * b;
        const btVector3 wc = pose * c;
        drawLine(wa, wb, {});
        drawLine(wb, wc, {});
        drawLine(wc, wa, {});
    }

private:
    std::vector<DebugLine>& _out;
};

class TriangleLines final : public btTriangleCallback {
public:
    explicit TriangleLines(LineSink& sink) : _sink(sink) {}
    void processTriangle(btVector3* t, int, int) override { _sink.Triangle(t[0], t[1], t[2]); }

private:
    LineSink& _sink;
};

} // namespace

// Appends to the list without clearing it: first the outline of each collider, colored by its
// state, then the rays recorded since the last call.
void PhysicsEngine::CollectDebugLines(std::vector<DebugLine>& out) {
    PrepareQuery();
    LineSink sink(out);
    const btVector3 none(0, 0, 0);
    for (const auto& pp : _colliders) {
        const ColliderProxy& p = *pp;
        // The order matters: a trigger is yellow whatever it belongs to, and the null check has to
        // come before the tests that read the body.
        if (p.trigger) {
            sink.color = {1.f, 0.9f, 0.1f, 1.f};
        } else if (p.body == nullptr) {
            sink.color = {0.6f, 0.6f, 0.6f, 1.f};
        } else if (p.body->kinematic) {
            sink.color = {0.2f, 0.9f, 0.9f, 1.f};
        } else if (p.body->body->isActive()) {
            sink.color = {0.2f, 0.9f, 0.2f, 1.f};
        } else {
            sink.color = {0.1f, 0.4f, 0.1f, 1.f};
        }
        const ShapeGeom& g = p.geom;
        switch (g.kind) {
        case ShapeKind::Box:
            sink.drawBox(-g.halfExtents, g.halfExtents, p.pose, none);
            break;
        case ShapeKind::Sphere:
            sink.drawSphere(g.radius, p.pose, none);
            break;
        case ShapeKind::Capsule:
            sink.drawCapsule(g.radius, g.halfHeight, g.axis, p.pose, none);
            break;
        case ShapeKind::Hull:
            sink.pose = p.pose;
            // Comparing i + 2 with the size stops before an incomplete triple and copes with an
            // empty list, where size minus 2 would wrap around.
            for (size_t i = 0; i + 2 < g.hullTriangles.size(); i += 3) {
                sink.Triangle(g.hullTriangles[i], g.hullTriangles[i + 1], g.hullTriangles[i + 2]);
            }
            break;
        case ShapeKind::Mesh: {
            sink.pose = p.pose;
            TriangleLines lines(sink);
            // The mesh reports only triangles near the given box, so the box is made large enough
            // to take in the whole mesh.
            const btVector3 big(btScalar(1e9), btScalar(1e9), btScalar(1e9));
            g.scaledMesh->processAllTriangles(&lines, -big, big);
            break;
        }
        case ShapeKind::None:
            break;
        }
    }
    for (const RecordedRay& r : _rays) {
        if (r.hit) {
            out.push_back({r.from, r.to, {1.f, 0.2f, 0.2f, 1.f}});
            // A short line of a quarter unit along the normal marks the hit point.
            out.push_back({r.to, r.to + r.normal * 0.25f, {1.f, 0.2f, 1.f, 1.f}});
        } else {
            out.push_back({r.from, r.to, {0.9f, 0.9f, 0.9f, 1.f}});
        }
    }
    // Each recorded ray is shown once, and the room is free for new ones.
    _rays.clear();
}

} // namespace engine::detail

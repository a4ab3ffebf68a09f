#pragma once
// Internal to engine/physics: what the physics engine's files share. Callers keep out.
//
// Who may pair (broadphase groups): static solids meet dynamic bodies and body triggers; kinematic
// bodies meet dynamic bodies and every trigger; static triggers meet everything that has a body;
// dynamic bodies and body triggers meet everything. Parts of one body never meet each other. So a
// kinematic racer moved by its transform enters static triggers, and two static or two kinematic
// things never cost a pair.

#include "engine/physics/PhysicsEngine_internal.h"

#include "engine/object/GameObject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine::detail {

enum Group : int { kStatic = 1, kDynamic = 2, kKinematic = 4, kStaticTrigger = 8, kBodyTrigger = 16 };
constexpr int kAllGroups = kStatic | kDynamic | kKinematic | kStaticTrigger | kBodyTrigger;

inline int MaskFor(int group) {
    switch (group) {
    case kStatic:
        return kDynamic | kBodyTrigger;
    case kKinematic:
        return kDynamic | kStaticTrigger | kBodyTrigger;
    case kStaticTrigger:
        return kDynamic | kKinematic | kBodyTrigger;
    default:
        return kAllGroups;
    }
}

// Groups, and parts of one body kept apart (each Bullet object carries its body's serial, 0 static).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
            return false;
        }
        const int b0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
        const int b1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
        return b0 == 0 || b0 != b1;
    }
};

constexpr btScalar kMinScale = btScalar(1e-4); // shapes never collapse to nothing
constexpr btScalar kMinExtent = btScalar(1e-4);
constexpr btScalar kHullMargin = btScalar(0.01);  // Bullet inflates hulls by their margin
constexpr btScalar kSleepLinear = btScalar(0.1);  // m/s
constexpr btScalar kSleepAngular = btScalar(0.1); // rad/s
constexpr int64_t kMoverSteps = 50;               // "moved lately": within this many steps (1 s)
constexpr size_t kMaxRecordedRays = 4096;
constexpr btScalar kParkedAt = btScalar(1e7); // bounds of a body without a solid (metres)
constexpr btScalar kShortRay = btScalar(20);   // rays up to this long look for leaves by their box
constexpr size_t kRebuildTreeAfter = 32;      // colliders entering at once
constexpr int64_t kTreeSettleSteps = 3;       // Bullet moves still proxies to their tree after 2 steps

inline btVector3 AbsScale(const Transform& t) {
    const Vector3 s = t.LossyScale();
    btVector3 r(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    r.setMax(btVector3(kMinScale, kMinScale, kMinScale));
    return r;
}

inline uint64_t ParentVersion(const Transform& t) {
    return t.Parent() != nullptr ? t.Parent()->Version() : 0;
}

inline void NotePlacedSphere(ColliderProxy& p) {
    const Transform& t = *p.transform;
    p.spunInPlace = true;
    p.placedParentVersion = ParentVersion(t);
    p.placedLocalPosition = t.LocalPosition();
    p.placedLocalScale = t.LocalScale();
}

inline btVector3 Abs(const btVector3& v) {
    return btVector3(std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z()));
}

inline btTransform TransformPose(const Transform& t) {
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

inline uint64_t PairKey(uint32_t lo, uint32_t hi) {
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

inline std::string PathOf(const Collider& c) {
    return c.GetGameObject().HierarchyPath();
}

// A body without a solid (a hair piece: a mass on a joint) has nothing to touch: it pairs with
// nothing, so that the pair search and the rays pass it by.
inline int BodyMask(const BodyProxy& b) {
    return b.solids.empty() ? 0 : MaskFor(b.kinematic ? kKinematic : kDynamic);
}

template <class T> inline void EraseValue(std::vector<T*>& list, T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// A body's empty compound: it has no collider.
inline bool Shapeless(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    return shape != nullptr && shape->isCompound() &&
           static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0;
}

} // namespace engine::detail

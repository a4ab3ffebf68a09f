#pragma once
// Queries of the physics world: ray casts and sphere tests against a layer mask, and the world's
// settings. Queries see a collider or body where its transform stands if it moved within the last
// second (a kinematic body counts as moved when it is added); one that had been still for longer,
// or a static collider only just added, that is then moved by hand is seen at its new place after
// the next physics step or SyncTransforms().
//
// Rays do not hit a collider they start inside, nor mesh triangles from behind. Trigger colliders
// are hit unless the query (or, for UseGlobal, the world's setting) says to ignore them.
// Steady queries do not allocate (result vectors keep their capacity).

#include "engine/base/Math.h"

#include <limits>
#include <vector>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point{0.f};
    Vector3 normal{0.f}; // unit, of the surface hit, facing the ray
    float distance = 0.f;
    Collider* collider = nullptr;
    int triangleIndex = -1; // mesh colliders: the triangle hit; -1 otherwise

    // The collider's body (nullptr when static), object and transform.
    Rigidbody* GetRigidbody() const;
    GameObject& GetGameObject() const;
    // The body's transform, or the collider's when it is static.
    Transform& GetTransform() const;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr int kAllLayers = -1;
    static constexpr int kDefaultRaycastLayers = ~(1 << 2); // all but "Ignore Raycast"

    // Nearest hit along the ray within maxDistance on the layers of layerMask. A zero direction or a
    // negative distance hits nothing.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                        RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray meets (one hit each), nearest first; `hits` is cleared first.
    static int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                          std::vector<RaycastHit>& hits,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere, in a stable order; `results` is cleared first.
    static int OverlapSphere(const Vector3& center, float radius, int layerMask,
                             std::vector<Collider*>& results,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& center, float radius, int layerMask,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Metres per second squared; (0, -9.81, 0) by default.
    static Vector3 Gravity();
    static void SetGravity(const Vector3& gravity);
    // Whether queries with UseGlobal hit trigger colliders (true by default).
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // Brings every collider and body to its transform now.
    static void SyncTransforms();
};

} // namespace engine

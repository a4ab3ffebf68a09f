#pragma once
// A breakable wall: a root object whose children are rigid-body pieces, with one collider
// (`detectionCollider`) that stops the racers and that the breaker's punch ray hits. Intact, the
// pieces are kinematic; Explode throws them apart, each shrinks away after a random delay and is
// then hidden; Reset puts every piece back at the pose recorded by Init.
//
// The race game manager calls Init once for every wall of every level after load, and Reset at
// every new game for every active wall. The breaker calls Explode with the point its ray hit.

#include "core/things/SoundSettings.h"

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <vector>

namespace engine {
class Collider;
class Rigidbody;
class Transform;
} // namespace engine

class Destructables : public engine::Component {
public:
    engine::Collider* detectionCollider = nullptr; // editor-set
    std::vector<engine::Rigidbody*> _rigidbodies;  // the pieces, found by Init
    std::vector<engine::Vector3> childsInitPos;    // each piece's starting position (world)
    std::vector<engine::Quaternion> childInitRot;  // each piece's starting rotation (world)
    engine::Transform* explosionPos = nullptr;     // where the punch effect is spawned; editor-set
    bool alreadyUsed = false;
    SoundSettings breakSound; // played at the wall when it explodes; editor-set (None: silent)

    // Strength, radius and upward modifier of the blast every piece receives, and the push along
    // the course that follows it.
    static constexpr float kExplosionForce = 250.f;
    static constexpr float kExplosionRadius = 200.f;
    static constexpr float kUpwardsModifier = 1.f;

    // Collects the pieces' rigid bodies (the children's, inactive ones included), records their
    // poses and makes every piece kinematic. Calling it again records the poses afresh.
    void Init();
    // The wall whole again: detection collider on, every piece active, unscaled, at its recorded
    // pose, kinematic, without gravity and still; running shrink tweens are ended without their
    // callbacks.
    void Reset();
    // Once per new game: the later calls do nothing. The blast is always kExplosionForce; the
    // argument does not change it (the breaker's value is not tuned against this wall).
    void Explode(float explosionForce, const engine::Vector3& explosionPosition);
    void testExplosion() {}
};

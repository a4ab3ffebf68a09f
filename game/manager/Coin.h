#pragma once
// A coin on the course: it spins, and the first racer to touch it takes it. The player's racer
// (tagged "Player") gains one unit of hard currency and a light haptic; the rival (tagged "Ai")
// takes it away without earning anything. Taking it plays the collection: an effect, the coin
// rises by one unit over 0.1 s and disappears. Reset at every new game (by the level manager)
// brings it back.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/routine/Routine.h"

namespace engine {
class Collider;
} // namespace engine

class Coin : public engine::Component {
public:
    engine::Template coinCollectFx;        // optional
    float speed = 0.f;                     // spin, degrees per second about its own x axis
    engine::Collider* collider = nullptr;  // its trigger
    engine::Component* renderer = nullptr; // what draws it; enabled and disabled only
    engine::Vector3 startPos{0.f};

    static constexpr float kRiseDuration = 0.1f;
    static constexpr float kEffectLifetime = 2.f;

    // Records the starting position. Once, after load.
    void Init();
    // Stops the collection, back at the starting position, drawn and touchable.
    void Reset();
    // Taken since the last Reset (the collection has started).
    bool IsTaken() const { return _taken; }

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // Spawns the collection effect at the coin.
    void collect();
    engine::Routine collectCrtn();

private:
    bool _taken = false;
    // The last frame's turn: frames of one length turn a coin by the same rotation.
    float _turnAngle = 0.f;
    engine::Quaternion _turn{1.f, 0.f, 0.f, 0.f};
};

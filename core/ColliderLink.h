#pragma once
// Placed next to a collider or trigger volume of a pooled thing: forwards the physics notices of
// that object to the game-specific manager, so that every gameplay reaction to a contact is
// decided in one place.

#include "engine/object/Component.h"

#include <string>

class BaseThing;
namespace engine {
class Collider;
struct Collision;
class GameObject;
} // namespace engine

class ColliderLink : public engine::Component {
public:
    BaseThing* Owner = nullptr;               // the thing this collider belongs to
    engine::Collider* colliderLinked = nullptr; // the collider it reports for

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // "[ColLink] Owner: <owner> (col: <path>)", or "[ColLink] OWNER NOT SET! me: <path>".
    std::string ToString() const;

    static engine::GameObject& ObjectOf(engine::Collider& collider);
    static engine::GameObject& ObjectOf(const engine::Collision& collision);
};

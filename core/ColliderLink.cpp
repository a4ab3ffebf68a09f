/*
 * Hands physics notices of one object to the core game manager, which passes them on to the
 * game-specific manager. The notices share one guard that drops them while either manager is
 * absent, and ObjectOf turns the engine's collider types into game objects for the receiving side.
 */
#include "core/ColliderLink.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/things/BaseThing.h"

#include "engine/object/GameObject.h"

#include <stdexcept>

#if __has_include("engine/physics/Collider.h")
#include "engine/physics/Collider.h"
// Selects the ObjectOf bodies at the end of the file, since the collider types are complete only
// with this header.
#define RACE_HAS_PHYSICS 1
#endif

namespace {
// Null when there is no core or the core has no specific manager. Both must be checked here
// because the core's forwarding methods dereference GameManagerSpecific without a test.
BaseGameManager* Specific() {
    CoreGameManager* core = CoreGameManager::Instance();
    return core != nullptr ? core->GameManagerSpecific : nullptr;
}
} // namespace

void ColliderLink::OnTriggerEnter(engine::Collider& other) {
    if (Specific() != nullptr) {
        CoreGameManager::Instance()->OnFinalTriggerEnter(*this, other);
    }
}

void ColliderLink::OnTriggerStay(engine::Collider& other) {
    if (Specific() != nullptr) {
        CoreGameManager::Instance()->OnFinalTriggerStay(*this, other);
    }
}

void ColliderLink::OnCollisionEnter(const engine::Collision& collision) {
    if (Specific() != nullptr) {
        CoreGameManager::Instance()->OnFinalCollisionEnter(*this, collision);
    }
}

std::string ColliderLink::ToString() const {
    if (Owner == nullptr) {
        return "[ColLink] OWNER NOT SET! me: " + GetGameObject().HierarchyPath();
    }
    return "[ColLink] Owner: " + Owner->Name() + " (col: " + GetGameObject().HierarchyPath() + ")";
}

#ifdef RACE_HAS_PHYSICS
engine::GameObject& ColliderLink::ObjectOf(engine::Collider& collider) { return collider.GetGameObject(); }
// Resolves to the object of the collider stored in the collision, so that pointer must be set.
engine::GameObject& ColliderLink::ObjectOf(const engine::Collision& collision) {
    return collision.collider->GetGameObject();
}
#else
// Without the physics facility no collider exists, so nothing can reach these.
engine::GameObject& ColliderLink::ObjectOf(engine::Collider&) { throw std::logic_error("no physics"); }
engine::GameObject& ColliderLink::ObjectOf(const engine::Collision&) { throw std::logic_error("no physics"); }
#endif

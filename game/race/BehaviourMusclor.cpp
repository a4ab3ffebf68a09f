/*
 * Looks ahead for a breakable wall before each movement step and, on finding one, starts a delayed
 * routine that explodes it while the racer keeps moving. While destroyRoutine is running further
 * hits are ignored, so a wall that stays in reach for many frames is not punched on each of them.
 * Init must run first, since the ray uses the mask set there.
 */
#include "game/race/BehaviourMusclor.h"

#include "game/race/RaceLinks_internal.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"

using engine::Vector3;

namespace {
constexpr float kPunchRayHeight = 1.f;
constexpr float kPunchRayLength = 1.5f;
constexpr float kPunchDelay = 0.2f;
constexpr float kHardLandingSpeed = 10.f;
// The force Destructables::Explode is called with; the wall applies its own fixed force.
constexpr float kExplosionForce = 250.f;
} // namespace

void BehaviourMusclor::Init() {
    BehaviourBase::Init();
    // Must follow the base call, whose mask it replaces.
    idleLayerMask = engine::LayerMask::GetMask("Ground", "Wall");
    destructibleMask = engine::LayerMask::GetMask("Destructible");
}

void BehaviourMusclor::behaviourUpdate() {
    frontDetectionCheck();
    BehaviourBase::behaviourUpdate();
}

void BehaviourMusclor::frontDetectionCheck() {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(Position() + Vector3(0.f, kPunchRayHeight, 0.f), GetTransform().Right(),
                                  kPunchRayLength, destructibleMask, hit)) {
        return;
    }
    Destructables* wall = race::links::FindDestructables(hit.collider->GetGameObject());
    if (wall == nullptr) {
        engine::Log::Error("[Behaviour] " + hit.collider->GetGameObject().HierarchyPath() +
                           " is on the Destructible layer but belongs to no breakable wall");
        return;
    }
    if (destroyRoutine.IsRunning()) {
        return;
    }
    destroyRoutine = engine::StartRoutine(*this, punchRoutine(wall, hit.point));
    if (animator != nullptr) {
        animator->SetTrigger("punch");
    }
}

engine::Routine BehaviourMusclor::punchRoutine(Destructables* wall, Vector3 hitPoint) {
    co_await engine::WaitForSeconds{kPunchDelay};
    // A wall without an explosion position loses only the effect; it still explodes.
    if (const engine::Transform* at = race::links::ExplosionPos(*wall)) {
        SpawnEffect(punchFx, at->Position() + Vector3(0.f, 1.f, 0.f), engine::math::Euler(0.f, -90.f, 0.f));
    }
    race::links::Explode(*wall, kExplosionForce, hitPoint);
    destroyRoutine = {};
}

void BehaviourMusclor::onGroundHit() {
    // The length ignores direction: a velocity of (0, -12, 0) counts as 12 and raises the effect,
    // while exactly 10 does not.
    if (glm::length(velocity) > kHardLandingSpeed) {
        SpawnEffect(groundHitFx, Position(), engine::math::Euler(-90.f, 0.f, 0.f));
    }
}

/*
 * Adds a steady climb after the shared movement step and picks the horizontal speed from short
 * vertical rays at the racer's position. The tornado is set when a state is handed over and again
 * at each state change, then hidden when the form is left.
 */
#include "game/race/BehaviourFlyer.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Physics.h"

using engine::Vector3;

namespace {
constexpr float kDownRayLength = 0.8f;
constexpr float kTopRayLength = 1.f;
} // namespace

void BehaviourFlyer::ShowTornado(bool show) {
    if (tornadeFx != nullptr) {
        tornadeFx->SetActive(show);
    }
}

void BehaviourFlyer::onActivate(BehaviourState newState) {
    BehaviourBase::onActivate(newState);
    if (newState == BehaviourState::Swimming) {
        waterHasReachVelZero = false;
    }
    ShowTornado(newState == BehaviourState::Falling || newState == BehaviourState::Swimming);
}

void BehaviourFlyer::behaviourUpdate() {
    BehaviourBase::behaviourUpdate();
    // With yGravity 3 and boost 2, a frame of 0.02 s lifts the racer by 0.1 units.
    Translate(Vector3(0.f, (yGravity + boost) * engine::Time::DeltaTime(), 0.f));
}

void BehaviourFlyer::doOnStateChange() {
    ShowTornado(state == BehaviourState::Falling);
}

void BehaviourFlyer::onCharacterTypeChange() {
    BehaviourBase::onCharacterTypeChange();
    ShowTornado(false);
}

float BehaviourFlyer::getCurrentSpeed() {
    const Vector3 position = Position();
    engine::RaycastHit hit;
    // Ground below is tested first, so in a low passage the ceiling speed is not used.
    if (engine::Physics::Raycast(position, Vector3(0.f, -1.f, 0.f), kDownRayLength, raycastGroundMask, hit)) {
        return race::AngleFromUp(hit.normal) > race::kAngleTolerance ? rampSpeed : defaultSpeed;
    }
    if (engine::Physics::Raycast(position, Vector3(0.f, 1.f, 0.f), kTopRayLength, raycastGroundMask)) {
        return speedOnTouchTop;
    }
    return defaultSpeed;
}

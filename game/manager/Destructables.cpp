/*
 * Turns a wall of rigid-body pieces into debris and back. Init fills three parallel lists of
 * bodies, positions and rotations; Reset and Explode walk the same list of bodies, so Init has to
 * run before either has a piece to act on. Explode hands the pieces to physics and starts a shrink
 * tween on each, and Reset ends those tweens before it restores the recorded poses. The
 * alreadyUsed flag lets one blast through between two Resets.
 */
#include "game/manager/Destructables.h"

#include "game/manager/RaceRandom.h"

#include "core/CoreGameManager.h"
#include "core/things/SoundManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TransformTweens.h"

namespace {
constexpr float kShrinkDelayMin = 0.7f;
constexpr float kShrinkDelayMax = 1.0f;
constexpr float kShrinkDurationMin = 0.3f;
constexpr float kShrinkDurationMax = 6.0f;
const engine::Vector3 kPush{10.f, 0.f, 0.f};

void Still(engine::Rigidbody& body) {
    body.SetVelocity(engine::Vector3(0.f));
    body.SetAngularVelocity(engine::Vector3(0.f));
}
} // namespace

void Destructables::Init() {
    // Emptied together because one index has to mean the same piece in all three; a second Init
    // would otherwise append duplicates.
    _rigidbodies.clear();
    childsInitPos.clear();
    childInitRot.clear();
    // Only the pieces below the wall: a body on the root itself would be the wall, not a piece.
    for (engine::Transform* child : GetTransform().Children()) {
        child->GetGameObject().GetComponentsInChildren<engine::Rigidbody>(_rigidbodies, true);
    }
    for (engine::Rigidbody* body : _rigidbodies) {
        const engine::Transform& t = body->GetTransform();
        childsInitPos.push_back(t.Position());
        childInitRot.push_back(t.Rotation());
        body->SetIsKinematic(true);
    }
}

void Destructables::Reset() {
    engine::Log::Info("Resettting Wall");
    alreadyUsed = false;
    if (detectionCollider != nullptr) {
        detectionCollider->SetEnabled(true);
    }
    for (size_t i = 0; i < _rigidbodies.size(); ++i) {
        engine::Rigidbody& body = *_rigidbodies[i];
        engine::Transform& t = body.GetTransform();
        // Ended before the scale is set back, since a tween still running would go on shrinking
        // the restored piece.
        engine::tween::Complete(t, false);
        Still(body);
        t.GetGameObject().SetActive(true);
        t.SetLocalScale(engine::Vector3(1.f));
        t.SetPosition(childsInitPos[i]);
        t.SetRotation(childInitRot[i]);
        body.SetIsKinematic(true);
        body.SetUseGravity(false);
    }
}

void Destructables::Explode(float /*explosionForce*/, const engine::Vector3& explosionPosition) {
    if (alreadyUsed) {
        return;
    }
    alreadyUsed = true;
    if (detectionCollider != nullptr) {
        detectionCollider->SetEnabled(false);
    }
    if (CoreGameManager* core = CoreGameManager::Instance();
        core != nullptr && core->SoundManager != nullptr) {
        core->SoundManager->PlayFromTransformLocalNeutral(breakSound, GetTransform());
    }
    for (engine::Rigidbody* piece : _rigidbodies) {
        // Made dynamic before the forces below, which a kinematic body would not respond to.
        piece->SetIsKinematic(false);
        piece->SetUseGravity(true);
        piece->AddExplosionForce(kExplosionForce, explosionPosition, kExplosionRadius, kUpwardsModifier,
                                 engine::ForceMode::Force);
        piece->AddForce(kPush, engine::ForceMode::Impulse);
        // Delay and duration add up, so a piece is hidden between 0.7 + 0.3 = 1 s and 1 + 6 = 7 s
        // after the blast.
        const float delay = RaceRandomRange(kShrinkDelayMin, kShrinkDelayMax);
        const float duration = RaceRandomRange(kShrinkDurationMin, kShrinkDurationMax);
        engine::tween::Scale(piece->GetTransform(), 0.f, duration).SetDelay(delay).OnComplete([piece] {
            piece->GetGameObject().SetActive(false);
            piece->SetIsKinematic(true);
            piece->SetUseGravity(false);
            Still(*piece);
        });
    }
}

/*
 * Spins a coin until a racer's contact sets `_taken`, then lifts and hides it in a short routine.
 * `_taken` links the two: later contacts are ignored while it is set, and Reset clears it. Init
 * must run before the first Reset or pickup, since both place the coin relative to `startPos`.
 */
#include "game/manager/Coin.h"

#include "game/manager/FrameworkCalls.h"

#include "core/CoreGameManager.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/sdk/Haptics.h"

namespace {
// The racer a collider belongs to: its body's object when it has one, else its own.
engine::GameObject& RacerObject(engine::Collider& other) {
    if (engine::Rigidbody* body = other.AttachedRigidbody()) {
        return body->GetGameObject();
    }
    return other.GetGameObject();
}
// The tag may sit on the touching collider's own object or on the object that holds its body;
// either counts.
bool Tagged(engine::Collider& other, std::string_view tag) {
    return other.GetGameObject().CompareTag(tag) || RacerObject(other).CompareTag(tag);
}
} // namespace

void Coin::Init() {
    startPos = GetTransform().Position();
}

void Coin::Reset() {
    // Comes first: a collection still running would go on moving the coin and then stop drawing
    // it, undoing the lines below.
    engine::StopAllRoutines(*this);
    _taken = false;
    GetTransform().SetPosition(startPos);
    if (renderer != nullptr) {
        renderer->SetEnabled(true);
    }
    if (collider != nullptr) {
        collider->SetEnabled(true);
    }
}

void Coin::Update() {
    engine::Transform& t = GetTransform();
    const float angle = speed * engine::Time::DeltaTime();
    // The rotation is rebuilt when the speed or frame length changes; at 90 degrees per second a
    // 0.02 s frame turns 1.8 degrees.
    if (angle != _turnAngle) {
        _turnAngle = angle;
        _turn = engine::math::AngleAxis(angle, engine::math::Right());
    }
    t.SetLocalRotation(t.LocalRotation() * _turn);
}

void Coin::OnTriggerEnter(engine::Collider& other) {
    // Two colliders of one racer, or both racers in one step, must not take the coin twice.
    if (_taken) {
        return;
    }
    if (Tagged(other, "Player")) {
        _taken = true;
        CoreGameManager* core = CoreGameManager::Instance();
        racecalls::GainHardCurrency(core != nullptr ? core->CurrencyManager() : nullptr, 1);
        engine::sdk::GetHaptics().LightImpact();
        engine::StartRoutine(*this, collectCrtn());
    } else if (Tagged(other, "Ai")) {
        _taken = true;
        engine::StartRoutine(*this, collectCrtn());
    }
}

void Coin::collect() {
    if (coinCollectFx) {
        engine::GameObject& fx =
            engine::Instantiate(coinCollectFx, GetGameObject().GetScene(), GetTransform().Position(),
                                engine::math::Euler(-90.f, 0.f, 0.f));
        engine::Destroy(fx, kEffectLifetime);
    }
}

engine::Routine Coin::collectCrtn() {
    collect();
    if (collider != nullptr) {
        collider->SetEnabled(false);
    }
    const engine::Vector3 start = startPos;
    const engine::Vector3 end = startPos + engine::Vector3(0.f, 1.f, 0.f);
    float elapsed = 0.f;
    while (elapsed < kRiseDuration) {
        elapsed += engine::Time::DeltaTime();
        // With 0.05 s frames the coin is half a unit up on the first pass and a full unit up on
        // the second, which ends the loop.
        GetTransform().SetPosition(engine::math::Lerp(start, end, elapsed / kRiseDuration));
        co_await engine::NextFrame{};
    }
    if (renderer != nullptr) {
        renderer->SetEnabled(false);
    }
    co_await engine::NextFrame{};
}

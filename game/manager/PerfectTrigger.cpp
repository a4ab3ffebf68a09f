/*
 * Measures how long the player has been inside a zone and judges the next form switch by it.
 * OnTriggerEnter hands the zone to the racer's Controller, OnTriggerStay adds up time, and
 * onSwitchPerfect compares that time and the chosen form with what the zone asks for. Init must
 * run first, since it rearms the zone and clears the time. In a tutorial zone, entry also starts
 * waitFrame, which ends in slow motion that onSwitchPerfect stops.
 */
#include "game/manager/PerfectTrigger.h"

#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"
#include "game/manager/UIManager.h"

#include "game/race/Controller.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiElements.h"

namespace {
// Time inside the zone is a sum of physics steps; a switch made exactly at the end of the window
// must not miss it by the rounding of that sum.
constexpr float kWindowTolerance = 1e-4f;

// A racer may have colliders on child objects, so the object with the rigid body stands for the
// racer when there is one.
engine::GameObject& RacerObject(engine::Collider& other) {
    if (engine::Rigidbody* body = other.AttachedRigidbody()) {
        return body->GetGameObject();
    }
    return other.GetGameObject();
}

bool IsPlayer(engine::Collider& other) {
    return other.GetGameObject().CompareTag("Player") || RacerObject(other).CompareTag("Player");
}

CustomGame::GameManager* Game() {
    return CustomGame::GameManager::Instance();
}
} // namespace

void PerfectTrigger::Init() {
    alreadyUsed = false;
    timer = 0.f;
    _lastStayStep = -1;
    for (size_t i = 0; i < iconesLeft.size(); ++i) {
        const bool wanted = static_cast<int>(i) == static_cast<int>(wantedType);
        if (iconesLeft[i] != nullptr) {
            iconesLeft[i]->GetGameObject().SetActive(wanted);
        }
        // The right list is bounds-checked on its own, as the loop runs over the left one's
        // length.
        if (i < iconesRight.size() && iconesRight[i] != nullptr) {
            iconesRight[i]->GetGameObject().SetActive(wanted);
        }
    }
}

void PerfectTrigger::OnTriggerEnter(engine::Collider& other) {
    if (alreadyUsed || !IsPlayer(other)) {
        return;
    }
    Controller* controller = RacerObject(other).GetComponent<Controller>();
    if (controller == nullptr) {
        controller = other.GetGameObject().GetComponent<Controller>();
    }
    if (controller == nullptr) {
        return;
    }
    // Set only once a Controller is found, so a tagged collider without one does not use the zone
    // up.
    alreadyUsed = true;
    controller->CurrentPerfectTrigger = this;
    if (showTuto) {
        if (CustomGame::GameManager* game = Game(); game != nullptr && game->lvlManager != nullptr) {
            game->lvlManager->initButtonTuto();
        }
        engine::StartRoutine(*this, waitFrame(controller));
    }
}

void PerfectTrigger::OnTriggerStay(engine::Collider& other) {
    if (!IsPlayer(other)) {
        return;
    }
    // One count per physics step, however many of the racer's colliders are inside.
    const int64_t step = engine::PhysicsWorld::Instance().StepCount();
    if (step == _lastStayStep) {
        return;
    }
    // With steps of 0.02 s, two colliders inside give two calls but add 0.02, not 0.04.
    _lastStayStep = step;
    timer += engine::Time::DeltaTime();
}

// The hand is placed one frame after the buttons were shown and slow motion starts a frame later;
// `ctrl` must stay alive over both waits.
engine::Routine PerfectTrigger::waitFrame(Controller* ctrl) {
    co_await engine::NextFrame{};
    CustomGame::GameManager* game = Game();
    if (game != nullptr && game->uiManager != nullptr && game->uiManager->tutoHand != nullptr &&
        game->lvlManager != nullptr) {
        const auto index = static_cast<size_t>(wantedType);
        if (index < game->lvlManager->allSwitchButtons.size() &&
            game->lvlManager->allSwitchButtons[index] != nullptr) {
            const engine::Vector3 button =
                game->lvlManager->allSwitchButtons[index]->GetTransform().Position();
            game->uiManager->tutoHand->SetPosition(button + engine::Vector3(0.f, kHandAboveButton, 0.f));
        }
    }
    co_await engine::NextFrame{};
    ctrl->startTutoSlowMo(wantedType);
}

bool PerfectTrigger::onSwitchPerfect(CharacterType type, Controller* player) {
    if (player == nullptr) {
        return false;
    }
    // Ended before the verdict, so a wrong or late switch also releases the slow motion.
    if (showTuto) {
        player->endSlowMo();
    }
    // With a limit of 0.5, a time of 0.50005 still passes and 0.52 fails.
    if (timer > timeReactionMaxForPerfect + kWindowTolerance || type != wantedType) {
        return false;
    }
    engine::Log::Info("PERFECTT");
    const engine::Vector3 position = player->GetTransform().Position();
    CustomGame::GameManager* game = Game();
    if (game != nullptr && game->uiManager != nullptr) {
        const engine::Camera* camera = engine::Camera::Main();
        // The badge is projected from 2.5 units above the racer's position.
        const engine::Vector3 above = position + engine::Vector3(0.f, 2.5f, 0.f);
        game->uiManager->spawnPerfectOnScreen(camera != nullptr ? camera->WorldToScreenPoint(above)
                                                                : engine::Vector3(0.f));
    }
    if (perfectFx) {
        engine::GameObject& fx = engine::Instantiate(perfectFx, GetGameObject().GetScene(), position,
                                                     engine::math::Euler(-90.f, 0.f, 0.f));
        engine::Destroy(fx, kEffectLifetime);
    }
    return true;
}

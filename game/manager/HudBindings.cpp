#include "game/manager/HudBindings.h"

#include "game/manager/CanvasManager.h"
#include "game/manager/GameManager.h"
#include "game/manager/UIManager.h"

#include "core/CoreGameManager.h"

#include "engine/anim/Animator.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

void HudScreenAnimations::Play(const char* parameter, engine::GameObject* screen, Screen& state,
                               void (CanvasManager::*onHidden)()) {
    if (screen == nullptr) {
        return;
    }
    const bool shown = animator->GetBool(parameter);
    if (shown) {
        state.hiding = false;
        if (!screen->ActiveSelf()) {
            screen->SetActive(true);
        }
        return;
    }
    if (!screen->ActiveSelf()) {
        state.hiding = false;
        return;
    }
    if (!state.hiding) {
        state.hiding = true;
        state.hideLeft = kHideDuration;
        return;
    }
    state.hideLeft -= engine::Time::UnscaledDeltaTime();
    if (state.hideLeft <= 0.f) {
        state.hiding = false;
        (canvas->*onHidden)();
    }
}

void HudScreenAnimations::LateUpdate() {
    if (canvas == nullptr || animator == nullptr) {
        return;
    }
    Play(CanvasManager::kShowScreenPlay, canvas->StartObjectSpawned, _play,
         &CanvasManager::AnimEventHidePlay);
    Play(CanvasManager::kShowScreenEnd, canvas->EndObjectSpawned, _end, &CanvasManager::AnimEventHideEnd);
    Play(CanvasManager::kShowTuto, canvas->TutoObjectSpawned, _tuto, &CanvasManager::AnimEventHideTuto);
    if (header != nullptr) {
        header->alpha = animator->GetBool(CanvasManager::kShowHeader) ? 1.f : 0.f;
    }
}

void RaceTouchBinding::Update() {
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    if (game == nullptr || core == nullptr || game->hasTouchScreen) {
        return;
    }
    bool touched = engine::Input::GetMouseButtonDown(0);
    for (int i = 0; i < engine::Input::TouchCount() && !touched; ++i) {
        touched = engine::Input::GetTouch(i).phase == engine::TouchPhase::Began;
    }
    if (!touched || !core->IsGameRunning()) {
        return;
    }
    game->onPlayerTouch();
    if (game->uiManager != nullptr) {
        game->uiManager->toggleSwitchButton(true);
    }
}

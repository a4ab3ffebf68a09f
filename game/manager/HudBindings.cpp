#include "game/manager/HudBindings.h"

#include "game/manager/CanvasManager.h"
#include "game/manager/GameManager.h"
#include "game/manager/UIManager.h"

#include "core/CoreGameManager.h"
#include "core/TutorialManager.h"
#include "core/things/SoundManager.h"

#include "engine/anim/Animator.h"
#include "engine/base/Math.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <string>

namespace {

// The input manager's reading of the playable area, for a finger as well as the mouse (a finger of
// a bot or a phone does not move the mouse pointer). A button that cannot be pressed there (in a
// hidden panel) does not hold the touch back.
bool InPlayableArea(const InputManager& input, const engine::Vector2& at) {
    for (const engine::RectTransform* rect : input.allUIRect) {
        if (rect == nullptr || !rect->GetGameObject().ActiveInHierarchy()) {
            continue;
        }
        const auto* button = rect->GetGameObject().GetComponent<engine::Button>();
        if (button != nullptr && !button->IsInteractableInHierarchy()) {
            continue;
        }
        if (engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, at)) {
            return false;
        }
    }
    return true;
}

float Eased(float shown) {
    return engine::math::SmoothStep(0.f, 1.f, shown);
}

} // namespace

void HudScreenAnimations::Apply(engine::GameObject& screen, const Screen& state) {
    const float e = Eased(state.shown);
    if (auto* group = screen.GetComponent<engine::CanvasGroup>()) {
        group->alpha = e;
        group->interactable = !state.hiding;
        group->blocksRaycasts = !state.hiding;
    }
    const float zoom = engine::math::LerpUnclamped(state.hiding ? kHideZoom : kShowZoom, 1.f, e);
    screen.GetTransform().SetLocalScale({zoom, zoom, 1.f});
}

int HudScreenAnimations::Play(const char* parameter, engine::GameObject* screen, Screen& state,
                              void (CanvasManager::*onHidden)()) {
    if (screen == nullptr) {
        return 0;
    }
    const float dt = engine::Time::UnscaledDeltaTime();
    int change = 0;
    if (animator->GetBool(parameter)) {
        if (!screen->ActiveSelf() || state.hiding) {
            if (!screen->ActiveSelf()) {
                state.shown = 0.f;
                screen->SetActive(true);
                change = 1;
            }
            state.hiding = false;
        }
        state.shown = std::min(1.f, state.shown + dt / kShowDuration);
        Apply(*screen, state);
        return change;
    }
    if (!screen->ActiveSelf()) {
        state = Screen{};
        return 0;
    }
    change = state.hiding ? 0 : -1;
    state.hiding = true;
    state.shown = std::max(0.f, state.shown - dt / kHideDuration);
    Apply(*screen, state);
    if (state.shown <= 0.f) {
        state = Screen{};
        (canvas->*onHidden)();
    }
    return change;
}

void HudScreenAnimations::Sound(SoundSettings& sound) {
    CoreGameManager* core = CoreGameManager::Instance();
    if (core != nullptr && core->SoundManager != nullptr) {
        core->SoundManager->PlayFromTransformLocalNeutral(sound, GetTransform());
    }
}

void HudScreenAnimations::LateUpdate() {
    if (canvas == nullptr || animator == nullptr) {
        return;
    }
    const int start = Play(CanvasManager::kShowScreenPlay, canvas->StartObjectSpawned, _play,
                           &CanvasManager::AnimEventHidePlay);
    Play(CanvasManager::kShowScreenEnd, canvas->EndObjectSpawned, _end, &CanvasManager::AnimEventHideEnd);
    const int tuto =
        Play(CanvasManager::kShowTuto, canvas->TutoObjectSpawned, _tuto, &CanvasManager::AnimEventHideTuto);
    if (start > 0) {
        Sound(showSound);
    } else if (start < 0 || tuto < 0) {
        Sound(hideSound);
    }

    const float dt = engine::Time::UnscaledDeltaTime();
    if (header != nullptr) {
        const bool shown = animator->GetBool(CanvasManager::kShowHeader);
        _header.hiding = !shown;
        _header.shown =
            std::clamp(_header.shown + (shown ? dt / kShowDuration : -dt / kHideDuration), 0.f, 1.f);
        const float e = Eased(_header.shown);
        header->alpha = e;
        header->interactable = shown;
        header->blocksRaycasts = shown;
        header->GetTransform().SetLocalPosition({0.f, (1.f - e) * kHeaderRise, 0.f});
    }
    if (engine::GameObject* settings = canvas->SettingsScreen) {
        if (settings->ActiveSelf()) {
            if (!_settingsOpen) {
                Sound(showSound);
            }
            _settings.shown = std::min(1.f, _settings.shown + dt / kShowDuration);
            Apply(*settings, _settings);
            _settingsOpen = true;
        } else {
            if (_settingsOpen) {
                Sound(hideSound);
            }
            _settingsOpen = false;
            _settings = Screen{};
        }
    }
}

void HudButtonTint::LateUpdate() {
    if (button == nullptr) {
        return;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i] != nullptr) {
            images[i]->color = button->interactable ? colors[i] : disabled[i];
        }
    }
}

void HudButtonRow::LateUpdate() {
    engine::Transform& row = GetTransform();
    const int count = row.ChildCount();
    _kinds.resize(static_cast<size_t>(count));
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        engine::Transform& child = row.GetChild(i);
        engine::GameObject& object = child.GetGameObject();
        ChildKind& kind = _kinds[static_cast<size_t>(i)];
        if (kind.child != &child || kind.components != object.Components().size()) {
            kind.child = &child;
            kind.components = object.Components().size();
            kind.button = object.GetComponent<engine::Button>() != nullptr;
        }
        shown += kind.button && object.ActiveSelf() ? 1 : 0;
    }
    float x = -0.5f * step * static_cast<float>(shown - 1);
    for (int i = 0; i < count; ++i) {
        engine::Transform& child = row.GetChild(i);
        if (_kinds[static_cast<size_t>(i)].button && child.GetGameObject().ActiveSelf()) {
            const engine::Vector3 p = child.LocalPosition();
            if (p.x != x) {
                child.SetLocalPosition({x, p.y, p.z});
            }
            x += step;
        }
    }
}

void HudTutoPicture::OnEnable() {
    CoreGameManager* core = CoreGameManager::Instance();
    InfoTutorial* tutorial = core != nullptr && core->TutoManager != nullptr
                                 ? core->TutoManager->TutorialFor(kTutorialKey)
                                 : nullptr;
    const engine::Sprite* sprite = tutorial != nullptr ? tutorial->assetPopup.Sprite() : nullptr;
    _loaded = sprite != nullptr && picture != nullptr;
    if (_loaded) {
        picture->sprite = *sprite;
        picture->color = engine::Color::White();
    }
    if (drawing != nullptr) {
        drawing->SetActive(!_loaded);
    }
}

void HudTutoPicture::OnDisable() {
    if (!_loaded) {
        return;
    }
    _loaded = false;
    if (picture != nullptr) {
        picture->sprite = {};
        picture->color = engine::Color::Clear();
    }
    CoreGameManager* core = CoreGameManager::Instance();
    if (InfoTutorial* tutorial = core != nullptr && core->TutoManager != nullptr
                                     ? core->TutoManager->TutorialFor(kTutorialKey)
                                     : nullptr) {
        tutorial->assetPopup.UnloadSprite(false);
    }
}

void HudScreenPoint::Place() {
    engine::Transform* parent = GetTransform().Parent();
    engine::UiFrame frame;
    if (parent == nullptr || !engine::RectTransformUtility::FrameOf(parent->GetGameObject(), frame)) {
        return;
    }
    _placed = true;
    const engine::Vector3 atPixels = GetTransform().Position() - parent->Position();
    const glm::vec3 local = glm::inverse(frame.toScreen) * glm::vec3(atPixels.x, atPixels.y, 1.f);
    GetTransform().SetLocalPosition({local.x, local.y, 0.f});
}

void HudLevelLabel::LateUpdate() {
    CoreGameManager* core = CoreGameManager::Instance();
    if (text == nullptr || core == nullptr) {
        return;
    }
    const int level = core->RealLevel();
    if (level != _shown) {
        _shown = level;
        text->text = "LEVEL " + std::to_string(level);
    }
}

void RaceTouchBinding::Update() {
    CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    if (game == nullptr || core == nullptr || game->hasTouchScreen) {
        return;
    }
    bool touched = engine::Input::GetMouseButtonDown(0);
    engine::Vector2 at = engine::Input::MousePosition();
    for (int i = 0; i < engine::Input::TouchCount() && !touched; ++i) {
        const engine::Touch touch = engine::Input::GetTouch(i);
        touched = touch.phase == engine::TouchPhase::Began;
        at = touch.position;
    }
    if (!touched || !core->IsGameRunning()) {
        return;
    }
    if (canvas != nullptr && canvas->TutoObjectSpawned != nullptr &&
        canvas->TutoObjectSpawned->ActiveSelf()) {
        return;
    }
    if (core->InputManager != nullptr && !InPlayableArea(*core->InputManager, at)) {
        return;
    }
    game->onPlayerTouch();
    if (game->uiManager != nullptr) {
        game->uiManager->toggleSwitchButton(true);
    }
}

/*
 * Turns the engine's mouse and touch state into clicks, one drag at a time and a test for the
 * playable area. DoUpdate starts a drag or measures its movement, while only DoUpdateAfterAll ends
 * it, so code that runs between the two still sees the drag and its offsets in the frame of the
 * release.
 */
#include "core/things/InputManager.h"

#include "core/CoreGameManager.h"
#include "core/data/SaveManager.h"

#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

using engine::Input;

bool InputManager::IsPlatformMobile() const {
    const engine::RuntimePlatform platform = platformOverride.value_or(engine::Application::Platform());
    return platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::IPhonePlayer;
}

bool InputManager::IsTwoFingers() {
    return Input::TouchCount() == 2;
}

bool InputManager::IsClick() {
    if (IsTwoFingers()) {
        return false;
    }
    // Not a plain query: a press also restarts the timer that IsClickAndReleaseFast reads.
    _isClicked = Input::GetMouseButtonDown(0);
    if (_isClicked) {
        _timeSinceLastClickDown = 0.f;
    }
    return _isClicked;
}

bool InputManager::IsClickAndReleaseFast() const {
    if (IsTwoFingers() || _timeSinceLastClickDown > TimeMaxQuickClick) {
        return false;
    }
    return Input::GetMouseButtonUp(0);
}

bool InputManager::IsClickReleased() const {
    return Input::GetMouseButtonUp(0);
}

bool InputManager::IsNotDragging(float distMaxDragPixels) const {
    // The limit itself counts as dragging: with 10, a drag of 9 pixels still passes and one of 10
    // does not.
    return !_isDragging || glm::length(_dragOffsetTotal) < distMaxDragPixels;
}

bool InputManager::IsAdminPanelOpen() const {
    // The developer panel is open while its area is shown.
    return AdminPanelRect != nullptr && AdminPanelRect->GetGameObject().ActiveInHierarchy();
}

bool InputManager::IsInPlayableArea() {
    const engine::Vector2 p = Input::MousePosition();
    for (const engine::RectTransform* rect : allUIRect) {
        if (rect != nullptr && rect->GetGameObject().ActiveInHierarchy() &&
            engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, p)) {
            return false;
        }
    }
    if (IsAdminPanelOpen() &&
        engine::RectTransformUtility::RectangleContainsScreenPoint(*AdminPanelRect, p)) {
        return false;
    }
    // An accepted point also records the player's first interaction, so this test should only be
    // made for a real press.
    if (_game != nullptr && _game->SaveManager != nullptr && !_game->SaveManager->HasDoneFirstInteraction()) {
        _game->SaveManager->SetHasDoneFirstInteraction(true);
    }
    return true;
}

bool InputManager::IsMouseLeft() const {
    // The exact middle counts as right: on a width of 1080, x = 540 returns false.
    return Input::MousePosition().x < static_cast<float>(engine::Camera::ScreenWidth()) * 0.5f;
}

engine::Vector3 InputManager::PosClick() const {
    const engine::Vector2 p = Input::MousePosition();
    return {p.x, p.y, 0.f};
}

void InputManager::DoUpdate() {
    const bool mobile = IsPlatformMobile();
    _isHeldOneButton = Input::GetMouseButton(0) && (!mobile || Input::TouchCount() == 1);
    if (!_wasClickReleasedAfterStart && Input::GetMouseButtonUp(0)) {
        _wasClickReleasedAfterStart = true;
    }
    const float frameTime = engine::Time::DeltaTime();
    if (!_isDragging) {
        // The order of the tests matters: IsInPlayableArea has a side effect and must run only
        // after a click.
        if ((!mobile || Input::TouchCount() == 1) && IsClick() && IsInPlayableArea()) {
            StartDragging();
        }
        _timeSinceLastClickDown += frameTime;
        return;
    }
    const engine::Vector3 p = PosClick();
    // Previous minus current, so the offset runs against the pointer, and screen y goes to world
    // z. A move from x 100 to 110 in a frame of 0.02 s gives -0.2, while the total below grows by
    // +10.
    const engine::Vector3 back = _posPreviousClick - p;
    _dragOffsetLastFrame = engine::Vector3(back.x, 0.f, back.y) * frameTime;
    _dragOffsetTotal = p - _posStartDrag;
    _posPreviousClick = p;
    _timeSinceLastClickDown += frameTime;
}

void InputManager::DoUpdateAfterAll() {
    if (!_isDragging) {
        return;
    }
    // On mobile a second finger ends the drag just as lifting the only one does.
    const bool ends = IsPlatformMobile() ? Input::TouchCount() != 1 : Input::GetMouseButtonUp(0);
    if (ends) {
        StopDragging();
    }
}

void InputManager::StartDragging() {
    _isDragging = true;
    // Both positions start at the click, so the first measured movement does not jump from an
    // older drag.
    _posPreviousClick = PosClick();
    _posStartDrag = _posPreviousClick;
}

void InputManager::StopDragging() {
    _isDragging = false;
    // Cleared so that readers do not go on moving by the last offset once the drag is over.
    _dragOffsetLastFrame = engine::Vector3(0.f);
    _dragOffsetTotal = engine::Vector3(0.f);
    _frameStopDragging = static_cast<int>(engine::Time::FrameCount());
}

/*
 * Polls the pointer each Update and turns its position into a stick direction. A press places a
 * floating stick under the finger and shows it; while held, the screen point is converted into the
 * stick's own units, clamped to the radius and stored raw, and the knob is posed from it.
 * InputDirection scales the raw value on request, so the flags act at reading time. Start must run
 * first, because it finds the components and the radius on which the rest depends.
 */
#include "core/things/VirtualJoystick.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <cmath>

using engine::Input;
using engine::Vector2;

namespace {

// Screen to an element's own units (origin at its pivot); false when it is under no canvas or
// scaled to nothing.
bool ScreenToLocal(engine::GameObject& object, const Vector2& screen, Vector2& local) {
    engine::UiFrame frame;
    if (!engine::RectTransformUtility::FrameOf(object, frame) ||
        std::fabs(glm::determinant(frame.toScreen)) < 1e-12f) {
        return false;
    }
    // The third component of 1 makes the matrix's translation count, so the result is a point and
    // not a direction.
    const glm::vec3 p = glm::inverse(frame.toScreen) * glm::vec3(screen, 1.f);
    local = {p.x, p.y};
    return true;
}

} // namespace

Vector2 VirtualJoystick::InputDirection() const {
    // With radius 50, a raw (0, 25) gives (0, 0.5), and normalising turns that into (0, 1).
    // Normalising comes before the curve, so with both flags set the curve is read at length 1 for
    // every non-zero direction.
    Vector2 v = _radius > 0.f ? _inputDirection / _radius : Vector2(0.f);
    if (NormalizeInputForce) {
        const float length = glm::length(v);
        v = length > 0.f ? v / length : Vector2(0.f);
    }
    if (UseCurve) {
        v *= _iunputCurve.Evaluate(glm::length(v));
    }
    return v;
}

bool VirtualJoystick::IsVisible() const {
    return _canvasGroup != nullptr && _canvasGroup->alpha > 0.f && GetGameObject().ActiveSelf();
}

void VirtualJoystick::Show() {
    if (!IsVisible()) {
        Reset();
    }
    if (_canvasGroup != nullptr) {
        _canvasGroup->alpha = 1.f;
    }
}

void VirtualJoystick::Hide() {
    if (!FixePosition && _canvasGroup != nullptr) {
        _canvasGroup->alpha = 0.f;
    }
}

void VirtualJoystick::Reset() {
    Hide();
    CalculateRadius();
    if (FixePosition && _rectTransform != nullptr) {
        _rectTransform->anchoredPosition = _anchoredPosition;
    }
    _clickedOnJoystick = false;
    _inputDirection = Vector2(0.f);
    if (_fingerVisualizer != nullptr) {
        _fingerVisualizer->GetTransform().SetLocalPosition(engine::Vector3(0.f));
    }
}

void VirtualJoystick::CalculateRadius() {
    _radius = _rectTransform != nullptr ? _rectTransform->sizeDelta.x * 0.5f : 0.f;
}

void VirtualJoystick::Start() {
    _rectTransform = GetGameObject().GetComponent<engine::RectTransform>();
    if (_rectTransform != nullptr) {
        // Taken before Reset, which puts a fixed stick back at this very position.
        _anchoredPosition = _rectTransform->anchoredPosition;
    }
    _canvasGroup = GetGameObject().GetComponent<engine::CanvasGroup>();
    Reset();
}

Vector2 VirtualJoystick::ScreenCentre() const {
    engine::UiFrame frame;
    if (!engine::RectTransformUtility::FrameOf(GetGameObject(), frame)) {
        return Vector2(0.f);
    }
    return frame.ToScreen(Vector2(0.f));
}

void VirtualJoystick::MoveTo(const Vector2& screenPoint) {
    engine::Transform* parent = GetTransform().Parent();
    if (_rectTransform == nullptr || parent == nullptr) {
        return;
    }
    Vector2 target(0.f);
    Vector2 now(0.f);
    // Both points are expressed in the parent's units, so their difference can be added to the
    // anchored position whatever the anchors are: target (120, 40) and present (100, 40) shift the
    // stick by (20, 0).
    if (ScreenToLocal(parent->GetGameObject(), screenPoint, target) &&
        ScreenToLocal(parent->GetGameObject(), ScreenCentre(), now)) {
        _rectTransform->anchoredPosition += target - now;
    }
}

void VirtualJoystick::Update() {
    bool hasInput = false;
    Vector2 input(0.f);
    // The mouse has priority; touches are looked at only when its button is up.
    if (Input::GetMouseButton(0)) {
        hasInput = true;
        input = Input::MousePosition();
    } else if (Input::TouchCount() > 0) {
        hasInput = true;
        input = Input::GetTouch(0).position;
    }

    if (!hasInput) {
        if (_clickedOnJoystick) {
            if (!FixePosition) {
                Hide();
            }
            Reset();
        }
        return;
    }

    if (!_clickedOnJoystick) {
        if (!FixePosition) {
            MoveTo(input);
        }
        _clickedOnJoystick = true;
        // Must be read before Show: on a hidden stick Show runs Reset, which clears
        // _clickedOnJoystick again. The next frame therefore goes through this press branch once
        // more, now with the stick visible, and carries on to read the finger.
        const bool wasVisible = IsVisible();
        Show();
        if (!wasVisible) {
            return; // Show reset the stick: it takes the finger from the next frame
        }
    }

    // The finger in the stick's own units (its pivot at the origin), no longer than the radius.
    Vector2 local(0.f);
    if (!ScreenToLocal(GetGameObject(), input, local)) {
        return;
    }
    const float length = glm::length(local);
    // Shortens without turning: with radius 50, a finger at (60, 80) is 100 away, so the factor
    // 0.5 gives (30, 40).
    _inputDirection = length > _radius && length > 0.f ? local * (_radius / length) : local;

    if (_fingerVisualizer != nullptr) {
        engine::Transform& knob = _fingerVisualizer->GetTransform();
        knob.SetLocalPosition(IsCircularVisualizer
                                  ? engine::Vector3(0.f)
                                  : engine::Vector3(_inputDirection.x, _inputDirection.y, 0.f));
        // A zero direction has no angle, so the knob keeps its last one. Otherwise up (0, 1) gives
        // 0 degrees and right (1, 0) gives -90.
        if ((RotateVizualizer || IsCircularVisualizer) && glm::length(_inputDirection) > 0.f) {
            // About the view axis, so that the knob's up points along the direction.
            const float degrees = std::atan2(-_inputDirection.x, _inputDirection.y) * engine::math::kRad2Deg;
            knob.SetLocalEulerAngles({0.f, 0.f, degrees});
        }
    }
}

#pragma once
// An on-screen stick under the finger (a UI component that takes the engine's Update): while the
// pointer is held (or a finger is down) it shows, and reports the direction from its centre to the
// finger, at most 1 long. A floating stick (FixePosition false) moves under the finger when it is
// pressed and hides when released; a fixed one stays where it was placed and never hides.
//
// The object carries a RectTransform (its size gives the radius: half its width) and a CanvasGroup
// (whose alpha shows or hides it); the knob is a child rectangle. Both are found at Start.

#include "engine/anim/AnimationCurve.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

namespace engine {
class CanvasGroup;
class RectTransform;
} // namespace engine

class VirtualJoystick : public engine::Component {
public:
    // --- Editor-set ---
    bool IsCircularVisualizer = true; // the knob stays centred and turns towards the finger
    bool RotateVizualizer = false;    // turn the knob towards the finger
    bool FixePosition = true;         // the stick stays where it was placed
    bool NormalizeInputForce = false; // every non-zero direction has length 1
    bool UseCurve = false;            // the direction is scaled by _iunputCurve of its length
    engine::AnimationCurve _iunputCurve;
    engine::RectTransform* _fingerVisualizer = nullptr; // the knob

    // The direction, at most 1 long (see the flags).
    engine::Vector2 InputDirection() const;
    // Shown (canvas-group alpha above 0) and its object itself active.
    bool IsVisible() const;
    // A hidden stick is reset first; then it shows.
    void Show();
    // A floating stick hides; a fixed one never does.
    void Hide();
    // Hidden (unless fixed), radius recomputed, a fixed stick back at its place, no direction,
    // knob centred.
    void Reset();
    void CalculateRadius();

    void Start() override;
    void Update() override;

    // --- Read access (tests, tools) ---
    float Radius() const { return _radius; }
    bool ClickedOnJoystick() const { return _clickedOnJoystick; }
    engine::Vector2 RawInputDirection() const { return _inputDirection; }

private:
    // The stick's pivot in screen pixels.
    engine::Vector2 ScreenCentre() const;
    // Moves the stick so that its pivot lands on the screen point.
    void MoveTo(const engine::Vector2& screenPoint);

    engine::Vector2 _anchoredPosition{0.f}; // where the stick was placed
    engine::RectTransform* _rectTransform = nullptr;
    engine::CanvasGroup* _canvasGroup = nullptr;
    engine::Vector2 _inputDirection{0.f}; // in the stick's own units, at most _radius long
    float _radius = 0.f;
    bool _clickedOnJoystick = false;
};

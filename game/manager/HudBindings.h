#pragma once
// What the HUD's authored animations and event bindings would do in an editor-made scene:
//  - HudScreenAnimations plays the canvas animator's screen parameters: a screen object appears
//    when its bool turns true, and once it turns false the screen hides over kHideDuration of real
//    time and then raises the HUD's end-of-hide event (AnimEventHidePlay, ...); the header's
//    canvas group follows "ShowHeader".
//  - RaceTouchBinding is the full-screen touch of a running race: the first touch (or left click)
//    after a new game calls the race manager's onPlayerTouch and shows the switch-button panel.

#include "engine/object/Component.h"

namespace engine {
class Animator;
class CanvasGroup;
class GameObject;
} // namespace engine

class CanvasManager;

class HudScreenAnimations : public engine::Component {
public:
    static constexpr float kHideDuration = 0.3f;

    CanvasManager* canvas = nullptr;
    engine::Animator* animator = nullptr;
    engine::CanvasGroup* header = nullptr; // optional

    void LateUpdate() override;

private:
    struct Screen {
        bool hiding = false;
        float hideLeft = 0.f;
    };
    void Play(const char* parameter, engine::GameObject* screen, Screen& state,
              void (CanvasManager::*onHidden)());

    Screen _play;
    Screen _end;
    Screen _tuto;
};

class RaceTouchBinding : public engine::Component {
public:
    void Update() override;
};

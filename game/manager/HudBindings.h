#pragma once
// What the HUD's authored animations and event bindings would do in an editor-made scene:
//  - HudScreenAnimations plays the canvas animator's screen parameters on real (unscaled) time, so
//    that screens move while the game is paused or frozen: a screen turns active when its bool
//    turns true and fades in while it zooms from kShowZoom to its size over kShowDuration; once the
//    bool turns false it fades out while it shrinks towards kHideZoom over kHideDuration, then
//    raises the HUD's end-of-hide event (AnimEventHidePlay, AnimEventHideEnd, AnimEventHideTuto).
//    A screen takes no presses while it hides. The header slides down from above and fades in
//    with "ShowHeader" (and back up when it turns false); the settings screen fades in whenever
//    it is opened. The start and settings screens sound as they come and go, the tutorial screen as
//    it goes (its pop-up sound is the tutorial manager's; the end screen's are the framework UI
//    manager's).
//  - HudButtonRow centres the shown switch buttons in their row.
//  - HudButtonTint shows the switch button of the current form (the one not interactable) as
//    selected: a bright rim and a little larger, its tile and icon in their own colours; it looks
//    at the buttons in the render phase's run-up (LateUpdate), so the look changes in the frame of
//    the switch.
//  - HudFillMirror fills an image as far as another (the header's level bar follows the race's
//    progress bar).
//  - HudTapPrompt says "tap to start" while a race waits for its first touch.
//  - HudRaceResult times the race from the touch and writes the end screen's result lines: the
//    player's time, the rival's time or how far behind it was, the coins won.
//  - HudTutoPicture shows the tutorial entry's picture on the tutorial screen.
//  - HudScreenPoint puts an element made at a screen point there.
//  - HudLevelLabel names the level on the start screen.
//  - RaceTouchBinding is the full-screen touch of a running race: the first touch (or left click)
//    in the playable area after a new game calls the race manager's onPlayerTouch and shows the
//    switch-button panel. A press on a HUD button is not such a touch, nor is one while the
//    tutorial screen is up.

#include "core/things/SoundSettings.h"

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <array>
#include <vector>

namespace engine {
class Animator;
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;
class Transform;
} // namespace engine

class CanvasManager;

class HudScreenAnimations : public engine::Component {
public:
    static constexpr float kShowDuration = 0.25f;
    static constexpr float kHideDuration = 0.3f;
    static constexpr float kShowZoom = 1.12f;
    static constexpr float kHideZoom = 0.9f;
    static constexpr float kHeaderRise = 320.f; // canvas units above its place when hidden

    CanvasManager* canvas = nullptr;
    engine::Animator* animator = nullptr;
    engine::CanvasGroup* header = nullptr; // optional; its object slides
    SoundSettings showSound;               // a screen comes up
    SoundSettings hideSound;               // a screen goes

    void LateUpdate() override;

    // How far a screen is shown (0 hidden, 1 shown); for tests and the benchmark.
    float PlayShown() const { return _play.shown; }
    float EndShown() const { return _end.shown; }
    float TutoShown() const { return _tuto.shown; }
    float HeaderShown() const { return _header.shown; }

private:
    struct Screen {
        float shown = 0.f;
        bool hiding = false;
    };
    // Returns +1 in the frame the screen starts showing, -1 in the frame it starts hiding.
    int Play(const char* parameter, engine::GameObject* screen, Screen& state,
             void (CanvasManager::*onHidden)());
    void Sound(SoundSettings& sound);
    static void Apply(engine::GameObject& screen, const Screen& state);

    Screen _play;
    Screen _end;
    Screen _tuto;
    Screen _header;
    Screen _settings;
    bool _settingsOpen = false;
};

class HudButtonTint : public engine::Component {
public:
    static constexpr float kSelectedScale = 1.08f; // still clear of its neighbours

    engine::Button* button = nullptr;
    // The tile and the icon, in their own colours whether selected or not.
    std::array<engine::Image*, 2> images{};
    std::array<engine::Color, 2> colors{};
    engine::Image* rim = nullptr; // the button's frame: rimColor, selectedColor when selected
    engine::Color rimColor{};
    engine::Color selectedColor{};

    void LateUpdate() override;
    bool IsSelected() const;
};

class HudFillMirror : public engine::Component {
public:
    engine::Image* source = nullptr;
    engine::Image* target = nullptr;

    void LateUpdate() override;
};

class HudTapPrompt : public engine::Component {
public:
    CanvasManager* canvas = nullptr;      // its tutorial and settings screens hold the prompt back
    engine::CanvasGroup* group = nullptr; // the prompt, faded in and out
    engine::Transform* pulse = nullptr;   // grows and shrinks while shown

    void LateUpdate() override;

private:
    float _shown = 0.f;
    float _clock = 0.f;
};

// On an object that stays active through the race (the lines it writes sit on end-screen panels
// that are hidden until the end).
class HudRaceResult : public engine::Component {
public:
    struct Lines {
        engine::Text* player = nullptr; // "TIME 31.2 s"
        engine::Text* rival = nullptr;  // "RIVAL 33.0 s" or "RIVAL 12 m behind"
        engine::Text* coins = nullptr;  // "COINS +4"
    };
    std::vector<Lines> lines; // one set per panel

    void LateUpdate() override;

    // What the last race's lines were made from, for tests.
    double PlayerTime() const { return _playerTime; }
    double RivalTime() const { return _rivalTime; }

private:
    void Write();

    bool _timing = false;
    bool _written = false;
    double _touchTime = 0.0;
    float _coinsAtTouch = 0.f;
    double _playerTime = -1.0;
    double _rivalTime = -1.0;
    float _gap = 0.f; // units the rival was behind when the player crossed
};

// Lines up the active buttons among its object's children in one centred row, `step` canvas units
// apart, by their Transforms (a level shows only some of the switch buttons).
class HudButtonRow : public engine::Component {
public:
    float step = 150.f;

    void LateUpdate() override;

private:
    // Whether each child carries a Button, asked again only when the child or its number of
    // components changes: the row is laid out every frame, its children almost never change.
    struct ChildKind {
        const engine::Transform* child = nullptr;
        size_t components = 0;
        bool button = false;
    };
    std::vector<ChildKind> _kinds;
};

// The tutorial screen's picture: the first level's tutorial entry's popup picture, loaded through
// its asset link while the screen is up and unloaded when it goes; while none can be had the
// screen's drawing shows instead.
class HudTutoPicture : public engine::Component {
public:
    static constexpr const char* kTutorialKey = "FirstLevel";

    engine::Image* picture = nullptr;
    engine::GameObject* drawing = nullptr; // shown when there is no picture

    void OnEnable() override;
    void OnDisable() override;
    bool HasPicture() const { return _loaded; }

private:
    bool _loaded = false;
};

// An element made at a screen point (its Transform's position in pixels, as the race hands the
// perfect badge over) moves to where that point is in its parent's frame, once, at its first frame.
class HudScreenPoint : public engine::Component {
public:
    // Half the element's size in its parent's units: it is kept that far inside the screen's
    // edges, so that none of it is cut off. Zero: placed as given.
    engine::Vector2 keepInside{0.f, 0.f};

    void Start() override { Place(); }
    void LateUpdate() override {
        if (!_placed) {
            Place();
        }
    }

private:
    void Place();
    bool _placed = false;
};

// A text that reads "LEVEL n" for the level about to be played (the start screen's, where the
// header is hidden); it is rewritten only when the level changes.
class HudLevelLabel : public engine::Component {
public:
    engine::Text* text = nullptr;

    void LateUpdate() override;

private:
    int _shown = -1;
};

class RaceTouchBinding : public engine::Component {
public:
    CanvasManager* canvas = nullptr; // optional: its tutorial screen holds the touch back

    void Update() override;
};

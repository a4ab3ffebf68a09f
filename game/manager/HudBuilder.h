#pragma once
// The race HUD assembled by code, laid out for a phone held upright (reference 1080 x 1920): what
// a designer would build in an editor. Under the canvas (its animator carries "ShowScreenPlay",
// "ShowHeader", "ShowScreenEnd", "ShowTuto" and "ShowTutoID") the first child is the safe-area
// panel, which holds, back to front:
//   - the header, anchored to the top: score, level bar (current level, bar, next level), coins
//     with their icon, the gear that opens the settings screen, and under it the progress bar
//     with the player's and the rival's cursors;
//   - the switch-button panel at the bottom, one button per form (a coloured tile, a shape and a
//     name per form), and the tutorial hand over it;
//   - the first level's tutorial panel and the badges' holder;
//   - the start screen (title, play button), the tutorial screen (its popup picture, an OK
//     button), the end screen (dimmer, failure panel, success panel, continue button) and the
//     settings screen (sound toggle, close button).
// Every button's rectangle goes to the input manager's UI rectangles, so that a press on a button
// is not a touch of the playable area.

#include "engine/base/Color.h"

#include <array>

class LevelManager;
struct RaceScene;
namespace CustomGame {
class UIManager;
} // namespace CustomGame
namespace engine {
class Scene;
} // namespace engine

struct HudColors {
    static constexpr engine::Color kPanel{0.08f, 0.10f, 0.22f, 0.78f};
    static constexpr engine::Color kCard{0.13f, 0.17f, 0.36f, 1.f};
    static constexpr engine::Color kDimmer{0.02f, 0.03f, 0.10f, 0.62f};
    static constexpr engine::Color kPlay{0.20f, 0.80f, 0.30f, 1.f};
    static constexpr engine::Color kContinue{0.15f, 0.60f, 1.f, 1.f};
    static constexpr engine::Color kClose{0.92f, 0.26f, 0.30f, 1.f};
    static constexpr engine::Color kSettings{0.95f, 0.95f, 1.f, 1.f};
    static constexpr engine::Color kTitle{1.f, 0.86f, 0.15f, 1.f};
    static constexpr engine::Color kText{1.f, 1.f, 1.f, 1.f};
    static constexpr engine::Color kSuccess{0.25f, 0.85f, 0.35f, 1.f};
    static constexpr engine::Color kFailure{0.95f, 0.35f, 0.30f, 1.f};
    static constexpr engine::Color kBarBack{0.05f, 0.06f, 0.15f, 0.85f};
    static constexpr engine::Color kBarFill{1.f, 0.86f, 0.15f, 1.f};
    static constexpr engine::Color kPlayerCursor{1.f, 0.92f, 0.05f, 1.f};
    static constexpr engine::Color kRivalCursor{1.f, 0.25f, 0.75f, 1.f};
    // The rim of the current form's switch button.
    static constexpr engine::Color kSelected{1.f, 0.95f, 0.35f, 1.f};
};

// Builds the HUD (see above) and wires the race HUD shell, the race widgets and the buttons into
// `out` (hud, playButton, continueButton, soundButton, settingsButton, closeSettingsButton,
// tutoButton, switchButtons) and into the level manager's switch buttons. `out.player` and the
// framework managers (`out.core`) must be built already.
void BuildHud(engine::Scene& scene, RaceScene& out, CustomGame::UIManager& ui, LevelManager& levels);

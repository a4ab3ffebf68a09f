#pragma once
// The race game scenes assembled by code, wiring what a designer would set in an editor.
//
// Scene 1, the game scene: the framework's managers (BuildCoreManagers), then
//   - the level objects Level0..LevelN from the level files (surfaces, water basins, air gaps,
//     walls, breakable walls, perfect zones, coins, the rival's fly switches, the finish line with
//     "EndLevel"/"EndLevelLine", its centre and the win cinematic's figures), all inactive;
//   - both racers (BuildRacer) at the start of the course, each in its lane;
//   - the race game manager with its level manager, HUD widgets, camera manager and placeholders;
//   - the camera with its rig (an in-game camera following the player and the end camera);
//   - the HUD canvas (BuildHud, HudBuilder.h): header counters, progress bar, switch buttons,
//     tutorial panel and hand, the start, tutorial, end and settings screens with their buttons,
//     and the touch binding that starts the race.
// Scene 0, the loading scene: the framework's (BuildLoaderScene).
//
// Layers and tags follow the movement rules: "Ground", "Wall", "Water", "Destructible" for what the
// racers' rays see, tag "Ice" on ice, tag "Water" on water volumes, tag "End" on the finish;
// trigger volumes sit on "Ignore Raycast" so that no ray stops on them, and the pieces of a
// breakable wall on "Obstacles" (its one detection collider is what stops and what is punched).

#include "game/levels/LevelContent.h"

#include "core/CoreSceneBuilder.h"

#include "engine/object/Scene.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AiController;
class CanvasManager;
class Controller;
class LevelManager;
namespace CustomGame {
class GameManager;
class UIManager;
} // namespace CustomGame
namespace engine {
class Button;
class Camera;
class Image;
class GameObject;
} // namespace engine

struct RaceSceneOptions {
    // The level the first race is played at; 0 keeps the saved level.
    int startAtLevel = 0;
    // Seed of the framework's shared generator; none keeps the options' setting.
    std::optional<uint64_t> seed;
    // The first level shows the tutorial screen (a popup closed with its button) after play, before
    // the touch that starts the race; the game turns it on, tests of other things leave it off.
    bool firstLevelTutorialScreen = false;
    // Seconds of real time a race may run after the touch before it is lost; 0: no limit.
    float raceTimeCap = 0.f;
    // The racers' hair moves (its joint chains are stepped). It is only looked at: nothing of a
    // race depends on it, so a run that draws nothing (headless) holds it still.
    bool hairMoves = true;
};

// What the assembly made, for the app, its bots and tests.
struct RaceScene {
    CoreSceneParts core;
    LevelContent content;
    bool contentComplete = false;          // every content file was read
    bool firstLevelTutorialScreen = false; // from the options
    CustomGame::GameManager* game = nullptr;
    CustomGame::UIManager* ui = nullptr;
    CanvasManager* hud = nullptr;
    LevelManager* levels = nullptr;
    Controller* player = nullptr;
    AiController* rival = nullptr;
    engine::Camera* camera = nullptr;
    engine::Button* playButton = nullptr;           // on the start screen
    engine::Button* continueButton = nullptr;       // on the end screen
    engine::Button* soundButton = nullptr;          // on the settings screen
    engine::Button* settingsButton = nullptr;       // the header's gear
    engine::Button* closeSettingsButton = nullptr;  // on the settings screen
    engine::Button* tutoButton = nullptr;           // closes the tutorial screen
    engine::Image* tutoPicture = nullptr;           // the tutorial screen's picture
    std::array<engine::Button*, 7> switchButtons{}; // by CharacterType
    std::vector<engine::GameObject*> levelObjects;  // Level0 .. LevelN
};

// Builds the game scene into `scene` (see above). Content that cannot be read is logged; the
// scene is then built with what could be read (contentComplete false).
void BuildGameScene(engine::Scene& scene, const RaceSceneOptions& options, RaceScene& out);

// Builds one level's objects under a new inactive root "Level" + index (for the scene assembly
// and tests of track objects).
engine::GameObject& BuildLevelObject(engine::Scene& scene, int index, const LevelDefinition& level);

// Registers the loading scene (0) and the game scene (1) with the scene manager; the game scene's
// parts go to `out`, which must outlive the scenes.
void RegisterRaceScenes(const RaceSceneOptions& options, RaceScene& out);

#pragma once
// The race game's side of the developer tools: its tab of the admin screen (jump to a level, the
// next or previous level, a simulated ad... ) and the fields a designer tunes live through the
// tweakable panel (the forms' speeds, the rival's reaction delays, the in-game camera's offset).

#include "core/tools/Tweakable.h"

#include "engine/object/Component.h"

#include <array>

struct RaceScene;
class LevelManager;
class Controller;
namespace engine {
class VirtualCamera;
}

// The race's tweakable fields, gathered on one component of the race manager's object.
class RaceTweaks : public engine::Component, public TweakableOwner {
public:
    Controller* player = nullptr;
    LevelManager* levels = nullptr;
    engine::VirtualCamera* inGameCamera = nullptr;

    void DeclareTweakables(TweakableFields& fields) override;
    void Start() override;
    void OnDestroy() override;
};

// Adds the race's tab buttons and its tweakable fields; a no-op without an admin screen.
void AddRaceAdminTools(engine::GameObject& owner, RaceScene& race, engine::VirtualCamera* inGameCamera);

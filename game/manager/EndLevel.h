#pragma once
// The finish of a level. EndLevel sits on the finish line's trigger volume: the first racer inside
// decides the result. The player's arrival freezes its racer, hides the switch buttons, switches
// to the end camera and walks the racer to the finish centre, after which the win cinematic
// (EndCinematicManager: one figure per form of the level on a circle around the centre) or the
// lose pose plays, and the result goes to the framework. The rival's arrival freezes it in a win
// or lose pose.

#include "game/levels/CharacterType.h"

#include "engine/base/Event.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/routine/Routine.h"

#include <vector>

class RacerRenderer;
namespace CustomGame {
class GameManager;
} // namespace CustomGame
namespace engine {
class Collider;
class GameObject;
class Transform;
} // namespace engine

class EndCinematicManager : public engine::Component {
public:
    static constexpr float kFigureInterval = 0.1f;
    static constexpr float kEffectLifetime = 2.f;

    std::vector<engine::GameObject*> characters;    // one figure per form, muscle .. swim; editor-set
    std::vector<RacerRenderer*> charactersRenderer; // their renderers, same order; editor-set
    engine::Template SmokeParticules;               // optional

    // Every figure hidden, its animator back to its defaults.
    void Reset();
    // The win cinematic around `location`, then the level completes.
    engine::Routine placeObjectInCircle(engine::Vector3 location);
    // Shows the figure at (position.x, its own y, position.z) with a puff of smoke.
    void toggleObject(engine::GameObject& figure, const engine::Vector3& position);
    // The figure of a form with a movement behaviour; nullptr for climb and luge.
    engine::GameObject* getCharacterByType(CharacterType type) const;

    // Spawns the smoke puff at `position`.
    void SpawnSmoke(const engine::Vector3& position);
};

class EndLevel : public engine::Component {
public:
    static constexpr float kPlayerMoveDuration = 2.5f;

    bool isAiWin = false;                               // the rival crossed first
    bool playerHasReachEnd = false;                     // the player has crossed
    EndCinematicManager* endCinematicManager = nullptr; // editor-set
    engine::Transform* endLevelCenter = nullptr;        // editor-set

    // Raised when a racer enters the finish for the first time since the last Reset; true for the
    // player, false for the rival (for whoever watches the race: tools, bots, reports).
    engine::Event<bool> RacerCrossed;

    // Clean for a new race (both arrivals forgotten, the figures hidden).
    void Reset();
    void OnTriggerEnter(engine::Collider& other) override;
    // The player's arrival: freeze, walk to the centre, then the win cinematic or the loss.
    void CinematicSequence(engine::Transform& target, bool isWin);
    // The rival's arrival: its current behaviour frozen, the win or lose pose.
    void aiCinematic(engine::Transform& target, bool isWin);

    bool RivalHasReachEnd() const { return _aiHasReachEnd; }

    // The player will not reach the finish (stuck after the rival won, or out of time): its racer
    // is frozen where it stands in the lose pose, the switch buttons go, the end camera shows the
    // finish, and the level is failed. Once per race; nothing after the player has crossed.
    void PlayerOutOfRace(engine::Transform& player);
    bool PlayerOutOfRace() const { return _playerOutOfRace; }

private:
    // Switch buttons hidden, the end camera on.
    static void ShowTheFinish(CustomGame::GameManager* game);

    bool _aiHasReachEnd = false;
    bool _playerOutOfRace = false;
};

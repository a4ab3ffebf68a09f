#pragma once
// Internal to game/race: the racers' one door to the race manager (level manager, HUD, track
// objects) and to the framework. Callers outside game/race keep out.

#include "game/levels/CharacterType.h"

#include "engine/base/Math.h"
#include "engine/base/Random.h"

class Controller;
class Destructables;
class PerfectTrigger;
namespace engine {
class Button;
class GameObject;
class Transform;
} // namespace engine

namespace race::links {

// The current level's starting form (the level manager's startType()).
CharacterType StartType();
// Every switch button interactable, then that of `type` not (the level manager's toggleButton).
void ToggleButton(CharacterType type);
// The player's switch button of `type`; nullptr when the scene has none.
engine::Button* SwitchButton(CharacterType type);
// The first level's tutorial hand; nullptr when the scene has none.
engine::Transform* TutoHand();
void ShowTutoLevel1();
void HideTutoLevel1();
// The rival's reaction-delay ranges of the current level: (from, to) not leading, then (from, to)
// leading by 40 or more.
engine::Vector4 IntervalByAiDifficulty();

// The framework's 1-based level number.
int RealLevel();
// The generator every racer draw comes from (the core's seeded generator).
engine::Random& GlobalRandom();

// The zone's answer to a form switch of `player` (true: a perfect switch).
bool SwitchPerfect(PerfectTrigger& zone, CharacterType type, Controller& player);

// The breakable wall the object belongs to (the object or one above it); nullptr when none.
Destructables* FindDestructables(engine::GameObject& object);
const engine::Transform* ExplosionPos(const Destructables& wall);
void Explode(Destructables& wall, float explosionForce, const engine::Vector3& explosionPos);

} // namespace race::links

#pragma once
// A perfect-switch zone: a trigger volume before a change of terrain. The player's racer arms it
// on entering (once per load of the game scene); its next form switch answers it, and a switch to
// `wantedType` within `timeReactionMaxForPerfect` seconds spent inside the zone is perfect: the
// badge, an effect and a speed boost for the new form. A zone marked `showTuto` (first level)
// reveals the level's switch buttons and freezes the game until the player switches.

#include "game/levels/CharacterType.h"

#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/routine/Routine.h"

#include <cstdint>
#include <vector>

class Controller;
namespace engine {
class Collider;
class Transform;
} // namespace engine

class PerfectTrigger : public engine::Component {
public:
    static constexpr float kEffectLifetime = 2.f;
    static constexpr float kHandAboveButton = 200.f; // UI units

    bool showTuto = false;                            // editor-set
    CharacterType wantedType = CharacterType::muscle; // editor-set
    float timeReactionMaxForPerfect = 0.5f;           // seconds
    float timer = 0.f;                                // time the player has spent inside
    bool alreadyUsed = false;                         // the zone has fired
    std::vector<engine::Transform*> iconesLeft;       // one per form, by CharacterType; editor-set
    std::vector<engine::Transform*> iconesRight;
    engine::Template perfectFx; // optional

    // Armed again, the timer at 0, only the wanted form's icons shown. Once, at load.
    void Init();
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    // The player's next switch after arming: true when it is perfect.
    bool onSwitchPerfect(CharacterType type, Controller* player);
    engine::Routine waitFrame(Controller* ctrl);

private:
    int64_t _lastStayStep = -1; // the physics step whose stay was counted
};

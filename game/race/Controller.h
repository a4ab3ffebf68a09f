#pragma once
// A racer: the player's character or, through AiController, the rival. One scene object carries
// the Controller, the five movement behaviours (behaviours[0..4]: BehaviourMusclor, BehaviourFlyer,
// BehaviourRunner, BehaviourIceSkatter, BehaviourSwimmer), seven visuals (one per form), a
// kinematic rigid body and its colliders.
//
// The controller owns the form switch (switchToNewCharacterType): which behaviour takes over and
// what the outgoing one hands to it (its movement state and water-surface point, nothing else),
// the smoke puff, the perfect-switch boost, the visual and skin of each form, the boost effect and
// the tutorial freeze of the first level. The race game manager calls Init once after load, Reset
// at each new game and DoUpdate each frame of the race.

#include "game/levels/CharacterType.h"

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"

#include <string>
#include <vector>

class BehaviourBase;
class GravityHair;
class PerfectTrigger;
class RacerParticles;
namespace engine {
struct RaycastHit;
}

class Controller : public engine::Component {
public:
    // The racer's forms (the race game's shared enumeration).
    using CharacterType = ::CharacterType;

    // --- Fields, in the order of the racer's authored data ---
    engine::Template SmokeFx;              // puff at every form switch; empty: none
    std::vector<std::string> skinMaterial; // candidate skins; one is drawn per level and racer
    std::vector<engine::GameObject*>
        characterVisuals;                      // one per form, by CharacterType; each has a SkinMaterialIndex
    std::vector<GravityHair*> gravityHairs;    // not read
    std::vector<BehaviourBase*> behaviours;    // the five movement behaviours, by CharacterType muscle..swim
    BehaviourBase* currentBehaviour = nullptr; // the active behaviour; null until the first Reset
    float angle = 0.f;                         // not read
    float currentSpeed = 0.f;                  // not read
    PerfectTrigger* CurrentPerfectTrigger = nullptr; // zone entered and not yet answered; cleared by a switch
    engine::Vector3 startPos{0.f};                   // captured by Init
    engine::Quaternion startRot{1.f, 0.f, 0.f, 0.f};
    GravityHair* hair = nullptr;       // hair rig reset with the racer; optional
    RacerParticles* boostFx = nullptr; // plays while a boost runs; optional
    CharacterType currentCharacterType = CharacterType::muscle;

    // --- Virtual operations, in slot order ---
    // initType, every behaviour's Reset, the start pose, the hair.
    virtual void Reset();
    // The current behaviour's step, then the boost effect.
    virtual void DoUpdate();
    // The player's switch buttons follow the form (the rival has none).
    virtual void toggleUiButton(CharacterType newCharacterTypeEnum);

    // Every behaviour's Init, then the start pose.
    void Init();
    // The level's starting form: its visual and its behaviour.
    void initType();
    // Draws the racer's skin for this level and shows only visual `index`.
    void toggleCharacterVisual(int index);
    // Angle in degrees between the racer's up axis and the surface normal of `hit`.
    float getGroundAngle(const engine::RaycastHit& hit) const;
    // A form switch (the player's buttons and the rival call it). Throws std::out_of_range naming
    // "toState" for a number outside 0..6, after the button update, the puff, the outgoing
    // behaviour's onCharacterTypeChange and the perfect check.
    void switchToNewCharacterType(int newCharacterType);
    // Hands the movement over to the behaviour of `toState`; `fromState` is not read.
    void onStateChange(CharacterType fromState, CharacterType toState);

    // The first level's tutorial: the game slows to a halt while the button of `type` pulses and
    // the tutorial hand bobs over it; endSlowMo (at the next switch) lets the game go on.
    void startTutoSlowMo(CharacterType type);
    void endSlowMo();

    // Speed added by a perfect switch.
    static constexpr float kPerfectBoost = 6.f;

private:
    void UpdateBoostEffect();
};

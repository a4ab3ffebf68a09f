#pragma once
// The rival racer: a Controller that decides its form itself. Every frame it casts short rays
// around it (water below, a breakable wall or a wall ahead, ice or ground below), decides which
// form suits what it sees, and switches after a reaction delay drawn from the current level's
// difficulty; the delay range grows as it leads the player, so a leading rival reacts more slowly.
// Fly-switch volumes (AiFlySwitch) make it fly for a while.
//
// The rival's step runs on the physics step (the race manager's DoFixedUpdate), and so does the
// count of its fly time; its delays come from a generator of its own, seeded once from the shared
// one when the racer is initialised: sounds, effects and the player's switches draw from the
// shared generator at moments that depend on the frame rate, and would otherwise change every
// later delay. A run with a fixed seed thus gives the same rival race after race; without one the
// rival differs from run to run.

#include "game/race/Controller.h"

#include "engine/base/Random.h"

#include <cstdint>

class AiController : public Controller {
public:
    enum class DetectedType : int32_t {
        Ground = 0,       // switches to sprint
        Water = 1,        // swim
        Wall = 2,         // fly
        Destructable = 3, // muscle
        AirTrigger = 4,   // fly
        None = 5,         // muscle
        Ice = 6,          // patin
    };

    // --- Fields, in the order of the rival's authored data ---
    int waterLayerMask = 0;                         // water surfaces
    int groundLayerMask = 0;                        // ground
    int destructableLayerMask = 0;                  // breakable walls
    int wallLayerMask = 0;                          // solid walls
    DetectedType detectedType = DetectedType::None; // what it last decided on
    bool canSwitchCharacter = false;                // a decision waits for its delay
    float timer = 0.f;                              // remaining reaction delay, seconds
    Controller* playerController = nullptr;         // the player's racer, for the lead
    bool flyOnWall = false;                         // the current decision is to fly over a wall
    bool fly = false;                               // a fly volume is in force

    // The racer's initialisation, then the rival's generator seeded from the shared one.
    void Init();
    // The racer's reset, then the decision state cleared.
    void Reset() override;
    // The racer's step, the decision, the delay, the switch when the delay has run out.
    void DoUpdate() override;
    // The rival has no buttons.
    void toggleUiButton(CharacterType /*newCharacterTypeEnum*/) override {}

    // The reaction-delay range (from, to) in seconds for the rival's present lead over the player.
    engine::Vector2 adjustTimeInterval();
    // Uniform in [from, to] from the rival's generator.
    float getRandomInterval(float from, float to);

    // One ray each, from the rival's position.
    bool waterDetection();
    bool destructableDetection();
    bool wallDetection();
    bool IceDetection();
    bool groundDetection();

    // The decision rules, first match wins.
    void collisionDetectionUpdate();

    // A fly-switch volume.
    void OnTriggerEnter(engine::Collider& other) override;

    // The form of a decision. Throws std::out_of_range naming "detectedType" outside the seven values.
    static CharacterType FormOf(DetectedType type);

private:
    // The ground ray of IceDetection and groundDetection (both ask the same ray): whether it hits,
    // and whether what it hits is tagged "Ice".
    struct GroundProbe {
        bool ground = false;
        bool ice = false;
    };
    GroundProbe ProbeGround();
    void DrawDelay();
    // Counts down a fly volume's time on the step; when it has run out the rival goes back to the
    // form of the decision it had before the volume. A new game does not stop it.
    void UpdateFly();

    engine::Random _random{0};
    bool _flyPending = false;
    float _flyTimeLeft = 0.f;
    DetectedType _flyLastType = DetectedType::None;
};

// "Ground", "Water", ...; the integer as text outside the enumeration.
std::string DetectedTypeName(AiController::DetectedType type);

#pragma once
// A racer's movement in one form. All five behaviours of a racer sit on the racer's object beside
// its Controller; only the controller's current behaviour is updated, once a frame, through
// behaviourUpdate(). A behaviour classifies the terrain under and in front of the racer into a
// movement state (getGroundState), moves the racer by translating its transform (never by physics
// forces: the rigid body's velocity is zeroed every frame it moves), applies its own gravity and
// buoyancy, picks its speed from the terrain and writes the state to the racer's animator.
//
// Terrain is known by layer and tag names: layers "Ground", "Destructible", "Wall", "Water"; tags
// "Water" (water trigger volumes), "Ice" (ice ground), "End" and "NoRayCast" (never stop a racer).
// Offsets of the rays below are world units from the racer's position (its feet).
//
// Contents: BehaviourState, BehaviourBase.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/physics/Physics.h"

#include <cstdint>
#include <string>

namespace engine {
class Animator;
class Collider;
class Rigidbody;
} // namespace engine

class BehaviourBase : public engine::Component {
public:
    enum class BehaviourState : int32_t {
        None = 0,
        Idle = 1,    // blocked in front, standing
        Running = 2, // on ground
        Falling = 3, // in the air
        Swimming = 4,
        Ice = 5, // on ice
    };

    // --- Fields, in the order of the racer's authored data ---
    engine::Rigidbody* rb = nullptr;      // the racer's rigid body; kept still, the transform moves
    engine::Template splashWaterFx;       // spawned on entering water; empty: no splash
    float yGravity = 9.81f;               // units/s^2 of fall; for the flyer its rising speed in units/s
    float defaultSpeed = 0.f;             // units/s on flat ground and in the air
    float rampSpeed = 0.f;                // units/s on sloped ground
    float waterSpeed = 0.f;               // units/s while swimming
    float iceSpeed = 0.f;                 // units/s on ice
    engine::Animator* animator = nullptr; // the first animator among the racer's children; set by Init
    std::string overideController;        // the form's animation set; empty: none installed
    int idleLayerMask = 0;                // layers that can stop the racer; set by Init
    bool isSwimming = false;              // the volume it stays in is tagged "Water" (see OnTriggerStay)
    bool isGrounded = false;              // result of the last ground ray
    int raycastGroundMask = 0;            // "Ground"; set by Init
    int waterLayerMask = 0;               // "Water"; set by Init
    engine::Vector3 velocity{0.f};        // vertical motion state for falling and swimming, units/s
    bool freezePlayerControl = false;     // set by the finish line: the base update does nothing
    float groundRayLength = 0.25f;        // reach of the ground ray, cast down from 0.1 above the feet
    BehaviourState state = BehaviourState::None;
    engine::Vector3 characterDirection{0.f}; // the racer's displacement between the last two changes
    engine::Vector3 lastPos{0.f};            // racer position at the last change
    engine::Vector3 waterHitPos{0.f};        // last point where a water ray hit the surface
    bool waterHasReachVelZero = false;       // the plunge into water has calmed down
    float boost = 0.f;                       // extra speed (perfect switch); decays at 20/s to 0
    bool waterDetected = false;              // the water ray hit this frame

    // --- Virtual operations, in slot order ---
    // Layer masks and the animator.
    virtual void Init();
    // First activation of the racer: installs the animation set.
    virtual void onActivateInit();
    // A form switch hands over: adopts `state` (no entry actions) and installs the animation set.
    virtual void onActivate(BehaviourState newState);
    // The per-frame step.
    virtual void behaviourUpdate();
    // Horizontal motion, and the vertical motion in water.
    virtual void move();
    // A sphere of radius 0.3 at +(0, 1.2, 0) touches ground (debug readout only).
    virtual bool headGrounded();
    // Falling under yGravity.
    virtual void applyGravity();
    // After every change of state; nothing in the base.
    virtual void doOnStateChange();
    // The form is being left: vertical motion and boost cleared.
    virtual void onCharacterTypeChange();
    // Horizontal speed on the terrain under the racer, units/s.
    virtual float getCurrentSpeed();
    // Terrain classification; never None.
    virtual BehaviourState getGroundState();
    // Just before a change into Running; nothing in the base.
    virtual void onGroundHit();

    // --- Plain operations ---
    // At every new game, after the controller has set the level's starting form. Keeps state,
    // lastPos and characterDirection.
    void Reset();
    void setBoost(float value) { boost = value; }
    float getBoost() const { return boost; }
    engine::Vector3 getWaterHitPos() const { return waterHitPos; }
    void setWaterHitPos(const engine::Vector3& hitPos) { waterHitPos = hitPos; }
    BehaviourState getCurrentState() const { return state; }
    // Zeroes the rigid body's velocity, then the direction of motion: along the ground under the
    // racer when grounded, else world right.
    engine::Vector3 moveDirection();
    // Classifies the terrain and runs the entry actions of a new state.
    void checkState();
    // Entry actions of `state`, written to every other behaviour of the racer, then doOnStateChange.
    // Throws std::out_of_range naming "state" for None or a value outside the enumeration.
    void onStateChange();
    // A ray from the racer straight down, length 1, water layers.
    bool getWaterState();
    // Nothing: the animator is written by behaviourUpdate.
    void updateAnimation() {}

    // Engine notices of the water trigger volumes.
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

protected:
    engine::Vector3 Position() const;
    void Translate(const engine::Vector3& delta);
    // Spawns `fx` at `position` with `rotation` and destroys it after 2 s; nothing when not set.
    void SpawnEffect(const engine::Template& fx, const engine::Vector3& position,
                     const engine::Quaternion& rotation);
    void SetAnimatorBool(const char* name, bool value);
    void InstallAnimationSet();
    // The ground ray (+0.1 down, groundRayLength, ground mask) and the water ray (+0.3 down 0.5,
    // water mask) from the racer's position.
    bool GroundRay(engine::RaycastHit& hit);
    bool WaterRay(engine::RaycastHit& hit);
    // The x of a step that is longer than the blocking ray's reach, from the ray's origin `from`:
    // shortened to end just before what would stop the racer.
    float SweptStepX(const engine::Vector3& from, float stepX);
    // The x of a step, shortened to end before a wall that the feet would otherwise step into.
    float SweptFeetX(float stepX);
    // How far a racer sinking `depth` in the water goes before its feet meet a wall's top.
    float SweptSinkDepth(float depth);
    // After a step: feet that ended inside the ground, less than the blocking ray's height below
    // its top, go back up onto it.
    void KeepFeetOnTheGround();

private:
    friend class FrameRays;
    // Within one behaviourUpdate the rules cast the same ray from the same position up to three
    // times; the first answer is kept for the others while the racer has not moved.
    struct KeptRay {
        bool known = false;
        bool hits = false;
        engine::Vector3 from{0.f};
        float length = 0.f;
        engine::RaycastHit hit;
    };
    bool _keepRays = false;
    KeptRay _groundRay;
    KeptRay _waterRay;
    // The front ray of the classification (idle mask, 0.8 ahead). The step's blocking ray starts at
    // the same point on the same layers and reaches 0.2: while the racer has not moved and its
    // state has not changed, its answer is this ray's nearest hit when that lies within 0.2.
    KeptRay _frontRay;
    // The physics step in which a water volume last said the racer stays in it.
    int64_t _waterStayStep = -1;
};

// "None", "Idle", "Running", "Falling", "Swimming", "Ice"; the integer as text outside the enumeration.
std::string BehaviourStateName(BehaviourBase::BehaviourState state);

namespace race {
// Angle in degrees between a surface normal and world up (0 for a zero vector).
float AngleFromUp(const engine::Vector3& normal);
// Angles closer than this are the same: the physics' normals carry float noise, and the movement
// rules compare slopes with exactly 0 and 90 degrees.
inline constexpr float kAngleTolerance = 1e-3f;
// The object never stops a racer (tags "End" and "NoRayCast").
bool NeverStopsRacer(const engine::RaycastHit& hit);
} // namespace race

#include "game/race/BehaviourBase.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using engine::Vector3;
using State = BehaviourBase::BehaviourState;

namespace {

const Vector3 kDown{0.f, -1.f, 0.f};
const Vector3 kUp{0.f, 1.f, 0.f};
const Vector3 kRight{1.f, 0.f, 0.f};
const Vector3 kForward{0.f, 0.f, 1.f};

// Ray origins and reaches of the movement rules (world units above the feet).
constexpr float kGroundRayHeight = 0.1f;
constexpr float kWaterRayHeight = 0.3f;
// From 0.3 above the feet, this finds a surface down to 0.2 below them.
constexpr float kWaterRayLength = 0.5f;
constexpr float kFrontRayHeight = 0.5f;
constexpr float kFrontRayLength = 0.8f; // what makes a grounded racer stand (Idle)
// Same origin and direction as the longer front ray, so move() can judge this reach from that
// ray's distance.
constexpr float kBlockRayLength = 0.2f; // what cancels the horizontal step
constexpr float kHeadHeight = 1.2f;
constexpr float kHeadRadius = 0.3f;

// A boost of 10 is used up in half a second.
constexpr float kBoostDecayPerSecond = 20.f;
constexpr float kWaterDamping = 4.f;    // per second, of the plunge velocity
constexpr float kWaterCalmSpeed = 0.5f; // the plunge has calmed down at this speed
constexpr float kFloatDepth = 0.05f;    // a floating racer stays this far below the surface
// Only the y part moves the racer; x still counts in the length that is compared with
// kWaterCalmSpeed, and so delays the calm.
const Vector3 kPlunge{2.f, -4.f, 0.f};  // added on entering water
constexpr float kEffectLifetime = 2.f;

constexpr const char* kWaterTag = "Water";
constexpr const char* kIceTag = "Ice";

} // namespace

namespace race {

// Degrees between the normal and straight up: flat ground gives 0, an upright wall 90. A zero
// normal counts as flat. The clamp keeps rounding just beyond 1 from turning acos into NaN.
float AngleFromUp(const Vector3& normal) {
    const float length = glm::length(normal);
    if (length < 1e-15f) {
        return 0.f;
    }
    return std::acos(std::clamp(normal.y / length, -1.f, 1.f)) * engine::math::kRad2Deg;
}

// Reads the collider without a check, so call it only with a ray that has hit.
bool NeverStopsRacer(const engine::RaycastHit& hit) {
    const engine::GameObject& object = hit.collider->GetGameObject();
    return object.CompareTag("End") || object.CompareTag("NoRayCast");
}

} // namespace race

std::string BehaviourStateName(State state) {
    switch (state) {
    case State::None:
        return "None";
    case State::Idle:
        return "Idle";
    case State::Running:
        return "Running";
    case State::Falling:
        return "Falling";
    case State::Swimming:
        return "Swimming";
    case State::Ice:
        return "Ice";
    }
    return std::to_string(static_cast<int>(state));
}

// Keeps the ground and water rays' answers for the length of one behaviourUpdate.
class FrameRays {
public:
    // Only the outermost keeper clears the old answers and later ends the keeping; a nested one
    // changes nothing.
    explicit FrameRays(BehaviourBase& b) : _b(b), _outer(!b._keepRays) {
        if (_outer) {
            _b._keepRays = true;
            _b._groundRay.known = false;
            _b._waterRay.known = false;
            _b._frontRay.known = false;
        }
    }
    // Runs on every way out of behaviourUpdate, the early return for Idle included, so calls made
    // outside an update cast afresh.
    ~FrameRays() {
        if (_outer) {
            _b._keepRays = false;
        }
    }
    FrameRays(const FrameRays&) = delete;
    FrameRays& operator=(const FrameRays&) = delete;

private:
    BehaviourBase& _b;
    bool _outer;
};

namespace {

// Keeps a ray's answer for the rest of the frame.
void Remember(auto& kept, const Vector3& from, float length, bool hits, const engine::RaycastHit& hit) {
    // A miss is kept as well, so that it is not cast again either.
    kept.known = true;
    kept.hits = hits;
    kept.from = from;
    kept.length = length;
    kept.hit = hit;
}

// A kept answer serves only the same origin and length. Once the racer has moved, the origin
// differs and the ray is cast again, so a step needs no explicit clearing. Changes to the scene at
// an unchanged origin are not noticed here.
template <class Cast>
bool Kept(bool keep, auto& kept, const Vector3& from, float length, engine::RaycastHit& hit, Cast&& cast) {
    if (keep && kept.known && kept.from == from && kept.length == length) {
        hit = kept.hit;
        return kept.hits;
    }
    const bool hits = cast(hit);
    if (keep) {
        Remember(kept, from, length, hits, hit);
    }
    return hits;
}

} // namespace

bool BehaviourBase::GroundRay(engine::RaycastHit& hit) {
    const Vector3 from = Position() + Vector3(0.f, kGroundRayHeight, 0.f);
    return Kept(_keepRays, _groundRay, from, groundRayLength, hit, [&](engine::RaycastHit& out) {
        return engine::Physics::Raycast(from, kDown, groundRayLength, raycastGroundMask, out);
    });
}

bool BehaviourBase::WaterRay(engine::RaycastHit& hit) {
    const Vector3 from = Position() + Vector3(0.f, kWaterRayHeight, 0.f);
    return Kept(_keepRays, _waterRay, from, kWaterRayLength, hit, [&](engine::RaycastHit& out) {
        return engine::Physics::Raycast(from, kDown, kWaterRayLength, waterLayerMask, out);
    });
}

Vector3 BehaviourBase::Position() const {
    return GetTransform().Position();
}

void BehaviourBase::Translate(const Vector3& delta) {
    GetTransform().Translate(delta);
}

void BehaviourBase::SpawnEffect(const engine::Template& fx, const Vector3& position,
                                const engine::Quaternion& rotation) {
    if (!fx) {
        return;
    }
    engine::GameObject& spawned = engine::Instantiate(fx, GetGameObject().GetScene(), position, rotation);
    engine::Destroy(spawned, kEffectLifetime);
}

void BehaviourBase::SetAnimatorBool(const char* name, bool value) {
    if (animator != nullptr) {
        animator->SetBool(name, value);
    }
}

void BehaviourBase::InstallAnimationSet() {
    // An empty set leaves the animator with the animations it has.
    if (animator != nullptr && !overideController.empty()) {
        animator->SetOverrideSet(overideController);
    }
}

// --- Life cycle -------------------------------------------------------------------------------

void BehaviourBase::Init() {
    // Walls and breakable walls can stop a racer but are not in the ground mask, so it cannot
    // stand on them. The masks and the animator are set here, so this has to run before the first
    // update.
    idleLayerMask = engine::LayerMask::GetMask("Ground", "Destructible", "Wall");
    raycastGroundMask = engine::LayerMask::GetMask("Ground");
    waterLayerMask = engine::LayerMask::GetMask("Water");
    animator = GetGameObject().GetComponentInChildren<engine::Animator>();
    if (animator == nullptr) {
        engine::Log::Warning("[Behaviour] " + GetGameObject().Name() +
                             " has no animator among its children: its movement is not animated");
    }
}

// Leaves state and lastPos as they are; onActivate is what sets the state.
void BehaviourBase::Reset() {
    isSwimming = false;
    isGrounded = false;
    if (rb != nullptr) {
        rb->SetVelocity(Vector3(0.f));
    }
    velocity = Vector3(0.f);
    waterHitPos = Vector3(0.f);
    boost = 0.f;
    waterHasReachVelZero = false;
    freezePlayerControl = false;
    if (animator != nullptr) {
        animator->Rebind();
    }
}

void BehaviourBase::onActivateInit() {
    InstallAnimationSet();
}

void BehaviourBase::onActivate(BehaviourState newState) {
    // Set directly, without the entry actions. If the surroundings call for another state, the
    // next checkState runs them.
    state = newState;
    InstallAnimationSet();
}

void BehaviourBase::onCharacterTypeChange() {
    // The new form starts without the fall, plunge or boost left from before.
    velocity = Vector3(0.f);
    boost = 0.f;
}

void BehaviourBase::doOnStateChange() {}

void BehaviourBase::onGroundHit() {}

// --- Per frame ----------------------------------------------------------------------------------

void BehaviourBase::behaviourUpdate() {
    // A frozen racer does nothing at all: no rays, no movement, no decay of the boost, and the
    // animator keeps its flags.
    if (freezePlayerControl) {
        return;
    }
    const FrameRays keep(*this);
    const Vector3 position = Position();
    engine::RaycastHit water;
    // Taken anew each frame; getGroundState only ever raises it to true.
    waterDetected = WaterRay(water);
    // characterDirection is the displacement since the last different position, not a unit vector.
    // While the racer stands still it keeps its last value.
    if (position != lastPos) {
        characterDirection = position - lastPos;
        lastPos = position;
    }
    if (boost > 0.f) {
        boost -= kBoostDecayPerSecond * engine::Time::DeltaTime();
        if (boost < 0.f) {
            boost = 0.f;
        }
    }
    checkState();
    // An idle racer takes no step and no gravity. Its animator flags were set when it entered the
    // state.
    if (state == State::Idle) {
        return;
    }
    move();
    switch (state) {
    case State::Swimming:
        SetAnimatorBool("running", false);
        SetAnimatorBool("falling", false);
        SetAnimatorBool("swimming", true);
        break;
    case State::Falling:
        // Comes after move(), so a falling racer first goes forward at its current speed, then
        // drops from the new place.
        applyGravity();
        SetAnimatorBool("running", false);
        SetAnimatorBool("falling", true);
        SetAnimatorBool("swimming", false);
        break;
    case State::Running:
        SetAnimatorBool("running", true);
        SetAnimatorBool("falling", false);
        SetAnimatorBool("swimming", false);
        break;
    default: // Ice: the state entry has set the animator
        break;
    }
}

void BehaviourBase::checkState() {
    const State next = getGroundState();
    if (next == state) {
        return;
    }
    // The entry actions show, hide and spawn objects: the step casts its own blocking ray.
    _frontRay.known = false;
    // Also runs when coming from Idle or Ice, not only from a fall. The old state is still in
    // place during the call.
    if (next == State::Running) {
        onGroundHit();
    }
    // Must be set before onStateChange, which picks the entry actions by it.
    state = next;
    onStateChange();
}

// Ranks the cases: a steep front on dry ground gives Idle, ground gives Ice or Running, water
// gives Swimming, and the rest is Falling. It also refreshes isGrounded and the water height,
// which move() relies on.
BehaviourBase::BehaviourState BehaviourBase::getGroundState() {
    const Vector3 position = Position();
    engine::RaycastHit ground;
    const bool grounded = GroundRay(ground);
    isGrounded = grounded;
    const bool onIce = grounded && ground.collider->GetGameObject().CompareTag(kIceTag);

    engine::RaycastHit water;
    if (WaterRay(water)) {
        waterDetected = true;
        waterHitPos = water.point;
    }

    engine::RaycastHit front;
    const Vector3 frontFrom = position + Vector3(0.f, kFrontRayHeight, 0.f);
    const bool frontHits = engine::Physics::Raycast(frontFrom, kRight, kFrontRayLength, idleLayerMask, front);
    if (_keepRays) {
        Remember(_frontRay, frontFrom, kFrontRayLength, frontHits, front);
    }
    // The face must be close to upright: a wall with normal (-1, 0, 0) measures 90 degrees and
    // stops the racer, a 30 degree ramp does not. A racer in the air or over water never idles, so
    // it can go on falling or swimming in front of a wall.
    if (frontHits && !race::NeverStopsRacer(front) &&
        race::AngleFromUp(front.normal) >= 90.f - race::kAngleTolerance && grounded && !waterDetected) {
        return State::Idle;
    }
    if (grounded) {
        return onIce ? State::Ice : State::Running;
    }
    // A swimmer deeper than 0.3 has the water ray start below the surface, where it can miss it;
    // isSwimming then keeps the state.
    return waterDetected || isSwimming ? State::Swimming : State::Falling;
}

void BehaviourBase::onStateChange() {
    bool idle = false;
    bool running = false;
    bool falling = false;
    bool swimming = false;
    bool ice = false;
    switch (state) {
    case State::Idle:
    case State::Running:
    case State::Falling:
        // Leaving the water clears all its traces, and a fall begins from zero velocity.
        waterDetected = false;
        waterHasReachVelZero = false;
        isSwimming = false;
        velocity = Vector3(0.f);
        idle = state == State::Idle;
        running = state == State::Running;
        falling = state == State::Falling;
        break;
    case State::Swimming:
        SpawnEffect(splashWaterFx, Position(), engine::math::Euler(-90.f, 0.f, 0.f));
        // Added to the speed of the fall: a racer dropping at 6 units per second enters the water
        // at 10.
        velocity += kPlunge;
        isSwimming = true;
        swimming = true;
        break;
    case State::Ice:
        isSwimming = false;
        waterHasReachVelZero = false;
        waterDetected = false;
        velocity = Vector3(0.f);
        // Ice sets two animator flags, running and ice.
        running = true;
        ice = true;
        break;
    default:
        // Classification never yields None, so this is reached only when the entry runs for a
        // state that was set some other way.
        throw std::out_of_range("state");
    }
    SetAnimatorBool("idle", idle);
    SetAnimatorBool("running", running);
    SetAnimatorBool("falling", falling);
    SetAnimatorBool("swimming", swimming);
    SetAnimatorBool("ice", ice);

    // The other forms of the racer start from this state when the player switches to them.
    for (const auto& component : GetGameObject().Components()) {
        // Only the value is copied: the other forms run no entry actions, so there is one splash
        // and not one for each form.
        if (auto* other = dynamic_cast<BehaviourBase*>(component.get()); other != nullptr && other != this) {
            other->state = state;
        }
    }
    doOnStateChange();
}

Vector3 BehaviourBase::moveDirection() {
    // The racer is moved by Translate alone; speed left in the body would add to the step.
    if (rb != nullptr) {
        rb->SetVelocity(Vector3(0.f));
    }
    engine::RaycastHit hit;
    if (isGrounded && GroundRay(hit)) {
        // Points along the surface, towards +x. Flat ground gives (1, 0, 0); a ramp with normal
        // (-0.5, 0.87, 0) gives (0.87, 0.5, 0), which climbs at the same speed along the slope.
        Vector3 direction = glm::cross(hit.normal, kForward);
        // The product is zero when the normal lies along z; the second product then gives a usable
        // direction.
        if (glm::length(direction) == 0.f) {
            direction = glm::cross(hit.normal, kUp);
        }
        return direction;
    }
    return kRight;
}

void BehaviourBase::move() {
    const Vector3 direction = moveDirection();
    engine::RaycastHit front;
    // An object tagged "End" or "NoRayCast" never stops a racer, so it does not block the step
    // either (otherwise a racer would stand before it for good, neither Idle nor moving).
    const Vector3 from = Position() + Vector3(0.f, kFrontRayHeight, 0.f);
    bool hits = false;
    if (_keepRays && _frontRay.known && _frontRay.from == from) {
        hits = _frontRay.hits && _frontRay.hit.distance <= kBlockRayLength;
        front = _frontRay.hit;
    } else {
        hits = engine::Physics::Raycast(from, kRight, kBlockRayLength, idleLayerMask, front);
    }
    const bool blocked = hits && !race::NeverStopsRacer(front);
    const float frameTime = engine::Time::DeltaTime();
    Vector3 step = Vector3(blocked ? 0.f : direction.x, direction.y, direction.z) *
                   (getCurrentSpeed() + boost) * frameTime;
    if (step.x > kBlockRayLength) {
        step.x = SweptStepX(from, step.x);
    }
    if (state != State::Swimming) {
        step.x = SweptFeetX(step.x);
        Translate(step);
        KeepFeetOnTheGround();
        return;
    }
    velocity = engine::math::Lerp(velocity, Vector3(0.f), frameTime * kWaterDamping);
    if (glm::length(velocity) <= kWaterCalmSpeed) {
        waterHasReachVelZero = true;
    }
    if (waterHasReachVelZero) {
        const Vector3 position = Position();
        const Vector3 surface(position.x, waterHitPos.y, position.z);
        if (waterHitPos.y > position.y && engine::math::Distance(position, surface) > kFloatDepth) {
            velocity += Vector3(0.f, 2.f * yGravity, 0.f) * frameTime; // buoyancy
        } else {
            velocity = Vector3(0.f); // floating at the surface
        }
    }
    float rise = velocity.y * frameTime;
    if (waterHasReachVelZero && rise > 0.f) {
        // The rise ends where the racer floats: a step that carried it past that height would leave
        // it above the water's volume, by more or less according to where the steps fell.
        const float floatY = waterHitPos.y - kFloatDepth;
        rise = std::max(0.f, std::min(rise, floatY - Position().y));
    }
    if (rise < 0.f) {
        rise = -SweptSinkDepth(-rise);
    }
    Translate(Vector3(0.f, rise, 0.f));
    // From where the plunge or the rise has taken the feet: a racer sinking beside a wall's top
    // meets the wall at that height.
    step.x = SweptFeetX(step.x);
    Translate(step);
    KeepFeetOnTheGround();
}

float BehaviourBase::SweptStepX(const Vector3& from, float stepX) {
    // The blocking ray reaches 0.2 ahead: a faster step (a boost, ice) would carry the racer into
    // or through a thin wall before the ray ever saw it. The step ends just before what the ray
    // would have stopped at, so that the next step's ray stops the racer there.
    constexpr float kSkin = 0.01f;
    engine::RaycastHit hit;
    bool hits = false;
    if (_keepRays && _frontRay.known && _frontRay.from == from && stepX <= kFrontRayLength) {
        hits = _frontRay.hits && _frontRay.hit.distance <= stepX;
        hit = _frontRay.hit;
    } else {
        hits = engine::Physics::Raycast(from, kRight, stepX, idleLayerMask, hit);
    }
    if (!hits || race::NeverStopsRacer(hit)) {
        return stepX;
    }
    return std::max(0.f, hit.distance - kSkin);
}

float BehaviourBase::SweptFeetX(float stepX) {
    // The blocking ray sees what stands half a unit up: a racer sinking in the water beside a
    // wall's top, or rising over it, would step its feet into the wall below that height. Walls
    // (not ground, which the feet step up onto) end the step at the feet too.
    constexpr float kFeetHeight = 0.05f;
    constexpr float kSkin = 0.01f;
    const int walls = idleLayerMask & ~raycastGroundMask;
    engine::RaycastHit hit;
    if (stepX <= 0.f || walls == 0 || !engine::Physics::Raycast(Position() + Vector3(0.f, kFeetHeight, 0.f), kRight,
                                                stepX + kSkin, walls, hit) ||
        race::NeverStopsRacer(hit)) {
        return stepX;
    }
    return std::max(0.f, std::min(stepX, hit.distance - kSkin));
}

float BehaviourBase::SweptSinkDepth(float depth) {
    // A plunging racer right above a wall under the water (the end of a basin) stops on its top
    // rather than sinking into it.
    constexpr float kFeetHeight = 0.05f;
    const int walls = idleLayerMask & ~raycastGroundMask;
    engine::RaycastHit hit;
    if (walls == 0 || !engine::Physics::Raycast(Position() + Vector3(0.f, kFeetHeight, 0.f), kDown,
                                                depth + kFeetHeight, walls, hit) ||
        race::NeverStopsRacer(hit)) {
        return depth;
    }
    return std::max(0.f, std::min(depth, hit.distance - kFeetHeight));
}

void BehaviourBase::KeepFeetOnTheGround() {
    // A step can end with the feet inside the ground: along a slope where it meets flat ground or
    // another slope, or over the rim of a ledge that a rising or swimming racer reaches just below
    // its top (the blocking ray, half a unit up, no longer sees the ledge's face). The feet go back
    // up onto the top, as a character steps up, so that no racer stays sunk into the course (by an
    // amount that depends on where its steps fell) or falls out of it from inside.
    const Vector3 position = Position();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(position + Vector3(0.f, kFrontRayHeight, 0.f), kDown, kFrontRayHeight,
                                 raycastGroundMask, hit) &&
        hit.point.y > position.y) {
        Translate(Vector3(0.f, hit.point.y - position.y, 0.f));
    }
}

void BehaviourBase::applyGravity() {
    const float frameTime = engine::Time::DeltaTime();
    // yGravity is a positive amount, subtracted here and added as buoyancy in the water.
    velocity += Vector3(0.f, -yGravity, 0.f) * frameTime;
    Vector3 fall = velocity * frameTime;
    if (fall.y < 0.f) {
        // The ground ray reaches only groundRayLength: a racer falling faster than that per frame
        // (a long drop after a fly switch) would step from above the ground's top to below it
        // without the ray ever seeing it, and fall through. The step therefore ends on the first
        // ground under the feet; the next classification lands the racer there.
        const Vector3 position = Position();
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(position + Vector3(0.f, kGroundRayHeight, 0.f), kDown,
                                     kGroundRayHeight - fall.y, raycastGroundMask, hit)) {
            // With the feet at 10, ground at 9.7 and a fall of -0.5, the ray reaches 9.5, hits,
            // and the fall is cut to -0.3. Ground slightly above the feet gives 0, so the racer is
            // never lifted.
            fall.y = std::max(fall.y, std::min(0.f, hit.point.y - position.y));
        }
    }
    Translate(fall);
}

float BehaviourBase::getCurrentSpeed() {
    // Swimming comes first, so ground under shallow water does not change a swimmer's speed.
    if (isSwimming) {
        return waterSpeed;
    }
    engine::RaycastHit hit;
    if (!GroundRay(hit)) {
        // In the air the default speed applies.
        return defaultSpeed;
    }
    const bool onIce = hit.collider->GetGameObject().CompareTag(kIceTag);
    // The angle has no sign, so rampSpeed applies downhill as well as uphill. Ice has one speed,
    // sloped or flat.
    if (race::AngleFromUp(hit.normal) > race::kAngleTolerance) {
        return onIce ? iceSpeed : rampSpeed;
    }
    return onIce ? iceSpeed : defaultSpeed;
}

bool BehaviourBase::headGrounded() {
    // The sphere spans 0.9 to 1.5 above the feet.
    return engine::Physics::CheckSphere(Position() + Vector3(0.f, kHeadHeight, 0.f), kHeadRadius,
                                        raycastGroundMask);
}

bool BehaviourBase::getWaterState() {
    // Starts at the feet and reaches 1 unit down, deeper than WaterRay, and is cast anew at each
    // call.
    return engine::Physics::Raycast(Position(), kDown, 1.f, waterLayerMask);
}

// --- Water volumes ------------------------------------------------------------------------------

void BehaviourBase::OnTriggerEnter(engine::Collider& other) {
    if (!other.GetGameObject().CompareTag(kWaterTag)) {
        return;
    }
    engine::RaycastHit hit;
    // Only refreshes the surface height; a miss keeps the earlier one. Swimming itself is set by
    // OnTriggerStay.
    if (engine::Physics::Raycast(Position() + Vector3(0.f, kWaterRayHeight, 0.f), kDown, kWaterRayLength,
                                 waterLayerMask, hit)) {
        waterHitPos = hit.point;
    }
}

void BehaviourBase::OnTriggerStay(engine::Collider& other) {
    // The volume the racer stays in says whether it swims: a water volume yes, any other (a coin,
    // a perfect zone, a fly switch, the finish) no. A racer in the water and in a perfect zone at
    // once hears both in one physics step, in an order of the physics' own: the water has the last
    // word within a step, so that the answer does not depend on that order (a swimmer would
    // otherwise drop out of the water state at every step in the zone, and sink).
    const int64_t step = engine::PhysicsWorld::Instance().StepCount();
    if (other.GetGameObject().CompareTag(kWaterTag)) {
        isSwimming = true;
        _waterStayStep = step;
    } else if (_waterStayStep != step) {
        isSwimming = false;
    }
}

void BehaviourBase::OnTriggerExit(engine::Collider& other) {
    if (other.GetGameObject().CompareTag(kWaterTag)) {
        // With both flags down, the next classification depends on the rays alone: ground below
        // means running, neither ground nor water means falling.
        waterDetected = false;
        isSwimming = false;
    }
}

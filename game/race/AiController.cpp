/*
 * Chooses the rival's form from the terrain around it. Each frame short raycasts look for water,
 * destructable obstacles, walls, ice and ground; a new finding goes into detectedType with a
 * random delay in timer, and once that delay has run out DoUpdate maps the type to a form through
 * FormOf and switches once. Fly volumes cut in through OnTriggerEnter, which sets no delay and
 * keeps the earlier type for UpdateFly to restore. These paths share one type, one flag and one
 * timer, so a later finding replaces a switch that is still waiting.
 */
#include "game/race/AiController.h"

#include "game/race/AiFlySwitch.h"
#include "game/race/RaceLinks_internal.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <cmath>
#include <stdexcept>

using engine::Vector2;
using engine::Vector3;
using Detected = AiController::DetectedType;

namespace {
const Vector3 kDown{0.f, -1.f, 0.f};
const Vector3 kRight{1.f, 0.f, 0.f};
// The lead over the player, in world units, at which the rival reacts with its slowest range.
constexpr float kFullLead = 40.f;
// After flying over a wall the rival goes back to running after this delay range, seconds.
constexpr float kAfterWallFrom = 0.5f;
constexpr float kAfterWallTo = 1.0f;
} // namespace

std::string DetectedTypeName(Detected type) {
    switch (type) {
    case Detected::Ground:
        return "Ground";
    case Detected::Water:
        return "Water";
    case Detected::Wall:
        return "Wall";
    case Detected::Destructable:
        return "Destructable";
    case Detected::AirTrigger:
        return "AirTrigger";
    case Detected::None:
        return "None";
    case Detected::Ice:
        return "Ice";
    }
    // A value outside the enum comes back as its number in text, whereas FormOf throws for it.
    return std::to_string(static_cast<int>(type));
}

Controller::CharacterType AiController::FormOf(Detected type) {
    switch (type) {
    case Detected::Ground:
        return CharacterType::sprint;
    case Detected::Water:
        return CharacterType::swim;
    case Detected::Wall:
    case Detected::AirTrigger:
        return CharacterType::fly;
    case Detected::Destructable:
    case Detected::None:
        return CharacterType::muscle;
    case Detected::Ice:
        return CharacterType::patin;
    }
    throw std::out_of_range("detectedType");
}

void AiController::Init() {
    Controller::Init();
    // The rival draws from its own generator, seeded by a single draw from the global one, so its
    // later delays take nothing more from the global sequence.
    _random.Seed(race::links::GlobalRandom().NextU64());
}

void AiController::Reset() {
    Controller::Reset();
    canSwitchCharacter = false;
    // None matches no detection branch, so the first surface seen after a reset counts as new and
    // arms a switch.
    detectedType = Detected::None;
    timer = 0.f;
    flyOnWall = false;
    fly = false;
}

void AiController::DoUpdate() {
    Controller::DoUpdate();
    // Detection runs before the countdown, so a delay drawn in this frame already loses this
    // frame's time.
    collisionDetectionUpdate();
    if (timer > 0.f) {
        timer -= engine::Time::DeltaTime();
    }
    if (timer <= 0.f && canSwitchCharacter) {
        // Cleared first so that one finding gives one switch; the flag stays down until a
        // detection or a fly volume raises it again.
        canSwitchCharacter = false;
        switchToNewCharacterType(static_cast<int>(FormOf(detectedType)));
    }
    UpdateFly();
}

// --- Detection ----------------------------------------------------------------------------------

bool AiController::waterDetection() {
    return engine::Physics::Raycast(GetTransform().Position(), kDown, 1.f, waterLayerMask);
}

bool AiController::destructableDetection() {
    return engine::Physics::Raycast(GetTransform().Position() + Vector3(0.f, 1.f, 0.f),
                                    GetTransform().Right(), 2.f, destructableLayerMask);
}

bool AiController::wallDetection() {
    return engine::Physics::Raycast(GetTransform().Position() + Vector3(0.f, 1.f, 0.f), kRight, 3.f,
                                    wallLayerMask);
}

AiController::GroundProbe AiController::ProbeGround() {
    engine::RaycastHit hit;
    GroundProbe probe;
    // The ray starts 0.1 above the position and is 0.25 long, so it reaches 0.15 below it.
    probe.ground = engine::Physics::Raycast(GetTransform().Position() + Vector3(0.f, 0.1f, 0.f), kDown, 0.25f,
                                            groundLayerMask, hit);
    // The hit is read only when the ray struck something; the && keeps the collider from being
    // used after a miss.
    probe.ice = probe.ground && hit.collider->GetGameObject().CompareTag("Ice");
    return probe;
}

bool AiController::IceDetection() {
    return ProbeGround().ice;
}

bool AiController::groundDetection() {
    return ProbeGround().ground;
}

// --- Decision -----------------------------------------------------------------------------------

void AiController::DrawDelay() {
    // The range depends on the lead at the moment of detection; a lead that changes later leaves
    // the running timer alone.
    const Vector2 range = adjustTimeInterval();
    timer = _random.NextFloat(range.x, range.y);
}

namespace {

// One frame's answer of a detection test, asked for at most once: the rules ask some tests two or
// three times, and nothing moves while they are evaluated.
class Once {
public:
    template <class Test> bool operator()(Test&& test) {
        if (!_known) {
            _value = test();
            _known = true;
        }
        return _value;
    }

private:
    bool _known = false;
    bool _value = false;
};

} // namespace

void AiController::collisionDetectionUpdate() {
    Once wall;
    Once destructable;
    auto wallAhead = [&] { return wall([this] { return wallDetection(); }); };
    auto destructableAhead = [&] { return destructable([this] { return destructableDetection(); }); };
    // The ice and ground tests cast one ray between them.
    bool probed = false;
    GroundProbe probe;
    auto ground = [&]() -> const GroundProbe& {
        if (!probed) {
            probe = ProbeGround();
            probed = true;
        }
        return probe;
    };
    auto onIce = [&] { return ground().ice; };
    auto groundBelow = [&] { return ground().ground; };
    // The wall has just left the ray's reach. Returning here keeps the tests below from replacing
    // this delay in the same frame.
    if (flyOnWall && !wallAhead()) {
        detectedType = Detected::Ground;
        canSwitchCharacter = true;
        flyOnWall = false;
        timer = _random.NextFloat(kAfterWallFrom, kAfterWallTo);
        return;
    }
    // The order sets the priority: water, destructable, wall, ice, ground. Each branch needs a
    // type other than the recorded one; without that the delay would be drawn again every frame
    // and the switch would be held off while the surface stays in view.
    if (waterDetection() && detectedType != Detected::Water) {
        detectedType = Detected::Water;
        canSwitchCharacter = true;
        DrawDelay();
    } else if (destructableAhead() && detectedType != Detected::Destructable) {
        detectedType = Detected::Destructable;
        canSwitchCharacter = true;
        DrawDelay();
    } else if (wallAhead() && detectedType != Detected::Wall) {
        canSwitchCharacter = true;
        flyOnWall = true;
        detectedType = Detected::Wall;
        // An ice or ground finding needs a clear way ahead and no fly volume in effect, so the
        // floor under the rival does not cancel the form chosen for an obstacle.
        DrawDelay();
    } else if (!destructableAhead() && onIce() && detectedType != Detected::Ice && !fly && !wallAhead()) {
        detectedType = Detected::Ice;
        canSwitchCharacter = true;
        DrawDelay();
    } else if (!destructableAhead() && groundBelow() && detectedType != Detected::Ground && !fly &&
               !wallAhead() && !onIce()) {
        detectedType = Detected::Ground;
        canSwitchCharacter = true;
        DrawDelay();
    }
}

Vector2 AiController::adjustTimeInterval() {
    const engine::Vector4 ranges = race::links::IntervalByAiDifficulty();
    const Vector2 notLeading(ranges.x, ranges.y);
    const Vector2 leading(ranges.z, ranges.w);
    if (playerController == nullptr) {
        return notLeading; // no player to lead
    }
    const float lead = GetTransform().Position().x - playerController->GetTransform().Position().x;
    if (lead > 0.f) {
        // Blends both ends of the range by the lead. With ranges 0.2 to 0.4 and 1.0 to 1.4, a lead
        // of 10 gives t = 0.25 and a range of 0.4 to 0.65; from 40 on the second range applies in
        // full.
        const float t = engine::math::Clamp01(std::fabs(lead) / kFullLead);
        return notLeading + (leading - notLeading) * t;
    }
    return notLeading;
}

float AiController::getRandomInterval(float from, float to) {
    return _random.NextFloat(from, to);
}

// --- Fly volumes --------------------------------------------------------------------------------

void AiController::OnTriggerEnter(engine::Collider& other) {
    const AiFlySwitch* flySwitch = other.GetGameObject().GetComponent<AiFlySwitch>();
    // A volume entered while the type is still AirTrigger is ignored, otherwise AirTrigger itself
    // would be saved as the type to go back to.
    if (flySwitch == nullptr || detectedType == Detected::AirTrigger) {
        return;
    }
    const Detected lastType = detectedType;
    canSwitchCharacter = true;
    // Holds back the ice and ground branches only; water, a destructable or a wall can still
    // replace the type during the flight.
    fly = true;
    detectedType = Detected::AirTrigger;
    timer = 0.f;
    _flyPending = true;
    _flyTimeLeft = flySwitch->flyDuration;
    _flyLastType = lastType;
}

void AiController::UpdateFly() {
    if (!_flyPending) {
        return;
    }
    _flyTimeLeft -= engine::Time::DeltaTime();
    // With a flyDuration of 1 and frames of 0.25 s, the time left goes 0.75, 0.5, 0.25, 0, and the
    // fourth frame ends the flight.
    if (_flyTimeLeft > 0.f) {
        return;
    }
    _flyPending = false;
    canSwitchCharacter = true;
    fly = false;
    // DoUpdate calls this after its switch step, so the restored type takes effect in the next
    // frame at the earliest, once detection has had its chance to replace it.
    detectedType = _flyLastType;
    timer = 0.f;
}

/*
 * Keeps one behaviour current and moves control between forms. A switch runs through
 * onStateChange, which takes the state and water point from the outgoing behaviour, notifies it,
 * picks the incoming one and passes both on, so motion continues across forms. Reset uses the same
 * path with the level's starting form. Each frame DoUpdate steps the current behaviour and then
 * matches the boost effect to it. Init must come before Reset, because it prepares the behaviours
 * and records the start pose. The tutorial pair lowers the time scale to 0 and restores it, using
 * tweens on real time.
 */
#include "game/race/Controller.h"

#include "game/race/BehaviourBase.h"
#include "game/race/GravityHair.h"
#include "game/race/RaceLinks_internal.h"
#include "game/race/RacerPresentation.h"
#include "game/race/SkinMaterialIndex.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiElements.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using engine::Vector3;

namespace {

constexpr float kEffectLifetime = 2.f;
constexpr float kSlowMoDuration = 0.25f;
constexpr float kPulseScale = 1.3f;
constexpr float kPulseDuration = 0.5f;
constexpr float kHandRise = 100.f; // UI units above the button where the hand's bob turns
constexpr float kHandDuration = 0.5f;
constexpr const char* kSlowMoTweenId = "slow";

// The boost effect's authored orientation points along -x; this turns it onto +z, so that the
// look rotation then points it along the racer's motion. Worked out once: a boost turns the
// effect every frame.
const engine::Quaternion& BoostEffectBase() {
    static const engine::Quaternion base = glm::rotation(Vector3(-1.f, 0.f, 0.f), Vector3(0.f, 0.f, 1.f));
    return base;
}

} // namespace

void Controller::Init() {
    for (BehaviourBase* behaviour : behaviours) {
        behaviour->Init();
    }
    // This is the pose Reset returns to, so Init has to run while the racer still stands at its
    // start.
    startPos = GetTransform().Position();
    startRot = GetTransform().Rotation();
}

void Controller::Reset() {
    initType();
    // All behaviours are reset, not just the current one, since a later switch can hand control to
    // another of them.
    for (BehaviourBase* behaviour : behaviours) {
        behaviour->Reset();
    }
    GetTransform().SetPositionAndRotation(startPos, startRot);
    if (hair != nullptr) {
        hair->Reset();
    }
}

void Controller::initType() {
    currentCharacterType = race::links::StartType();
    toggleCharacterVisual(static_cast<int>(currentCharacterType));
    // In the first game there is no outgoing behaviour, so this is a first activation; on later
    // resets the behaviour of the last game hands over as in any switch.
    onStateChange(CharacterType::muscle, currentCharacterType);
}

void Controller::toggleCharacterVisual(int index) {
    // The skin depends only on the level and the racer, and the draw leaves the shared generator
    // as it found it.
    engine::Random& random = race::links::GlobalRandom();
    const engine::Random saved = random;
    // Level 3 and instance id 10 give seed 12, so repeated switches within a level draw the same
    // skin.
    random.Seed(static_cast<uint64_t>(static_cast<int64_t>(race::links::RealLevel()) +
                                      GetGameObject().GetInstanceID() - 1));
    const int skinIndex = random.NextInt(0, static_cast<int>(skinMaterial.size()));
    random = saved;

    if (skinMaterial.empty()) {
        engine::Log::Error("[Controller] " + GetGameObject().Name() + " has no skin to wear");
    }
    // Hidden visuals get the skin too; only the one whose position equals the form's number is
    // left active.
    for (size_t i = 0; i < characterVisuals.size(); ++i) {
        engine::GameObject* visual = characterVisuals[i];
        if (visual == nullptr) {
            continue;
        }
        if (!skinMaterial.empty()) {
            if (auto* skinSlot = visual->GetComponent<SkinMaterialIndex>()) {
                skinSlot->setSkinMaterial(skinMaterial[static_cast<size_t>(skinIndex)]);
            }
        }
        visual->SetActive(static_cast<int>(i) == index);
    }
}

// Measures against the racer's own up axis, not world up: a racer tilted 30 degrees on a 30 degree
// slope facing the same way gets 0. A zero normal also gives 0 instead of a division by zero.
float Controller::getGroundAngle(const engine::RaycastHit& hit) const {
    const Vector3 up = GetTransform().Up();
    const float denominator = glm::length(up) * glm::length(hit.normal);
    if (denominator < 1e-15f) {
        return 0.f;
    }
    // Rounding can push the cosine just past 1, for which acos returns NaN; the clamp prevents
    // that.
    return std::acos(std::clamp(glm::dot(up, hit.normal) / denominator, -1.f, 1.f)) * engine::math::kRad2Deg;
}

void Controller::DoUpdate() {
    if (currentBehaviour == nullptr) {
        return; // no form with a movement yet: the racer stands
    }
    currentBehaviour->behaviourUpdate();
    UpdateBoostEffect();
}

// Relies on DoUpdate having checked currentBehaviour, and runs after the movement step so that it
// sees this frame's boost and direction.
void Controller::UpdateBoostEffect() {
    if (boostFx == nullptr) {
        return;
    }
    const float boost = currentBehaviour->boost;
    if (boost > 0.f && !boostFx->IsPlaying()) {
        boostFx->Play();
    } else if (boost <= 0.f && boostFx->IsPlaying()) {
        boostFx->Stop();
    }
    if (boostFx->IsPlaying()) {
        const engine::Quaternion look =
            engine::math::LookRotation(currentBehaviour->characterDirection, engine::math::Up());
        // The right-hand rotation acts first: -x goes to +z, then the look rotation turns +z onto
        // the motion. Swapping the factors would aim the effect wrongly.
        boostFx->GetTransform().SetRotation(look * BoostEffectBase());
    }
}

void Controller::toggleUiButton(CharacterType newCharacterTypeEnum) {
    race::links::ToggleButton(newCharacterTypeEnum);
}

void Controller::switchToNewCharacterType(int newCharacterType) {
    const auto type = static_cast<CharacterType>(newCharacterType);
    toggleUiButton(type);
    onStateChange(CharacterType::muscle, type);
    // Set only after onStateChange returns, so a number it rejects by throwing never becomes the
    // current type.
    currentCharacterType = type;
    toggleCharacterVisual(newCharacterType);
}

void Controller::onStateChange(CharacterType /*fromState*/, CharacterType toState) {
    if (SmokeFx) {
        engine::GameObject& smoke =
            engine::Instantiate(SmokeFx, GetGameObject().GetScene(), GetTransform().Position(),
                                engine::Quaternion(1.f, 0.f, 0.f, 0.f));
        engine::Destroy(smoke, kEffectLifetime);
    }

    BehaviourBase* outgoing = currentBehaviour;
    BehaviourBase::BehaviourState keptState = BehaviourBase::BehaviourState::None;
    Vector3 keptWaterHitPos{0.f};
    // Both values are copied before the outgoing behaviour is notified, so its cleanup cannot
    // alter what is handed over.
    if (outgoing != nullptr) {
        keptState = outgoing->state;
        keptWaterHitPos = outgoing->waterHitPos;
        engine::Log::Info(BehaviourStateName(keptState));
        outgoing->onCharacterTypeChange();
    }

    bool perfect = false;
    if (CurrentPerfectTrigger != nullptr) {
        perfect = race::links::SwitchPerfect(*CurrentPerfectTrigger, toState, *this);
        // Cleared whatever the outcome, so one trigger entry is judged for at most one switch.
        CurrentPerfectTrigger = nullptr;
    }

    const int form = static_cast<int>(toState);
    // The cast from int in switchToNewCharacterType checks nothing, so an invalid form is caught
    // here, before it is used as an index.
    if (!IsCharacterType(form)) {
        throw std::out_of_range("toState");
    }
    if (HasOwnBehaviour(toState)) {
        // The form's number is the index, so behaviours must follow the order of the enumeration;
        // a list that is too short throws.
        currentBehaviour = behaviours.at(static_cast<size_t>(form));
    }
    // climb and luge keep the behaviour that was active.

    if (currentBehaviour == nullptr) {
        // Only a first activation into climb or luge gets here: there is no movement to keep.
        engine::Log::Error("[Controller] " + GetGameObject().Name() + " takes the form " +
                           CharacterTypeName(toState) +
                           " without a movement before it: it stands until it switches to a form that moves");
        return;
    }
    // Tests outgoing because currentBehaviour has already been replaced. With climb or luge both
    // are the same object, which then gets its own state back.
    if (outgoing == nullptr) {
        currentBehaviour->onActivateInit();
    } else {
        currentBehaviour->onActivate(keptState);
        // onActivate receives only the state, so the last surface point has to be carried over
        // separately.
        currentBehaviour->waterHitPos = keptWaterHitPos;
        engine::Log::Info(BehaviourStateName(keptState) + " >> given to new character");
    }
    // Comes last because the notice to the outgoing behaviour clears its boost, and under climb or
    // luge that behaviour is also the incoming one.
    if (perfect) {
        currentBehaviour->boost = kPerfectBoost;
    }
}

void Controller::startTutoSlowMo(CharacterType type) {
    engine::Log::Info("Start slow mo");
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    // OutSine drops fastest at the start: from scale 1, halfway through at 0.125 s, the scale is
    // already about 0.29.
    tweens
        .To([] { return engine::Time::TimeScale(); }, [](float scale) { engine::Time::SetTimeScale(scale); },
            0.f, kSlowMoDuration)
        .SetEase(engine::Ease::OutSine)
        .SetId(kSlowMoTweenId)
        // On the scaled clock the tween would slow itself down with the scale it lowers and only
        // ever approach 0; on real time it reaches 0 after its 0.25 s.
        .SetUpdate(true);

    engine::Button* button = race::links::SwitchButton(type);
    if (button == nullptr) {
        engine::Log::Error("[Controller] the tutorial has no switch button for " + CharacterTypeName(type));
        // Without a button, time still slows and the tutorial still shows; only the pulse and the
        // hand are left out.
        race::links::ShowTutoLevel1();
        return;
    }
    engine::Transform& buttonTransform = button->GetTransform();
    // The endless pulse ends when endSlowMo kills it, and the kill callback then restores scale 1
    // from wherever the pulse stood.
    engine::tween::Scale(buttonTransform, Vector3(kPulseScale), kPulseDuration)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetEase(engine::Ease::InOutSine)
        .SetUpdate(true)
        .OnKill([&buttonTransform] { buttonTransform.SetLocalScale(Vector3(1.f)); });

    if (engine::Transform* hand = race::links::TutoHand()) {
        hand->GetGameObject().SetActive(true);
        engine::tween::Move(*hand, buttonTransform.Position() + Vector3(0.f, kHandRise, 0.f), kHandDuration)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetEase(engine::Ease::InOutSine)
            .SetUpdate(true);
    }
    race::links::ShowTutoLevel1();
}

void Controller::endSlowMo() {
    engine::Log::Info("End slow mo");
    if (engine::Transform* hand = race::links::TutoHand()) {
        hand->GetGameObject().SetActive(false);
    }
    race::links::HideTutoLevel1();
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    // Kills every running tween, not only the tutorial's. It must precede the tween below, which
    // it would otherwise kill, and it stops an unfinished slow-down from pulling the scale back to
    // 0.
    tweens.KillAll(false);
    tweens
        .To([] { return engine::Time::TimeScale(); }, [](float scale) { engine::Time::SetTimeScale(scale); },
            1.f, 0.f)
        .SetUpdate(true); // runs while the scale is still 0
}

/*
 * Plays catalogue animations on a figure's animator and hands its limbs over between animation and
 * physics. A play call looks up the catalogue row, and the row's parameter type decides whether a
 * trigger is fired or a bool set, after which the row's speed and root motion are applied. The
 * ragdoll switch works on the animator's enabled flag and the limbs' kinematic flags together, so
 * that either the animation or the physics moves the body.
 */
#include "core/things/HumanPuppet.h"

#include "core/data/InfoAnimationHuman.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/physics/Rigidbody.h"

#include <stdexcept>
#include <string>

namespace {

constexpr const char* kMissingLimb = "There is an index of ragdollRigidbodies array empty";

// Called after switches in which every enumerator returns, so just a number outside the
// enumeration gets here.
[[noreturn]] void ThrowParameterType(EnumAnimationParameterType type) {
    throw std::out_of_range("ParameterType: " + std::to_string(static_cast<int>(type)) +
                            " is not a value of the enumeration");
}

} // namespace

void HumanPuppet::Awake() {
    // Passing false leaves the animator's enabled flag as it was authored.
    DisableRagdoll(false);
}

void HumanPuppet::DisableRagdoll(bool reEnableAnimator_) {
    if (ragdollRigibodies.empty()) {
        return;
    }
    if (animator != nullptr && reEnableAnimator_ && !animator->Enabled()) {
        animator->SetEnabled(true);
    }
    for (engine::Rigidbody* limb : ragdollRigibodies) {
        if (limb == nullptr) {
            engine::Log::Warning(kMissingLimb);
            continue;
        }
        limb->SetIsKinematic(true);
    }
}

void HumanPuppet::EnableRagdoll() {
    if (animator != nullptr && animator->Enabled()) {
        // The animator goes off before the limbs are freed, so that it does not compete with
        // physics for the same bones.
        animator->SetEnabled(false);
    }
    for (engine::Rigidbody* limb : ragdollRigibodies) {
        if (limb == nullptr) {
            engine::Log::Warning(kMissingLimb);
            continue;
        }
        limb->SetIsKinematic(false);
    }
}

// Belongs after EnableRagdoll, as forces do not move kinematic bodies. dir is not normalised, so
// its length scales the push too. Every limb gets the same impulse, so light ones speed up more:
// an impulse of 10 adds 5 units per second to a mass of 2, but 1 to a mass of 10.
void HumanPuppet::addForceToRagdoll(const engine::Vector3& dir, float power) {
    for (engine::Rigidbody* limb : ragdollRigibodies) {
        if (limb != nullptr) {
            limb->AddForce(dir * power, engine::ForceMode::Impulse);
        }
    }
}

// Without a value it can serve trigger rows alone; a bool row is logged as an error. A type with
// no row is ignored silently.
void HumanPuppet::PlayAnimation(EnumAnimationHumanType animationType) {
    InfoAnimationHuman* row = InfoAnimationHuman::GetInfoAnimationHuman(animationType);
    if (row == nullptr) {
        return;
    }
    switch (row->ParameterType) {
    case EnumAnimationParameterType::None:
        engine::Log::Error("You need to setup animation Parameter in coreData");
        return;
    case EnumAnimationParameterType::Bool:
        engine::Log::Error("This animation need a boolean parameter");
        return;
    case EnumAnimationParameterType::Trigger:
        PlayAnimationTrigger(*row);
        return;
    }
    ThrowParameterType(row->ParameterType);
}

void HumanPuppet::PlayAnimation(EnumAnimationHumanType animationType, bool value) {
    InfoAnimationHuman* row = InfoAnimationHuman::GetInfoAnimationHuman(animationType);
    if (row == nullptr) {
        return;
    }
    switch (row->ParameterType) {
    case EnumAnimationParameterType::None:
        engine::Log::Error("You need to setup animation Parameter in coreData");
        return;
    case EnumAnimationParameterType::Bool:
        PlayAnimationBool(*row, value);
        return;
    case EnumAnimationParameterType::Trigger:
        // A trigger carries no value, so it fires even when value is false.
        PlayAnimationTrigger(*row);
        return;
    }
    ThrowParameterType(row->ParameterType);
}

// The caller must have checked animator for null. Both settings belong to the whole animator and
// stay in force until another row is played.
void HumanPuppet::ApplySpeedAndRootMotion(const InfoAnimationHuman& row) {
    animator->SetSpeed(row.AnimationSpeed);
    animator->SetApplyRootMotion(row.UseRootMotion);
}

void HumanPuppet::PlayAnimationTrigger(const InfoAnimationHuman& row) {
    if (animator == nullptr) {
        return;
    }
    animator->SetTrigger(row.ParameterName);
    ApplySpeedAndRootMotion(row);
}

void HumanPuppet::PlayAnimationBool(const InfoAnimationHuman& row, bool value) {
    if (animator == nullptr) {
        return;
    }
    animator->SetBool(row.ParameterName, value);
    ApplySpeedAndRootMotion(row);
}

void HumanPuppet::PlayAnimationRandomDance() {
    InfoAnimationHuman* row = InfoAnimationHuman::GetRandomDanceAnimation();
    if (row == nullptr) {
        return;
    }
    switch (row->ParameterType) {
    case EnumAnimationParameterType::None:
    case EnumAnimationParameterType::Bool:
        // No value is at hand for a bool dance, so such a draw plays nothing and, unlike in
        // PlayAnimation, logs nothing.
        return;
    case EnumAnimationParameterType::Trigger:
        PlayAnimationTrigger(*row);
        return;
    }
    ThrowParameterType(row->ParameterType);
}

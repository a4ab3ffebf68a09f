#pragma once
// A thing for an animated human figure: it plays the animations of the data catalogue's human rows
// (content/animations.json) through the figure's animator, by trigger or bool parameter, with the
// row's speed and root motion, and it switches between animation and a ragdoll (the limbs become
// free rigid bodies on their joints, the animator is disabled) that it can push.
//
// Incomplete catalogue rows are logged as errors and play nothing; missing limb bodies are logged
// as warnings and skipped; a parameter type outside its enumeration throws std::out_of_range.

#include "core/data/DataEnums.h"
#include "core/things/Base3dPuppet.h"

#include "engine/base/Math.h"

#include <vector>

class InfoAnimationHuman;
namespace engine {
class Animator;
class Rigidbody;
} // namespace engine

class HumanPuppet : public Base3dPuppet {
public:
    // --- Editor-set ---
    engine::Animator* animator = nullptr;              // may be absent
    std::vector<engine::Rigidbody*> ragdollRigibodies; // the limbs; entries may be absent

    // At creation the figure is animated: DisableRagdoll(false).
    void Awake() override;

    // Limbs kinematic again (the animation moves them); reEnableAnimator_ turns a disabled animator
    // back on. Nothing at all when there are no limbs.
    void DisableRagdoll(bool reEnableAnimator_);
    // The animator off and the limbs free.
    void EnableRagdoll();
    // Every limb gets the impulse dir x power.
    void addForceToRagdoll(const engine::Vector3& dir, float power);

    void PlayAnimation(EnumAnimationHumanType animationType);
    void PlayAnimation(EnumAnimationHumanType animationType, bool value);
    void PlayAnimationTrigger(const InfoAnimationHuman& row);
    void PlayAnimationBool(const InfoAnimationHuman& row, bool value);
    // One of the catalogue's dances, drawn at random.
    void PlayAnimationRandomDance();

private:
    void ApplySpeedAndRootMotion(const InfoAnimationHuman& row);
};

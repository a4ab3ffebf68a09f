/*
 * Runs a state machine over skeletal clips and writes the resulting pose to the bones. Bind sizes
 * the buffers and must come before the first useful Step; each Step then advances the clocks, lets
 * ChooseState pick the state from the animator's parameters, samples that state's clip over the
 * rest pose and blends it with the pose stored when the fade began. The blended result stays in
 * the pose buffers, which is where Enter finds the start of the next fade.
 */
#include "engine/anim/SkeletalAnimator.h"

#include "engine/anim/Animator.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"

#include <algorithm>

namespace engine {

// All four pose buffers get the skeleton's bone count here, so Enter can copy between them without
// resizing. The zero fade makes Step write the default state's pose unblended, and the zero dt
// keeps it out of the re-enable branch.
void SkeletalAnimator::Bind() {
    const size_t n = animationSet ? animationSet->skeleton.names.size() : 0;
    _rotations.assign(n, Quaternion(1.f, 0.f, 0.f, 0.f));
    _positions.assign(n, Vector3(0.f));
    _fromRotations = _rotations;
    _fromPositions = _positions;
    _state = -1;
    _wasEnabled = false;
    if (animationSet && !animationSet->states.empty()) {
        Enter(animationSet->defaultState, 0.f);
        Step(0.f);
    }
}

const char* SkeletalAnimator::CurrentStateName() const {
    if (!animationSet || _state < 0 || _state >= static_cast<int>(animationSet->states.size())) {
        return "";
    }
    return animationSet->states[static_cast<size_t>(_state)].name.c_str();
}

// _stateTime is never wrapped, so even a looping clip counts as finished after its first pass.
bool SkeletalAnimator::StateFinished() const {
    if (!animationSet || _state < 0) {
        return false;
    }
    const AnimatorStateDefinition& s = animationSet->states[static_cast<size_t>(_state)];
    if (s.entry != AnimatorStateEntry::Trigger || s.clip < 0) {
        return false;
    }
    const SkeletalClip& clip = animationSet->clips[static_cast<size_t>(s.clip)];
    return _stateTime >= clip.length;
}

// Reads the transforms themselves, because other code may have moved the bones since Step last
// wrote them. A null bone keeps its previous start pose.
void SkeletalAnimator::CaptureShownPose() {
    for (size_t i = 0; i < bones.size() && i < _fromRotations.size(); ++i) {
        if (bones[i] != nullptr) {
            _fromRotations[i] = bones[i]->LocalRotation();
            _fromPositions[i] = bones[i]->LocalPosition();
        }
    }
}

// If a fade is interrupted, the buffers hold the half-blended pose, so the new fade starts there
// without a jump.
void SkeletalAnimator::Enter(int state, float fadeSecs) {
    // The blend starts from what is shown now (the last pose written).
    std::copy(_rotations.begin(), _rotations.end(), _fromRotations.begin());
    std::copy(_positions.begin(), _positions.end(), _fromPositions.begin());
    _state = state;
    _stateTime = 0.f;
    _fade = _state >= 0 && fadeSecs > 0.f ? fadeSecs : 0.f;
    _fadeTime = 0.f;
}

// Order decides priority: triggers, then an unfinished trigger clip, then the current bool state,
// then the first bool state that holds. Only one trigger is consumed per call, the lowest state
// index first; another one stays set for the next Step.
void SkeletalAnimator::ChooseState() {
    const auto& states = animationSet->states;
    AnimatorParameters& parameters = animator->Parameters();
    // A fired trigger wins (and is used up), even over the state it started before.
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].entry == AnimatorStateEntry::Trigger &&
            parameters.ConsumeTrigger(states[i].parameter)) {
            Enter(static_cast<int>(i), states[i].fadeSecs);
            return;
        }
    }
    const AnimatorStateDefinition* current = _state >= 0 ? &states[static_cast<size_t>(_state)] : nullptr;
    const bool playingTrigger =
        current != nullptr && current->entry == AnimatorStateEntry::Trigger && !StateFinished();
    if (playingTrigger) {
        return;
    }
    // The next state may itself be a bool state whose bool is false; by updating current, the
    // checks below can move on from it within the same step.
    if (current != nullptr && current->entry == AnimatorStateEntry::Trigger && current->next >= 0) {
        Enter(current->next, states[static_cast<size_t>(current->next)].fadeSecs);
        current = &states[static_cast<size_t>(_state)];
    }
    if (current != nullptr && current->entry == AnimatorStateEntry::Bool &&
        parameters.GetBool(current->parameter)) {
        return;
    }
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].entry == AnimatorStateEntry::Bool && parameters.GetBool(states[i].parameter)) {
            if (static_cast<int>(i) != _state) {
                Enter(static_cast<int>(i), states[i].fadeSecs);
            }
            return;
        }
    }
    // No bool holds: a bool state gives way to the default; a held trigger state stays.
    if (current == nullptr || current->entry == AnimatorStateEntry::Bool) {
        const int fallback = animationSet->defaultState;
        Enter(fallback, states[static_cast<size_t>(fallback)].fadeSecs);
    }
}

void SkeletalAnimator::Step(float dt) {
    if (!animationSet || animationSet->states.empty() || animator == nullptr) {
        return;
    }
    const bool enabled = animator->Enabled();
    if (!enabled) {
        _wasEnabled = false;
        return;
    }
    if (!_wasEnabled && _state >= 0 && Time::FrameCount() > 0 && dt > 0.f) {
        // Back from a pause of the animator: blend from the bones as they are.
        _state = animationSet->defaultState;
        _stateTime = 0.f;
        CaptureShownPose();
        _fade = reenableBlendSecs;
        _fadeTime = 0.f;
    }
    _wasEnabled = true;
    const float scaled = dt * animator->Speed();
    // Both clocks advance before ChooseState, so a state entered in this step shows its clip from
    // time 0. They use scaled time: at speed 2 a 0.2 s fade lasts 0.1 s.
    _stateTime += scaled;
    _fadeTime += scaled;
    ChooseState();

    const Skeleton& skeleton = animationSet->skeleton;
    const AnimatorStateDefinition& state = animationSet->states[static_cast<size_t>(_state)];
    const SkeletalClip* clip =
        state.clip >= 0 ? &animationSet->clips[static_cast<size_t>(state.clip)] : nullptr;
    const float t = clip != nullptr ? clip->ClipTime(_stateTime) : 0.f;
    const size_t n = std::min(_rotations.size(), static_cast<size_t>(skeleton.BoneCount()));
    // Starting from the rest pose returns bones without a track in this clip to rest, instead of
    // leaving them as an earlier clip posed them.
    for (size_t i = 0; i < n; ++i) {
        _rotations[i] = skeleton.restRotations[i];
        _positions[i] = skeleton.restPositions[i];
    }
    if (clip != nullptr) {
        for (const BoneTrack& track : clip->tracks) {
            if (track.bone >= 0 && static_cast<size_t>(track.bone) < n) {
                const size_t b = static_cast<size_t>(track.bone);
                _rotations[b] = skeleton.restRotations[b] * math::Euler(clip->SampleTrack(track, t));
            }
        }
        if (!clip->root.empty() && n > 0) {
            _positions[0] = skeleton.restPositions[0] + clip->SampleRoot(t);
        }
    }
    // With a fade of 0.2 s and 0.05 s elapsed, k is 0.25, a quarter of the way to the new pose. No
    // fade gives 1, which skips the blend.
    const float k = _fade > 0.f ? std::clamp(_fadeTime / _fade, 0.f, 1.f) : 1.f;
    for (size_t i = 0; i < n && i < bones.size(); ++i) {
        if (k < 1.f) {
            _rotations[i] = glm::slerp(_fromRotations[i], _rotations[i], k);
            _positions[i] = _fromPositions[i] + (_positions[i] - _fromPositions[i]) * k;
        }
        if (bones[i] != nullptr) {
            bones[i]->SetLocalPosition(_positions[i]);
            bones[i]->SetLocalRotation(_rotations[i]);
        }
    }
    // Movement uses the full root speed even during a fade: 1.5 m/s with dt 0.02 at speed 2 moves
    // 0.06 m.
    if (clip != nullptr && motionRoot != nullptr && animator->ApplyRootMotion() && clip->rootSpeed != 0.f) {
        motionRoot->Translate(motionRoot->Forward() * (clip->rootSpeed * scaled));
    }
}

void SkeletalAnimator::LateUpdate() {
    Step(Time::DeltaTime());
}

} // namespace engine

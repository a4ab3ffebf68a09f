#pragma once
// Poses a skeleton's bone transforms from a SkeletalAnimationSet, switched between its states by the
// parameters of an Animator (usually on the same object): a trigger state starts when its trigger
// fires (the trigger is consumed) and plays its clip once before going to its next state; a bool
// state plays while its bool is true; the default state holds otherwise. Each change of state
// blends from the pose shown to the new one over the state's fade. The animator's speed scales
// time, and its root motion moves `motionRoot` forward at the clip's root speed.
//
// While the animator is disabled (a ragdoll, say) the bones are left alone. When it is enabled
// again the machine restarts in its default state, blending from wherever the bones are over
// `reenableBlendSecs`, so that a figure gets up from where it lies.
//
// It poses in LateUpdate, after game code has set parameters in Update. A steady frame allocates
// nothing.

#include "engine/anim/SkeletalClip.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <memory>
#include <vector>

namespace engine {

class Animator;
class Transform;

class SkeletalAnimator : public Component {
public:
    std::shared_ptr<const SkeletalAnimationSet> animationSet;
    Animator* animator = nullptr;
    std::vector<Transform*> bones; // one per skeleton bone, in skeleton order
    Transform* motionRoot = nullptr;
    float reenableBlendSecs = 0.6f;

    // Sizes the pose buffers and puts the bones in the default state's first pose.
    void Bind();
    // One frame of dt seconds: the state machine, then the pose written to the bones.
    void Step(float dt);
    void LateUpdate() override;

    int CurrentState() const { return _state; }
    const char* CurrentStateName() const;
    // Seconds since the current state was entered (scaled by the animator's speed).
    float StateTime() const { return _stateTime; }
    // The current trigger state's clip has played to its end.
    bool StateFinished() const;

private:
    void Enter(int state, float fadeSecs);
    void CaptureShownPose();
    void ChooseState();

    std::vector<Quaternion> _rotations; // the pose shown, local
    std::vector<Vector3> _positions;
    std::vector<Quaternion> _fromRotations; // where the blend started
    std::vector<Vector3> _fromPositions;
    int _state = -1;
    float _stateTime = 0.f;
    float _fade = 0.f;     // seconds of the blend
    float _fadeTime = 0.f; // seconds into it
    bool _wasEnabled = false;
};

} // namespace engine

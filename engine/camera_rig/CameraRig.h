#pragma once
// A camera rig: virtual cameras, each a pose a designer places (with an optional target to follow
// and one to look at), and a brain on the real camera's object that takes the pose of the live
// virtual camera. A virtual camera is a candidate while it is active and enabled; switching views
// is activating one and deactivating the other. The live one is the candidate of highest priority,
// the most recently activated among equals. When the live camera changes, the brain blends from
// where it stands to the new camera over the blend's duration (position by an ease-in-out, rotation
// along the shortest arc, field of view alike); the very first camera, or a blend of duration 0,
// is a cut.
//
// The brain runs in LateUpdate, after the game has moved what the cameras follow. It moves its own
// transform; the field of view it computes is read by whoever owns the lens (the rig does not know
// the renderer). Steady frames allocate nothing.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <cstdint>

namespace engine {

class Transform;

class VirtualCamera : public Component {
public:
    // Higher wins among active virtual cameras.
    int priority = 10;
    // Vertical field of view in degrees, blended by the brain.
    float fieldOfView = 60.f;
    // When set, the camera's position is the target's position plus `followOffset` (world axes).
    Transform* follow = nullptr;
    Vector3 followOffset{0.f};
    // When set, the camera turns to look at the target's position (world up).
    Transform* lookAt = nullptr;

    // The pose the camera asks for this frame.
    Vector3 WantedPosition() const;
    Quaternion WantedRotation() const;

    // Order of activation among all virtual cameras (later is higher); 0 before the first.
    uint64_t ActivationStamp() const { return _activationStamp; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    uint64_t _activationStamp = 0;
};

// How the brain moves from one live camera to the next.
struct CameraBlendDefinition {
    // Seconds; 0 (or less) cuts.
    float duration = 2.f;
};

class CameraBrain : public Component {
public:
    CameraBlendDefinition defaultBlend;
    // Blends advance on unscaled time when set (they go on while the game is frozen).
    bool ignoreTimeScale = false;

    // The virtual camera the brain follows now (the target of a running blend); nullptr when there
    // is no candidate.
    VirtualCamera* ActiveVirtualCamera() const { return _live; }
    bool IsBlending() const { return _blendDuration > 0.f && _blendElapsed < _blendDuration; }
    // 0..1 through the running blend; 1 when not blending.
    float BlendProgress() const;
    // The blended field of view of the last update.
    float FieldOfView() const { return _fieldOfView; }

    // The live candidate now: highest priority, latest activation among equals.
    static VirtualCamera* FindLiveCamera();

    // Picks the live camera and moves the brain's transform; `deltaTime` advances a running blend.
    void UpdateRig(float deltaTime);

    void LateUpdate() override;

private:
    VirtualCamera* _live = nullptr;
    Vector3 _fromPosition{0.f};
    Quaternion _fromRotation{1.f, 0.f, 0.f, 0.f};
    float _fromFieldOfView = 60.f;
    float _fieldOfView = 60.f;
    float _blendDuration = 0.f;
    float _blendElapsed = 0.f;
};

} // namespace engine

/*
 * Keeps a shared list of enabled virtual cameras and moves the brain's transform to the pose of
 * the best one. Enabling a camera lists it with a fresh stamp; disabling or destroying it takes it
 * out. Each LateUpdate the brain picks the live camera, starts a blend or cut if it changed, then
 * writes position, rotation and field of view.
 */
#include "engine/camera_rig/CameraRig.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// Virtual cameras that are active and enabled. Changed only when one is switched, never per frame.
std::vector<VirtualCamera*>& Candidates() {
    static std::vector<VirtualCamera*> list;
    return list;
}
uint64_t g_nextStamp = 0;

// Does nothing for a camera that isn't listed, so disable followed by destroy may both call it.
void Forget(VirtualCamera* camera) {
    auto& list = Candidates();
    list.erase(std::remove(list.begin(), list.end(), camera), list.end());
}

// Ease-in-out of the blend: smooth at both ends, so a switch neither jerks away nor lands hard.
float BlendEase(float t) {
    t = math::Clamp01(t);
    // For example, t = 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
    return t * t * (3.f - 2.f * t);
}
} // namespace

Vector3 VirtualCamera::WantedPosition() const {
    if (follow != nullptr) {
        return follow->Position() + followOffset;
    }
    return GetTransform().Position();
}

Quaternion VirtualCamera::WantedRotation() const {
    if (lookAt != nullptr) {
        // Aims from the wanted position, not the transform's own, so the view is right when follow
        // moves the camera elsewhere.
        const Vector3 toTarget = lookAt->Position() - WantedPosition();
        // A target on top of the camera gives no direction, so the transform's own rotation is
        // used.
        if (glm::dot(toTarget, toTarget) > 1e-10f) {
            return math::LookRotation(toTarget, math::Up());
        }
    }
    return GetTransform().Rotation();
}

void VirtualCamera::OnEnable() {
    // Removing first keeps each camera listed once. The new stamp makes it win over others of
    // equal priority.
    Forget(this);
    _activationStamp = ++g_nextStamp;
    Candidates().push_back(this);
}

void VirtualCamera::OnDisable() {
    Forget(this);
}

void VirtualCamera::OnDestroy() {
    Forget(this);
}

VirtualCamera* CameraBrain::FindLiveCamera() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* c : Candidates()) {
        if (best == nullptr || c->priority > best->priority ||
            (c->priority == best->priority && c->ActivationStamp() > best->ActivationStamp())) {
            best = c;
        }
    }
    return best;
}

float CameraBrain::BlendProgress() const {
    if (!IsBlending()) {
        return 1.f;
    }
    return math::Clamp01(_blendElapsed / _blendDuration);
}

void CameraBrain::UpdateRig(float deltaTime) {
    Transform& self = GetTransform();
    VirtualCamera* live = FindLiveCamera();
    // The old _live is only compared here, and is replaced by a listed camera or null before its
    // pose is read.
    if (live != _live) {
        // A blend starts from wherever the brain stands, even in the middle of another blend.
        const bool cut = _live == nullptr || defaultBlend.duration <= 0.f || live == nullptr;
        _fromPosition = self.Position();
        _fromRotation = self.Rotation();
        _fromFieldOfView = _fieldOfView;
        _live = live;
        _blendElapsed = 0.f;
        _blendDuration = cut ? 0.f : defaultBlend.duration;
    } else if (IsBlending()) {
        // Time starts counting on the update after the switch, so the switching update itself
        // still shows the starting pose.
        _blendElapsed += deltaTime > 0.f ? deltaTime : 0.f;
    }
    if (_live == nullptr) {
        // With no candidate the brain stays where it is, and the next camera to appear is a cut.
        return;
    }
    // Asked again on each update, so a blend heads for where a moving camera is now.
    const Vector3 wantedPosition = _live->WantedPosition();
    const Quaternion wantedRotation = _live->WantedRotation();
    if (!IsBlending()) {
        self.SetPositionAndRotation(wantedPosition, wantedRotation);
        _fieldOfView = _live->fieldOfView;
        return;
    }
    const float t = BlendEase(BlendProgress());
    self.SetPositionAndRotation(math::Lerp(_fromPosition, wantedPosition, t),
                                math::Slerp(_fromRotation, wantedRotation, t));
    _fieldOfView = math::Lerp(_fromFieldOfView, _live->fieldOfView, t);
}

void CameraBrain::LateUpdate() {
    UpdateRig(ignoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

} // namespace engine

/*
 * Eases one weight between framing the player alone and framing both racers; the focus position
 * and the camera's distance both derive from it.
 */
#include "game/view/RaceCamera.h"

#include "engine/base/Time.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"

#include <algorithm>
#include <cmath>

void RaceCameraFocus::Update() {
    if (player == nullptr) {
        return;
    }
    const engine::Vector3 p = player->Position();
    const float dx = rival != nullptr ? rival->Position().x - p.x : 0.f;
    const bool near = rival != nullptr && std::fabs(dx) < kNear;
    // Capped at 1, since a frame longer than 1/3 s would otherwise overshoot the target.
    const float step = std::min(1.f, kEase * engine::Time::UnscaledDeltaTime());
    _framing += ((near ? 1.f : 0.f) - _framing) * step;
    GetTransform().SetPosition({p.x + _framing * dx * 0.5f, p.y, p.z});
    if (camera != nullptr) {
        // Fully framed and 10 units apart: 1 + 0.9 * 10 / 15 = 1.6 times the base offset.
        camera->followOffset = baseOffset * (1.f + _framing * kPullBack * std::fabs(dx) / 15.f);
    }
    if (brain != nullptr && camera != nullptr) {
        const bool inGameLive = brain->ActiveVirtualCamera() == camera;
        // Keyed to the view being left, so it is set while that view is still live.
        brain->defaultBlend.duration = inGameLive ? kFinishBlend : 0.f;
    }
}

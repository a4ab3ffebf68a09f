#pragma once
// The race's view: the in-game camera follows a focus point instead of the player alone. While the
// rival is near (within kNear along the course) the focus moves towards the middle of the two and
// the camera backs away along its view, so both stay on screen; the player always does. The focus
// eases in and out so the view never jumps.
//
// It also sets the camera brain's blend: leaving the in-game view (for the finish) blends as
// authored, leaving the finish view (the next race after CONTINUE) cuts, so that the racers are
// framed at their start the moment the start screen shows.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

namespace engine {
class CameraBrain;
class Transform;
class VirtualCamera;
} // namespace engine

class RaceCameraFocus final : public engine::Component {
public:
    static constexpr float kNear = 16.f;       // units along the course
    static constexpr float kPullBack = 0.9f;   // extra follow distance per unit between the racers, / 15
    static constexpr float kEase = 3.f;        // per second, towards framing both or one
    static constexpr float kFinishBlend = 2.f; // seconds of the blend into the finish view

    engine::Transform* player = nullptr;
    engine::Transform* rival = nullptr;
    engine::VirtualCamera* camera = nullptr; // the in-game camera, following this object
    engine::CameraBrain* brain = nullptr;
    engine::Vector3 baseOffset{0.f}; // the camera's authored follow offset

    // In Update, after the race has moved the racers and before the brain (LateUpdate) places the
    // camera.
    void Update() override;
    // 0: the player alone; 1: both racers framed.
    float Framing() const { return _framing; }

private:
    float _framing = 0.f;
};

#pragma once
// The framework's base of the game's camera component. It holds the current camera, knows how much
// of the world that camera shows at the play distance, turns viewport points into points on a
// world plane, caches the frustum planes once per frame, and computes the camera-shake displacement
// (OffsetShake) of two kinds of shake: a fixed shake that plays the shared shake curve over a
// duration of real time, and a progressive shake whose amplitude its owner drives. The concrete
// camera decides whether to add the displacement to its position.

#include "core/things/ShakeSettings.h"

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/render/Camera.h"
#include "engine/routine/Routine.h"

#include <cstdint>
#include <optional>
#include <string>

class BaseGameManager;
class CoreGameManager;

class BaseCameraManager : public engine::Component {
public:
    // Editor-set: the camera in use.
    engine::Camera* CamCurrent = nullptr;
    // Shakes are allowed.
    bool IsUsingShake = true;
    // Play distance of a perspective camera.
    float distPersp = 10.f;

    bool IsShaking() const { return _isShaking; }
    // World width and height visible at the play distance, as of the last Reset.
    float WidthVisibility() const { return _widthVisibility; }
    float HeightVisibility() const { return _heightVisibility; }

    // --- Overridable, in this order ---
    virtual std::string ToString() const;
    // Keeps the game singleton. The concrete camera calls it from its own Init, then Reset.
    virtual void Init(BaseGameManager* gameCustom);
    // Ends every shake and recomputes the visible width and height for the current screen.
    virtual void Reset();
    virtual void ResetMomemtum();
    // Returns whether the game is running.
    virtual bool DoUpdate();
    virtual void DoFixedUpdate() {}

    // 2 x orthographic size, or the height of the view at distPersp for a perspective camera.
    float GetHeightVisibility() const;
    float GetWidthVisibility() const;
    // Recomputes the frustum planes of a perspective camera, at most once per frame.
    void UpdateFrustrumPlanes();
    // The point where the ray through the viewport point meets the plane; a ray that misses it
    // (logged) gives the point at the computed distance all the same, a parallel ray its origin.
    engine::Vector3 RaycastViewportOnWorldPlane(const engine::Vector3& posViewport,
                                                const engine::Plane& plane);

    // Starts a fixed shake unless shakes are off, the settings are switched off, or a shake at
    // least as strong is running.
    void StartShake(const ShakeSettings& settings);
    // Prepares a progressive shake unless a stronger one is in progress.
    void SetupProgressiveShake(const ShakeSettingsProgressive& settings);
    // One step of the progressive shake at the owner's time value.
    void DoProgressiveShake(float timeCurve);

    // --- Read access (the concrete camera and tests) ---
    const engine::Vector3& OffsetShake() const { return _offsetShake; }
    const engine::Vector3& CamVelocity() const { return _camVelocity; }
    const engine::Camera::FrustumPlanes& PlanesFrustrum() const { return _planesFrustrum; }
    float OscillationTime() const { return _oscillationTime; }
    int OscillateDirection() const { return _oscillateDirection; }
    float ProgressiveShakeTime() const { return _progressiveShakeTime; }

protected:
    engine::Routine ShakeRoutine(ShakeSettings settings);

    CoreGameManager* _gameCore = nullptr;
    engine::Vector3 _posCamera{0.f};   // shown by ToString; the concrete camera writes it
    engine::Vector3 _camVelocity{0.f}; // zeroed by ResetMomemtum
    engine::Vector3 _offsetShake{0.f}; // current shake displacement (x and y)
    engine::Camera::FrustumPlanes _planesFrustrum{};
    int64_t _lastFrameUpdateFrustrum = -1; // frame of the cached planes
    // Kept for frustum tests of concrete cameras; nothing here reads them.
    engine::Plane _leftFrumstrum;
    engine::Ray _rayLeft;
    float _dist = 0.f;
    std::optional<ShakeSettings> _currentShakeSettings; // the last fixed shake started
    float _progressiveShakeTime = 0.f;                  // length of the progressive curve
    int _oscillateDirection = 1;                        // +1 or -1
    float _oscillationTime = 0.f;                       // phase, kept near -1..1
    std::optional<ShakeSettingsProgressive> _currentProgShakeSettings;

private:
    bool _isShaking = false;
    float _widthVisibility = 0.f;
    float _heightVisibility = 0.f;
};

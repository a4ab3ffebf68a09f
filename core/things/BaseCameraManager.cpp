/*
 * Tracks how much of the world the current camera shows and computes a shake displacement that it
 * stores in _offsetShake without moving the camera. Init stores the game pointer, and Reset then
 * clears the shake state and refreshes the cached height and width. A fixed shake runs by itself
 * as a routine started by StartShake, while a progressive one is set up once and then advanced by
 * repeated DoProgressiveShake calls. Both kinds write the same offset and the same _isShaking
 * flag, and both take their shape from the shared curve catalogue.
 */
#include "core/things/BaseCameraManager.h"

#include "core/geometry/CurveManager.h"
#include "core/things/ThingsInternal.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <cmath>

namespace ti = things_internal;

ShakeSettings::ShakeSettings(float xFactor, float yFactor, float durationSecs_, float delaySecs_)
    : Factor(xFactor, yFactor), durationSecs(durationSecs_), delaySecs(delaySecs_) {
    // StartShake drops settings whose IsInGame is false, so settings built from values start
    // switched on.
    IsInGame = true;
}

ShakeSettingsProgressive::ShakeSettingsProgressive(float xFactor, float yFactor, float frequency)
    : Factor(xFactor, yFactor), Frequency(frequency) {
    IsInGame = true;
}

namespace {

// The shared curves; a missing catalogue is logged (shakes then stay still).
const CurveManager* Curves() {
    const CurveManager* curves = CurveManager::Instance();
    if (curves == nullptr) {
        engine::Log::Error("[BaseCamManager] the curve catalogue is not initialised: no shake curve");
    }
    return curves;
}

} // namespace

std::string BaseCameraManager::ToString() const {
    return "[BaseCam] pos: " + ti::Vector(_posCamera) + " Width: " + ti::Float(_widthVisibility) +
           " Height: " + ti::Float(_heightVisibility);
}

// The argument is ignored; the pointer kept is the one ti::Game() returns.
void BaseCameraManager::Init(BaseGameManager* /*gameCustom*/) {
    _gameCore = ti::Game();
}

void BaseCameraManager::Reset() {
    // A stopped routine never reaches its own closing lines, so the flag and the offset have to be
    // cleared here as well.
    _isShaking = false;
    ResetMomemtum();
    engine::StopAllRoutines(*this);
    // Height must come first, because GetWidthVisibility multiplies the stored height and not a
    // fresh one.
    _heightVisibility = GetHeightVisibility();
    _widthVisibility = GetWidthVisibility();
}

void BaseCameraManager::ResetMomemtum() {
    _camVelocity = engine::Vector3(0.f);
    _offsetShake = engine::Vector3(0.f);
}

bool BaseCameraManager::DoUpdate() {
    return ti::IsGameRunning(_gameCore);
}

float BaseCameraManager::GetHeightVisibility() const {
    if (CamCurrent == nullptr) {
        engine::Log::Error("[BaseCamManager] GetHeightVisibility without a current camera");
        return 0.f;
    }
    if (CamCurrent->Orthographic()) {
        return 2.f * CamCurrent->OrthographicSize();
    }
    // The factor turns degrees into radians. With distPersp 10 and a 60 degree field of view this
    // gives 10 * 2 * tan(30°), about 11.55 world units.
    return distPersp * 2.f * std::tan(CamCurrent->FieldOfView() * 0.5f * 0.017453292f);
}

// Scales the stored height by the screen's aspect ratio: a height of 10 on a 1920 x 1080 screen
// gives about 17.78.
float BaseCameraManager::GetWidthVisibility() const {
    return _heightVisibility * static_cast<float>(engine::Camera::ScreenWidth()) /
           static_cast<float>(engine::Camera::ScreenHeight());
}

void BaseCameraManager::UpdateFrustrumPlanes() {
    if (CamCurrent == nullptr || CamCurrent->Orthographic()) {
        return;
    }
    const int64_t frame = engine::Time::FrameCount();
    // The planes reflect the camera at the first call of a frame; a camera moved later in that
    // frame shows in them from the next frame on.
    if (_lastFrameUpdateFrustrum == frame) {
        return;
    }
    _lastFrameUpdateFrustrum = frame;
    CamCurrent->CalculateFrustumPlanes(_planesFrustrum);
}

engine::Vector3 BaseCameraManager::RaycastViewportOnWorldPlane(const engine::Vector3& posViewport,
                                                               const engine::Plane& plane) {
    if (CamCurrent == nullptr) {
        engine::Log::Error("[BaseCamManager] RaycastViewportToWorld without a current camera");
        return engine::Vector3(0.f);
    }
    const engine::Ray ray = CamCurrent->ViewportPointToRay(posViewport);
    const float facing = glm::dot(ray.direction, plane.normal);
    // Solves dot(origin + t * direction, normal) + distance = 0 for t. From (0,0,-10) along
    // (0,0,1) to a plane with normal (0,0,-1) and distance 0, facing is -1 and t is -(10) / -1 =
    // 10. A ray parallel to the plane would divide by zero, so it gets t = 0.
    const float t = engine::math::Approximately(facing, 0.f)
                        ? 0.f
                        : -(glm::dot(ray.origin, plane.normal) + plane.distance) / facing;
    if (!(t > 0.f)) {
        engine::Log::Error("[BaseCamManager] RaycastViewportToWorld rayScreenToWorld does not intersect!");
    }
    return ray.origin + ray.direction * t;
}

void BaseCameraManager::StartShake(const ShakeSettings& settings) {
    if (!IsUsingShake || !settings.IsInGame) {
        return;
    }
    // A weaker (or equal) request while a shake runs is ignored. A running progressive shake has no
    // fixed settings to compare with, so the fixed one starts.
    if (_isShaking && _currentShakeSettings.has_value() && _currentShakeSettings->IsBiggerThan(settings)) {
        return;
    }
    engine::StartRoutine(*this, ShakeRoutine(settings));
}

// The settings are taken by value because the routine outlives the StartShake call, whose
// reference may be gone by the time it resumes.
engine::Routine BaseCameraManager::ShakeRoutine(ShakeSettings settings) {
    // Set before the delay, so a shake that is still waiting already counts as running when
    // StartShake compares strengths.
    _isShaking = true;
    _currentShakeSettings = settings;
    if (settings.delaySecs > 0.f) {
        co_await engine::WaitForSeconds{settings.delaySecs};
    }
    // Real time, so the shake plays at normal speed in slow motion or pause.
    const double start = engine::Time::RealtimeSinceStartup();
    const CurveManager* curves = Curves();
    // A duration of zero or less skips the loop, so the division below never sees a zero duration.
    while (curves != nullptr && engine::Time::RealtimeSinceStartup() < start + settings.durationSecs) {
        const float u =
            static_cast<float>((engine::Time::RealtimeSinceStartup() - start) / settings.durationSecs);
        const float shape = curves->curveShakeCam.Evaluate(u);
        // Factors are in hundredths of a world unit: a factor of 50 with a curve value of 0.5
        // displaces by 0.25.
        _offsetShake.x = settings.Factor.x * 0.01f * shape;
        _offsetShake.y = settings.Factor.y * 0.01f * shape;
        co_await engine::NextFrame{};
    }
    _offsetShake.x = 0.f;
    _offsetShake.y = 0.f;
    _isShaking = false;
}

void BaseCameraManager::SetupProgressiveShake(const ShakeSettingsProgressive& settings) {
    if (!IsUsingShake || !settings.IsInGame) {
        return;
    }
    if (_isShaking && _currentProgShakeSettings.has_value() &&
        _currentProgShakeSettings->IsBiggerThan(settings)) {
        return;
    }
    const CurveManager* curves = Curves();
    // This is the upper bound for the time DoProgressiveShake accepts. Without a catalogue it is
    // 0, which clamps every time to 0 and keeps the shake still.
    _progressiveShakeTime = curves != nullptr ? curves->progressiveShakeCam.LastKeyTime() : 0.f;
    CoreGameManager* game = _gameCore != nullptr ? _gameCore : ti::Game();
    // The first swing goes either way at random.
    _oscillateDirection = ti::RandomDouble(game) > 0.5 ? -1 : 1;
    _oscillationTime = 0.f;
    _currentProgShakeSettings = settings;
}

void BaseCameraManager::DoProgressiveShake(float timeCurve) {
    if (!IsUsingShake) {
        return;
    }
    const float c = engine::math::Clamp(timeCurve, 0.f, _progressiveShakeTime);
    // The owner ends the shake by passing a time of 0 or less.
    _isShaking = c > 0.f;
    const CurveManager* curves = Curves();
    const float a = curves != nullptr ? curves->progressiveShakeCam.Evaluate(c) : 0.f;
    // The phase bounces between -1 and 1. The bounds are checked before the step, so it may
    // overshoot for one call: at a step of 0.2, a phase of 0.9 becomes 1.1, and the next call
    // pulls it back to 1, turns round and gives 0.8.
    if (_oscillationTime < -1.f) {
        _oscillationTime = -1.f;
        _oscillateDirection = -_oscillateDirection;
    } else if (_oscillationTime > 1.f) {
        _oscillationTime = 1.f;
        _oscillateDirection = -_oscillateDirection;
    }
    const ShakeSettingsProgressive settings =
        _currentProgShakeSettings.has_value() ? *_currentProgShakeSettings : ShakeSettingsProgressive();
    _oscillationTime +=
        settings.Frequency * 2.f * engine::Time::DeltaTime() * static_cast<float>(_oscillateDirection);
    _offsetShake.x = _oscillationTime * a * settings.Factor.x * 0.01f;
    _offsetShake.y = _oscillationTime * a * settings.Factor.y * 0.01f;
}

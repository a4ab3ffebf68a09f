/*
 * Checks the camera manager: visible world size, fixed and progressive shakes, frustum planes and
 * rays onto a plane. The fixture installs simple curves, initialises the manager and resets it, so
 * that each expected displacement can be worked out by hand. A fixed shake is started once and
 * then runs by itself as frames are stepped, whereas a progressive shake is set up first and moves
 * when DoProgressiveShake is called. Both write the same offset and share the IsShaking state, and
 * Reset clears them. The time scale is global, so TearDown restores it.
 */
#include "ThingsFixture.h"

#include "core/geometry/CurveManager.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <cmath>

using namespace engine;

namespace {

// The camera manager of the fixture with a curve catalogue whose shapes make the displacement
// easy to predict: the fixed shake follows u itself, the progressive amplitude is 0.5 + t / 4
// over 0..2.
class CameraManager : public test::ThingsFixture {
protected:
    void SetUp() override {
        ThingsFixture::SetUp();
        curves = &scene->CreateGameObject("Curves").AddComponent<CurveManager>();
        curves->curveShakeCam = AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
        curves->progressiveShakeCam = AnimationCurve::Linear(0.f, 0.5f, 2.f, 1.f);
        // The curves are assigned before the two managers are initialised, so neither starts up
        // with other shapes.
        curves->Init();
        cameraManager->Init(specific);
        cameraManager->Reset();
    }
    void TearDown() override {
        Time::SetTimeScale(1.f);
        ThingsFixture::TearDown();
    }
    CurveManager* curves = nullptr;
};

} // namespace

TEST_F(CameraManager, VisibleWorldAtThePlayDistance) {
    struct Case {
        bool orthographic;
        float sizeOrFov;
        int width;
        int height;
        float expectedHeight;
        float expectedWidth;
    };
    const Case cases[] = {
        {true, 5.f, 1080, 1920, 10.f, 5.625f},
        {false, 60.f, 1000, 1000, 11.547f, 11.547f},
        {false, 90.f, 2000, 1000, 20.f, 40.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ortho " << c.orthographic << " " << c.sizeOrFov);
        Camera::SetScreenSize(c.width, c.height);
        camera->SetOrthographic(c.orthographic);
        // Size and field of view get the same number; the projection chosen above decides which
        // one counts.
        camera->SetOrthographicSize(c.sizeOrFov);
        camera->SetFieldOfView(c.sizeOrFov);
        cameraManager->distPersp = 10.f;
        // Run after the camera and the distance have been changed, so the visible size is worked
        // out from the new values.
        cameraManager->Reset();
        EXPECT_NEAR(cameraManager->HeightVisibility(), c.expectedHeight, 1e-3f);
        EXPECT_NEAR(cameraManager->WidthVisibility(), c.expectedWidth, 1e-3f);
    }
}

TEST_F(CameraManager, FixedShakePlaysTheCurveOnRealTimeWhateverTheTimeScale) {
    // At scale 0 a shake timed in game time would never end, so this case proves that the real
    // clock is used.
    for (const float scale : {1.f, 0.f, 0.25f}) {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        cameraManager->Reset();
        Time::SetTimeScale(scale);
        const double start = Time::RealtimeSinceStartup();
        cameraManager->StartShake(ShakeSettings(100.f, 50.f, 0.5f, 0.f));
        EXPECT_TRUE(cameraManager->IsShaking());
        int frames = 0;
        // The small margin keeps a rounding error from adding one more pass at u = 1, where the
        // shake is already over.
        while (Time::RealtimeSinceStartup() < start + 0.5 - 1e-6) {
            const float u = static_cast<float>((Time::RealtimeSinceStartup() - start) / 0.5);
            // Strengths are in hundredths: 100 gives an amplitude of 1 and 50 gives 0.5, each
            // multiplied by the curve's value u.
            EXPECT_NEAR(cameraManager->OffsetShake().x, 1.f * u, 1e-4f);
            EXPECT_NEAR(cameraManager->OffsetShake().y, 0.5f * u, 1e-4f);
            EXPECT_TRUE(cameraManager->IsShaking());
            StepFrames(1);
            ++frames;
        }
        StepFrames(1);
        EXPECT_FALSE(cameraManager->IsShaking());
        EXPECT_EQ(cameraManager->OffsetShake(), Vector3(0.f));
        EXPECT_NEAR(frames, 30, 1) << "half a second of 60 fps frames";
    }
}

TEST_F(CameraManager, FixedShakeDelayRunsOnGameTime) {
    Time::SetTimeScale(0.5f);
    cameraManager->StartShake(ShakeSettings(100.f, 0.f, 1.f, 0.5f));
    // The shake counts as running during its delay, although the offset is still 0.
    EXPECT_TRUE(cameraManager->IsShaking());
    StepFrames(55); // 55 / 60 s of real time is under 0.5 s of game time
    EXPECT_EQ(cameraManager->OffsetShake().x, 0.f);
    // At half speed the delay of 0.5 s takes 60 frames. Frame 65 is past it, while frame 55 had
    // reached only 0.46 s.
    StepFrames(10);
    EXPECT_GT(cameraManager->OffsetShake().x, 0.f);
}

TEST_F(CameraManager, WeakerOrEqualShakesDoNotInterruptAStrongerOne) {
    struct Case {
        ShakeSettings running;
        ShakeSettings asked;
        bool starts;
    };
    // Force is the sum of both strengths times the duration: (10 + 10) x 2 = 40 against (20 + 20)
    // x 0.5 = 20. In the last pair both are 20, and a tie leaves the running shake in place.
    const Case cases[] = {
        {ShakeSettings(10.f, 10.f, 2.f, 0.f), ShakeSettings(20.f, 20.f, 0.5f, 0.f), false}, // 20 < 40
        {ShakeSettings(20.f, 20.f, 0.5f, 0.f), ShakeSettings(10.f, 10.f, 2.f, 0.f), true},
        {ShakeSettings(10.f, 10.f, 1.f, 0.f), ShakeSettings(5.f, 15.f, 1.f, 0.f), false}, // equal forces
    };
    for (const Case& c : cases) {
        cameraManager->Reset();
        cameraManager->StartShake(c.running);
        // One frame moves the camera off zero, so that a restart, which puts the offset back to 0,
        // can be recognised.
        StepFrames(1);
        const float before = cameraManager->OffsetShake().x;
        cameraManager->StartShake(c.asked);
        // A new shake runs its first step at once, with u = 0: the displacement drops to 0.
        EXPECT_EQ(cameraManager->OffsetShake().x == 0.f && before != 0.f, c.starts)
            << c.running.Force() << " then " << c.asked.Force();
    }
}

TEST_F(CameraManager, ShakesOffOrSwitchedOffRecordsDoNothing) {
    ShakeSettings off(10.f, 10.f, 1.f, 0.f);
    // This switch belongs to one record; IsUsingShake below turns off both kinds of shake for the
    // whole manager.
    off.IsInGame = false;
    cameraManager->StartShake(off);
    EXPECT_FALSE(cameraManager->IsShaking());
    cameraManager->IsUsingShake = false;
    cameraManager->StartShake(ShakeSettings(10.f, 10.f, 1.f, 0.f));
    EXPECT_FALSE(cameraManager->IsShaking());
    cameraManager->SetupProgressiveShake(ShakeSettingsProgressive(10.f, 10.f, 1.f));
    cameraManager->DoProgressiveShake(1.f);
    EXPECT_FALSE(cameraManager->IsShaking());
    EXPECT_EQ(cameraManager->OffsetShake(), Vector3(0.f));
}

TEST_F(CameraManager, ResetEndsARunningShake) {
    cameraManager->StartShake(ShakeSettings(100.f, 100.f, 1.f, 0.f));
    StepFrames(3);
    ASSERT_NE(cameraManager->OffsetShake().x, 0.f);
    cameraManager->Reset();
    EXPECT_FALSE(cameraManager->IsShaking());
    EXPECT_EQ(cameraManager->OffsetShake(), Vector3(0.f));
    // Reset has already cleared the offset. Further frames show whether a routine is still alive
    // and writes it again.
    StepFrames(3);
    EXPECT_EQ(cameraManager->OffsetShake(), Vector3(0.f)) << "the routine was stopped";
}

TEST_F(CameraManager, ProgressiveShakeSwingsBetweenMinusOneAndOneAlongTheFactor) {
    cameraManager->SetupProgressiveShake(ShakeSettingsProgressive(100.f, 40.f, 1.f));
    EXPECT_FLOAT_EQ(cameraManager->ProgressiveShakeTime(), 2.f);
    // The first direction may be either way, so only its size is checked and the loop below
    // follows whichever it is.
    EXPECT_EQ(std::abs(cameraManager->OscillateDirection()), 1);
    EXPECT_EQ(cameraManager->OscillationTime(), 0.f);

    const float step = 2.f / 60.f; // Frequency x 2 x frame time
    float lowest = 0.f;
    float highest = 0.f;
    int reversals = 0;
    int direction = cameraManager->OscillateDirection();
    for (int i = 0; i < 200; ++i) {
        StepFrames(1);
        cameraManager->DoProgressiveShake(5.f); // clamped to the curve's last key, 2: amplitude 1
        const float phase = cameraManager->OscillationTime();
        lowest = std::min(lowest, phase);
        highest = std::max(highest, phase);
        reversals += cameraManager->OscillateDirection() != direction ? 1 : 0;
        direction = cameraManager->OscillateDirection();
        // The offset is the phase times the curve's amplitude, 1 at its last key, times the
        // strength in hundredths: 1 for x and 0.4 for y.
        EXPECT_NEAR(cameraManager->OffsetShake().x, phase * 1.f * 1.f, 1e-5f);
        EXPECT_NEAR(cameraManager->OffsetShake().y, phase * 1.f * 0.4f, 1e-5f);
        EXPECT_TRUE(cameraManager->IsShaking());
    }
    // The direction turns only after the phase has passed the limit, so it may overshoot by up to
    // one step.
    EXPECT_LE(highest, 1.f + step + 1e-4f);
    EXPECT_GE(lowest, -1.f - step - 1e-4f);
    EXPECT_GT(highest, 0.95f);
    EXPECT_LT(lowest, -0.95f);
    EXPECT_GE(reversals, 3); // 200 steps of 1/30: up to 1, down to -1, up to 1, down again
}

TEST_F(CameraManager, ProgressiveShakeAtTimeZeroIsNotShakingYetMoves) {
    cameraManager->SetupProgressiveShake(ShakeSettingsProgressive(100.f, 0.f, 3.f));
    StepFrames(1);
    cameraManager->DoProgressiveShake(0.f);
    // Time 0 does not count as shaking, yet the curve starts at 0.5, so the camera already moves
    // at half amplitude.
    EXPECT_FALSE(cameraManager->IsShaking());
    EXPECT_NE(cameraManager->OscillationTime(), 0.f);
    EXPECT_NEAR(cameraManager->OffsetShake().x, cameraManager->OscillationTime() * 0.5f, 1e-6f);
}

TEST_F(CameraManager, StrongerProgressiveShakeInProgressKeepsItsSettings) {
    cameraManager->SetupProgressiveShake(ShakeSettingsProgressive(50.f, 50.f, 1.f));
    StepFrames(1);
    cameraManager->DoProgressiveShake(1.f); // now shaking
    const float phase = cameraManager->OscillationTime();
    // The frequency of 9 does not make up for the lower strengths: the request counts as weaker
    // and the phase goes on.
    cameraManager->SetupProgressiveShake(ShakeSettingsProgressive(10.f, 10.f, 9.f));
    EXPECT_EQ(cameraManager->OscillationTime(), phase) << "weaker request ignored";
    cameraManager->SetupProgressiveShake(ShakeSettingsProgressive(80.f, 80.f, 2.f));
    EXPECT_EQ(cameraManager->OscillationTime(), 0.f) << "stronger request restarts the oscillation";
}

TEST_F(CameraManager, FrustumPlanesAreComputedAtMostOncePerFrame) {
    StepFrames(1);
    cameraManager->UpdateFrustrumPlanes();
    const Plane nearBefore = cameraManager->PlanesFrustrum()[Camera::Near];
    // The camera stands at the origin looking along z, so the plane's distance is minus the near
    // clip distance.
    EXPECT_NEAR(nearBefore.distance, -camera->NearClipPlane(), 1e-4f);
    cameraObject->GetTransform().SetPosition(Vector3(0.f, 0.f, 50.f));
    cameraManager->UpdateFrustrumPlanes();
    // The camera has moved, but within the same frame the planes computed first are kept.
    EXPECT_EQ(cameraManager->PlanesFrustrum()[Camera::Near].distance, nearBefore.distance);
    StepFrames(1);
    cameraManager->UpdateFrustrumPlanes();
    // A new frame allows a new computation: 50 for the camera's position plus 0.3 for the near
    // clip distance, negated.
    EXPECT_NEAR(cameraManager->PlanesFrustrum()[Camera::Near].distance, -50.3f, 1e-3f);

    camera->SetOrthographic(true);
    cameraObject->GetTransform().SetPosition(Vector3(0.f));
    // Stepping a frame rules out the once-per-frame limit as the reason why the planes stay as
    // they were.
    StepFrames(1);
    cameraManager->UpdateFrustrumPlanes();
    EXPECT_NEAR(cameraManager->PlanesFrustrum()[Camera::Near].distance, -50.3f, 1e-3f)
        << "orthographic: skipped";
}

TEST_F(CameraManager, ViewportPointsLandOnAWorldPlane) {
    cameraObject->GetTransform().SetPosition(Vector3(2.f, 10.f, 0.f));
    cameraObject->GetTransform().SetEulerAngles(Vector3(90.f, 0.f, 0.f)); // looks down
    const Plane ground(Vector3(0.f, 1.f, 0.f), 0.f);
    ScopedLogCapture log;
    const Vector3 hit = cameraManager->RaycastViewportOnWorldPlane(Vector3(0.5f, 0.5f, 10.f), ground);
    EXPECT_NEAR(hit.x, 2.f, 1e-4f);
    EXPECT_NEAR(hit.y, 0.f, 1e-4f);
    EXPECT_NEAR(hit.z, 0.f, 1e-4f);
    const Vector3 corner = cameraManager->RaycastViewportOnWorldPlane(Vector3(1.f, 1.f, 10.f), ground);
    EXPECT_NEAR(corner.y, 0.f, 1e-4f);
    // Half of the 20 units lies on each side of the camera's x of 2, so the right edge is at 12.
    EXPECT_NEAR(corner.x, 12.f, 1e-3f) << "90-degree view from 10 up spans 20";
    EXPECT_TRUE(log->Entries().empty());

    // Looking along the ground: the ray is parallel, its origin comes back, and it is reported.
    cameraObject->GetTransform().SetEulerAngles(Vector3(0.f));
    const Vector3 parallel = cameraManager->RaycastViewportOnWorldPlane(Vector3(0.5f, 0.5f, 0.f), ground);
    EXPECT_NEAR(parallel.y, 10.f, 1e-4f);
    // The returned point is the ray's origin, which lies on the near plane and not at the camera
    // itself.
    EXPECT_NEAR(parallel.z, camera->NearClipPlane(), 1e-4f);
    // Looking up: the plane is behind.
    cameraObject->GetTransform().SetEulerAngles(Vector3(-90.f, 0.f, 0.f));
    cameraManager->RaycastViewportOnWorldPlane(Vector3(0.5f, 0.5f, 0.f), ground);
    // One report for the parallel ray and one for the plane behind the camera; the two hits before
    // them logged nothing.
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[BaseCamManager] RaycastViewportToWorld rayScreenToWorld does not intersect!"),
              2);
}

TEST_F(CameraManager, UpdateFollowsTheRunningGateAndTextForm) {
    EXPECT_FALSE(cameraManager->DoUpdate()) << "the game has not loaded";
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.f);
    // Reset takes over the new projection, so the text shows a height of 2 x 5 = 10.
    cameraManager->Reset();
    EXPECT_EQ(cameraManager->ToString(), "[BaseCam] pos: (0.00, 0.00, 0.00) Width: 10 Height: 10");
}

/*
 * Checks that a culling group tells its callback when a sphere enters or leaves a camera's view,
 * and stays silent otherwise. A test writes spheres into the fixture's array, sets how many of
 * them count, runs an update and takes the recorded changes. The group reads that array in place
 * and remembers what was visible at the last update, so the outcome depends on earlier updates as
 * well as on the current positions. Updates go to one group directly or through UpdateAll, which
 * reaches the live groups.
 */
#include "EngineFixture.h"

#include "engine/base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/CullingGroup.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// A camera at the origin looking along +Z, and a group of up to 8 spheres watching it; every
// reported change is written down as "+i" (became visible) or "-i".
class Culling : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Camera::SetScreenSize(1000, 1000);
        camObject = &scene->CreateGameObject("Camera");
        cam = &camObject->AddComponent<Camera>();
        cam->SetFieldOfView(90.f);
        group.SetTargetCamera(cam);
        // The group holds on to this pointer, so the vector must not be resized while the group
        // uses it. Its 8 elements are the upper limit; each test sets the count in use.
        group.SetBoundingSpheres(spheres.data(), static_cast<int>(spheres.size()));
        group.SetOnStateChanged([this](const CullingGroupEvent& e) {
            // An event stands for a change in exactly one direction, so one of the two must be
            // true and the other false.
            EXPECT_NE(e.hasBecomeVisible(), e.hasBecomeInvisible());
            changes.push_back((e.hasBecomeVisible() ? "+" : "-") + std::to_string(e.index));
        });
    }
    void TearDown() override {
        // Takes the group out of UpdateAll's reach before the scene with its camera is torn down.
        // Some tests have disposed it already, so a second call must do no harm.
        group.Dispose();
        Camera::SetScreenSize(1080, 1920);
        EngineFixture::TearDown();
    }
    // Leaves the list empty, so the next check sees just the changes made after this one.
    std::vector<std::string> TakeChanges() { return std::exchange(changes, {}); }

    static BoundingSphere InView() { return {{0.f, 0.f, 10.f}, 1.f}; }
    static BoundingSphere Behind() { return {{0.f, 0.f, -10.f}, 1.f}; }

    GameObject* camObject = nullptr;
    Camera* cam = nullptr;
    // Slots start out behind the camera, so one that a test does not fill causes no event.
    // Declared before the group, the array also outlives it.
    std::vector<BoundingSphere> spheres = std::vector<BoundingSphere>(8, Behind());
    CullingGroup group;
    std::vector<std::string> changes;
};

using Changes = std::vector<std::string>;

} // namespace

TEST_F(Culling, ReportsOnlyTransitionsOfCountedSpheres) {
    spheres[0] = InView();
    spheres[2] = InView();
    spheres[5] = InView(); // beyond the count: never tested
    // Counts slots 0 to 3, which leaves the visible sphere in slot 5 out.
    group.SetBoundingSphereCount(4);
    group.Update();
    EXPECT_EQ(TakeChanges(), (Changes{"+0", "+2"}));
    EXPECT_TRUE(group.IsVisible(2));
    EXPECT_FALSE(group.IsVisible(1));
    EXPECT_FALSE(group.IsVisible(5));

    group.Update();
    EXPECT_TRUE(TakeChanges().empty()) << "no change, no event";

    // The array is read in place: moving a sphere is a plain write.
    spheres[0] = Behind();
    spheres[1] = InView();
    group.Update();
    EXPECT_EQ(TakeChanges(), (Changes{"-0", "+1"}));
}

TEST_F(Culling, SphereTouchingTheViewFromOutsideIsVisible) {
    // The right plane of a 90-degree view passes through (10, 0, 10); a sphere centred 1 unit
    // outside it along its normal is visible with a radius above 1, not below.
    const Vector3 outside = Vector3(10.f, 0.f, 10.f) + Vector3(std::sqrt(0.5f), 0.f, -std::sqrt(0.5f));
    // The centre is 1 unit outside the plane, so a radius of 1.1 reaches 0.1 into the view while
    // 0.9 stops 0.1 short.
    spheres[0] = {outside, 1.1f};
    spheres[1] = {outside, 0.9f};
    group.SetBoundingSphereCount(2);
    group.Update();
    EXPECT_EQ(TakeChanges(), (Changes{"+0"}));
}

TEST_F(Culling, CameraMovesChangeVisibility) {
    spheres[0] = InView();
    group.SetBoundingSphereCount(1);
    group.Update();
    // Half a turn puts the sphere at z = 10 behind the camera although the sphere itself has not
    // moved.
    camObject->GetTransform().SetEulerAngles({0.f, 180.f, 0.f});
    group.Update();
    EXPECT_EQ(TakeChanges(), (Changes{"+0", "-0"}));
}

TEST_F(Culling, LoweredCountForgetsStatesSoSlotsAreReportedAgain) {
    spheres[0] = InView();
    spheres[1] = InView();
    group.SetBoundingSphereCount(2);
    group.Update();
    TakeChanges();
    // A reset and re-fill before the next update: the new owners of the slots must hear of them.
    group.SetBoundingSphereCount(0);
    group.SetBoundingSphereCount(2);
    group.Update();
    // Both spheres stayed in view throughout, so these events appear only because lowering the
    // count to 0 wiped the remembered states.
    EXPECT_EQ(TakeChanges(), (Changes{"+0", "+1"}));
}

TEST_F(Culling, CountAboveTheArrayIsClampedAndLogged) {
    ScopedLogCapture log;
    group.SetBoundingSphereCount(9);
    EXPECT_EQ(group.BoundingSphereCount(), 8);
    EXPECT_EQ(log->Count(LogLevel::Error, "[CullingGroup] sphere count 9 above the array's 8 spheres"), 1);
    group.SetBoundingSphereCount(-3);
    EXPECT_EQ(group.BoundingSphereCount(), 0);
}

TEST_F(Culling, DisabledGroupOrMissingCameraTestsNothing) {
    // In view and not yet reported, so a group that did test it would record an event.
    spheres[0] = InView();
    group.SetBoundingSphereCount(1);
    group.SetEnabled(false);
    CullingGroup::UpdateAll();
    EXPECT_TRUE(TakeChanges().empty());
    group.SetEnabled(true);

    Destroy(*camObject);
    StepFrames(1); // the camera is gone
    EXPECT_EQ(group.TargetCamera(), nullptr);
    CullingGroup::UpdateAll();
    EXPECT_TRUE(TakeChanges().empty());
}

TEST_F(Culling, DestroyedCameraComponentOnALiveObjectIsDropped) {
    spheres[0] = InView();
    group.SetBoundingSphereCount(1);
    // The object lives on, so the group has to notice the loss of the component itself.
    Destroy(*cam);
    StepFrames(1);
    group.Update();
    EXPECT_TRUE(TakeChanges().empty());
}

TEST_F(Culling, CallbackMayLowerTheCountOrDisposeTheGroup) {
    for (int i = 0; i < 4; ++i) {
        spheres[static_cast<size_t>(i)] = InView();
    }
    group.SetBoundingSphereCount(4);
    group.SetOnStateChanged([this](const CullingGroupEvent& e) {
        changes.push_back(std::to_string(e.index));
        if (e.index == 1) {
            // Lowers the count in the middle of the update: spheres 2 and 3 are in view too, but
            // the running loop must respect the new count and not report them.
            group.SetBoundingSphereCount(2);
        }
    });
    group.Update();
    EXPECT_EQ(TakeChanges(), (Changes{"0", "1"}));

    CullingGroup other;
    std::vector<BoundingSphere> otherSpheres(1, InView());
    other.SetTargetCamera(cam);
    other.SetBoundingSpheres(otherSpheres.data(), 1);
    other.SetBoundingSphereCount(1);
    int otherEvents = 0;
    other.SetOnStateChanged([&](const CullingGroupEvent&) {
        ++otherEvents;
        // The group is disposed while its own callback runs, and a second one with it, so neither
        // the update nor UpdateAll's walk over the groups may rely on them afterwards.
        other.Dispose();
        group.Dispose();
    });
    // With nothing to test, the fixture's group stays silent and the callback of `other` is the
    // one that runs.
    group.SetBoundingSphereCount(0);
    CullingGroup::UpdateAll(); // `other` disposes both groups from its callback
    EXPECT_EQ(otherEvents, 1);
    EXPECT_TRUE(other.IsDisposed());
    EXPECT_TRUE(group.IsDisposed());
    CullingGroup::UpdateAll();
    EXPECT_EQ(otherEvents, 1);
}

TEST_F(Culling, UpdateAllReachesEveryLiveGroup) {
    spheres[0] = InView();
    group.SetBoundingSphereCount(1);
    CullingGroup::UpdateAll();
    EXPECT_EQ(TakeChanges(), (Changes{"+0"}));
    group.Dispose();
    // A live group would report this as "-0"; the silence below shows that disposal ended the
    // watching.
    spheres[0] = Behind();
    CullingGroup::UpdateAll();
    EXPECT_TRUE(TakeChanges().empty());
    EXPECT_EQ(group.BoundingSphereCount(), 0);
}

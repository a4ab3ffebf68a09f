/*
 * Exercises how a CameraBrain picks one VirtualCamera and takes over its position, direction and
 * field of view. The fixture places a brain and two cameras in the scene. Tests then toggle game
 * objects, priorities or targets and advance whole frames with StepFrames, or call UpdateRig
 * directly where the exact elapsed time matters. The outcome is read back from the brain, not from
 * the cameras.
 */
#include "EngineFixture.h"

#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"

#include <gtest/gtest.h>

namespace {

using engine::CameraBrain;
using engine::Vector3;
using engine::VirtualCamera;

class CameraRigTest : public test::EngineFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the lines below already use scene.
        test::EngineFixture::SetUp();
        brain = &scene->CreateGameObject("Camera").AddComponent<CameraBrain>();
        // Positions 0 and 10 and views 40 and 60 make a blend easy to read: halfway gives x = 5
        // and a view of 50.
        ingame = &MakeCamera("InGame", {0.f, 0.f, 0.f}, 40.f);
        end = &MakeCamera("End", {10.f, 0.f, 0.f}, 60.f);
    }
    VirtualCamera& MakeCamera(const char* name, const Vector3& position, float fov) {
        engine::GameObject& o = scene->CreateGameObject(name);
        o.GetTransform().SetPosition(position);
        auto& cam = o.AddComponent<VirtualCamera>();
        cam.fieldOfView = fov;
        return cam;
    }
    Vector3 BrainPosition() const { return brain->GetTransform().Position(); }

    CameraBrain* brain = nullptr;
    VirtualCamera* ingame = nullptr;
    VirtualCamera* end = nullptr;
};

TEST_F(CameraRigTest, FirstCameraIsACutAndTheLatestActivatedWinsAmongEquals) {
    // The camera made last would win among equals, so it is switched off to leave one candidate
    // for the first frame.
    end->GetGameObject().SetActive(false);
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), ingame);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_EQ(BrainPosition(), Vector3(0.f));
    EXPECT_FLOAT_EQ(brain->FieldOfView(), 40.f);

    end->GetGameObject().SetActive(true);
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), end);
    EXPECT_TRUE(brain->IsBlending());
}

TEST_F(CameraRigTest, SwitchBlendsOverTheDurationWithAnEaseInOut) {
    end->GetGameObject().SetActive(false);
    StepFrames(1);
    end->GetGameObject().SetActive(true);
    ingame->GetGameObject().SetActive(false);
    brain->UpdateRig(0.f); // the switch: the blend starts where the brain stands
    EXPECT_EQ(BrainPosition(), Vector3(0.f));
    brain->UpdateRig(1.f); // half of the default 2 s: the ease is symmetric
    EXPECT_NEAR(BrainPosition().x, 5.f, 1e-4f);
    EXPECT_NEAR(brain->FieldOfView(), 50.f, 1e-4f);
    brain->UpdateRig(0.5f); // 0.75 through: 0.75^2 * (3 - 1.5) = 0.84375
    EXPECT_NEAR(BrainPosition().x, 8.4375f, 1e-4f);
    // The steps 1 + 0.5 + 0.5 add up to the full 2 s, so the blend is over and the pose is
    // compared exactly.
    brain->UpdateRig(0.5f);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_EQ(BrainPosition(), Vector3(10.f, 0.f, 0.f));
}

TEST_F(CameraRigTest, PriorityBeatsActivationOrderAndZeroDurationCuts) {
    ingame->priority = 20;
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), ingame);
    // Toggling makes this camera the latest activated, which would win if the priorities were
    // equal.
    end->GetGameObject().SetActive(false);
    end->GetGameObject().SetActive(true); // reactivated, but of lower priority
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), ingame);

    // Set before the switch below, so that the change of camera finds a zero duration and jumps to
    // x = 10 within one frame.
    brain->defaultBlend.duration = 0.f;
    ingame->GetGameObject().SetActive(false);
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), end);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_EQ(BrainPosition(), Vector3(10.f, 0.f, 0.f));
}

TEST_F(CameraRigTest, FollowAndLookAtDriveTheWantedPose) {
    engine::GameObject& target = scene->CreateGameObject("Target");
    target.GetTransform().SetPosition({3.f, 1.f, 0.f});
    end->GetGameObject().SetActive(false);
    ingame->follow = &target.GetTransform();
    ingame->followOffset = {0.f, 2.f, -10.f};
    ingame->lookAt = &target.GetTransform();
    StepFrames(1);
    // Target plus offset: (3, 1, 0) + (0, 2, -10) = (3, 3, -10).
    EXPECT_EQ(BrainPosition(), Vector3(3.f, 3.f, -10.f));
    const Vector3 forward = brain->GetTransform().Forward();
    // From camera to target is (3, 1, 0) - (3, 3, -10) = (0, -2, 10). The dot product of two unit
    // vectors is 1 when they point the same way.
    EXPECT_NEAR(glm::dot(forward, glm::normalize(Vector3(0.f, -2.f, 10.f))), 1.f, 1e-5f);

    target.GetTransform().SetPosition({8.f, 1.f, 0.f});
    // The live camera stays the same, so its move is followed within one frame and starts no
    // blend.
    StepFrames(1);
    EXPECT_EQ(BrainPosition(), Vector3(8.f, 3.f, -10.f));
}

TEST_F(CameraRigTest, DestroyedLiveCameraHandsOverAndNoCandidateLeavesThePose) {
    StepFrames(1);
    ASSERT_EQ(brain->ActiveVirtualCamera(), end);
    // From here on the end pointer must not be used; the checks below compare with ingame or null.
    engine::Destroy(end->GetGameObject());
    StepFrames(1); // destroyed at the end of this frame
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), ingame);
    ingame->GetGameObject().SetActive(false);
    const Vector3 before = BrainPosition();
    StepFrames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(BrainPosition(), before);
}

} // namespace

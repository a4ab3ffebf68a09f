// Skeletal clips and the animator that plays them: keys are met exactly and joined smoothly, a loop
// wraps from its last key to its first, a clip that does not loop holds its ends; the state machine
// follows triggers (used up, then the next state), bools (while true) and the default, blends each
// change, and, after its animator was disabled, blends from wherever the bones were left.
#include "EngineFixture.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletalAnimator.h"
#include "engine/anim/SkeletalClip.h"
#include "engine/object/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using engine::Vector3;

// Makes a clip with a single track, bound to bone index 1, which is the Arm in the animator
// fixture below.
engine::SkeletalClip Clip(const char* name, float length, bool loop, std::vector<engine::BoneKey> keys) {
    engine::SkeletalClip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    c.tracks.push_back({1, std::move(keys)});
    return c;
}

TEST(SkeletalClipTest, KeysAreMetAndALoopWrapsFromItsLastKeyToItsFirst) {
    // The last key lies half a second before the clip's end, so that gap has to be filled by
    // curving towards the first key. At 1.75 s a straight line would give -20; the smooth curve,
    // bent by the keys on either side, gives about -25.
    const engine::SkeletalClip loop = Clip(
        "Loop", 2.f, true, {{0.f, {0, 0, 0}}, {0.5f, {40, 0, 0}}, {1.f, {0, 0, 0}}, {1.5f, {-40, 0, 0}}});
    EXPECT_NEAR(loop.SampleTrack(loop.tracks[0], 0.5f).x, 40.f, 1e-4f);
    EXPECT_NEAR(loop.SampleTrack(loop.tracks[0], 1.5f).x, -40.f, 1e-4f);
    // Between the last key (1.5 s) and the first one again (2 s): halfway back to 0, continuous at
    // the wrap.
    EXPECT_NEAR(loop.SampleTrack(loop.tracks[0], 1.75f).x, -25.f, 1.f);
    EXPECT_NEAR(loop.SampleTrack(loop.tracks[0], 1.999f).x, loop.SampleTrack(loop.tracks[0], 0.f).x, 0.5f);
    // Time wraps in both directions: 4.5 - 2 x 2 = 0.5, and -0.5 + 2 = 1.5.
    EXPECT_NEAR(loop.ClipTime(4.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(loop.ClipTime(-0.5f), 1.5f, 1e-5f);
    // Smooth: no step between neighbouring samples anywhere.
    float last = loop.SampleTrack(loop.tracks[0], 0.f).x;
    // Keys differ by 40 over half a second, an average of 0.8 per sample. The limit of 2 leaves
    // room for the curve's steeper parts but catches a jump, including one near the wrap.
    for (float t = 0.01f; t < 2.f; t += 0.01f) {
        const float now = loop.SampleTrack(loop.tracks[0], loop.ClipTime(t)).x;
        EXPECT_LT(std::fabs(now - last), 2.f) << "at " << t;
        last = now;
    }
}

TEST(SkeletalClipTest, AClipThatDoesNotLoopHoldsItsEnds) {
    // The keys stop short of both ends of the clip, so sampling at 0 and 1 s tests the held values
    // and not the keys themselves.
    const engine::SkeletalClip once = Clip("Once", 1.f, false, {{0.2f, {10, 0, 0}}, {0.8f, {50, 0, 0}}});
    EXPECT_FLOAT_EQ(once.SampleTrack(once.tracks[0], 0.f).x, 10.f);
    EXPECT_FLOAT_EQ(once.SampleTrack(once.tracks[0], 1.f).x, 50.f);
    // Without a loop, time past the end is clamped to the length.
    EXPECT_FLOAT_EQ(once.ClipTime(7.f), 1.f);
    EXPECT_NEAR(once.SampleTrack(once.tracks[0], 0.5f).x, 30.f, 1e-3f);
}

// A two-bone figure with one state of each kind, plus a trigger state that has no successor. Fade
// times are zero except for Walk, so other state changes show their full pose within one frame.
class SkeletalAnimatorTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto set = std::make_shared<engine::SkeletalAnimationSet>();
        set->skeleton.names = {"Root", "Arm"};
        set->skeleton.parents = {-1, 0};
        set->skeleton.restPositions = {{0, 1, 0}, {0.5f, 0, 0}};
        set->skeleton.restRotations = {engine::Quaternion(1, 0, 0, 0), engine::Quaternion(1, 0, 0, 0)};
        // States refer to clips by position in this list, so its order must agree with the second
        // value of each state entry.
        set->clips.push_back(Clip("Rest", 1.f, true, {{0.f, {0, 0, 0}}}));
        // Both keys hold the same angle, so the arm reads 90 at any moment of the clip and a test
        // need not care about the exact time.
        set->clips.push_back(Clip("Wave", 1.f, false, {{0.f, {0, 0, 90}}, {1.f, {0, 0, 90}}}));
        set->clips.push_back(Clip("Walk", 1.f, true, {{0.f, {30, 0, 0}}}));
        set->clips[2].rootSpeed = 2.f;
        // An offset added to the root's rest position: 1 - 0.1 = 0.9 in height while walking.
        set->clips[2].root = {{0.f, {0, -0.1f, 0}}};
        using E = engine::AnimatorStateEntry;
        // After the name and clip come the kind, its parameter, the state to enter when the clip
        // ends (-1 for none) and the fade-in time in seconds.
        set->states = {{"Idle", 0, E::Default, "", -1, 0.f},
                       {"Wave", 1, E::Trigger, "wave", 0, 0.f},
                       {"Walk", 2, E::Bool, "isWalking", -1, 0.5f},
                       {"Fall", 1, E::Trigger, "fall", -1, 0.f}};
        set->defaultState = 0;
        engine::GameObject& o = scene->CreateGameObject("Figure");
        animator = &o.AddComponent<engine::Animator>();
        animator->Parameters().AddTrigger("wave");
        animator->Parameters().AddTrigger("fall");
        animator->Parameters().AddBool("isWalking");
        root = &scene->CreateGameObject("Root", &o.GetTransform()).GetTransform();
        arm = &scene->CreateGameObject("Arm", root).GetTransform();
        poser = &o.AddComponent<engine::SkeletalAnimator>();
        poser->animationSet = set;
        poser->animator = animator;
        // Listed in the skeleton's order, since tracks address bones by index.
        poser->bones = {root, arm};
        poser->motionRoot = &o.GetTransform();
        // Comes last because it poses the bones at once, which needs the set, the animator and the
        // bone list in place.
        poser->Bind();
    }
    // Maps the angle from 0..360 to -180..180, so a tiny negative rotation reads as -0.1 and not
    // 359.9 when compared with 0.
    float ArmZ() const {
        const float z = arm->LocalEulerAngles().z;
        return z > 180.f ? z - 360.f : z;
    }
    engine::Animator* animator = nullptr;
    engine::Transform* root = nullptr;
    engine::Transform* arm = nullptr;
    engine::SkeletalAnimator* poser = nullptr;
};

TEST_F(SkeletalAnimatorTest, ATriggerPlaysItsClipOnceThenTheNextState) {
    EXPECT_STREQ(poser->CurrentStateName(), "Idle");
    EXPECT_EQ(root->LocalPosition(), Vector3(0, 1, 0)) << "posed at bind";
    animator->SetTrigger("wave");
    StepFrames(1);
    EXPECT_STREQ(poser->CurrentStateName(), "Wave");
    EXPECT_FALSE(animator->IsTriggerSet("wave")) << "used up";
    EXPECT_NEAR(ArmZ(), 90.f, 1e-3f);
    // At 60 frames a second this makes 56 frames, just short of the one-second clip; the next 7
    // reach 63 and pass its end.
    StepFrames(55);
    EXPECT_STREQ(poser->CurrentStateName(), "Wave") << "before the clip's end";
    StepFrames(7);
    EXPECT_STREQ(poser->CurrentStateName(), "Idle");
    EXPECT_NEAR(ArmZ(), 0.f, 1e-3f);
}

TEST_F(SkeletalAnimatorTest, ATriggerWithoutANextStateHoldsItsLastFrameUntilABoolTakesOver) {
    animator->SetTrigger("fall");
    // Two seconds, twice the clip's length, so the pose seen is the held last one.
    StepFrames(120);
    EXPECT_STREQ(poser->CurrentStateName(), "Fall");
    EXPECT_NEAR(ArmZ(), 90.f, 1e-3f);
    animator->SetBool("isWalking", true);
    StepFrames(1);
    EXPECT_STREQ(poser->CurrentStateName(), "Walk");
}

TEST_F(SkeletalAnimatorTest, ABoolStatePlaysWhileTrueBlendsInAndMovesTheRootWithRootMotion) {
    animator->SetBool("isWalking", true);
    StepFrames(15); // a quarter of a second into a half-second fade
    EXPECT_STREQ(poser->CurrentStateName(), "Walk");
    // Halfway through the fade from 0 to 30 degrees, so about 15; the wide bounds allow for the
    // shape of the fade.
    const float halfway = arm->LocalEulerAngles().x;
    EXPECT_GT(halfway, 10.f);
    EXPECT_LT(halfway, 20.f);
    // Brings the total to 0.75 s, past the end of the fade.
    StepFrames(30);
    EXPECT_NEAR(arm->LocalEulerAngles().x, 30.f, 1e-2f);
    EXPECT_NEAR(root->LocalPosition().y, 0.9f, 1e-4f) << "the root's offset";
    EXPECT_FLOAT_EQ(poser->motionRoot->Position().z, 0.f) << "no root motion unless the animator applies it";

    animator->SetApplyRootMotion(true);
    animator->SetSpeed(2.f);
    StepFrames(30); // half a second at twice the speed: 1 s of clip at 2 m/s
    EXPECT_NEAR(poser->motionRoot->Position().z, 2.f, 0.05f);

    animator->SetBool("isWalking", false);
    StepFrames(1);
    EXPECT_STREQ(poser->CurrentStateName(), "Idle");
}

TEST_F(SkeletalAnimatorTest, ADisabledAnimatorLeavesTheBonesAndBlendsFromThemWhenBack) {
    animator->SetEnabled(false);
    // Set only after disabling, because a running animator would pose the arm over it.
    arm->SetLocalEulerAngles({0.f, 0.f, 60.f}); // as a ragdoll would leave it
    StepFrames(10);
    EXPECT_NEAR(ArmZ(), 60.f, 1e-3f) << "left alone";
    animator->SetEnabled(true);
    // Idle has a fade time of 0, yet the arm must not snap to 0 here: coming back from being
    // disabled brings a blend of its own, and one frame moves the bone only slightly from 60.
    StepFrames(1);
    EXPECT_GT(ArmZ(), 50.f) << "starts from where the bone was";
    EXPECT_LT(ArmZ(), 60.f);
    StepFrames(40);
    EXPECT_NEAR(ArmZ(), 0.f, 1e-3f) << "back in the default pose after the blend";
    EXPECT_STREQ(poser->CurrentStateName(), "Idle");
}

} // namespace

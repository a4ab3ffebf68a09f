// The human puppet: animations played by the catalogue's rows (trigger, bool, missing and bad
// rows), the random dance drawn evenly among the dance rows, the switch to a ragdoll and back (the
// animator and the limbs' kinematic flags, missing limbs), and the figure of content/humanoid.json
// built whole: it dances, falls on its joints to the ground when its ragdoll is pushed, and gets up.
#include "ThingsFixture.h"

#include "core/ContentPath.h"
#include "core/data/InfoAnimationHuman.h"
#include "core/things/HumanPuppet.h"
#include "core/things/HumanPuppetBuilder.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletalAnimator.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using engine::Vector3;

// Builds one catalogue row; speed 1 and no root motion are the defaults, so a test row names them
// only where they matter.
InfoAnimationHuman Row(EnumAnimationHumanType type, EnumAnimationParameterType kind, std::string parameter,
                       float speed = 1.f, bool rootMotion = false) {
    InfoAnimationHuman row;
    row.AnimationType = type;
    row.ParameterType = kind;
    row.ParameterName = std::move(parameter);
    row.AnimationSpeed = speed;
    row.UseRootMotion = rootMotion;
    return row;
}

// A puppet with an animator, three loose limbs and a hand-written animation catalogue, without the
// real figure or physics. Tests read results back from the animator's parameters and the limbs'
// kinematic flags.
class HumanPuppetTest : public test::ThingsFixture {
protected:
    void SetUp() override {
        ThingsFixture::SetUp();
        using T = EnumAnimationHumanType;
        using P = EnumAnimationParameterType;
        // Positions matter: the dances sit at indices 4 to 6, where one test overwrites them and
        // then cuts the list to 4. Run has no parameter and Fail has a parameter kind outside the
        // known ones, to exercise the error paths.
        catalogue->allAnimationHumanInfos = {
            Row(T::None, P::None, ""),
            Row(T::Idle, P::Bool, "isIdle"),
            Row(T::Walk, P::Bool, "isWalking", 1.5f, true),
            Row(T::Run, P::None, ""),
            Row(T::Dance1, P::Trigger, "dance1"),
            Row(T::Dance2, P::Trigger, "dance2", 2.f),
            Row(T::Dance3, P::Trigger, "dance3"),
            Row(T::Death, P::Trigger, "death"),
            Row(T::Fail, static_cast<P>(9), "fail"),
        };
        engine::GameObject& o = scene->CreateGameObject("Puppet");
        animator = &o.AddComponent<engine::Animator>();
        for (const char* b : {"isIdle", "isWalking"}) {
            animator->Parameters().AddBool(b);
        }
        for (const char* t : {"dance1", "dance2", "dance3", "death"}) {
            animator->Parameters().AddTrigger(t);
        }
        for (int i = 0; i < 3; ++i) {
            limbs[i] = &scene->CreateGameObject("Limb" + std::to_string(i)).AddComponent<engine::Rigidbody>();
        }
        puppet = &o.AddComponent<HumanPuppet>();
        puppet->animator = animator;
        // Assigned after AddComponent, so whatever the puppet does at creation cannot have touched
        // these limbs yet.
        puppet->ragdollRigibodies = {limbs[0], limbs[1], limbs[2]};
    }
    bool AllKinematic(bool kinematic) const {
        for (engine::Rigidbody* limb : limbs) {
            if (limb->IsKinematic() != kinematic) {
                return false;
            }
        }
        return true;
    }
    engine::Animator* animator = nullptr;
    engine::Rigidbody* limbs[3] = {};
    HumanPuppet* puppet = nullptr;
};

TEST_F(HumanPuppetTest, ARowPlaysByItsParameterWithItsSpeedAndRootMotion) {
    // Trigger rows need no value and use the short call; a Bool row needs the call with a value,
    // as Walk does below.
    puppet->PlayAnimation(EnumAnimationHumanType::Dance2);
    EXPECT_TRUE(animator->IsTriggerSet("dance2"));
    EXPECT_FLOAT_EQ(animator->Speed(), 2.f);
    puppet->PlayAnimation(EnumAnimationHumanType::Walk, true);
    EXPECT_TRUE(animator->GetBool("isWalking"));
    EXPECT_FLOAT_EQ(animator->Speed(), 1.5f);
    EXPECT_TRUE(animator->ApplyRootMotion());
    // Walk has just switched root motion on and Death's row has it off, so playing a row must also
    // clear the flag, not only set it.
    puppet->PlayAnimation(EnumAnimationHumanType::Death, false); // a trigger row ignores the value
    EXPECT_TRUE(animator->IsTriggerSet("death"));
    EXPECT_FALSE(animator->ApplyRootMotion());
}

TEST_F(HumanPuppetTest, IncompleteRowsAreLoggedAndPlayNothing) {
    engine::ScopedLogCapture log;
    // Idle is a Bool row played without a value: it is logged and its parameter stays false.
    puppet->PlayAnimation(EnumAnimationHumanType::Idle);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "This animation need a boolean parameter"), 1);
    EXPECT_FALSE(animator->GetBool("isIdle"));
    // Run has no parameter, so both forms of the call fail alike and log one error each, two in
    // all.
    puppet->PlayAnimation(EnumAnimationHumanType::Run);
    puppet->PlayAnimation(EnumAnimationHumanType::Run, true);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "You need to setup animation Parameter in coreData"), 2);
    EXPECT_FLOAT_EQ(animator->Speed(), 1.f) << "nothing changed";
    // An unknown parameter kind throws instead of logging, and so does a type that has no row,
    // such as 42 below.
    EXPECT_THROW(puppet->PlayAnimation(EnumAnimationHumanType::Fail), std::out_of_range);
    EXPECT_THROW(puppet->PlayAnimation(EnumAnimationHumanType::Fail, true), std::out_of_range);
    EXPECT_THROW(puppet->PlayAnimation(static_cast<EnumAnimationHumanType>(42)), std::out_of_range);
}

TEST_F(HumanPuppetTest, TheRandomDanceFiresEachDanceAboutAThirdOfTheTime) {
    std::map<std::string, int> fired;
    constexpr int kDraws = 3000;
    for (int i = 0; i < kDraws; ++i) {
        puppet->PlayAnimationRandomDance();
        int now = 0;
        for (const char* t : {"dance1", "dance2", "dance3"}) {
            // Consuming also clears the trigger. Otherwise the ones left from earlier draws would
            // be counted again and `now` would exceed 1.
            if (animator->Parameters().ConsumeTrigger(t)) {
                ++fired[t];
                ++now;
            }
        }
        ASSERT_EQ(now, 1) << "one dance per draw";
    }
    for (const char* t : {"dance1", "dance2", "dance3"}) {
        // 3000 draws should give each dance about 1000, with a tolerance of 3000/20 = 150. The
        // standard deviation of an even draw is about 26, so chance alone practically never breaks
        // the limit.
        EXPECT_NEAR(fired[t], kDraws / 3, kDraws / 20) << t;
    }
}

TEST_F(HumanPuppetTest, TheRandomDanceOfABoolRowPlaysNothingAndNoDanceIsLogged) {
    // Replaces the three dance rows so that none of them is a trigger. The random dance skips such
    // rows silently, unlike PlayAnimation, which logs them as incomplete.
    catalogue->allAnimationHumanInfos[4] =
        Row(EnumAnimationHumanType::Dance1, EnumAnimationParameterType::Bool, "x");
    catalogue->allAnimationHumanInfos[5] =
        Row(EnumAnimationHumanType::Dance2, EnumAnimationParameterType::Bool, "y");
    catalogue->allAnimationHumanInfos[6] =
        Row(EnumAnimationHumanType::Dance3, EnumAnimationParameterType::None, "");
    engine::ScopedLogCapture log;
    // The draw is random, so it is repeated: the chance that a given row is never picked in 20
    // draws is (2/3)^20, about 0.0003.
    for (int i = 0; i < 20; ++i) {
        puppet->PlayAnimationRandomDance();
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error, ""), 0);
    // Keeps the None, Idle, Walk and Run rows.
    catalogue->allAnimationHumanInfos.resize(4); // no dance row left
    EXPECT_EQ(InfoAnimationHuman::GetRandomDanceAnimation(), nullptr);
    puppet->PlayAnimationRandomDance();
    // One error comes from the direct call and one from PlayAnimationRandomDance, which meets the
    // same empty choice and must cope with getting no row.
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "holds no dance"), 2);
}

TEST_F(HumanPuppetTest, TheRagdollTakesTheLimbsFromTheAnimatorAndGivesThemBack) {
    // Called by hand because the limbs were assigned after the component was added. It makes them
    // kinematic, so the animator and not the physics moves them at first.
    puppet->Awake(); // at creation
    EXPECT_TRUE(AllKinematic(true));
    puppet->EnableRagdoll();
    EXPECT_FALSE(animator->Enabled());
    EXPECT_TRUE(AllKinematic(false));

    // The flag decides only about the animator; the limbs become kinematic either way.
    puppet->DisableRagdoll(false);
    EXPECT_TRUE(AllKinematic(true));
    EXPECT_FALSE(animator->Enabled()) << "left disabled without the flag";
    puppet->DisableRagdoll(true);
    EXPECT_TRUE(animator->Enabled());
}

TEST_F(HumanPuppetTest, MissingLimbsAreSkippedWithAWarningAndNoLimbsIgnoreTheSwitchBack) {
    // A gap in the middle shows that the loop goes on after an empty entry instead of stopping
    // there.
    puppet->ragdollRigibodies[1] = nullptr;
    engine::ScopedLogCapture log;
    puppet->EnableRagdoll();
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "There is an index of ragdollRigidbodies array empty"),
              1);
    EXPECT_FALSE(limbs[0]->IsKinematic());
    // There is no expectation on the result: the call only has to get past the empty entry without
    // failing.
    puppet->addForceToRagdoll({0.f, 1.f, 0.f}, 2.f);

    puppet->ragdollRigibodies.clear();
    // Without limbs the switch back returns early, even though the flag asks for the animator.
    // Limb 0 is no longer in the list, so it stays non-kinematic from the earlier switch.
    puppet->DisableRagdoll(true);
    EXPECT_FALSE(animator->Enabled()) << "no limbs: nothing at all";
    EXPECT_FALSE(limbs[0]->IsKinematic());
    // Switched on by hand so that the next check shows what EnableRagdoll does, not what was left
    // over.
    animator->SetEnabled(true);
    puppet->EnableRagdoll();
    EXPECT_FALSE(animator->Enabled()) << "the animator goes off even without limbs";
}

// The figure of the game's content, on a floor, with physics.
class HumanFigureTest : public test::ThingsFixture {
protected:
    void SetUp() override {
        ThingsFixture::SetUp();
        std::string error;
        ASSERT_TRUE(catalogue->LoadContent());
        // The physics world is one shared instance, so settings left by another test are cleared
        // before it is hooked into the runtime, where StepFrames can advance it.
        engine::PhysicsWorld::Instance().ResetSettings();
        engine::PhysicsWorld::InstallInRuntime();
        engine::GameObject& floor = scene->CreateGameObject("Floor");
        auto& box = floor.AddComponent<engine::BoxCollider>();
        box.SetSize({20.f, 1.f, 20.f});
        // A box 1 high centred at -0.5 has its top at y = 0, so heights in the tests are heights
        // above the floor.
        box.SetCenter({0.f, -0.5f, 0.f});
        figure = LoadedHumanoidDefinition();
        ASSERT_NE(figure, nullptr);
        // The puppet is a copy made from the template, so changes to it do not alter the template
        // or the definition.
        engine::GameObject& o = engine::Instantiate(HumanPuppetTemplate(figure), *scene);
        puppet = o.GetComponent<HumanPuppet>();
        poser = o.GetComponent<engine::SkeletalAnimator>();
    }
    void TearDown() override {
        // Physics leaves the runtime before the base class takes the scene apart; the shared
        // settings are reset at the very end for the next user.
        engine::PhysicsWorld::UninstallFromRuntime();
        ThingsFixture::TearDown();
        engine::PhysicsWorld::Instance().ResetSettings();
    }
    // `bones` is indexed like the skeleton. The name has to exist there, since the index found is
    // used without a check.
    engine::Transform& Bone(const std::string& name) {
        return *poser->bones[static_cast<size_t>(figure->animation->skeleton.IndexOf(name))];
    }
    // The largest distance between a bone's origin and the point of its parent it hangs from.
    float WorstJointGap() {
        const engine::Skeleton& s = figure->animation->skeleton;
        float worst = 0.f;
        // Starts at 1 because bone 0 is the root and hangs from no parent. A bone's rest position
        // is given in its parent's space, so transforming it by the parent's current pose gives
        // the place where the joint should be; the gap is 0 when the joint holds.
        for (int i = 1; i < s.BoneCount(); ++i) {
            const engine::Transform& parent =
                *poser->bones[static_cast<size_t>(s.parents[static_cast<size_t>(i)])];
            const Vector3 anchor = parent.TransformPoint(s.restPositions[static_cast<size_t>(i)]);
            worst = std::max(worst, glm::distance(anchor, poser->bones[static_cast<size_t>(i)]->Position()));
        }
        return worst;
    }
    std::shared_ptr<const HumanoidDefinition> figure;
    HumanPuppet* puppet = nullptr;
    engine::SkeletalAnimator* poser = nullptr;
};

TEST_F(HumanFigureTest, TheFigureIsBuiltAnimatedWithOneKinematicLimbPerBone) {
    // One limb and one mesh renderer are expected per bone, so the skeleton's count is the measure
    // for both lists.
    const int bones = figure->animation->skeleton.BoneCount();
    ASSERT_EQ(static_cast<int>(puppet->ragdollRigibodies.size()), bones);
    for (engine::Rigidbody* limb : puppet->ragdollRigibodies) {
        ASSERT_NE(limb, nullptr);
        EXPECT_TRUE(limb->IsKinematic());
    }
    EXPECT_EQ(static_cast<int>(puppet->meshRenderers.size()), bones);
    EXPECT_STREQ(poser->CurrentStateName(), "Idle");
    puppet->PlayAnimation(EnumAnimationHumanType::Dance1);
    // Half a second is enough for the state to change and the arms to be up; the head's height in
    // the same pose is the reference, so no fixed number is needed.
    StepFrames(30);
    EXPECT_STREQ(poser->CurrentStateName(), "Dance1");
    const float raised = Bone("LowerArm.L").Position().y;
    EXPECT_GT(raised, Bone("Head").Position().y) << "the first dance raises its arms";
    // With the 30 frames before, this makes 3 seconds, by which time the dance clip must have
    // ended.
    StepFrames(150);
    EXPECT_STREQ(poser->CurrentStateName(), "Idle") << "a dance goes back to idle when its clip ends";
}

TEST_F(HumanFigureTest, APushedRagdollFallsOnItsJointsAndTheFigureGetsUpAgain) {
    // Lets the idle pose take hold first, because this height is the reference for standing up
    // again at the end.
    StepFrames(10);
    const float standing = Bone("Head").Position().y;
    puppet->EnableRagdoll();
    // Normalising keeps the strength at 7 whatever the direction: (0, 0.3, 1) becomes about (0,
    // 0.29, 0.96), a push forward with a little lift.
    puppet->addForceToRagdoll(glm::normalize(Vector3(0.f, 0.3f, 1.f)), 7.f);
    StepFrames(180);
    EXPECT_LT(Bone("Head").Position().y, 0.6f) << "fallen";
    // Simulated joints may give a little, so 5 cm is allowed here; once the animator poses the
    // bones again, the last check asks for a millimetre.
    EXPECT_LT(WorstJointGap(), 0.05f) << "the limbs stay on their joints";
    for (engine::Rigidbody* limb : puppet->ragdollRigibodies) {
        EXPECT_GT(limb->Position().y, -0.05f) << "nothing falls through the floor";
        EXPECT_FALSE(limb->IsKinematic());
    }
    const Vector3 lying = Bone("Hips").Position();
    // Comparing the hips half a second apart tells a body at rest from one that is still sliding
    // or shaking.
    StepFrames(30);
    EXPECT_LT(glm::distance(Bone("Hips").Position(), lying), 0.1f) << "at rest on the floor";

    // Passing true hands the limbs back and also enables the animator, without which the figure
    // would stay as it lies.
    puppet->DisableRagdoll(true);
    StepFrames(60);
    EXPECT_NEAR(Bone("Head").Position().y, standing, 0.1f) << "standing again";
    EXPECT_STREQ(poser->CurrentStateName(), "Idle");
    EXPECT_LT(WorstJointGap(), 1e-3f);
}

} // namespace

/*
 * Checks the animator's named parameters, first as a bare container and then through the
 * component. The container tests share one set of declarations and follow values from their
 * defaults through writes, triggers and Rebind, including names that are missing or of another
 * type. The component test separates what Rebind puts back from the settings it leaves alone.
 */
#include "engine/anim/Animator.h"
#include "engine/base/Log.h"

#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using engine::AnimatorParameters;
using engine::LogLevel;
using engine::ScopedLogCapture;

namespace {
// Declares five parameters covering all four types. Several defaults differ from zero, so a rebind
// that merely cleared the values would be noticed.
AnimatorParameters RacerParameters() {
    AnimatorParameters p;
    p.AddBool("running");
    p.AddBool("idle", true);
    p.AddInteger("ShowTutoID", 2);
    p.AddFloat("blend", 0.5f);
    p.AddTrigger("punch");
    return p;
}
} // namespace

TEST(AnimatorParameters, DeclaredValuesStartAtTheirDefaultsAndRebindReturnsThere) {
    AnimatorParameters p = RacerParameters();
    EXPECT_FALSE(p.GetBool("running"));
    EXPECT_TRUE(p.GetBool("idle"));
    EXPECT_EQ(p.GetInteger("ShowTutoID"), 2);
    EXPECT_FLOAT_EQ(p.GetFloat("blend"), 0.5f);
    EXPECT_FALSE(p.IsTriggerSet("punch"));

    p.SetBool("running", true);
    p.SetBool("idle", false);
    p.SetInteger("ShowTutoID", 7);
    p.SetFloat("blend", 0.9f);
    p.SetTrigger("punch");
    EXPECT_TRUE(p.GetBool("running"));
    EXPECT_EQ(p.GetInteger("ShowTutoID"), 7);
    EXPECT_TRUE(p.IsTriggerSet("punch"));

    // Rebind goes back to the declared defaults, not to zero: idle becomes true again and
    // ShowTutoID returns from 7 to 2. A pending trigger is dropped.
    p.Rebind();
    EXPECT_FALSE(p.GetBool("running"));
    EXPECT_TRUE(p.GetBool("idle"));
    EXPECT_EQ(p.GetInteger("ShowTutoID"), 2);
    EXPECT_FLOAT_EQ(p.GetFloat("blend"), 0.5f);
    EXPECT_FALSE(p.IsTriggerSet("punch"));
}

TEST(AnimatorParameters, TriggerStaysSetUntilConsumedOrReset) {
    AnimatorParameters p = RacerParameters();
    EXPECT_FALSE(p.ConsumeTrigger("punch"));
    p.SetTrigger("punch");
    p.SetTrigger("punch"); // setting twice is still one shot
    EXPECT_TRUE(p.IsTriggerSet("punch"));
    // Consuming reports the trigger and clears it in one step, so the second call gets false even
    // though it was set twice.
    EXPECT_TRUE(p.ConsumeTrigger("punch"));
    EXPECT_FALSE(p.ConsumeTrigger("punch"));
    p.SetTrigger("punch");
    p.ResetTrigger("punch");
    EXPECT_FALSE(p.ConsumeTrigger("punch"));
}

TEST(AnimatorParameters, UnknownOrMistypedNamesWarnOncePerNameAndChangeNothing) {
    AnimatorParameters p = RacerParameters();
    ScopedLogCapture log;
    p.SetBool("swiming", true);
    p.SetBool("swiming", false);
    EXPECT_FALSE(p.GetBool("swiming"));
    p.SetInteger("running", 3); // a bool written as an integer
    // The name running has already been reported by the integer write, so this mismatch and the
    // GetInteger below add no further warning.
    p.SetTrigger("running");
    EXPECT_FALSE(p.GetBool("running"));
    EXPECT_EQ(p.GetInteger("running"), 0);

    EXPECT_EQ(log->Count(LogLevel::Warning, "[Animator] parameter \"swiming\" does not exist"), 1);
    EXPECT_EQ(
        log->Count(LogLevel::Warning, "[Animator] parameter \"running\" is declared as bool, not as integer"),
        1);
    // Six bad accesses on two names leave two entries in total, which also rules out messages
    // other than the two counted above.
    EXPECT_EQ(log->Entries().size(), 2u);
    EXPECT_FALSE(p.Has("swiming"));
    EXPECT_EQ(p.Count(), 5);
}

TEST(AnimatorParameters, DeclaringANameTwiceIsRefused) {
    AnimatorParameters p = RacerParameters();
    EXPECT_THROW(p.AddTrigger("running"), std::invalid_argument);
    // The refused declaration leaves the count at five, so the existing bool was not joined by a
    // trigger of the same name.
    EXPECT_EQ(p.Count(), 5);
}

class AnimatorTest : public test::EngineFixture {};

TEST_F(AnimatorTest, ComponentRebindKeepsOverrideSetSpeedAndRootMotion) {
    engine::GameObject& racer = scene->CreateGameObject("Racer");
    engine::Animator& animator = racer.AddComponent<engine::Animator>();
    animator.Parameters().AddBool("falling");
    animator.Parameters().AddTrigger("forceIdleWin");
    animator.SetBool("falling", true);
    animator.SetTrigger("forceIdleWin");
    animator.SetOverrideSet("Swimmer");
    animator.SetSpeed(1.5f);
    animator.SetApplyRootMotion(true);

    // Only parameter values are reset here. The override set, speed and root motion flag belong to
    // the component and must survive.
    animator.Rebind();
    EXPECT_FALSE(animator.GetBool("falling"));
    EXPECT_FALSE(animator.IsTriggerSet("forceIdleWin"));
    EXPECT_EQ(animator.OverrideSet(), "Swimmer");
    EXPECT_FLOAT_EQ(animator.Speed(), 1.5f);
    EXPECT_TRUE(animator.ApplyRootMotion());
    EXPECT_EQ(racer.GetComponent<engine::Animator>(), &animator);
}

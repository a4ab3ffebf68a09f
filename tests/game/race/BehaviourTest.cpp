// The movement behaviours on small strips: the terrain states and what sets them, the speed rules,
// the motion on ground, ramps and in water, the flyer's climb, the breaker's punch and landing, and
// the boost's decay.
#include "RaceFixture.h"

#include "game/race/BehaviourFlyer.h"
#include "game/race/BehaviourMusclor.h"
#include "game/race/RacerPresentation.h"

#include "engine/anim/Animator.h"

#include <functional>

using namespace racetest;
using engine::Vector3;

namespace {

// Shared base of the suites that build strips. The tables' strip lambdas live outside the class
// and get a Behaviours&, so they can call only public members: that is why Ground, Wall, Box and
// the other strip pieces are public in RaceFixture while the rest stays protected.
class Behaviours : public RaceFixture {
protected:
    // The result of the lookup is dereferenced unchecked, so the racer must have an Animator
    // somewhere in its object hierarchy.
    engine::Animator& AnimatorOf(Controller& racer) {
        return *racer.GetGameObject().GetComponentInChildren<engine::Animator>();
    }
};

// Rows fill these fields by position, so a field that is added or moved must be followed through
// the whole table.
struct StateCase {
    const char* name;
    CharacterType form;
    std::function<void(Behaviours&)> strip;
    Vector3 start;
    int frames;
    // Checked on the starting form and then on every other form of the same racer.
    State expected;
    const char* animatorBool; // the bool that must be true ("" for none)
    // Compared both ways: true demands more than 0.5 of progress from start.x, false demands that
    // the racer did not get that far.
    bool moves;               // the racer got on along x
};

const std::vector<StateCase> kStateCases = {
    {"flat ground",
     CharacterType::sprint,
     [](Behaviours& t) { t.Ground(-5.f, 30.f); },
     {0.f, 0.f, 0.f},
     20,
     State::Running,
     "running",
     true},
    {"over an air gap",
     CharacterType::sprint,
     [](Behaviours& t) { t.Ground(-5.f, 30.f, -20.f); },
     {0.f, 3.f, 0.f},
     10,
     State::Falling,
     "falling",
     true},
    {"on ice",
     CharacterType::patin,
     [](Behaviours& t) { t.Ground(-5.f, 30.f, 0.f, "Ice"); },
     {0.f, 0.f, 0.f},
     20,
     State::Ice,
     "ice",
     true},
    {"0.8 before a wall",
     CharacterType::sprint,
     [](Behaviours& t) {
         t.Ground(-5.f, 30.f);
         // The wall's near face is at x 0.7 and the racer starts at x 0, so the face lies within
         // the 0.8 of the row's name from the first frame.
         t.Wall(0.7f);
     },
     {0.f, 0.f, 0.f},
     20,
     State::Idle,
     "idle",
     false},
    {"0.8 before a breakable wall",
     CharacterType::patin,
     [](Behaviours& t) {
         t.Ground(-5.f, 30.f);
         t.BreakableWall(0.7f);
     },
     {0.f, 0.f, 0.f},
     20,
     State::Idle,
     "idle",
     false},
    {"breaker before a breakable wall",
     CharacterType::muscle,
     [](Behaviours& t) {
         t.Ground(-5.f, 30.f);
         // The same strip as the row before; only the form differs. Together the two rows show
         // that a breakable wall makes the skater idle but not the breaker.
         t.BreakableWall(0.7f);
     },
     {0.f, 0.f, 0.f},
     20,
     State::Running,
     "running",
     true},
    {"before the finish (tag End)",
     CharacterType::sprint,
     [](Behaviours& t) {
         t.Ground(-5.f, 30.f);
         // The box spans x 0.5 to 1.5 and sits on layer "Ground", right in the racer's way. As a
         // trigger tagged "End" it must neither stop the racer nor turn it idle.
         t.Box("Finish", {1.f, 2.5f, 0.f}, {1.f, 5.f, 4.f}, "Ground", "End", true);
     },
     {0.f, 0.f, 0.f},
     30,
     State::Running,
     "running",
     true},
    {"before a solid NoRayCast wall",
     CharacterType::sprint,
     [](Behaviours& t) {
         t.Ground(-5.f, 30.f);
         // The near face is at x 0.75, within 0.8, and the box is solid and on layer "Wall".
         // Without the tag this would be the idle case above, so the row pins that "NoRayCast"
         // outweighs the layer.
         t.Box("Sign", {1.f, 2.f, 0.f}, {0.5f, 4.f, 4.f}, "Wall", "NoRayCast");
     },
     {0.f, 0.f, 0.f},
     30,
     State::Running,
     "running",
     true},
    {"dropped into water",
     CharacterType::swim,
     [](Behaviours& t) {
         t.Ground(-5.f, 0.5f);
         // The surface lies 0.5 below the ground's edge, so the racer runs 0.5, drops in and must
         // be swimming by frame 40. A start in the water would not cover the change from falling
         // to swimming.
         t.Water(0.5f, 30.f, -0.5f);
     },
     {0.f, 0.f, 0.f},
     40,
     State::Swimming,
     "swimming",
     true},
    {"standing in shallow water against a wall",
     CharacterType::sprint,
     [](Behaviours& t) {
         t.Ground(-5.f, 30.f);
         // Only a solid slab on layer "Water", its top at 0.2, without the trigger volume tagged
         // "Water" that Water() adds. The racer therefore runs instead of swimming, and with the
         // wall's face at 0.7 it still has to get past 0.5 where a racer on dry ground would idle.
         t.Box("Puddle", {5.f, 0.1f, 0.f}, {20.f, 0.2f, 4.f}, "Water");
         t.Wall(0.7f);
     },
     {0.f, 0.f, 0.f},
     20,
     State::Running,
     "running",
     true},
};

class TerrainStates : public Behaviours, public ::testing::WithParamInterface<StateCase> {};

// SetStartType must come before Racer(): Racer() calls Reset(), which puts the racer into the
// level's default type as it is at that moment. The frames then run with the driver updating the
// racer, and the state is read from what they left behind.
TEST_P(TerrainStates, TerrainGivesTheState) {
    const StateCase& c = GetParam();
    c.strip(*this);
    SetStartType(c.form);
    Controller& racer = Racer(c.start);
    Frames(c.frames);
    BehaviourBase& behaviour = Behaviour(racer, c.form);
    // Stops here if the racer is no longer in the form under test, since the animator and position
    // checks below would then speak of another behaviour.
    ASSERT_EQ(racer.currentBehaviour, &behaviour);
    EXPECT_EQ(behaviour.state, c.expected) << BehaviourStateName(behaviour.state);
    engine::Animator& animator = AnimatorOf(racer);
    for (const char* flag : {"idle", "running", "falling", "swimming", "ice"}) {
        // The state Ice raises two bools, "ice" and "running"; each other state raises just its
        // own. The flag is wrapped in std::string so that the text is compared, not the pointers.
        const bool expected = std::string(flag) == c.animatorBool ||
                              (c.expected == State::Ice && std::string(flag) == "running");
        EXPECT_EQ(animator.GetBool(flag), expected) << flag;
    }
    EXPECT_EQ(Pos(racer).x > c.start.x + 0.5f, c.moves) << Pos(racer).x;
    // Every other form of the racer holds the same state, ready for a switch.
    for (BehaviourBase* other : racer.behaviours) {
        EXPECT_EQ(other->state, c.expected);
    }
}

// CaseName keeps letters and digits and capitalises after anything else: "before the finish (tag
// End)" becomes "beforeTheFinishTagEnd". Rows that differ only in spaces or brackets would get the
// same name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Strip, TerrainStates, ::testing::ValuesIn(kStateCases), CaseName<StateCase>);

TEST_F(Behaviours, AnAirborneRacerIsNeverIdle) {
    Ground(-5.f, 30.f, -30.f);
    // The wall reaches from y -30 to 10, so its face at x 0.5 stays ahead of the racer all the way
    // down from y 5. On the ground a wall this close means Idle.
    Wall(0.5f, 40.f, -30.f);
    SetStartType(CharacterType::sprint);
    Controller& racer = Racer({0.f, 5.f, 0.f});
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        // Checked after every single frame, because one idle frame in mid-fall would not show in
        // the final state.
        ASSERT_NE(racer.currentBehaviour->state, State::Idle);
    }
    EXPECT_EQ(racer.currentBehaviour->state, State::Falling);
    EXPECT_LT(Pos(racer).x, 0.5f); // the block ray holds it off the wall while it falls
}

// Each row places a racer, sets the swimming flag by hand and names the tuning field whose value
// getCurrentSpeed() must return.
struct SpeedCase {
    const char* name;
    CharacterType form;
    std::function<void(Behaviours&)> strip;
    Vector3 at;
    bool swimming;
    // A pointer to member, so a row names the field and not a number: the value comes from the
    // loaded tuning and the rows survive a change of tuning.json.
    float FormTuning::*expected; // nullptr: speedOnTouchTop
};

// Ramp(-5, 5, 0, 2) has its top at y 1 where x is 0. The runner at y 1 stands on it, and the flyer
// at 1.6 is 0.6 above it, inside its 0.8. The last row sets the swimming flag over ice, so that
// one flyer has to ignore both at once.
const std::vector<SpeedCase> kSpeedCases = {
    {"flat ground",
     CharacterType::sprint,
     [](Behaviours& t) { t.Ground(-5.f, 30.f); },
     {0.f, 0.f, 0.f},
     false,
     &FormTuning::defaultSpeed},
    {"ramp",
     CharacterType::sprint,
     [](Behaviours& t) { t.Ramp(-5.f, 5.f, 0.f, 2.f); },
     {0.f, 1.f, 0.f},
     false,
     &FormTuning::rampSpeed},
    {"ice",
     CharacterType::sprint,
     [](Behaviours& t) { t.Ground(-5.f, 30.f, 0.f, "Ice"); },
     {0.f, 0.f, 0.f},
     false,
     &FormTuning::iceSpeed},
    {"in the air",
     CharacterType::sprint,
     [](Behaviours& t) { t.Ground(-5.f, 30.f); },
     {0.f, 2.f, 0.f},
     false,
     &FormTuning::defaultSpeed},
    {"swimming, even over ground",
     CharacterType::swim,
     [](Behaviours& t) { t.Ground(-5.f, 30.f); },
     {0.f, 0.f, 0.f},
     true,
     &FormTuning::waterSpeed},
    {"flyer over a ramp within 0.8",
     CharacterType::fly,
     [](Behaviours& t) { t.Ramp(-5.f, 5.f, 0.f, 2.f); },
     {0.f, 1.6f, 0.f},
     false,
     &FormTuning::rampSpeed},
    {"flyer under a ceiling",
     CharacterType::fly,
     [](Behaviours& t) {
         // The box is 0.5 thick around y 3.25, so its underside is at 3.0, half a unit above the
         // flyer's feet at 2.5. There is no ground here that could decide the speed instead.
         t.Box("Ceiling", {0.f, 3.25f, 0.f}, {4.f, 0.5f, 4.f}, "Ground");
     },
     {0.f, 2.5f, 0.f},
     false,
     nullptr},
    {"flyer in open air",
     CharacterType::fly,
     [](Behaviours& t) { t.Ground(-5.f, 30.f); },
     {0.f, 2.f, 0.f},
     false,
     &FormTuning::defaultSpeed},
    {"flyer ignores water and ice",
     CharacterType::fly,
     [](Behaviours& t) { t.Ground(-5.f, 30.f, 0.f, "Ice"); },
     {0.f, 0.f, 0.f},
     true,
     &FormTuning::defaultSpeed},
};

class TerrainSpeeds : public Behaviours, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(TerrainSpeeds, SpeedFollowsTheTerrain) {
    const SpeedCase& c = GetParam();
    c.strip(*this);
    SetStartType(c.form);
    Controller& racer = Racer(c.at);
    StopRacers();
    BehaviourBase& behaviour = Behaviour(racer, c.form);
    // No frame is stepped after this, so getCurrentSpeed() sees the flag exactly as written, and
    // no water volume is needed to set it.
    behaviour.isSwimming = c.swimming;
    const FormTuning& form = tuning.Form(c.form);
    // The operator .* binds more loosely than the dot, so this reads form.*(c.expected).
    const float expected = c.expected != nullptr ? form.*c.expected : form.speedOnTouchTop;
    EXPECT_FLOAT_EQ(behaviour.getCurrentSpeed(), expected);
}

INSTANTIATE_TEST_SUITE_P(Strip, TerrainSpeeds, ::testing::ValuesIn(kSpeedCases), CaseName<SpeedCase>);

TEST_F(Behaviours, RunsAlongFlatGroundAndUpARamp) {
    Ground(-5.f, 10.f);
    // A rise of 5 over 10 gives the slope of 0.5 that is checked below, and the next ground starts
    // at the ramp's upper end.
    Ramp(10.f, 20.f, 0.f, 5.f);
    Ground(20.f, 60.f, 5.f);
    SetStartType(CharacterType::sprint);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    const FormTuning& sprint = tuning.Form(CharacterType::sprint);

    Seconds(0.5f);
    EXPECT_NEAR(Pos(racer).x, sprint.defaultSpeed * 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(Pos(racer).y, 0.f);

    // On the ramp it follows the slope at its ramp speed.
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > 12.f; }, 300));
    const Vector3 before = Pos(racer);
    Seconds(0.25f);
    const Vector3 moved = Pos(racer) - before;
    EXPECT_NEAR(moved.y / moved.x, 0.5f, 0.01f);
    // The speed is measured along the slope and not along x: the length of the whole move in 15
    // frames has to match rampSpeed times 0.25 s.
    EXPECT_NEAR(glm::length(moved), sprint.rampSpeed * 0.25f, 0.05f);
    EXPECT_EQ(racer.currentBehaviour->state, State::Running);

    // At the top it is back on flat ground.
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > 25.f; }, 300));
    EXPECT_NEAR(Pos(racer).y, 5.f, 0.15f);
    EXPECT_EQ(racer.currentBehaviour->state, State::Running);
}

TEST_F(Behaviours, PlungesIntoWaterThenFloatsJustBelowTheSurface) {
    Ground(-5.f, 1.f);
    // The surface is at -1 and the floor at -5, which leaves the plunge room to go down without
    // touching ground.
    Water(1.f, 60.f, -1.f, 4.f);
    SetStartType(CharacterType::swim);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    BehaviourBase& swim = Behaviour(racer, CharacterType::swim);

    ASSERT_TRUE(driver.RunUntil([&] { return swim.state == State::Swimming; }, 120));
    // Counted right at entry, while the effect is still alive; exactly one shows that entering
    // does not repeat the splash.
    EXPECT_EQ(CountObjects("SplashWaterFx"), 1);
    EXPECT_TRUE(swim.isSwimming);
    EXPECT_NEAR(swim.waterHitPos.y, -1.f, 1e-4f);
    // The plunge: down at first, deeper than the surface.
    float lowest = Pos(racer).y;
    float xAtEntry = Pos(racer).x;
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1);
        lowest = std::min(lowest, Pos(racer).y);
    }
    // At least 0.8 below the surface at -1, so merely sinking to the floating depth of 0.05 does
    // not pass.
    EXPECT_LT(lowest, -1.8f);
    // It calms down, rises and floats within 0.05 below the surface.
    Seconds(3.f);
    EXPECT_TRUE(swim.waterHasReachVelZero);
    EXPECT_LE(Pos(racer).y, -1.f + 0.02f);
    // The lower end of the band: 0.05 of floating depth plus 0.02 of tolerance puts it at -1.07,
    // and the upper end is -0.98.
    EXPECT_GE(Pos(racer).y, -1.f - 0.05f - 0.02f);
    EXPECT_EQ(swim.state, State::Swimming);
    // Right at its water speed all along.
    xAtEntry = Pos(racer).x;
    // Over one second the distance covered equals the speed, so it compares directly with
    // waterSpeed.
    Seconds(1.f);
    EXPECT_NEAR(Pos(racer).x - xAtEntry, tuning.Form(CharacterType::swim).waterSpeed, 0.05f);
}

TEST_F(Behaviours, FlyerClimbsAlongAWallUntilItClearsTheTop) {
    Ground(-5.f, 40.f);
    Wall(2.f, 3.f);
    SetStartType(CharacterType::fly);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    // A cast to a reference throws if the behaviour in this slot is not a BehaviourFlyer, so the
    // test fails here and does not go on with a bad pointer.
    auto& flyer = dynamic_cast<BehaviourFlyer&>(Behaviour(racer, CharacterType::fly));
    ASSERT_NE(flyer.tornadeFx, nullptr);

    // Held off the wall by the block ray (0.2 ahead at +0.5) until that ray clears the top (y 2.5).
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).y > 2.4f; }, 300));
    // With the feet just above 2.4 the ray is at about 2.9, still under the wall's top at 3, so
    // the flyer must still be in front of the face at x 2. The lower bound allows 0.1 beyond the
    // ray's 0.2 for the step in which it first met the wall.
    EXPECT_LT(Pos(racer).x, 2.f);
    EXPECT_GT(Pos(racer).x, 2.f - 0.2f - 0.1f);
    EXPECT_TRUE(flyer.tornadeFx->ActiveSelf()); // airborne
    EXPECT_EQ(flyer.state, State::Falling);
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > 4.f; }, 300));
    EXPECT_GT(Pos(racer).y, 2.5f);
}

TEST_F(Behaviours, FrozenFlyerKeepsRising) {
    Ground(-5.f, 40.f);
    SetStartType(CharacterType::fly);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    BehaviourBase& flyer = Behaviour(racer, CharacterType::fly);
    Frames(5);
    // For the flyer the freeze stops only the motion along x. The climb goes on at yGravity, which
    // in one second gives a rise of the same number.
    flyer.freezePlayerControl = true;
    const Vector3 before = Pos(racer);
    Seconds(1.f);
    EXPECT_FLOAT_EQ(Pos(racer).x, before.x);
    EXPECT_NEAR(Pos(racer).y - before.y, tuning.Form(CharacterType::fly).yGravity, 0.01f);
}

TEST_F(Behaviours, FrozenRunnerStandsStill) {
    Ground(-5.f, 40.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Frames(5);
    racer.currentBehaviour->freezePlayerControl = true;
    const Vector3 before = Pos(racer);
    Seconds(0.5f);
    // An exact comparison without tolerance: a frozen runner on the ground must not have its
    // position changed at all, not even by a small correction in height.
    EXPECT_EQ(Pos(racer), before);
}

TEST_F(Behaviours, BreakerPunchesABreakableWallOnceAndRunsThrough) {
    Ground(-5.f, 40.f);
    Destructables& wall = BreakableWall(3.f);
    SetStartType(CharacterType::muscle);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    auto& breaker = dynamic_cast<BehaviourMusclor&>(Behaviour(racer, CharacterType::muscle));
    engine::Animator& animator = AnimatorOf(racer);

    // The punch ray reaches 1.5 ahead: the punch starts when the wall is that close.
    ASSERT_TRUE(driver.RunUntil([&] { return breaker.destroyRoutine.IsRunning(); }, 120));
    // The tolerance of 0.15 covers the distance run in the frame that brings the wall into reach.
    EXPECT_NEAR(3.f - Pos(racer).x, 1.5f, 0.15f);
    EXPECT_TRUE(animator.IsTriggerSet("punch"));
    EXPECT_FALSE(wall.alreadyUsed);
    // Cleared by hand so that the check after the explosion would show a second trigger. The ray
    // goes on meeting the wall during the 0.2 s delay, and those frames must not start another
    // punch.
    animator.ResetTrigger("punch");

    // 0.2 s later the wall explodes at the punch point, with its effect.
    Seconds(0.25f);
    EXPECT_TRUE(wall.alreadyUsed);
    // With the detection box off nothing stops the racer any more, which the run to x 6 below
    // relies on.
    EXPECT_FALSE(wall.detectionCollider->Enabled());
    EXPECT_FALSE(breaker.destroyRoutine.IsRunning());
    EXPECT_EQ(CountObjects("PunchFx"), 1);
    EXPECT_FALSE(animator.IsTriggerSet("punch")); // the ray no longer meets the wall

    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > 6.f; }, 120));
    // Still one effect after passing the wall, so the flying pieces drew no further punch.
    EXPECT_EQ(CountObjects("PunchFx"), 1);
    Seconds(2.f);
    EXPECT_EQ(CountObjects("PunchFx"), 0); // effects live 2 s
}

TEST_F(Behaviours, ARunnerIsStoppedByABreakableWall) {
    Ground(-5.f, 40.f);
    Destructables& wall = BreakableWall(3.f);
    SetStartType(CharacterType::sprint);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Seconds(2.f);
    EXPECT_FALSE(wall.alreadyUsed);
    // Standing where the front ray (0.8) first met it.
    EXPECT_LE(3.f - Pos(racer).x, 0.8f);
    // The racer stops in the first frame that finds the wall within 0.8, so it can stand closer by
    // up to one step; 0.2 leaves room for that.
    EXPECT_GT(3.f - Pos(racer).x, 0.8f - 0.2f);
    EXPECT_EQ(racer.currentBehaviour->state, State::Idle);
}

TEST_F(Behaviours, ARunnerStoppedAtAWallGetsOverItAsTheFlyer) {
    Ground(-5.f, 40.f);
    Wall(3.f, 3.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    ASSERT_TRUE(driver.RunUntil([&] { return racer.currentBehaviour->state == State::Idle; }, 120));
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::fly));
    // The new form starts with the state of the old one. The flyer therefore begins idle with the
    // wall still ahead, and has to leave that state by itself for the run below to end.
    EXPECT_EQ(racer.currentBehaviour->state, State::Idle); // handed over
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > 5.f; }, 300));
    EXPECT_GT(Pos(racer).y, 2.5f);
}

TEST_F(Behaviours, ARunnerStoppedAtABreakableWallPunchesThroughAsTheBreaker) {
    // The runner stops within 0.8 of the wall, well inside the punch ray's 1.5, so the breaker has
    // to punch from a standstill without a run-up.
    Ground(-5.f, 40.f);
    Destructables& wall = BreakableWall(3.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    ASSERT_TRUE(driver.RunUntil([&] { return racer.currentBehaviour->state == State::Idle; }, 120));
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::muscle));
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > 5.f; }, 300));
    EXPECT_TRUE(wall.alreadyUsed);
    // Still at ground height beyond the wall: the racer went through it and not over it.
    EXPECT_NEAR(Pos(racer).y, 0.f, 1e-4f);
}

struct LandingCase {
    const char* name;
    float height;
    // Passed to Ground(). On "Ice" the racer lands in the state Ice and not Running, so even the
    // drop from 8 leaves no effect.
    const char* tag;
    int groundHits; // landing effects
};

const std::vector<LandingCase> kLandingCases = {
    {"hard landing on ground", 8.f, "Untagged", 1},
    {"soft landing on ground", 3.f, "Untagged", 0},
    {"hard landing on ice (no ground hit)", 8.f, "Ice", 0},
};

class BreakerLandings : public Behaviours, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(BreakerLandings, LandingEffectNeedsAHardLandingIntoRunning) {
    const LandingCase& c = GetParam();
    Ground(-5.f, 60.f, 0.f, c.tag);
    SetStartType(CharacterType::muscle);
    Controller& racer = Racer({0.f, c.height, 0.f});
    ASSERT_TRUE(driver.RunUntil([&] { return racer.currentBehaviour->isGrounded; }, 300));
    // Two frames for the effect to appear, far fewer than the 2 s after which it would be gone
    // again.
    Frames(2);
    EXPECT_EQ(CountObjects("GroundHitFx"), c.groundHits);
    EXPECT_NEAR(Pos(racer).y, 0.f, 0.25f);
    // Exactly zero: any fall speed kept after landing would carry over into the next fall.
    EXPECT_EQ(racer.currentBehaviour->velocity, Vector3(0.f));
}

INSTANTIATE_TEST_SUITE_P(Fall, BreakerLandings, ::testing::ValuesIn(kLandingCases), CaseName<LandingCase>);

// Drops from which the fall, at more than the ground ray's 0.25 per frame near the end, would
// step from above the ground's top to below its reach in one frame.
struct FastLandingCase {
    const char* name;
    CharacterType form;
    float height;
};

const std::vector<FastLandingCase> kFastLandingCases = {
    {"runner from 20", CharacterType::sprint, 20.f},   {"runner from 29.5", CharacterType::sprint, 29.5f},
    {"breaker from 22", CharacterType::muscle, 22.f},  {"swimmer from 38.5", CharacterType::swim, 38.5f},
    {"skater from 24.5", CharacterType::patin, 24.5f},
};

class FastLandings : public Behaviours, public ::testing::WithParamInterface<FastLandingCase> {};

TEST_P(FastLandings, AFastFallLandsOnTheGroundInsteadOfFallingThrough) {
    const FastLandingCase& c = GetParam();
    Ground(-5.f, 120.f);
    SetStartType(c.form);
    Controller& racer = Racer({0.f, c.height, 0.f});
    // The second condition ends the wait once the racer is below the slab, which reaches from y 0
    // to -1. A fall through the ground is then reported with its height by the next check. For
    // scale, 0.25 per frame is a fall of 15 units/s.
    ASSERT_TRUE(
        driver.RunUntil([&] { return racer.currentBehaviour->isGrounded || Pos(racer).y < -1.f; }, 600));
    EXPECT_TRUE(racer.currentBehaviour->isGrounded) << "fell to y " << Pos(racer).y;
    // On the top: at most the ground ray's reach above it, never sunk into it.
    const float y = Pos(racer).y;
    EXPECT_GE(y, -1e-4f);
    EXPECT_LE(y, 0.15f);
    const float x = Pos(racer).x;
    Seconds(1.f);
    EXPECT_EQ(racer.currentBehaviour->state, State::Running);
    // Compared exactly: the height found on landing is kept while running, with no slow sinking or
    // settling afterwards.
    EXPECT_EQ(Pos(racer).y, y);
    EXPECT_GT(Pos(racer).x - x, 2.f);
}

INSTANTIATE_TEST_SUITE_P(Fall, FastLandings, ::testing::ValuesIn(kFastLandingCases),
                         CaseName<FastLandingCase>);

TEST_F(Behaviours, BoostDecaysToZeroInAThirdOfASecond) {
    Ground(-5.f, 80.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Frames(3);
    BehaviourBase& runner = *racer.currentBehaviour;
    runner.boost = 6.f;
    // Taken before the first boosted step, so that all 23 frames (9 + 9 + 5) count towards the
    // distance below.
    const float x0 = Pos(racer).x;
    Frames(9); // 0.15 s: half gone
    EXPECT_NEAR(runner.boost, 3.f, 1e-3f);
    EXPECT_TRUE(racer.boostFx->IsPlaying());
    Frames(9);
    // Exactly 0 after 18 frames. At 1/3 per frame the rounding could leave a small rest on either
    // side, so the decay has to end on a clean zero.
    EXPECT_EQ(runner.boost, 0.f);
    Frames(5);
    EXPECT_EQ(runner.boost, 0.f); // never below 0
    EXPECT_FALSE(racer.boostFx->IsPlaying());
    // The boost added its distance: 6 decaying to 0 over 0.3 s is about 0.9 units.
    const float plain = tuning.Form(CharacterType::sprint).defaultSpeed * 23.f / 60.f;
    // Summed by frames, the extra distance is 0.95 if each step uses the boost before its decay
    // and 0.85 if after it; the tolerance of 0.12 admits both.
    EXPECT_NEAR(Pos(racer).x - x0 - plain, 0.9f, 0.12f);
}

TEST_F(Behaviours, BoostEffectPointsAlongTheMotion) {
    Ground(-5.f, 80.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Frames(3);
    racer.currentBehaviour->boost = 6.f;
    // After two frames about 5.3 of the boost is left, so the effect is still playing when its
    // direction is read.
    Frames(2);
    ASSERT_TRUE(racer.boostFx->IsPlaying());
    // Its authored axis (-1, 0, 0) ends up along the racer's motion (+x).
    const Vector3 axis = racer.boostFx->GetTransform().Rotation() * Vector3(-1.f, 0.f, 0.f);
    EXPECT_NEAR(glm::length(axis - Vector3(1.f, 0.f, 0.f)), 0.f, 1e-4f);
}

// --- isSwimming: the tag of the volume the racer stays in ----------------------------------------

struct StayCase {
    // Used as the test name as it stands, without CaseName, so it may hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> volumeTags; // trigger volumes around the racer, made in this order
    bool swimmingBefore;
    bool swimmingAfter;
};

// Every row starts from the opposite of the value it expects, so a volume that has no effect fails
// the row. Water with another volume appears in both orders, because the result must not depend on
// which volume is reported last.
const StayCase kStayCases[] = {
    {"waterVolume", {"Water"}, false, true},
    {"perfectZoneOnly", {"NoRayCast"}, true, false},
    {"untaggedVolumeOnly", {"Untagged"}, true, false},
    {"waterThenZone", {"Water", "NoRayCast"}, false, true},
    {"zoneThenWater", {"NoRayCast", "Water"}, false, true},
    {"twoVolumesNoWater", {"NoRayCast", "Untagged"}, true, false},
};

class SwimmingByVolume : public racetest::RaceFixture, public ::testing::WithParamInterface<StayCase> {};

TEST_P(SwimmingByVolume, FollowsTheTagOfTheVolumesTheRacerStaysIn) {
    const StayCase& c = GetParam();
    Ground(-5.f, 20.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Frames(2);
    // All forms are prepared, not just the current one, because the flag is checked on each of
    // them at the end.
    for (BehaviourBase* b : racer.behaviours) {
        b->freezePlayerControl = true; // standing still: only the volumes' notices speak
        b->isSwimming = c.swimmingBefore;
    }
    int i = 0;
    for (const std::string& tag : c.volumeTags) {
        // Every volume has the same box around the racer, x -2 to 2 and y -0.5 to 2.5, so the
        // racer is inside all of them at once and only the tags differ.
        Box("Volume" + std::to_string(i++), {0.f, 1.f, 0.f}, {4.f, 3.f, 4.f}, "Default", tag, true);
    }
    Frames(3);
    for (BehaviourBase* b : racer.behaviours) {
        EXPECT_EQ(b->isSwimming, c.swimmingAfter) << BehaviourStateName(b->state);
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, SwimmingByVolume, ::testing::ValuesIn(kStayCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

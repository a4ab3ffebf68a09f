// The rival: its reaction-delay range by lead, its decisions from the rays after the delay, the
// order of its rules, the wall sequence (fly, then run once past) and the fly-switch volumes.
#include "RaceFixture.h"

#include <functional>

using namespace racetest;
using engine::Vector2;
using engine::Vector3;
using Detected = AiController::DetectedType;

namespace {

// Builds a small strip, puts a rival on it and reads its public decision fields to see what it
// chose and when the choice took effect. A decision sets detectedType and a delay in timer first;
// the form changes later, while canSwitchCharacter marks the switch as pending. Timing tests step
// frames and measure the wait for the new form. Rule-order tests call StopRacers() and then
// collisionDetectionUpdate() by hand, so that one call is one decision and no frame comes between.
class Rivals : public RaceFixture {
protected:
    // Seconds until the rival's form becomes `form` (or `limit` seconds pass); -1 when it did not.
    float SecondsUntilForm(AiController& rival, CharacterType form, float limit) {
        // The limit is cut to whole frames at 60 per second, so 1.5 s gives 90 tries.
        for (int frame = 1; frame <= static_cast<int>(limit * 60.f); ++frame) {
            // Stepping comes before the check, so the result is never 0: a form already held is
            // reported as 1/60 s. Callers can therefore test for success with "greater than 0".
            Frames(1);
            if (rival.currentCharacterType == form) {
                return static_cast<float>(frame) / 60.f;
            }
        }
        return -1.f;
    }
    // A whole range in spite of its name: x is the shortest delay and y the longest. It applies
    // when the rival is level or behind.
    Vector2 NotLeading() const { return tuning.ReactionDelays(AiDifficulty::Medium).reactionIntervalMin; }
    Vector2 Leading() const { return tuning.ReactionDelays(AiDifficulty::Medium).reactionIntervalMax; }
};

// The blend is the lead divided by 40, held between 0 and 1: 10 ahead gives 0.25, while 60 ahead
// stays at 1 and 30 behind stays at 0.
struct LeadCase {
    const char* name;
    float lead;  // rival x - player x
    float blend; // 0: the not-leading range, 1: the leading range
};

const std::vector<LeadCase> kLeadCases = {
    {"far behind", -30.f, 0.f}, {"level", 0.f, 0.f},     {"10 ahead", 10.f, 0.25f},
    {"20 ahead", 20.f, 0.5f},   {"40 ahead", 40.f, 1.f}, {"60 ahead", 60.f, 1.f},
};

class ReactionRanges : public Rivals, public ::testing::WithParamInterface<LeadCase> {};

TEST_P(ReactionRanges, TheRangeBlendsWithTheLead) {
    const LeadCase& c = GetParam();
    // Long enough for both extremes: with the player at 10, the rival stands anywhere from x -20
    // to x 70 and must have ground below it to decide on.
    Ground(-50.f, 150.f);
    Controller& player = Racer({10.f, 0.f, 0.f});
    AiController& rival = Rival({10.f + c.lead, 0.f, 1.f}, &player);
    StopRacers();
    // Both ends of the range move together: at 10 ahead, shortest and longest delay each lie a
    // quarter of the way from the not-leading to the leading values.
    const Vector2 expected = NotLeading() + (Leading() - NotLeading()) * c.blend;
    const Vector2 range = rival.adjustTimeInterval();
    EXPECT_NEAR(range.x, expected.x, 1e-5f);
    EXPECT_NEAR(range.y, expected.y, 1e-5f);
    // Its decisions draw their delay from that range.
    for (int draw = 0; draw < 20; ++draw) {
        // Ground that is already the current decision would not be decided again, so clearing it
        // forces a fresh delay on every pass.
        rival.detectedType = Detected::None;
        rival.collisionDetectionUpdate();
        ASSERT_EQ(rival.detectedType, Detected::Ground);
        EXPECT_GE(rival.timer, expected.x - 1e-5f);
        EXPECT_LE(rival.timer, expected.y + 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Lead, ReactionRanges, ::testing::ValuesIn(kLeadCases), CaseName<LeadCase>);

// An unknown difficulty is no error: the range collapses to zero, so no delay is left to draw.
TEST_F(Rivals, ADifficultyOutsideTheTableGivesInstantReactions) {
    Ground(-50.f, 150.f);
    levels->levels[0].aiDifficulty = static_cast<AiDifficulty>(7);
    AiController& rival = Rival({0.f, 0.f, 1.f});
    EXPECT_EQ(rival.adjustTimeInterval(), Vector2(0.f));
}

// In each case startForm differs from the resulting form, so that the switch can be seen from
// outside.
struct DecisionCase {
    const char* name;
    std::function<void(Rivals&)> strip;
    Vector3 start;
    CharacterType startForm;
    Detected decision;
    CharacterType form;
};

const std::vector<DecisionCase> kDecisionCases = {
    {"ground",
     [](Rivals& t) { t.Ground(-5.f, 60.f); },
     {0.f, 0.f, 0.f},
     CharacterType::swim,
     Detected::Ground,
     CharacterType::sprint},
    {"ice",
     [](Rivals& t) { t.Ground(-5.f, 60.f, 0.f, "Ice"); },
     {0.f, 0.f, 0.f},
     CharacterType::swim,
     Detected::Ice,
     CharacterType::patin},
    {"water below",
     [](Rivals& t) { t.Water(-5.f, 60.f, 0.f); },
     {0.f, 0.5f, 0.f},
     CharacterType::sprint,
     Detected::Water,
     CharacterType::swim},
    {"breakable wall ahead",
     [](Rivals& t) {
         t.Ground(-5.f, 60.f);
         // There is ground underfoot as well, so this case also shows that the breakable wall wins
         // over the ground.
         t.BreakableWall(1.5f);
     },
     {0.f, 0.f, 0.f},
     CharacterType::swim,
     Detected::Destructable,
     CharacterType::muscle},
    {"wall ahead",
     [](Rivals& t) {
         t.Ground(-5.f, 60.f);
         // The near face at 2.5 is within the wall ray's reach of 3, and here too the wall has to
         // win over the ground below.
         t.Wall(2.5f);
     },
     {0.f, 0.f, 0.f},
     CharacterType::swim,
     Detected::Wall,
     CharacterType::fly},
};

class Decisions : public Rivals, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(Decisions, TheRivalTakesTheFormOfWhatItSeesAfterItsDelay) {
    const DecisionCase& c = GetParam();
    c.strip(*this);
    SetStartType(c.startForm);
    AiController& rival = Rival(c.start);
    // One frame is enough to decide but not to switch: the decision is stored and the form change
    // is still pending.
    Frames(1);
    EXPECT_EQ(rival.detectedType, c.decision);
    EXPECT_TRUE(rival.canSwitchCharacter);
    EXPECT_EQ(rival.flyOnWall, c.decision == Detected::Wall);
    // Not before the shortest delay; by the longest.
    const float seconds = SecondsUntilForm(rival, c.form, 1.5f);
    // Counting starts a frame after the decision, hence the two frames of slack. A switch that
    // never came returns -1 and fails here.
    EXPECT_GE(seconds, NotLeading().x - 2.f / 60.f);
    EXPECT_LE(seconds, NotLeading().y + 1.f / 60.f);
    // The switch uses up the permission, so the same decision cannot fire twice.
    EXPECT_FALSE(rival.canSwitchCharacter);
}

INSTANTIATE_TEST_SUITE_P(Terrain, Decisions, ::testing::ValuesIn(kDecisionCases), CaseName<DecisionCase>);

TEST_F(Rivals, TheFirstDecisionSwitchesEvenIntoTheFormAlreadyTaken) {
    Ground(-5.f, 60.f);
    // The decision starts out as None, so even plain ground counts as a change and leads to a
    // switch from sprint to sprint.
    AiController& rival = Rival({0.f, 0.f, 0.f}); // starts as sprint, on ground
    engine::ScopedLogCapture log;
    Seconds(1.f);
    EXPECT_EQ(rival.currentCharacterType, CharacterType::sprint);
    EXPECT_EQ(log->Count("Running >> given to new character"), 1);
    // The rival has no buttons: the player's stay as they were.
    for (engine::Button* button : levels->allSwitchButtons) {
        EXPECT_TRUE(button->interactable);
    }
    // No further decision on the same ground.
    Seconds(2.f);
    // This pattern leaves out the form's name, so a switch to any other form would be counted too.
    EXPECT_EQ(log->Count(">> given to new character"), 1);
}

TEST_F(Rivals, WaterBeatsABreakableWallUnlessTheDecisionIsAlreadyWater) {
    Water(-5.f, 60.f, 0.f);
    BreakableWall(1.5f, 4.f);
    SetStartType(CharacterType::sprint);
    AiController& rival = Rival({0.f, 0.5f, 0.f});
    StopRacers();
    // Both rays must hit, otherwise the order of the rules would not be what decides the outcome
    // below.
    ASSERT_TRUE(rival.waterDetection());
    ASSERT_TRUE(rival.destructableDetection());
    rival.detectedType = Detected::None;
    rival.collisionDetectionUpdate();
    EXPECT_EQ(rival.detectedType, Detected::Water);
    // With Water already decided its rule no longer applies, so the same surroundings now let the
    // breakable wall through.
    rival.collisionDetectionUpdate();
    EXPECT_EQ(rival.detectedType, Detected::Destructable);
}

TEST_F(Rivals, RulesForIceAndGroundWaitWhileFlyingOrFacingAWall) {
    Ground(-5.f, 60.f, 0.f, "Ice");
    AiController& rival = Rival({0.f, 0.f, 0.f});
    StopRacers();
    // Set by hand in place of a fly-switch volume. The ice is below the rival all the while, and
    // the flag alone holds its rule back.
    rival.fly = true;
    rival.detectedType = Detected::AirTrigger;
    rival.collisionDetectionUpdate();
    EXPECT_EQ(rival.detectedType, Detected::AirTrigger);
    rival.fly = false;
    rival.collisionDetectionUpdate();
    EXPECT_EQ(rival.detectedType, Detected::Ice);
}

TEST_F(Rivals, AtAWallItFliesOverThenRunsOnceTheWallIsBehind) {
    Ground(-5.f, 80.f);
    Wall(3.f, 3.f);
    SetStartType(CharacterType::sprint);
    AiController& rival = Rival({0.f, 0.f, 0.f});
    engine::ScopedLogCapture log;

    // The wall decision waits out a reaction delay like any other, during which the rival is still
    // a runner.
    ASSERT_GT(SecondsUntilForm(rival, CharacterType::fly, 1.5f), 0.f);
    EXPECT_TRUE(rival.flyOnWall);
    EXPECT_EQ(log->Count(">> given to new character"), 1); // rule 4 fired once
    // It rises along the wall; the wall ray (+1, 3 ahead) clears the top at y 2.
    ASSERT_TRUE(driver.RunUntil([&] { return !rival.wallDetection(); }, 600));
    // The wall's top is at y 3 and the ray starts 1 above the rival, so it clears at y 2; the 0.1
    // is tolerance.
    EXPECT_GT(Pos(rival).y, 1.9f);
    // The condition above asked the ray directly; the rival needs an update of its own to notice
    // and decide.
    Frames(1);
    EXPECT_EQ(rival.detectedType, Detected::Ground);
    EXPECT_FALSE(rival.flyOnWall);
    // The return to running is delayed as well, and until then the rival keeps flying, which
    // carries it across the wall.
    const float seconds = SecondsUntilForm(rival, CharacterType::sprint, 1.5f);
    EXPECT_GE(seconds, 0.5f - 2.f / 60.f);
    EXPECT_LE(seconds, 1.f + 1.f / 60.f);
    EXPECT_EQ(log->Count(">> given to new character"), 2);
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(rival).x > 6.f; }, 300));
}

TEST_F(Rivals, AFlySwitchMakesItFlyForItsDurationAndASecondOneDoesNothing) {
    Ground(-5.f, 200.f);
    // The durations differ so that the volumes can be told apart: had the second one counted, the
    // flight would last well beyond the 1 s checked below.
    FlySwitch(10.f, 11.f, 1.f);
    FlySwitch(13.f, 14.f, 3.f);
    AiController& rival = Rival({0.f, 0.f, 0.f});
    ASSERT_GT(SecondsUntilForm(rival, CharacterType::sprint, 1.f), 0.f); // its first decision: Ground
    ASSERT_TRUE(driver.RunUntil([&] { return rival.fly; }, 300));
    EXPECT_EQ(rival.detectedType, Detected::AirTrigger);
    // A fly switch skips the reaction delay, so the form has to follow within the two frames
    // allowed next.
    EXPECT_EQ(rival.timer, 0.f);
    // The switch to fly comes at once.
    EXPECT_GE(SecondsUntilForm(rival, CharacterType::fly, 2.f / 60.f), 0.f);
    // Back to the previous decision's form once the first volume's time is up, the second volume
    // (entered meanwhile) notwithstanding.
    const float seconds = SecondsUntilForm(rival, CharacterType::sprint, 4.f);
    EXPECT_NEAR(seconds, 1.f, 3.f / 60.f);
    EXPECT_FALSE(rival.fly);
    EXPECT_EQ(rival.detectedType, Detected::Ground);
    // As long as the second volume's own duration, so a late effect of it would show up by now.
    Seconds(3.f);
    EXPECT_EQ(rival.currentCharacterType, CharacterType::sprint);
}

// Where the ground on the far side of an air gap has its top.
struct FarSideCase {
    const char* name;
    float top;
};

const std::vector<FarSideCase> kFarSideCases = {
    {"level", 0.f},
    {"1.5 lower", -1.5f},
    {"3 lower", -3.f},
    {"4 lower", -4.f},
};

class FlyLandings : public Rivals, public ::testing::WithParamInterface<FarSideCase> {};

TEST_P(FlyLandings, AfterALongFlyOverAnAirGapItLandsAndRunsOn) {
    // 3.5 s of flying lift it 14 high; it comes down at 17 units/s or more, faster per frame than
    // its ground ray reaches.
    const FarSideCase& c = GetParam();
    // The gap runs from x 16 to x 23, and the switch lies before it so that the rival is airborne
    // when the ground ends.
    Ground(-5.f, 16.f);
    FlySwitch(12.f, 14.f, 3.5f);
    Ground(23.f, 200.f, c.top);
    AiController& rival = Rival({0.f, 0.f, 0.f});
    ASSERT_TRUE(driver.RunUntil([&] { return rival.fly; }, 300));
    ASSERT_TRUE(driver.RunUntil([&] { return !rival.fly; }, 300));
    EXPECT_GT(Pos(rival).y, 10.f);
    // The second condition ends a failed run early: a rival that dropped 2 below the far top has
    // missed it, and the x check then reports that.
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(rival).x > 80.f || Pos(rival).y < c.top - 2.f; }, 1200));
    EXPECT_GT(Pos(rival).x, 80.f);
    // On the ground: at most the ground ray's reach above the top, never sunk into it.
    EXPECT_GE(Pos(rival).y, c.top - 1e-4f);
    EXPECT_LE(Pos(rival).y, c.top + 0.15f);
    EXPECT_EQ(rival.currentCharacterType, CharacterType::sprint);
}

INSTANTIATE_TEST_SUITE_P(AirGap, FlyLandings, ::testing::ValuesIn(kFarSideCases), CaseName<FarSideCase>);

TEST_F(Rivals, ThePlayerIgnoresFlySwitches) {
    Ground(-5.f, 200.f);
    FlySwitch(2.f, 3.f, 1.f);
    Controller& player = Racer({0.f, 0.f, 0.f});
    // The player enters the volume after the start, so a 1 s flight would still be going on now
    // and the form check would catch it.
    Seconds(1.f);
    EXPECT_GT(Pos(player).x, 4.f);
    EXPECT_EQ(player.currentCharacterType, CharacterType::sprint);
}

TEST_F(Rivals, ResetClearsTheDecision) {
    Ground(-5.f, 200.f);
    AiController& rival = Rival({0.f, 0.f, 0.f});
    // The five decision fields get values other than their cleared ones, so a field that Reset()
    // forgot would show.
    rival.detectedType = Detected::Wall;
    rival.canSwitchCharacter = true;
    rival.timer = 0.7f;
    rival.flyOnWall = true;
    rival.fly = true;
    rival.Reset();
    EXPECT_EQ(rival.detectedType, Detected::None);
    EXPECT_FALSE(rival.canSwitchCharacter);
    EXPECT_EQ(rival.timer, 0.f);
    EXPECT_FALSE(rival.flyOnWall);
    EXPECT_FALSE(rival.fly);
    EXPECT_EQ(rival.currentCharacterType, CharacterType::sprint);
}

TEST_F(Rivals, EveryDecisionHasItsForm) {
    const std::vector<std::pair<Detected, CharacterType>> table = {
        {Detected::Ground, CharacterType::sprint},  {Detected::Water, CharacterType::swim},
        {Detected::Wall, CharacterType::fly},       {Detected::Destructable, CharacterType::muscle},
        {Detected::AirTrigger, CharacterType::fly}, {Detected::None, CharacterType::muscle},
        {Detected::Ice, CharacterType::patin},
    };
    for (const auto& [decision, form] : table) {
        EXPECT_EQ(AiController::FormOf(decision), form) << DetectedTypeName(decision);
    }
    // A value outside the table throws instead of falling back to some form.
    EXPECT_THROW(AiController::FormOf(static_cast<Detected>(7)), std::out_of_range);
}

} // namespace

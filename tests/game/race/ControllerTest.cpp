// The form switch: what the outgoing behaviour hands to the incoming one, climb and luge keeping
// the movement, a form number out of range, the perfect-switch boost, the tutorial freeze, the
// skins and visuals, the first activation and the reset of a racer.
#include "RaceFixture.h"

#include "game/race/RacerPresentation.h"
#include "game/race/SkinMaterialIndex.h"

#include "game/race/RaceLinks_internal.h"

#include "engine/anim/Animator.h"
#include "engine/base/Random.h"

using namespace racetest;
using engine::Vector3;

namespace {

// The ground runs from x -5 to 200 with its top at 0, so a racer placed at y 0 stands on it and
// has room for every run in these tests. The two helpers read back what a switch shows: which
// visual is active, and which skin it wears.
class Switches : public RaceFixture {
protected:
    void SetUp() override {
        // The base set-up comes first: it creates the scene that Ground builds into.
        RaceFixture::SetUp();
        Ground(-5.f, 200.f);
    }
    // The index of the shown visual, which the tests compare with the CharacterType value. It
    // gives -1 when none is shown; when several are, the check fails for each further one and the
    // last index is returned.
    static int ActiveVisual(const Controller& racer) {
        int active = -1;
        for (size_t i = 0; i < racer.characterVisuals.size(); ++i) {
            if (racer.characterVisuals[i]->ActiveSelf()) {
                EXPECT_EQ(active, -1) << "two visuals shown";
                active = static_cast<int>(i);
            }
        }
        return active;
    }
    // Material slot 1 is the one that carries the drawn skin. The visual must be a valid index, as
    // nothing is checked here.
    std::string SkinOf(const Controller& racer, int visual) const {
        return racer.characterVisuals[static_cast<size_t>(visual)]
            ->GetComponent<SkinMaterialIndex>()
            ->meshRend->materials[1];
    }
};

// The form asked for and the behaviour that ends up moving the racer are separate columns because
// climb and luge bring no movement of their own: after them the racer shows the new form but is
// still driven by the old behaviour.
struct HandOverCase {
    const char* name;
    CharacterType from;
    State state; // the outgoing behaviour's movement state
    CharacterType to;
    CharacterType behaviourAfter; // whose behaviour moves the racer afterwards
};

const std::vector<HandOverCase> kHandOverCases = {
    {"running sprint to swim", CharacterType::sprint, State::Running, CharacterType::swim,
     CharacterType::swim},
    {"swimming swim to sprint", CharacterType::swim, State::Swimming, CharacterType::sprint,
     CharacterType::sprint},
    {"falling fly to muscle", CharacterType::fly, State::Falling, CharacterType::muscle,
     CharacterType::muscle},
    {"ice patin to fly", CharacterType::patin, State::Ice, CharacterType::fly, CharacterType::fly},
    {"idle muscle to patin", CharacterType::muscle, State::Idle, CharacterType::patin, CharacterType::patin},
    {"running sprint to climb keeps sprint", CharacterType::sprint, State::Running, CharacterType::climb,
     CharacterType::sprint},
    {"swimming swim to luge keeps swim", CharacterType::swim, State::Swimming, CharacterType::luge,
     CharacterType::swim},
    {"the form already active", CharacterType::sprint, State::Falling, CharacterType::sprint,
     CharacterType::sprint},
};

class HandOvers : public Switches, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOvers, OnlyTheStateAndTheWaterPointPassToTheNewForm) {
    const HandOverCase& c = GetParam();
    // This must come before Racer(), whose Reset() reads the level's starting form.
    SetStartType(c.from);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    StopRacers();
    BehaviourBase& outgoing = Behaviour(racer, c.from);
    ASSERT_EQ(racer.currentBehaviour, &outgoing);
    // Each planted value differs from what the incoming behaviour gets below, so a field that is
    // wrongly copied, or wrongly left alone, shows up in the checks.
    outgoing.state = c.state;
    outgoing.waterHitPos = {3.f, -1.f, 0.5f};
    outgoing.velocity = {2.f, -3.f, 0.f};
    outgoing.boost = 2.5f;
    BehaviourBase& incoming = Behaviour(racer, c.behaviourAfter);
    // For climb, luge and the same form both references name one object. Planting the second set
    // of values would then overwrite the first.
    if (&incoming != &outgoing) {
        // A state that no row of the table uses, so the state check can only pass if the switch
        // wrote it.
        incoming.state = State::None;
        incoming.velocity = {0.f, 5.f, 0.f};
        incoming.boost = 1.f;
    }
    // Puffs are counted as a difference, so any that building the racer left in the scene do not
    // matter.
    const int smokes = CountObjects("SmokeFx");

    // Capturing starts only after the racer is built, because the test expects exactly two
    // messages, both from the switch. No frame runs before the checks either, so they see the work
    // of the switch alone.
    engine::ScopedLogCapture log;
    racer.switchToNewCharacterType(static_cast<int>(c.to));

    EXPECT_EQ(racer.currentBehaviour, &incoming);
    EXPECT_EQ(racer.currentCharacterType, c.to);
    EXPECT_EQ(ActiveVisual(racer), static_cast<int>(c.to));
    EXPECT_EQ(incoming.state, c.state);
    EXPECT_EQ(incoming.waterHitPos, Vector3(3.f, -1.f, 0.5f));
    // The outgoing behaviour lost its motion; the incoming one starts its own from rest. When they are
    // one behaviour (climb, luge, the same form), its motion is cleared too.
    EXPECT_EQ(outgoing.velocity, Vector3(0.f));
    EXPECT_EQ(outgoing.boost, 0.f);
    if (&incoming != &outgoing) {
        // Its own leftovers stay: the hand-over gives the state and the water point, nothing else.
        EXPECT_EQ(incoming.velocity, Vector3(0.f, 5.f, 0.f));
        EXPECT_EQ(incoming.boost, 1.f);
    }
    EXPECT_EQ(CountObjects("SmokeFx"), smokes + 1);
    const std::string stateName = BehaviourStateName(c.state);
    const std::vector<std::string> messages = log->Messages();
    // An assertion, not an expectation: the next lines index both messages.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], stateName);
    EXPECT_EQ(messages[1], stateName + " >> given to new character");
    // The new form's button is greyed, all others pressable.
    for (int form = 0; form < kCharacterTypeCount; ++form) {
        EXPECT_EQ(levels->allSwitchButtons[static_cast<size_t>(form)]->interactable,
                  form != static_cast<int>(c.to))
            << form;
    }
    // The racer goes on with the behaviour of the table.
    const Vector3 before = Pos(racer);
    ResumeRacers();
    Frames(2);
    // Any change of position counts, since the rows cover running, swimming and falling forms that
    // move in different directions.
    EXPECT_NE(Pos(racer), before);
}

INSTANTIATE_TEST_SUITE_P(Forms, HandOvers, ::testing::ValuesIn(kHandOverCases), CaseName<HandOverCase>);

TEST_F(Switches, ClimbKeepsRunningWithThePreviousBehaviourAndItsSpeed) {
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Frames(10);
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::climb));
    const float x0 = Pos(racer).x;
    Seconds(0.5f);
    EXPECT_EQ(racer.currentBehaviour, &Behaviour(racer, CharacterType::sprint));
    // The distance is measured from the switch on. At 10 units/s half a second gives 5 units, and
    // the tolerance of 0.05 is less than a third of one frame's step of about 0.17.
    EXPECT_NEAR(Pos(racer).x - x0, tuning.Form(CharacterType::sprint).defaultSpeed * 0.5f, 0.05f);
    EXPECT_EQ(ActiveVisual(racer), static_cast<int>(CharacterType::climb));
}

TEST_F(Switches, AFormOutOfRangeThrowsAfterThePuffAndThePerfectCheck) {
    // There are seven forms, 0 to 6, so 7 is the first number past the end and -1 the first below
    // the start.
    for (int bad : {7, -1, 100}) {
        SCOPED_TRACE(bad);
        Controller& racer = Racer({0.f, 0.f, 0.f});
        StopRacers();
        BehaviourBase& sprint = *racer.currentBehaviour;
        sprint.velocity = {0.f, -2.f, 0.f};
        sprint.boost = 3.f;
        // The zone lies far ahead of the racer, which never touches it; it is armed by hand on the
        // next line. That it is gone after the throw shows that the perfect check had already run.
        PerfectTrigger& zone = PerfectZone(50.f, 52.f, CharacterType::swim);
        racer.CurrentPerfectTrigger = &zone;
        const int smokes = CountObjects("SmokeFx");
        try {
            racer.switchToNewCharacterType(bad);
            // Reached only when the switch returns normally.
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "toState");
        }
        EXPECT_EQ(CountObjects("SmokeFx"), smokes + 1);
        EXPECT_EQ(sprint.velocity, Vector3(0.f));
        EXPECT_EQ(sprint.boost, 0.f);
        EXPECT_EQ(racer.CurrentPerfectTrigger, nullptr);
        // From here on the checks cover what the throw prevented. A caller that catches the error
        // is left with a racer in its old form and behaviour, but with its motion cleared and its
        // perfect zone spent.
        EXPECT_EQ(racer.currentBehaviour, &sprint);
        EXPECT_EQ(racer.currentCharacterType, CharacterType::sprint);
        EXPECT_EQ(ActiveVisual(racer), static_cast<int>(CharacterType::sprint));
    }
}

// With half a body width of 0.3, the racer enters the zone at x 1.7. Switching past x 2.5 is then
// about 0.08 s after entry, past x 8 about 0.63 s and past x 5 about 0.33 s. The zone of length 1
// is left at x 3.3, so the last row switches after leaving and is still perfect.
struct PerfectCase {
    const char* name;
    float zoneLength; // the zone lies from x 2 on
    float switchAtX;  // the player switches once past this x
    CharacterType form;
    bool perfect;
};

// The player runs at 10 units/s and its body is 0.6 wide: it is inside a zone of length L for
// (L + 0.6) / 10 s.
const std::vector<PerfectCase> kPerfectCases = {
    {"wanted form at once", 4.f, 2.5f, CharacterType::swim, true},
    {"wrong form at once", 4.f, 2.5f, CharacterType::fly, false},
    {"wanted form after 0.6 s inside", 8.f, 2.f + 6.f, CharacterType::swim, false},
    {"wanted form after leaving a short zone", 1.f, 5.f, CharacterType::swim, true},
};

class PerfectSwitches : public Switches, public ::testing::WithParamInterface<PerfectCase> {};

TEST_P(PerfectSwitches, TheWantedFormInsideTheWindowGetsABoostOfSix) {
    const PerfectCase& c = GetParam();
    PerfectTrigger& zone = PerfectZone(2.f, 2.f + c.zoneLength, CharacterType::swim);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    ASSERT_TRUE(driver.RunUntil([&] { return Pos(racer).x > c.switchAtX; }, 300));
    // The zone is still armed in every row, also when the switch comes late or after leaving. A
    // late switch therefore misses the boost because of its timing, not because the zone was
    // dropped.
    ASSERT_EQ(racer.CurrentPerfectTrigger, &zone);

    engine::ScopedLogCapture log;
    racer.switchToNewCharacterType(static_cast<int>(c.form));
    // Any switch uses the zone up, whether it was perfect or not.
    EXPECT_EQ(racer.CurrentPerfectTrigger, nullptr);
    EXPECT_EQ(racer.currentBehaviour->boost, c.perfect ? 6.f : 0.f);
    EXPECT_EQ(log->Count("PERFECTT"), c.perfect ? 1 : 0);
    EXPECT_EQ(hud->PerfectBadgesShown(), c.perfect ? 1 : 0);
    // The boost runs out 0.3 s later; the zone has fired for good.
    Seconds(0.3f);
    // 0.3 s is 18 frames. In the rows without a perfect switch the boost was 0 already and must
    // stay so.
    EXPECT_EQ(racer.currentBehaviour->boost, 0.f);
    EXPECT_TRUE(zone.alreadyUsed);
}

INSTANTIATE_TEST_SUITE_P(Zone, PerfectSwitches, ::testing::ValuesIn(kPerfectCases), CaseName<PerfectCase>);

TEST_F(Switches, TheRivalNeverArmsAPerfectZone) {
    PerfectZone(2.f, 6.f, CharacterType::swim);
    AiController& rival = Rival({0.f, 0.f, 0.f});
    Seconds(1.f);
    EXPECT_EQ(rival.CurrentPerfectTrigger, nullptr);
}

TEST_F(Switches, TheTutorialFreezesTheGameUntilTheNextSwitch) {
    // The last argument turns the tutorial on for this zone.
    PerfectTrigger& zone = PerfectZone(3.f, 5.f, CharacterType::swim, true);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    // The button of the form the zone wants is the one the tutorial animates.
    engine::Button& swimButton = *levels->allSwitchButtons[static_cast<size_t>(CharacterType::swim)];
    engine::Transform& hand = *hud->tutoHand;

    engine::ScopedLogCapture log;
    ASSERT_TRUE(driver.RunUntil([&] { return log->Contains("Start slow mo"); }, 120));
    EXPECT_EQ(racer.CurrentPerfectTrigger, &zone);
    EXPECT_TRUE(hand.GetGameObject().ActiveSelf());
    // The time scale eases to 0 in 0.25 s of real time (on the scaled clock it would slow its
    // own tween down and never get there): the game stands still.
    Frames(8);
    // 8 frames are 0.13 s, about half of the 0.25 s ease, so the scale must lie strictly between
    // its ends. The 10 frames after that bring the total to 0.3 s, past the end.
    EXPECT_GT(engine::Time::TimeScale(), 0.f);
    EXPECT_LT(engine::Time::TimeScale(), 1.f);
    Frames(10);
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    const float frozenX = Pos(racer).x;
    Seconds(1.f);
    // Exact equality is meant: with a time scale of 0 not even a rounding error's worth of
    // movement may add up.
    EXPECT_EQ(Pos(racer).x, frozenX);
    // The button pulses and the hand bobs, on the clock that ignores the time scale.
    float smallest = 10.f;
    float largest = 0.f;
    float handLow = 1e9f;
    float handHigh = -1e9f;
    // The hand is measured relative to its button. The fixture puts the buttons at y 150, so the
    // hand swings between about 250 and 350.
    const float buttonY = swimButton.GetTransform().Position().y;
    // One second, sampled every frame, has to contain both extremes of the pulse and of the bob.
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1);
        smallest = std::min(smallest, swimButton.GetTransform().LocalScale().x);
        largest = std::max(largest, swimButton.GetTransform().LocalScale().x);
        handLow = std::min(handLow, hand.Position().y - buttonY);
        handHigh = std::max(handHigh, hand.Position().y - buttonY);
    }
    // Samples can fall beside the turning points, so the inner bounds leave slack. The upper limit
    // of 1.3 allows for rounding only.
    EXPECT_LT(smallest, 1.05f);
    EXPECT_GT(largest, 1.25f);
    EXPECT_LE(largest, 1.3f + 1e-4f);
    EXPECT_NEAR(handLow, 100.f, 5.f);
    EXPECT_NEAR(handHigh, 200.f, 5.f);

    // Any switch ends it; the wanted one, made while frozen, is perfect.
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::swim));
    EXPECT_EQ(log->Count("End slow mo"), 1);
    EXPECT_FALSE(hand.GetGameObject().ActiveSelf());
    EXPECT_EQ(hud->tutoLevelGroup->alpha, 0.f);
    EXPECT_EQ(swimButton.GetTransform().LocalScale(), Vector3(1.f));
    // By now 138 frames, 2.3 s of real time, have passed since the zone was armed. Time spent
    // frozen does not count against the perfect window.
    EXPECT_EQ(racer.currentBehaviour->boost, 6.f);
    Frames(1);
    // Read one frame after the switch, and exactly 1 again: the end of the tutorial has no easing.
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
    const float x0 = Pos(racer).x;
    Seconds(0.5f);
    EXPECT_GT(Pos(racer).x - x0, 1.f); // running again
}

TEST_F(Switches, TheSkinIsDrawnPerLevelAndRacerAndLeavesTheGeneratorAlone) {
    engine::Random& shared = race::links::GlobalRandom();
    // Seeded before the racers are built, so that any draw made while building them would show in
    // the comparison further down.
    shared.Seed(42);
    Controller& player = Racer({0.f, 0.f, 0.f});
    // At z 3 the rival stands beside the strip, which ends at z 2. That is harmless here because
    // this test runs no frames, so nothing falls.
    AiController& rival = Rival({0.f, 0.f, 3.f}, &player);
    const int realLevel = race::links::RealLevel();
    for (Controller* racer : {static_cast<Controller*>(&player), static_cast<Controller*>(&rival)}) {
        // The draw is repeated with a generator of its own, seeded from level and instance id:
        // level 3 and id 12 would give seed 14. Player and rival have different ids and so
        // different seeds, though they may still draw the same skin.
        engine::Random expected(
            static_cast<uint64_t>(realLevel + racer->GetGameObject().GetInstanceID() - 1));
        const auto drawn =
            static_cast<size_t>(expected.NextInt(0, static_cast<int>(racer->skinMaterial.size())));
        // One draw serves all visuals, so a racer keeps its skin when it changes form.
        for (int visual = 0; visual < kCharacterTypeCount; ++visual) {
            EXPECT_EQ(SkinOf(*racer, visual), racer->skinMaterial[drawn]);
        }
    }
    // The draws put the generator back as they found it.
    engine::Random untouched(42);
    // Both generators must give the same first number after seed 42. A single draw that was not
    // undone would put the shared one a step ahead.
    EXPECT_EQ(shared.NextU64(), untouched.NextU64());

    // The same level played again: the same skins.
    const std::string before = SkinOf(player, 0);
    for (std::string& material :
         player.characterVisuals[0]->GetComponent<SkinMaterialIndex>()->meshRend->materials) {
        // Overwritten so that Reset() has to write the skin again; otherwise the old value would
        // satisfy the check by itself.
        material = "worn";
    }
    player.Reset();
    EXPECT_EQ(SkinOf(player, 0), before);
}

TEST_F(Switches, FirstActivationInstallsTheAnimationSetAndLaterSwitchesTheirs) {
    Controller& racer = Racer({0.f, 0.f, 0.f});
    engine::Animator& animator = *racer.GetGameObject().GetComponentInChildren<engine::Animator>();
    EXPECT_EQ(animator.OverrideSet(), "sprint");
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::swim));
    EXPECT_EQ(animator.OverrideSet(), "swim");
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::luge));
    // Luge keeps the swim behaviour, and the animation set follows the behaviour rather than the
    // visual.
    EXPECT_EQ(animator.OverrideSet(), "swim");
}

TEST_F(Switches, AFirstRaceStartingAsClimbHasNoMovementAndSaysSo) {
    SetStartType(CharacterType::climb);
    // Opened before the racer is built, since the error is logged during its first activation.
    engine::ScopedLogCapture log;
    Controller& racer = Racer({0.f, 0.f, 0.f});
    EXPECT_EQ(racer.currentBehaviour, nullptr);
    EXPECT_EQ(
        log->Count(engine::LogLevel::Error, "[Controller] Player takes the form climb without a movement"),
        1);
    EXPECT_EQ(ActiveVisual(racer), static_cast<int>(CharacterType::climb));
    Seconds(0.5f);
    // Without a behaviour nothing moves the racer at all, so the position is unchanged to the last
    // bit.
    EXPECT_EQ(Pos(racer), Vector3(0.f));
    // A form that moves gets it going.
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::sprint));
    Seconds(0.5f);
    EXPECT_GT(Pos(racer).x, 1.f);
}

TEST_F(Switches, ResetPutsTheRacerBackInTheLevelsStartingForm) {
    Controller& racer = Racer({1.f, 0.f, 0.f});
    Seconds(1.f);
    racer.switchToNewCharacterType(static_cast<int>(CharacterType::fly));
    Seconds(0.5f);
    // The values are planted in the behaviour that will not be active after the reset, so the loop
    // below shows that inactive behaviours are cleared too.
    BehaviourBase& flyer = Behaviour(racer, CharacterType::fly);
    flyer.freezePlayerControl = true;
    flyer.boost = 4.f;
    // Changed after the racer was built: Reset() reads the starting form from the level each time
    // and does not keep the one from its first activation.
    SetStartType(CharacterType::patin);
    racer.Reset();
    // The racer returns to where it stood when it was initialised, x 1, not to the origin.
    EXPECT_EQ(Pos(racer), Vector3(1.f, 0.f, 0.f));
    EXPECT_EQ(racer.currentCharacterType, CharacterType::patin);
    EXPECT_EQ(racer.currentBehaviour, &Behaviour(racer, CharacterType::patin));
    EXPECT_EQ(ActiveVisual(racer), static_cast<int>(CharacterType::patin));
    for (BehaviourBase* behaviour : racer.behaviours) {
        EXPECT_FALSE(behaviour->freezePlayerControl);
        EXPECT_EQ(behaviour->boost, 0.f);
        EXPECT_EQ(behaviour->velocity, Vector3(0.f));
        EXPECT_EQ(behaviour->waterHitPos, Vector3(0.f));
    }
    EXPECT_FALSE(racer.GetGameObject().GetComponentInChildren<engine::Animator>()->GetBool("falling"));
    Seconds(0.5f);
    // The ground here is not tagged as ice, so patin ends up running.
    EXPECT_EQ(racer.currentBehaviour->state, State::Running);
}

} // namespace

// The tuning file: the authored values, defaults, refusals, and the lookups by form and difficulty.
#include "game/levels/RaceTuning.h"
#include "core/ContentPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Builds a valid tuning that the tests parse as it stands or spoil in one place. `fly` is a copy
// taken before its two extra values are added, so the other four forms lack a gravity and a
// ceiling speed. In nlohmann's brace lists, pairs that begin with a string become an object, while
// two numbers such as {0.5, 1} become an array.
Json SmallTuning() {
    Json form = {{"defaultSpeed", 5}, {"rampSpeed", 4}, {"waterSpeed", 2}, {"iceSpeed", 3}};
    Json fly = form;
    fly["speedOnTouchTop"] = 6;
    fly["yGravity"] = 4;
    Json delays = {{"notLeading", {0.5, 1}}, {"leading", {1, 2}}};
    return {{"forms", {{"muscle", form}, {"fly", fly}, {"sprint", form}, {"patin", form}, {"swim", form}}},
            {"rivalReactionDelays", {{"Easy", delays}, {"Medium", delays}, {"Hard", delays}}}};
}

TEST(RaceTuning, UnsetFormValuesTakeTheBehaviourDefaults) {
    RaceTuning tuning;
    std::string error;
    ASSERT_TRUE(ParseRaceTuning(SmallTuning().dump(), "tuning.json", tuning, error)) << error;
    // Neither 9.81 nor 0.25 appears in SmallTuning, so both must come from the defaults. The
    // flyer's gravity of 4 below shows that a value in the file wins over its default.
    EXPECT_FLOAT_EQ(tuning.Form(CharacterType::sprint).yGravity, 9.81f);
    EXPECT_FLOAT_EQ(tuning.Form(CharacterType::sprint).groundRayLength, 0.25f);
    EXPECT_FLOAT_EQ(tuning.Form(CharacterType::fly).yGravity, 4.f);
    EXPECT_EQ(tuning.Form(CharacterType::swim).speedOnTouchTop, 0.f) << "only the flyer has it";
    EXPECT_EQ(tuning.ReactionDelays(AiDifficulty::Medium).reactionIntervalMax, engine::Vector2(1.f, 2.f));
}

TEST(RaceTuning, FormsWithoutBehaviourAndUnknownDifficultiesAreOutOfRange) {
    RaceTuning tuning;
    // climb and luge are real forms without a tuning entry, and 9 lies outside the enum. The
    // lookup has to throw for both kinds instead of returning some other form's values.
    for (CharacterType type : {CharacterType::climb, CharacterType::luge, static_cast<CharacterType>(9)}) {
        try {
            tuning.Form(type);
            FAIL() << CharacterTypeName(type);
        } catch (const std::out_of_range& e) {
            // The text is the name of the refused parameter, which tells this exception from an
            // out_of_range thrown by a container.
            EXPECT_STREQ(e.what(), "type");
        }
    }
    try {
        // One past Hard. The level table keeps such a difficulty with a warning, so a row can
        // carry a value for which this lookup throws.
        tuning.ReactionDelays(static_cast<AiDifficulty>(3));
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "difficulty");
    }
}

// A refused tuning: `change` spoils a valid document in one place, so the expected error can be
// traced to that edit.
struct BadTuning {
    const char* name;
    std::function<void(Json&)> change;
    std::string error; // after "tuning.json: "
};

// The climb entry is a full copy of sprint, so it is refused for its name and not for its content.
// A ceiling speed is required for the flyer and unknown for sprint, whose list of allowed fields
// leaves it out. The lower bound of a speed is exclusive, hence a case for exactly 0 beside the
// negative one.
const std::vector<BadTuning> kBadTunings = {
    {"MissingForm", [](Json& j) { j["forms"].erase("swim"); }, "forms.swim: is missing"},
    {"FormWithoutBehaviour", [](Json& j) { j["forms"]["climb"] = j["forms"]["sprint"]; },
     "forms.climb: unknown field (allowed here: note, muscle, fly, sprint, patin, swim)"},
    {"CeilingSpeedOnAGroundForm", [](Json& j) { j["forms"]["sprint"]["speedOnTouchTop"] = 3; },
     "forms.sprint.speedOnTouchTop: unknown field (allowed here: note, defaultSpeed, rampSpeed, waterSpeed, "
     "iceSpeed, yGravity, groundRayLength)"},
    {"FlyerWithoutCeilingSpeed", [](Json& j) { j["forms"]["fly"].erase("speedOnTouchTop"); },
     "forms.fly.speedOnTouchTop: is missing"},
    {"ZeroSpeed", [](Json& j) { j["forms"]["patin"]["iceSpeed"] = 0; },
     "forms.patin.iceSpeed: must be above 0 and at most 50 units/s, but is 0"},
    {"NegativeGravity", [](Json& j) { j["forms"]["muscle"]["yGravity"] = -9.81; },
     "forms.muscle.yGravity: must be above 0 and at most 100 units/s2, but is -9.81"},
    // Issue 17: a sprint speed of 1e9 flew the racers to x 1.8e11.
    {"AbsurdSpeed", [](Json& j) { j["forms"]["sprint"]["defaultSpeed"] = 1e9; },
     "forms.sprint.defaultSpeed: must be above 0 and at most 50 units/s, but is 1e+09"},
    {"NegativeSpeed", [](Json& j) { j["forms"]["swim"]["waterSpeed"] = -4; },
     "forms.swim.waterSpeed: must be above 0 and at most 50 units/s, but is -4"},
    {"AbsurdCeilingSpeed", [](Json& j) { j["forms"]["fly"]["speedOnTouchTop"] = 500; },
     "forms.fly.speedOnTouchTop: must be above 0 and at most 50 units/s, but is 500"},
    {"DelayOfAnHour",
     [](Json& j) {
         // Assigning a brace list of numbers stores a JSON array. Here 1 is a valid start, and the
         // end breaks the limit of 10 s.
         j["rivalReactionDelays"]["Easy"]["leading"] = {1, 3600};
     },
     "rivalReactionDelays.Easy.leading: must satisfy 0 <= from <= to <= 10 s, but is [1, 3600]"},
    {"MissingDifficulty", [](Json& j) { j["rivalReactionDelays"].erase("Medium"); },
     "rivalReactionDelays.Medium: is missing"},
    {"DelayRangeBackwards",
     [](Json& j) {
         // Both numbers lie within 0 to 10, so the order alone is at fault.
         j["rivalReactionDelays"]["Hard"]["leading"] = {2, 1};
     },
     "rivalReactionDelays.Hard.leading: must satisfy 0 <= from <= to <= 10 s, but is [2, 1]"},
    {"NegativeDelay",
     [](Json& j) {
         j["rivalReactionDelays"]["Easy"]["notLeading"] = {-1, 1};
     },
     "rivalReactionDelays.Easy.notLeading: must satisfy 0 <= from <= to <= 10 s, but is [-1, 1]"},
    {"DelayNotAPair", [](Json& j) { j["rivalReactionDelays"]["Easy"]["leading"] = 1; },
     "rivalReactionDelays.Easy.leading: must be a pair [from, to] of seconds"},
};

class BadTuningTest : public ::testing::TestWithParam<BadTuning> {};

TEST_P(BadTuningTest, IsRefusedWithThePlaceAndTheProblem) {
    // A fresh document for each case, so an edit made by one cannot reach the next.
    Json json = SmallTuning();
    GetParam().change(json);
    RaceTuning tuning;
    // No form in SmallTuning has a default speed of 42, so a parser that wrote into its output
    // before finding the fault would replace this value.
    tuning.forms[0].defaultSpeed = 42.f;
    std::string error;
    EXPECT_FALSE(ParseRaceTuning(json.dump(), "tuning.json", tuning, error));
    EXPECT_EQ(error, "tuning.json: " + GetParam().error);
    EXPECT_EQ(tuning.forms[0].defaultSpeed, 42.f) << "a refused file leaves the previous tuning";
}

INSTANTIATE_TEST_SUITE_P(RaceTuning, BadTuningTest, ::testing::ValuesIn(kBadTunings),
                         [](const auto& param) { return std::string(param.param.name); });

// The authored file: each form is the quickest on its own terrain, and the rival reacts sooner on
// harder levels and later when it leads.
TEST(AuthoredTuning, EachFormIsQuickestOnItsTerrainAndHarderRivalsReactSooner) {
    RaceTuning tuning;
    std::string error;
    // Stops on failure, as the comparisons below would otherwise judge values that were not read
    // from the file.
    ASSERT_TRUE(ReadRaceTuning(ContentPath("tuning.json"), tuning, error)) << error;
    const FormTuning& muscle = tuning.Form(CharacterType::muscle);
    const FormTuning& sprint = tuning.Form(CharacterType::sprint);
    const FormTuning& patin = tuning.Form(CharacterType::patin);
    const FormTuning& swim = tuning.Form(CharacterType::swim);
    const FormTuning& fly = tuning.Form(CharacterType::fly);
    // Sprint is left out because a strict comparison with itself would fail. Pointers are used
    // since a brace list cannot hold references.
    for (const FormTuning* other : {&muscle, &patin, &swim, &fly}) {
        EXPECT_GT(sprint.defaultSpeed, other->defaultSpeed);
        EXPECT_GT(sprint.rampSpeed, other->rampSpeed);
    }
    // The flyer is in the air above ice and water, at its default speed.
    for (float rival : {muscle.iceSpeed, sprint.iceSpeed, swim.iceSpeed, fly.defaultSpeed}) {
        EXPECT_GT(patin.iceSpeed, rival);
    }
    // The comparisons are strict, so a tie for the quickest form in water fails as well.
    for (float rival : {muscle.waterSpeed, sprint.waterSpeed, patin.waterSpeed, fly.defaultSpeed}) {
        EXPECT_GT(swim.waterSpeed, rival);
    }
    EXPECT_GT(fly.speedOnTouchTop, 0.f);
    // Goes from Easy upwards, so d - 1 is the next easier difficulty.
    for (int d = 0; d < kAiDifficultyCount; ++d) {
        const RivalReactionDelays& delays = tuning.ReactionDelays(static_cast<AiDifficulty>(d));
        EXPECT_GE(delays.reactionIntervalMax.x, delays.reactionIntervalMin.x) << d;
        EXPECT_GE(delays.reactionIntervalMax.y, delays.reactionIntervalMin.y) << d;
        // Easy has no easier neighbour, and -1 would make the lookup throw.
        if (d > 0) {
            const RivalReactionDelays& easier = tuning.ReactionDelays(static_cast<AiDifficulty>(d - 1));
            // Across difficulties the y parts are compared, and strictly: two neighbouring
            // difficulties with the same value fail.
            EXPECT_LT(delays.reactionIntervalMin.y, easier.reactionIntervalMin.y) << d;
            EXPECT_LT(delays.reactionIntervalMax.y, easier.reactionIntervalMax.y) << d;
        }
    }
}

} // namespace

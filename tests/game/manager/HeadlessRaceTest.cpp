// Whole races played in this process (PlayHeadlessRace): the same race at any frame length (the
// same winner, the player's time within 2 %, both racers on the course), the random bot over many
// seeds never leaving the course, and the human bot's content and its wrong picks.
#include "game/manager/HeadlessRace.h"

#include "game/levels/LevelDefinition.h"
#include "game/manager/BotTuning.h"
#include "game/manager/LevelManager.h"
#include "game/race/AiController.h"
#include "game/race/BehaviourBase.h"
#include "game/race/GravityHair.h"

#include "core/ContentPath.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// The lowest solid top under x in a lane: ground, ramp and ice tops, the floor of a water basin or
// of an air gap's pit; none beyond the course.
std::optional<float> FloorAt(const LevelDefinition& level, Lane lane, float x) {
    const TrackPiece* piece = level.SurfaceAt(lane, x);
    if (piece == nullptr) {
        return std::nullopt;
    }
    if (piece->kind == TrackPieceKind::Water || piece->kind == TrackPieceKind::AirGap) {
        return piece->y - piece->depth;
    }
    return piece->HeightAt(x);
}

// Watches both racers after every frame of a race: the first moment one is under the course (below
// the lowest floor within half a unit of it, with a little slack for a swimmer meeting the ramp out
// of the water) or beyond its ends.
class CourseWatch {
public:
    void operator()(const RaceScene& scene) {
        if (!problem.empty() || scene.levels == nullptr) {
            return;
        }
        const int index = scene.levels->currentLvl;
        if (index < 0 || index >= static_cast<int>(scene.content.levels.size())) {
            return;
        }
        const LevelDefinition& level = scene.content.levels[static_cast<size_t>(index)];
        Remember(*scene.player);
        Check(level, *scene.player, Lane::Player, "player");
        Check(level, *scene.rival, Lane::Rival, "rival");
    }
    std::string problem; // empty while both racers stayed on the course

private:
    static constexpr float kSlack = 0.15f;
    static constexpr size_t kHistory = 12;
    std::vector<std::string> _history; // the player's last frames, for the message

    void Remember(const Controller& racer) {
        const engine::Vector3 p = racer.GetTransform().Position();
        const BehaviourBase* b = racer.currentBehaviour;
        _history.push_back("  x " + std::to_string(p.x) + " y " + std::to_string(p.y) + " " +
                           CharacterTypeName(racer.currentCharacterType) + " " +
                           (b != nullptr ? BehaviourStateName(b->state) + (b->isSwimming ? " swimming" : "") : ""));
        if (_history.size() > kHistory) {
            _history.erase(_history.begin());
        }
    }
    static constexpr float kAround = 0.5f;

    void Check(const LevelDefinition& level, const Controller& racer, Lane lane, const char* who) {
        const engine::Vector3 p = racer.GetTransform().Position();
        std::optional<float> floor;
        for (const float dx : {-kAround, 0.f, kAround}) {
            if (const std::optional<float> f = FloorAt(level, lane, p.x + dx)) {
                floor = floor ? std::min(*floor, *f) : *f;
            }
        }
        if (!floor) {
            problem = std::string(who) + " left the course at x " + std::to_string(p.x);
        } else if (p.y < *floor - kSlack) {
            problem = std::string(who) + " under the course at x " + std::to_string(p.x) + ": y " +
                      std::to_string(p.y) + ", floor " + std::to_string(*floor);
        }
        if (!problem.empty()) {
            problem += "; the player's last frames:";
            for (const std::string& line : _history) {
                problem += "\n" + line;
            }
        }
    }
};

struct Played {
    RaceReport report;
    std::string courseProblem;
};

Played Play(int level, uint64_t seed, BotKind bot, float frameTime, const HumanBotTuning& human = {}) {
    CourseWatch watch;
    HeadlessRaceSettings settings;
    settings.level = level;
    settings.seed = seed;
    settings.bot = bot;
    settings.human = human;
    settings.frameTime = frameTime;
    settings.afterRaceFrame = [&watch](const RaceScene& scene) { watch(scene); };
    const HeadlessRaceOutcome outcome = PlayHeadlessRace(settings);
    EXPECT_TRUE(outcome.report.has_value()) << "level " << level << ": " << outcome.error;
    return {outcome.report.value_or(RaceReport{}), watch.problem};
}

// --- The same race at any frame length ----------------------------------------------------------

constexpr float kFrameLengths[] = {1.f / 20.f, 1.f / 30.f, 1.f / 60.f, 1.f / 120.f, 1.f / 144.f};
constexpr float kReferenceFrame = 1.f / 60.f;

class FrameLengths : public ::testing::TestWithParam<int> {};

TEST_P(FrameLengths, SameWinnerAndTimeWithin2PercentAndNeverUnderTheCourse) {
    const int level = GetParam();
    const Played reference = Play(level, 3, BotKind::Terrain, kReferenceFrame);
    ASSERT_TRUE(reference.courseProblem.empty()) << reference.courseProblem;
    ASSERT_FALSE(reference.report.timedOut);
    ASSERT_TRUE(reference.report.playerTime.has_value());
    for (const float frame : kFrameLengths) {
        SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(1.f / frame) + " frames/s");
        const Played run = Play(level, 3, BotKind::Terrain, frame);
        EXPECT_TRUE(run.courseProblem.empty()) << run.courseProblem;
        EXPECT_FALSE(run.report.timedOut);
        EXPECT_EQ(run.report.playerWon, reference.report.playerWon);
        ASSERT_TRUE(run.report.playerTime.has_value());
        EXPECT_NEAR(*run.report.playerTime, *reference.report.playerTime, 0.02 * *reference.report.playerTime);
    }
    // The longest frame the engine runs: the bot reacts in thirds of a second, so its time is
    // not compared, but the racers stay on the course all the same.
    const Played longest = Play(level, 3, BotKind::Terrain, engine::Time::kMaximumDeltaTime);
    EXPECT_TRUE(longest.courseProblem.empty()) << "frames of the engine's cap: " << longest.courseProblem;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, FrameLengths, ::testing::Range(1, 11),
                         [](const auto& param) { return "Level" + std::to_string(param.param); });

// --- Random presses never take a racer off the course --------------------------------------------

class RandomBot : public ::testing::TestWithParam<int> {};

TEST_P(RandomBot, NeverUnderTheCourseOverManySeeds) {
    const int level = GetParam();
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const Played run = Play(level, seed, BotKind::Random, kReferenceFrame);
        EXPECT_TRUE(run.courseProblem.empty()) << "seed " << seed << ": " << run.courseProblem;
        EXPECT_FALSE(run.report.timedOut) << "seed " << seed << ": every race has an end before the cap";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RandomBot, ::testing::Range(1, 11),
                         [](const auto& param) { return "Level" + std::to_string(param.param); });

// --- The hair only shows -------------------------------------------------------------------------

// The hair segments' positions after each frame of a race, and in how many frames they changed.
class HairWatch {
public:
    void operator()(const RaceScene&) {
        std::vector<engine::Vector3> now;
        for (int i = 0; i < engine::SceneManager::SceneCount(); ++i) {
            for (const auto& object : engine::SceneManager::GetSceneAt(i).Objects()) {
                if (object->GetComponent<HairSegment>() != nullptr) {
                    now.push_back(object->GetTransform().Position());
                }
            }
        }
        segments = std::max(segments, now.size());
        changedFrames += !last.empty() && now != last ? 1 : 0;
        last = std::move(now);
    }
    size_t segments = 0;
    int changedFrames = 0;

private:
    std::vector<engine::Vector3> last;
};

// A run that draws nothing holds the hair still: the race must be the same as with it moving.
TEST(HairOnlyShows, ARaceIsTheSameWhetherTheHairMovesOrHoldsStill) {
    for (const int level : {1, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::string reports[2];
        HairWatch watches[2];
        for (const bool moves : {false, true}) {
            HeadlessRaceSettings settings;
            settings.level = level;
            settings.seed = 2;
            settings.hairMoves = moves;
            HairWatch& watch = watches[moves ? 1 : 0];
            settings.afterRaceFrame = [&watch](const RaceScene& scene) { watch(scene); };
            const HeadlessRaceOutcome outcome = PlayHeadlessRace(settings);
            ASSERT_TRUE(outcome.report.has_value()) << outcome.error;
            reports[moves ? 1 : 0] = outcome.report->ToJson();
        }
        EXPECT_EQ(reports[1], reports[0]);
        EXPECT_GT(watches[1].segments, 0u);
        EXPECT_GT(watches[1].changedFrames, 100) << "moving hair swings all race long";
        EXPECT_EQ(watches[0].changedFrames, 0) << "still hair does not move";
    }
}

// --- The human bot --------------------------------------------------------------------------------

TEST(HumanBot, ReadsItsContent) {
    HumanBotTuning tuning;
    std::string error;
    ASSERT_TRUE(ReadBotTuning(ContentPath("bots.json"), tuning, error)) << error;
    EXPECT_FLOAT_EQ(tuning.reactionFrom, 0.25f);
    EXPECT_FLOAT_EQ(tuning.reactionTo, 0.4f);
    EXPECT_GT(tuning.wrongPickRate, 0.f);
    EXPECT_LT(tuning.wrongPickRate, 0.5f);

    struct Bad {
        const char* text;
        const char* error;
    };
    for (const Bad& c : {
             Bad{R"({"human": {"reactionSeconds": [0.4, 0.2], "wrongPickRate": 0.1}})",
                 "bots.json: human.reactionSeconds: must be [from, to] with 0 < from <= to <= 5 seconds"},
             Bad{R"({"human": {"reactionSeconds": [0.2], "wrongPickRate": 0.1}})",
                 "bots.json: human.reactionSeconds: must be [from, to] in seconds"},
             Bad{R"({"human": {"reactionSeconds": [0.2, 0.3], "wrongPickRate": 1.5}})",
                 "bots.json: human.wrongPickRate: must be a share from 0 to 1"},
         }) {
        HumanBotTuning kept;
        kept.reactionFrom = 0.11f;
        EXPECT_FALSE(ParseBotTuning(c.text, "bots.json", kept, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_FLOAT_EQ(kept.reactionFrom, 0.11f) << "a refused file changes nothing";
    }
}

TEST(HumanBot, WrongPicksAreMadeAndPutRight) {
    HumanBotTuning careful;
    careful.wrongPickRate = 0.f;
    HumanBotTuning clumsy;
    clumsy.wrongPickRate = 0.5f; // every other switch presses a wrong form first
    // Level 3 offers three forms: there is always a wrong one to press.
    const Played good = Play(3, 1, BotKind::Human, kReferenceFrame, careful);
    const Played bad = Play(3, 1, BotKind::Human, kReferenceFrame, clumsy);
    EXPECT_TRUE(bad.courseProblem.empty()) << bad.courseProblem;
    ASSERT_TRUE(good.report.playerTime.has_value());
    ASSERT_TRUE(bad.report.playerTime.has_value()) << "each mistake is put right and the race finished";
    EXPECT_GE(bad.report.switches, good.report.switches + 3);
    EXPECT_GT(*bad.report.playerTime, *good.report.playerTime);
}

TEST(Balance, FiguresComeFromTheRacesOfEachLevel) {
    HumanBotTuning human;
    std::vector<int> heard;
    const std::vector<LevelBalance> table =
        MeasureBalance(BotKind::Terrain, human, 2, 2, kReferenceFrame,
                       [&heard](const LevelBalance& level) { heard.push_back(level.level); });
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    for (const LevelBalance& level : table) {
        EXPECT_EQ(level.races, 2);
        EXPECT_EQ(level.failures, 0);
        EXPECT_EQ(level.difficulty, "Easy");
        EXPECT_EQ(level.wins, 2) << "the terrain bot wins the easy levels";
        EXPECT_GT(level.medianMargin, 0.0);
        ASSERT_TRUE(level.medianTime.has_value());
        EXPECT_GT(*level.medianTime, 10.0);
        const std::string row = FormatBalanceRow(level);
        EXPECT_NE(row.find("Easy"), std::string::npos) << row;
        EXPECT_NE(row.find("100 %"), std::string::npos) << row;
    }
}

} // namespace

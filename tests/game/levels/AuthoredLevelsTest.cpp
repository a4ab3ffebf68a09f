// The ten authored levels, read with the table and the tuning: each loads, is sane (finish after
// the start, zones inside the course, both lanes covered, wanted forms offered), lasts 20 to 60 s
// with the right forms, rewards the right form on every stretch and punishes the others, and the
// rival can follow the course.
#include "core/ContentPath.h"
#include "game/levels/LevelContent.h"
#include "game/levels/LevelEstimate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A wrong form takes at least this many times as long as the right one on any stretch.
constexpr float kWrongFormPenalty = 1.3f;
// Where a zone's wanted form is checked: just past the zone, where the player lands after leaving it.
constexpr float kZoneLookAhead = 2.5f;

class AuthoredLevels : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        content = new LevelContent;
        std::string error;
        loaded = LoadLevelContent(ContentDir(), *content, error);
        loadError = error;
    }
    static void TearDownTestSuite() {
        delete content;
        content = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << loadError;
        ASSERT_LT(static_cast<size_t>(GetParam()), content->levels.size());
    }
    const LevelDefinition& Level() const { return content->levels[static_cast<size_t>(GetParam())]; }
    const LevelRow& Row() const { return content->table.levels[static_cast<size_t>(GetParam())]; }
    LevelEstimate Estimate() const { return EstimateLevel(Level(), content->tuning, Row().characterTypes); }

    static LevelContent* content;
    static bool loaded;
    static std::string loadError;
};

LevelContent* AuthoredLevels::content = nullptr;
bool AuthoredLevels::loaded = false;
std::string AuthoredLevels::loadError;

TEST_P(AuthoredLevels, IsSane) {
    const LevelDefinition& level = Level();
    EXPECT_GT(level.finish.x, level.startX + 100.f);
    for (Lane lane : {Lane::Player, Lane::Rival}) {
        const auto surfaces = level.SurfacesOf(lane);
        ASSERT_FALSE(surfaces.empty());
        EXPECT_LE(surfaces.front()->from, level.startX) << LaneName(lane);
        EXPECT_GE(surfaces.back()->to, level.finish.x + level.finish.length) << LaneName(lane);
    }
    EXPECT_FALSE(level.perfectZones.empty());
    for (const PerfectZoneDef& zone : level.perfectZones) {
        EXPECT_GE(zone.from, level.startX);
        EXPECT_LE(zone.to, level.finish.x);
        EXPECT_TRUE(Row().Offers(zone.wantedType)) << CharacterTypeName(zone.wantedType);
        EXPECT_EQ(zone.showTuto, GetParam() == 0 && &zone == &level.perfectZones.front())
            << "the tutorial is the first zone of the first level, and only it";
    }
    EXPECT_FALSE(level.coins.empty());
}

TEST_P(AuthoredLevels, LastsTwentyToSixtySecondsWithTheRightForms) {
    const LevelEstimate estimate = Estimate();
    EXPECT_GE(estimate.seconds, 20.f);
    EXPECT_LE(estimate.seconds, 60.f);
}

TEST_P(AuthoredLevels, RewardsTheRightFormOnEveryStretchAndPunishesTheOthers) {
    const LevelEstimate estimate = Estimate();
    std::set<CharacterType> used;
    for (const StretchEstimate& s : estimate.stretches) {
        SCOPED_TRACE(TrackPieceKindName(s.terrain) + " from " + std::to_string(s.from));
        ASSERT_NE(s.bestSeconds, kNoWayAcross) << "no offered form gets across";
        EXPECT_GE(s.runnerUpSeconds, kWrongFormPenalty * s.bestSeconds) << CharacterTypeName(s.bestForm);
        used.insert(s.bestForm);
    }
    for (CharacterType offered : Row().characterTypes) {
        EXPECT_TRUE(used.count(offered))
            << CharacterTypeName(offered) << " is offered but never the right form";
    }
    ASSERT_FALSE(estimate.stretches.empty());
    EXPECT_EQ(estimate.stretches.front().bestForm, Row().defaultType) << "the race starts in the right form";
}

TEST_P(AuthoredLevels, EveryZoneWantsTheRightFormForWhatComesNext) {
    const LevelEstimate estimate = Estimate();
    for (const PerfectZoneDef& zone : Level().perfectZones) {
        const StretchEstimate* next = estimate.StretchAt(zone.to + kZoneLookAhead);
        ASSERT_NE(next, nullptr) << "zone at " << zone.from;
        EXPECT_EQ(next->bestForm, zone.wantedType) << "zone at " << zone.from;
    }
}

// The rival's rays do not see air gaps: a fly switch before each one must carry it across.
TEST_P(AuthoredLevels, TheRivalIsFlownOverEveryAirGap) {
    const float flyerSpeed = content->tuning.Form(CharacterType::fly).defaultSpeed;
    for (const TrackPiece* gap : Level().SurfacesOf(Lane::Rival)) {
        if (gap->kind != TrackPieceKind::AirGap) {
            continue;
        }
        bool carried = false;
        for (const FlySwitchDef& fly : Level().flySwitches) {
            const bool before =
                InLane(fly.lane, Lane::Rival) && fly.to <= gap->from && fly.to >= gap->from - 6.f;
            carried = carried || (before && fly.flyDuration * flyerSpeed >= gap->to + 1.f - fly.from);
        }
        EXPECT_TRUE(carried) << "air gap from " << gap->from;
    }
}

INSTANTIATE_TEST_SUITE_P(Content, AuthoredLevels, ::testing::Range(0, 10),
                         [](const auto& param) { return "Level" + std::to_string(param.param); });

} // namespace

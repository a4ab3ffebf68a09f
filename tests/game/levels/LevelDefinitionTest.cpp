// The level file reader: a small course read with its defaults, and malformed files refused with
// the file, the place and the problem.
#include "game/levels/LevelDefinition.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Ground with a wall, water with its way out, ground, an air gap, ground with a breakable wall and
// the finish; one zone, one coin, one fly switch.
Json SmallCourse() {
    // Tests reach the pieces by their place in "track", and the expected messages quote it, so a
    // new piece belongs at the end. Places 0 and 2 to 6 are the surfaces, joined end to end from
    // -2 to 70; places 1 and 7 are the obstacles standing on them. The finish area ends at 60 + 8
    // = 68, which leaves 2 units of ground to spare.
    return Json::parse(R"({
      "start": {"x": 0},
      "finish": {"x": 60, "length": 8},
      "track": [
        {"kind": "ground", "from": -2, "to": 20, "y": 0},
        {"kind": "wall", "from": 10, "to": 11, "height": 4},
        {"kind": "water", "from": 20, "to": 30, "y": -0.5},
        {"kind": "ramp", "from": 30, "to": 34, "y": -0.5, "toY": 0},
        {"kind": "ground", "from": 34, "to": 40, "y": 0},
        {"kind": "airGap", "from": 40, "to": 46, "y": 0},
        {"kind": "ground", "from": 46, "to": 70, "y": 0, "note": "to the finish"},
        {"kind": "breakableWall", "from": 50, "to": 51}
      ],
      "perfectZones": [{"from": 4, "to": 8, "wantedType": "fly"}],
      "coins": [{"x": 15}],
      "flySwitches": [{"from": 36, "to": 38, "flyDuration": 3}]
    })");
}

bool Parse(const Json& json, LevelDefinition& level, std::string& error) {
    // The JSON is turned back into text so that the reader's own parsing is exercised too.
    // "Level7.json" is only the name used in messages and in level.file; no such file is opened.
    return ParseLevelDefinition(json.dump(), "Level7.json", level, error);
}

TEST(LevelDefinition, ReadsACourseAndFillsItsDefaults) {
    LevelDefinition level;
    std::string error;
    ASSERT_TRUE(Parse(SmallCourse(), level, error)) << error;
    EXPECT_EQ(level.file, "Level7.json");
    EXPECT_EQ(level.startX, 0.f);
    EXPECT_EQ(level.finish.x, 60.f);
    ASSERT_EQ(level.track.size(), 8u);

    const TrackPiece& wall = level.track[1];
    EXPECT_EQ(wall.kind, TrackPieceKind::Wall);
    // The wall gives no "y", so it takes that of the ground under x=10, which is 0.
    EXPECT_EQ(wall.y, 0.f) << "a wall stands on the surface by default";
    EXPECT_EQ(wall.lane, Lane::Both);
    const TrackPiece& water = level.track[2];
    EXPECT_EQ(water.depth, 3.f);
    // Only a ramp gives "toY"; a flat piece ends at the height where it starts.
    EXPECT_EQ(water.EndY(), -0.5f);
    const TrackPiece& breakable = level.track[7];
    // The breakable wall gives only its kind and its two ends, so its height, columns and rows
    // here are the reader's defaults.
    EXPECT_EQ(breakable.height, 4.f);
    EXPECT_EQ(breakable.pieceColumns, 2);
    EXPECT_EQ(breakable.pieceRows, 4);

    ASSERT_EQ(level.perfectZones.size(), 1u);
    const PerfectZoneDef& zone = level.perfectZones[0];
    EXPECT_EQ(zone.wantedType, CharacterType::fly);
    // Worked out from the ground at the zone, 0 - 0.5, and not a fixed height. The fly switch
    // below gets its own height in the same way.
    EXPECT_EQ(zone.y, -0.5f) << "a zone begins half a unit under the surface by default";
    EXPECT_EQ(zone.height, 3.f);
    EXPECT_EQ(zone.timeReactionMaxForPerfect, 0.5f);
    EXPECT_FALSE(zone.showTuto);
    ASSERT_EQ(level.coins.size(), 1u);
    // The coin is at x=15, over ground at 0, so it lands at 0 + 1.
    EXPECT_EQ(level.coins[0].y, 1.f) << "a coin floats 1 above the surface by default";
    ASSERT_EQ(level.flySwitches.size(), 1u);
    EXPECT_EQ(level.flySwitches[0].flyDuration, 3.f);
    EXPECT_EQ(level.flySwitches[0].y, -0.5f);
    // The course has no "lanes" at all, so the whole block is filled in.
    EXPECT_EQ(level.lanes.rivalZ, 3.f);
}

TEST(LevelDefinition, AnswersTheSurfaceUnderEachLane) {
    LevelDefinition level;
    std::string error;
    ASSERT_TRUE(Parse(SmallCourse(), level, error)) << error;
    // An air gap counts as a surface, which makes six: three grounds, the water, the ramp and the
    // gap. The two walls are obstacles, and pieces without a lane count for both racers.
    EXPECT_EQ(level.SurfacesOf(Lane::Rival).size(), 6u);
    EXPECT_EQ(level.ObstaclesOf(Lane::Player).size(), 2u);
    // The ramp rises from -0.5 at x=30 to 0 at x=34, so at x=32 the height is -0.5 + 0.5 * 2 / 4 =
    // -0.25.
    EXPECT_FLOAT_EQ(*level.SurfaceHeightAt(Lane::Player, 32.f), -0.25f) << "half-way up the ramp";
    // At x=20 the ground ends and the water begins, so both pieces touch the point.
    ASSERT_NE(level.SurfaceAt(Lane::Player, 20.f), nullptr);
    EXPECT_EQ(level.SurfaceAt(Lane::Player, 20.f)->kind, TrackPieceKind::Water)
        << "at a join, the piece ahead";
    // The track ends at 70, so x=80 has nothing under it and the answer is empty rather than 0.
    EXPECT_FALSE(level.SurfaceHeightAt(Lane::Player, 80.f).has_value());
}

TEST(LevelDefinition, ObstaclesMayBeAuthoredOncePerLane) {
    Json json = SmallCourse();
    // The lane is set before the copy is taken, so the two walls differ in their lane alone and
    // count as twins.
    json["track"][1]["lane"] = "player";
    Json twin = json["track"][1];
    twin["lane"] = "rival";
    // The twin goes to the end of the list, after pieces that lie further along: obstacles need
    // not be listed in order of x.
    json["track"].push_back(twin);
    // A coin may be in one lane only; the rule that both racers meet the same course is about
    // obstacles.
    json["coins"][0]["lane"] = "player";
    LevelDefinition level;
    std::string error;
    ASSERT_TRUE(Parse(json, level, error)) << error;
    // The rival meets its own twin and the breakable wall, which is in both lanes.
    EXPECT_EQ(level.ObstaclesOf(Lane::Rival).size(), 2u);
}

// One way to spoil the small course, with the refusal it must give. Every case starts from a fresh
// SmallCourse(), so changes do not add up.
struct BadLevel {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::function<void(Json&)> change;
    std::string error; // the whole message after "Level7.json: "
};

// One refusal is reported per file, even when a change breaks several rules. FinishOverAGap moves
// the line to 38: the area from 38 to 46 lies over the gap at 40, and the wall at 50 is now beyond
// the line as well, yet the finish is what gets named. SteepRamp climbs from -0.5 to 7.5 over 4
// units, and atan(8 / 4) is 63.4 degrees. OneLaneShort takes the last ground from the rival, whose
// course then stops at 46, where the gap ends. The numbers follow SmallCourse(), so change both
// together.
const std::vector<BadLevel> kBadLevels = {
    {"UnknownTopField", [](Json& j) { j["finsh"] = 1; },
     "finsh: unknown field (allowed here: note, lanes, start, finish, track, perfectZones, coins, "
     "flySwitches)"},
    {"MissingFinish", [](Json& j) { j.erase("finish"); }, "finish: is missing"},
    {"TextForANumber", [](Json& j) { j["start"]["x"] = "0"; }, "start.x: must be a number"},
    {"FinishBeforeStart", [](Json& j) { j["finish"]["x"] = -1; }, "finish.x: must be after the start (x=0)"},
    {"PieceEndsBeforeItBegins", [](Json& j) { j["track"][0]["to"] = -5; },
     "track[0].to: must be greater than from (-2)"},
    {"UnknownKind", [](Json& j) { j["track"][0]["kind"] = "lava"; },
     "track[0].kind: must be one of: ground, ramp, ice, water, airGap, wall, breakableWall"},
    {"FieldOfAnotherKind", [](Json& j) { j["track"][0]["height"] = 3; },
     "track[0].height: unknown field (allowed here: note, kind, lane, from, to, y, thickness)"},
    {"SurfaceWithoutHeight", [](Json& j) { j["track"][4].erase("y"); }, "track[4].y: is missing"},
    {"BadLane", [](Json& j) { j["track"][1]["lane"] = "left"; },
     "track[1].lane: must be \"both\", \"player\" or \"rival\""},
    {"TooManyWallPieces", [](Json& j) { j["track"][7]["pieceRows"] = 9; },
     "track[7].pieceRows: must be from 1 to 8"},
    {"SteepRamp", [](Json& j) { j["track"][3]["toY"] = -0.5 + 8; },
     "track[3]: is 63.4 degrees steep; racers cannot climb more than 60 (make it longer)"},
    {"HoleInTheCourse", [](Json& j) { j["track"][4]["from"] = 35; },
     "track (lane player): no surface between x=34 (end of track[3] (ramp from 30 to 34)) and x=35; use an "
     "airGap for a gap"},
    {"OverlappingSurfaces", [](Json& j) { j["track"][2]["from"] = 19; },
     "track (lane player): track[2] (water from 19 to 30) overlaps track[0] (ground from -2 to 20)"},
    {"StepUp", [](Json& j) { j["track"][4]["y"] = 1; },
     "track (lane player): track[4] (ground from 34 to 40) starts at y=1, higher than track[3] (ramp from 30 "
     "to "
     "34) ends (y=0); a step up stops every racer for good, use a ramp"},
    {"WaterLevelWithTheBank", [](Json& j) { j["track"][2]["y"] = -0.1; },
     "track (lane player): track[2] (water from 20 to 30) has its surface at y=-0.1, not 0.2 or more below "
     "where "
     "track[0] (ground from -2 to 20) ends (y=0); racers must drop into water, the rival sees it only from "
     "above"},
    {"GroundUnderThePitFloor", [](Json& j) { j["track"][6]["y"] = -5; },
     "track (lane player): track[6] (ground from 46 to 70) starts at y=-5, not above the floor of the pit of "
     "track[5] (airGap from 40 to 46) (y=-3)"},
    {"CourseBeginsAtTheStart", [](Json& j) { j["track"][0]["from"] = 0; },
     "track (lane player): the course begins at x=0 but must begin at x=-2 or before (2 behind the start)"},
    {"CourseEndsInTheFinishArea", [](Json& j) { j["track"][6]["to"] = 65; },
     "track (lane player): the course ends at x=65 but must reach x=68, the end of the finish area"},
    {"OneLaneShort", [](Json& j) { j["track"][6]["lane"] = "player"; },
     "track (lane rival): the course ends at x=46 "
     "but must reach x=68, the end of the finish area"},
    {"StartInWater", [](Json& j) { j["start"]["x"] = 25; },
     "start.x: the start (x=25) must be on ground, a ramp or ice in lane player"},
    {"FinishOverAGap", [](Json& j) { j["finish"]["x"] = 38; },
     "finish: the finish area (x=38 to 46) must be on ground, a ramp or ice, but track[5] (airGap from 40 to "
     "46) "
     "is under it in lane player"},
    {"WallInWater",
     [](Json& j) {
         // Both ends move. With "from" alone at 22 and "to" still at 11, the piece would be
         // refused for ending before it begins.
         j["track"][1]["from"] = 22;
         j["track"][1]["to"] = 23;
     },
     "track[1] (wall from 22 to 23): must stand on ground, a ramp or ice, but track[2] (water from 20 to 30) "
     "is "
     "under it"},
    {"WallBeyondTheFinish",
     [](Json& j) {
         // From 62 to 63 there is still ground, and the finish area reaches 68, so what is refused
         // is standing past the line at 60.
         j["track"][7]["from"] = 62;
         j["track"][7]["to"] = 63;
     },
     "track[7] (breakableWall from 62 to 63): must stand between the start (x=0) and the finish line (x=60)"},
    {"ObstacleInOneLaneOnly", [](Json& j) { j["track"][1]["lane"] = "rival"; },
     "track[1] (wall from 10 to 11): lane player has no piece like it; both racers must meet the same course "
     "(make the piece \"lane\": \"both\" or give lane player its twin)"},
    {"ZoneOutsideTheCourse", [](Json& j) { j["perfectZones"][0]["to"] = 70; },
     "perfectZones[0]: must lie between the start (x=0) and the finish line (x=60)"},
    {"UnknownForm", [](Json& j) { j["perfectZones"][0]["wantedType"] = "dragon"; },
     "perfectZones[0].wantedType: unknown form 'dragon', expected one of: muscle, fly, sprint, patin, swim, "
     "climb, "
     "luge"},
    {"NoReactionWindow", [](Json& j) { j["perfectZones"][0]["timeReactionMaxForPerfect"] = 0; },
     "perfectZones[0].timeReactionMaxForPerfect: must be above 0 and at most 60 s, but is 0"},
    {"CoinOutsideTheCourse", [](Json& j) { j["coins"][0]["x"] = 100; },
     "coins[0].x: must lie between the start (x=0) and the finish line (x=60)"},
    {"FlySwitchWithoutDuration", [](Json& j) { j["flySwitches"][0]["flyDuration"] = -1; },
     "flySwitches[0].flyDuration: must be above 0 and at most 60 s, but is -1"},
    {"OverlappingLanes",
     [](Json& j) {
         // The widths are left to their default of 2.5. Lanes that wide need their middles at
         // least 2.5 apart, and here they are 1 apart.
         j["lanes"] = {{"playerZ", 0}, {"rivalZ", 1}};
     },
     "lanes: the lanes overlap: their middles are 1 apart but each is 2.5 wide"},
    {"NoteThatIsNotAText", [](Json& j) { j["track"][0]["note"] = 3; }, "track[0].note: must be a text"},
    // Issue 17: values that broke the race were taken without a word.
    {"CoinFarAboveTheCourse", [](Json& j) { j["coins"][0]["y"] = 1e9; },
     "coins[0].y: must be from -100 to 100 units, but is 1e+09"},
    {"CoinOutOfReach", [](Json& j) { j["coins"][0]["y"] = 40; },
     "coins[0].y: must be from -5 to 20 (from 5 below to 20 above the ground at x=15), but is 40"},
    {"ZoneUnderTheGround", [](Json& j) { j["perfectZones"][0]["y"] = -30; },
     "perfectZones[0].y: must be from -5 to 20 (from 5 below to 20 above the ground at x=4), but is -30"},
    {"FinishFarAway", [](Json& j) { j["finish"]["x"] = 1e30; },
     "finish.x: must be from -1000 to 10000 units, but is 1e+30"},
    {"WallAbsurdlyHigh", [](Json& j) { j["track"][1]["height"] = 1e6; },
     "track[1].height: must be above 0 and at most 50 units, but is 1e+06"},
    {"MoreTrackPiecesThanALevelHolds",
     [](Json& j) {
         // The loop stops at 257 entries, one more than allowed. The copies of the wall also lie
         // on top of each other, but the count is what gets reported.
         while (j["track"].size() <= 256) {
             j["track"].push_back(j["track"][1]);
         }
     },
     "track: holds 257 entries; a level holds at most 256"},
    {"MoreCoinsThanALevelHolds",
     [](Json& j) {
         // Starts from a single coin and stops at 257, the smallest number that is refused.
         while (j["coins"].size() <= 256) {
             j["coins"].push_back(j["coins"][0]);
         }
     },
     "coins: holds 257 entries; a level holds at most 256"},
};

class BadLevelTest : public ::testing::TestWithParam<BadLevel> {};

TEST_P(BadLevelTest, IsRefusedWithThePlaceAndTheProblem) {
    Json json = SmallCourse();
    GetParam().change(json);
    LevelDefinition level;
    // A marker that parsing would replace with "Level7.json", so it shows whether a refused file
    // touched the caller's level.
    level.file = "kept";
    std::string error;
    EXPECT_FALSE(Parse(json, level, error));
    // The whole message is compared, so rewording one in the reader means changing its row in the
    // table.
    EXPECT_EQ(error, "Level7.json: " + GetParam().error);
    EXPECT_EQ(level.file, "kept") << "a refused file leaves the previous definition";
}

// Names each test after its row, so a failure shows the case by name and not by number.
INSTANTIATE_TEST_SUITE_P(LevelDefinition, BadLevelTest, ::testing::ValuesIn(kBadLevels),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LevelDefinition, ASyntaxErrorNamesTheLineAndColumn) {
    LevelDefinition level;
    std::string error;
    // The third line is two spaces, "finish" with its quotes in columns 3 to 10, a space, then the
    // brace in column 12, where a colon should be.
    EXPECT_FALSE(
        ParseLevelDefinition("{\n  \"start\": {\"x\": 0},\n  \"finish\" {}\n}", "Level2.json", level, error));
    EXPECT_EQ(error,
              "Level2.json: line 3, column 12: unexpected '{' where ':' after the field name was expected")
        << error;
}

TEST(LevelDefinition, AMissingFileIsRefusedByName) {
    LevelDefinition level;
    std::string error;
    // This call opens the file itself, and the message starts with the whole path as it was given.
    EXPECT_FALSE(ReadLevelDefinition("/nonexistent/Level3.json", level, error));
    EXPECT_EQ(error, "/nonexistent/Level3.json: cannot be opened");
}

} // namespace

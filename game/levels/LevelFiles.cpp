// Readers of the race's JSON content: the level files and the tuning file. The only place of
// game/levels that knows JSON.
//
// [SECTION] Checking helpers: the first problem of a file, one value, one object
// [SECTION] Level files: fields, then the course rules
// [SECTION] Tuning file
#include "game/levels/LevelDefinition.h"
#include "game/levels/RaceTuning.h"

#include "engine/base/Math.h"

#include "core/ContentJson.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace {

using content::Check;
using content::Json;
using content::ObjectReader;
using content::ParseText;
using content::ReadValue;

// Joins closer than this are one point: authored numbers are written with a few decimals.
constexpr float kJoinTolerance = 0.001f;
// Surfaces must begin this far behind the start, so that a racer never stands on an edge.
constexpr float kSurfaceBehindStart = 2.f;
// The angle is taken from the size of the height change, so it limits a descent as much as a
// climb. A ramp 10 units long may rise or fall by about 17.3 units.
constexpr float kMaxRampDegrees = 60.f;
// The limit holds for columns and rows separately, so one breakable wall gives at most 8 x 8 = 64
// pieces.
constexpr int kMaxWallPieces = 8;
// The rival's water ray is cast down from its feet, so it sees water only while above it: a water
// surface lies at least this far below the bank before it.
constexpr float kWaterDrop = 0.2f;

// What a value may be without breaking the race. Speeds: the quickest authored is 12 units/s; past
// 50 a racer crosses a wall's thickness in one physics step. Every place of a level lies in a box
// of the course's size; things a racer collects or passes through lie near the ground under them
// (a flyer rises a few units, no more).
constexpr content::Range kSpeedRange{0.0, 50.0, "units/s", true};
constexpr content::Range kGravityRange{0.0, 100.0, "units/s2", true};
constexpr content::Range kRayRange{0.0, 5.0, "units", true};
constexpr content::Range kCourseX{-1000.0, 10000.0, "units"};
constexpr content::Range kCourseY{-100.0, 100.0, "units"};
constexpr content::Range kSizeRange{0.0, 50.0, "units", true};
// Used for a zone's reaction time and for the fly duration. The rival's reaction delays have their
// own limit of 10 s in the pair reader below.
constexpr content::Range kSecondsRange{0.0, 60.0, "s", true};
// Both distances are measured from the ground at the thing's first x. Ground at y=2 allows heights
// from -3 to 22.
constexpr float kBelowGround = 5.f;  // how far under the ground a placed thing may lie
constexpr float kAboveGround = 20.f; // and how far above it
// How many things of each kind one level holds: authored levels have at most 22 pieces and 14
// coins; each becomes objects, colliders and pooled effects of the scene.
constexpr size_t kMaxTrackPieces = 256;
constexpr size_t kMaxCoins = 256;
constexpr size_t kMaxPerfectZones = 64;
constexpr size_t kMaxFlySwitches = 64;

// [SECTION] Checking helpers ----------------------------------------------------------------------

std::string Num(float v) {
    // A stream prints the short form of a number, so a message shows 12.5 where std::to_string
    // would give 12.500000.
    std::ostringstream out;
    out << v;
    return out.str();
}





} // namespace

// Value types of the race content, found by the shared object reader.
namespace content {

// The out value is written only once the name has been parsed, so a failed read leaves what the
// caller had there.
bool ReadValue(Check& check, const Json& v, const std::string& place, CharacterType& out) {
    // This list is only text for the messages. ParseCharacterType decides what is accepted, so a
    // new form has to be added here by hand.
    const char* names = "muscle, fly, sprint, patin, swim, climb, luge";
    if (!v.is_string()) {
        return check.Fail(place, std::string("must be a form name, one of: ") + names);
    }
    const auto parsed = ParseCharacterType(v.get<std::string>());
    if (!parsed) {
        return check.Fail(place, "unknown form '" + v.get<std::string>() + "', expected one of: " + names);
    }
    out = *parsed;
    return true;
}

bool ReadValue(Check& check, const Json& v, const std::string& place, Lane& out) {
    if (v.is_string()) {
        // The accepted words come from LaneName, so the reader and the messages share one
        // spelling. The match is exact, and an unknown word ends in the same message as a value
        // that is no string.
        for (Lane lane : {Lane::Both, Lane::Player, Lane::Rival}) {
            if (v.get<std::string>() == LaneName(lane)) {
                out = lane;
                return true;
            }
        }
    }
    return check.Fail(place, "must be \"both\", \"player\" or \"rival\"");
}

// A [from, to] pair of seconds.
bool ReadValue(Check& check, const Json& v, const std::string& place, engine::Vector2& out) {
    // The shape is checked before anything else, because v[0] and v[1] below must exist.
    if (!v.is_array() || v.size() != 2) {
        return check.Fail(place, "must be a pair [from, to] of seconds");
    }
    float from = 0.f;
    float to = 0.f;
    if (!ReadValue(check, v[0], place + "[0]", from) || !ReadValue(check, v[1], place + "[1]", to)) {
        return false;
    }
    // Equal ends are allowed, so [0.5, 0.5] passes as a fixed delay, while [0.5, 0.2] and [0, 11]
    // are refused.
    if (from < 0.f || to < from || to > 10.f) {
        return check.Fail(place, "must satisfy 0 <= from <= to <= 10 s, but is [" + Num(from) + ", " +
                                     Num(to) + "]");
    }
    out = {from, to};
    return true;
}

} // namespace content

namespace {





// [SECTION] Level files ----------------------------------------------------------------------------

std::string Indexed(const char* list, size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// "track[4] (wall from 80 to 81)"
std::string Describe(const LevelDefinition& level, const TrackPiece& piece) {
    // The index is the distance from the start of level.track, so the piece must be an element of
    // that very vector. A copy of a piece would give a meaningless index.
    const size_t i = static_cast<size_t>(&piece - level.track.data());
    return Indexed("track", i) + " (" + TrackPieceKindName(piece.kind) + " from " + Num(piece.from) + " to " +
           Num(piece.to) + ")";
}

// The kind is read first because it decides which keys the piece may have. The fields follow, and
// the rules between fields come last. footGiven tells CheckObstacles whether it still has to work
// out the piece's y.
void ReadPiece(Check& check, const Json& value, const std::string& place, TrackPiece& piece,
               bool& footGiven) {
    TrackPieceKind kind = TrackPieceKind::Ground;
    // A value that is no object takes neither branch. It goes on as Ground, and the object reader
    // built below has to deal with it.
    if (value.is_object() && value.contains("kind")) {
        const Json& k = value["kind"];
        // A kind that is no string and a string that names no kind both become an empty optional,
        // so one message covers both.
        const auto parsed = k.is_string() ? ParseTrackPieceKind(k.get<std::string>()) : std::nullopt;
        if (!parsed) {
            check.Fail(place + ".kind",
                       "must be one of: ground, ramp, ice, water, airGap, wall, breakableWall");
            return;
        }
        kind = *parsed;
    } else if (value.is_object()) {
        check.Fail(place + ".kind", "is missing");
        return;
    }
    piece.kind = kind;
    // The reader is returned directly from each case, so only one is ever built, with the key list
    // of this kind. A key such as "toY" is listed for a ramp alone.
    auto reader = [&]() -> ObjectReader {
        switch (kind) {
        case TrackPieceKind::Ground:
        case TrackPieceKind::Ice:
            return ObjectReader(check, value, place,
                                {"note", "kind", "lane", "from", "to", "y", "thickness"});
        case TrackPieceKind::Ramp:
            return ObjectReader(check, value, place,
                                {"note", "kind", "lane", "from", "to", "y", "toY", "thickness"});
        case TrackPieceKind::Water:
        case TrackPieceKind::AirGap:
            return ObjectReader(check, value, place, {"note", "kind", "lane", "from", "to", "y", "depth"});
        case TrackPieceKind::Wall:
            return ObjectReader(check, value, place, {"note", "kind", "lane", "from", "to", "y", "height"});
        // The last kind leaves the switch and uses the return after it, so the lambda has a return
        // on every path.
        case TrackPieceKind::BreakableWall:
            break;
        }
        return ObjectReader(
            check, value, place,
            {"note", "kind", "lane", "from", "to", "y", "height", "pieceColumns", "pieceRows"});
    };
    ObjectReader r = reader();
    r.Optional("lane", piece.lane);
    r.Required("from", piece.from, kCourseX);
    r.Required("to", piece.to, kCourseX);
    // Later pieces and obstacles are measured against a surface, so its height is required. An
    // obstacle may leave it out and then takes the height of the ground under it.
    if (IsSurface(kind)) {
        r.Required("y", piece.y, kCourseY);
        footGiven = true;
    } else {
        footGiven = r.Optional("y", piece.y, kCourseY);
    }
    // Every piece starts out level, and only a ramp then reads its own end height. SamePlace
    // compares toY for all kinds, so it must be set for all of them.
    piece.toY = piece.y;
    if (kind == TrackPieceKind::Ramp) {
        r.Required("toY", piece.toY, kCourseY);
    }
    // These are asked for whatever the kind is. A piece without the key keeps the default of its
    // field, which is why the count rules below can run on every kind.
    r.Optional("thickness", piece.thickness, kSizeRange);
    r.Optional("depth", piece.depth, kSizeRange);
    r.Optional("height", piece.height, kSizeRange);
    r.Optional("pieceColumns", piece.pieceColumns);
    r.Optional("pieceRows", piece.pieceRows);
    // The rules below compare fields with each other, which makes sense only when all of them were
    // read.
    if (check.Failed()) {
        return;
    }
    // Written as a negated comparison so that equal ends fail too. HeightAt divides by to - from
    // and relies on this.
    if (!(piece.to > piece.from)) {
        check.Fail(r.PlaceOf("to"), "must be greater than from (" + Num(piece.from) + ")");
    } else if (piece.pieceColumns < 1 || piece.pieceColumns > kMaxWallPieces) {
        check.Fail(r.PlaceOf("pieceColumns"), "must be from 1 to " + std::to_string(kMaxWallPieces));
    } else if (piece.pieceRows < 1 || piece.pieceRows > kMaxWallPieces) {
        check.Fail(r.PlaceOf("pieceRows"), "must be from 1 to " + std::to_string(kMaxWallPieces));
    } else if (kind == TrackPieceKind::Ramp) {
        // The rise is taken without its sign. Over a length of 10, a change of 10 gives 45 degrees
        // and passes, while a change of 20 gives about 63.4 degrees and is refused.
        const float degrees =
            std::atan2(std::fabs(piece.toY - piece.y), piece.to - piece.from) * engine::math::kRad2Deg;
        if (degrees > kMaxRampDegrees) {
            check.Fail(place, "is " + Num(std::round(degrees * 10.f) / 10.f) +
                                  " degrees steep; racers cannot climb more than " + Num(kMaxRampDegrees) +
                                  " (make it longer)");
        }
    }
}

// A volume or point with an optional height given relative to the course.
struct Placed {
    // Kept beside the level, at the same index as its entry, because a default height in the
    // definition could not be told from one that was written in the file.
    bool yGiven = false;
};

// ReadList does not look at the returned value. It stops by asking check, so each failure has to
// be recorded there.
bool ReadZone(Check& check, const Json& value, const std::string& place, PerfectZoneDef& zone,
              Placed& placed) {
    ObjectReader r(
        check, value, place,
        {"note", "from", "to", "y", "height", "wantedType", "showTuto", "timeReactionMaxForPerfect", "lane"});
    r.Required("from", zone.from, kCourseX);
    r.Required("to", zone.to, kCourseX);
    placed.yGiven = r.Optional("y", zone.y, kCourseY);
    r.Optional("height", zone.height, kSizeRange);
    r.Required("wantedType", zone.wantedType);
    r.Optional("showTuto", zone.showTuto);
    r.Optional("timeReactionMaxForPerfect", zone.timeReactionMaxForPerfect, kSecondsRange);
    r.Optional("lane", zone.lane);
    if (check.Failed()) {
        return false;
    }
    if (!(zone.to > zone.from)) {
        return check.Fail(r.PlaceOf("to"), "must be greater than from (" + Num(zone.from) + ")");
    }
    return true;
}

// A coin is a point, so there is no from and to whose order would need checking.
bool ReadCoin(Check& check, const Json& value, const std::string& place, CoinDef& coin, Placed& placed) {
    ObjectReader r(check, value, place, {"note", "x", "y", "lane"});
    r.Required("x", coin.x, kCourseX);
    placed.yGiven = r.Optional("y", coin.y, kCourseY);
    r.Optional("lane", coin.lane);
    return !check.Failed();
}

// Follows the same steps as ReadZone: read the fields, stop on a failure, then compare from and
// to. The height is left for CheckPlacedThings when the file gives none.
bool ReadFlySwitch(Check& check, const Json& value, const std::string& place, FlySwitchDef& fly,
                   Placed& placed) {
    ObjectReader r(check, value, place, {"note", "from", "to", "y", "height", "flyDuration", "lane"});
    r.Required("from", fly.from, kCourseX);
    r.Required("to", fly.to, kCourseX);
    placed.yGiven = r.Optional("y", fly.y, kCourseY);
    r.Optional("height", fly.height, kSizeRange);
    r.Optional("flyDuration", fly.flyDuration, kSecondsRange);
    r.Optional("lane", fly.lane);
    if (check.Failed()) {
        return false;
    }
    if (!(fly.to > fly.from)) {
        return check.Fail(r.PlaceOf("to"), "must be greater than from (" + Num(fly.from) + ")");
    }
    return true;
}

// Null counts as not walkable, so the result of SurfaceAt can be passed in directly. Water and air
// gaps are surfaces too, but nothing may start, finish or stand on them.
bool Walkable(const TrackPiece* surface) {
    return surface != nullptr &&
           (surface->kind == TrackPieceKind::Ground || surface->kind == TrackPieceKind::Ramp ||
            surface->kind == TrackPieceKind::Ice);
}

// The surfaces of one lane follow each other without hole, overlap or step up, from behind the
// start to the end of the finish area.
bool CheckLaneSurfaces(Check& check, const LevelDefinition& level, Lane lane) {
    const std::string lanePlace = "track (lane " + LaneName(lane) + ")";
    // The list is sorted by from, so comparing each piece with the one before it is enough to find
    // every hole and overlap.
    const std::vector<const TrackPiece*> surfaces = level.SurfacesOf(lane);
    const float begin = level.startX - kSurfaceBehindStart;
    const float end = level.finish.x + level.finish.length;
    if (surfaces.empty()) {
        return check.Fail(lanePlace, "has no surface; the course needs ground from x=" + Num(begin) +
                                         " to x=" + Num(end));
    }
    // With the start at x=0 the first surface must begin at -2 or before. A first piece from -1 is
    // refused, and one from -1.9995 still counts as -2.
    if (surfaces.front()->from > begin + kJoinTolerance) {
        return check.Fail(lanePlace, "the course begins at x=" + Num(surfaces.front()->from) +
                                         " but must begin at x=" + Num(begin) + " or before (" +
                                         Num(kSurfaceBehindStart) + " behind the start)");
    }
    for (size_t i = 1; i < surfaces.size(); ++i) {
        const TrackPiece& prev = *surfaces[i - 1];
        const TrackPiece& next = *surfaces[i];
        // If the previous piece ends at 10, a next piece from 10.0005 is joined to it, one from
        // 10.5 leaves a hole and one from 9.5 overlaps.
        if (next.from > prev.to + kJoinTolerance) {
            return check.Fail(lanePlace, "no surface between x=" + Num(prev.to) + " (end of " +
                                             Describe(level, prev) + ") and x=" + Num(next.from) +
                                             "; use an airGap for a gap");
        }
        if (next.from < prev.to - kJoinTolerance) {
            return check.Fail(lanePlace, Describe(level, next) + " overlaps " + Describe(level, prev));
        }
        // Only a step up is refused. A drop between two pieces may have any height here.
        if (next.StartY() > prev.EndY() + kJoinTolerance) {
            return check.Fail(lanePlace, Describe(level, next) + " starts at y=" + Num(next.StartY()) +
                                             ", higher than " + Describe(level, prev) +
                                             " ends (y=" + Num(prev.EndY()) +
                                             "); a step up stops every racer for good, use a ramp");
        }
        // After a bank that ends at y=0, water at -0.2 passes and water at -0.1 does not. The rule
        // holds after any surface, so water that follows water must lie lower as well.
        if (next.kind == TrackPieceKind::Water && next.y > prev.EndY() - kWaterDrop + kJoinTolerance) {
            return check.Fail(lanePlace,
                              Describe(level, next) + " has its surface at y=" + Num(next.y) + ", not " +
                                  Num(kWaterDrop) + " or more below where " + Describe(level, prev) +
                                  " ends (y=" + Num(prev.EndY()) +
                                  "); racers must drop into water, the rival sees it only from above");
        }
        // The landing must be above the pit's floor. A gap at y=0 with depth 3 has its floor at
        // -3, so a next piece starting at -3 is refused and one at -2 passes. The step rule above
        // already limits the landing from the other side.
        if (prev.kind == TrackPieceKind::AirGap && next.StartY() <= prev.y - prev.depth + kJoinTolerance) {
            return check.Fail(lanePlace, Describe(level, next) + " starts at y=" + Num(next.StartY()) +
                                             ", not above the floor of the pit of " + Describe(level, prev) +
                                             " (y=" + Num(prev.y - prev.depth) + ")");
        }
    }
    if (surfaces.back()->to < end - kJoinTolerance) {
        return check.Fail(lanePlace, "the course ends at x=" + Num(surfaces.back()->to) +
                                         " but must reach x=" + Num(end) + ", the end of the finish area");
    }
    // When the start lies exactly on a join, SurfaceAt gives the piece ahead, so that is the one
    // which must be walkable.
    if (!Walkable(level.SurfaceAt(lane, level.startX))) {
        return check.Fail("start.x", "the start (x=" + Num(level.startX) +
                                         ") must be on ground, a ramp or ice in lane " + LaneName(lane));
    }
    // The finish area is walked on by the player's racer during the finish sequence.
    for (const TrackPiece* s : surfaces) {
        // A piece counts only if it reaches into the finish area by more than the tolerance. With
        // the finish at x=100, water from 90 to 100 merely touches it and passes, while water from
        // 90 to 101 is refused.
        if (s->to > level.finish.x + kJoinTolerance && s->from < end - kJoinTolerance && !Walkable(s)) {
            return check.Fail("finish", "the finish area (x=" + Num(level.finish.x) + " to " + Num(end) +
                                            ") must be on ground, a ramp or ice, but " + Describe(level, *s) +
                                            " is under it in lane " + LaneName(lane));
        }
    }
    return true;
}

// Both ends have the join tolerance. A point such as a coin is tested by passing its x twice.
bool Inside(const LevelDefinition& level, float from, float to) {
    return from >= level.startX - kJoinTolerance && to <= level.finish.x + kJoinTolerance;
}

std::string CourseRange(const LevelDefinition& level) {
    return "between the start (x=" + Num(level.startX) + ") and the finish line (x=" + Num(level.finish.x) +
           ")";
}

// A thing in both lanes takes its ground height from the player's lane. In an accepted level the
// choice makes no real difference, since CheckLanesAlike holds both courses to the same shape.
Lane FirstLane(Lane lane) {
    return lane == Lane::Rival ? Lane::Rival : Lane::Player;
}

// Besides checking, this fills in the missing heights of obstacles. footGiven[i] belongs to
// track[i], so the track must keep its file order until this has run.
bool CheckObstacles(Check& check, LevelDefinition& level, const std::vector<bool>& footGiven) {
    for (size_t i = 0; i < level.track.size(); ++i) {
        TrackPiece& piece = level.track[i];
        if (IsSurface(piece.kind)) {
            continue;
        }
        if (!Inside(level, piece.from, piece.to)) {
            return check.Fail(Describe(level, piece), "must stand " + CourseRange(level));
        }
        // A piece in both lanes is tested against the surfaces of each, because the lanes have not
        // yet been compared at this point.
        for (Lane lane : {Lane::Player, Lane::Rival}) {
            if (!InLane(piece.lane, lane)) {
                continue;
            }
            for (const TrackPiece* s : level.SurfacesOf(lane)) {
                // Touching is allowed. A wall from 80 to 81 may end where water begins at 81, but
                // not stand over water that begins at 80.5.
                if (s->to > piece.from + kJoinTolerance && s->from < piece.to - kJoinTolerance &&
                    !Walkable(s)) {
                    return check.Fail(Describe(level, piece), "must stand on ground, a ramp or ice, but " +
                                                                  Describe(level, *s) + " is under it");
                }
            }
        }
        if (!footGiven[i]) {
            // The optional holds a value here: CheckLaneSurfaces has found the lane covered from
            // behind the start to the end of the finish area, and Inside keeps the piece within
            // that. On a ramp the height is taken at the obstacle's front edge, not its middle.
            piece.y = *level.SurfaceHeightAt(FirstLane(piece.lane), piece.from);
            // ReadPiece copied toY from y before the height was known, so it has to follow, or
            // SamePlace would compare an old value.
            piece.toY = piece.y;
        }
    }
    return true;
}

// Pieces that begin at the same x are ordered by kind, so ground at 80 comes before a wall at 80
// in both lanes, whatever their order in the file. The comparison is exact on purpose: with a
// tolerance, "equal" would not carry over from piece to piece and the sort would have no valid
// order.
struct LanePieceOrder {
    bool operator()(const TrackPiece* a, const TrackPiece* b) const {
        return a->from != b->from ? a->from < b->from : static_cast<int>(a->kind) < static_cast<int>(b->kind);
    }
};

// Lane, thickness and the numbers of wall pieces are left out, so twins may differ in those.
bool SamePlace(const TrackPiece& a, const TrackPiece& b) {
    auto same = [](float x, float y) { return std::fabs(x - y) <= kJoinTolerance; };
    return a.kind == b.kind && same(a.from, b.from) && same(a.to, b.to) && same(a.y, b.y) &&
           same(a.toY, b.toY) && same(a.height, b.height) && same(a.depth, b.depth);
}

// Each racer meets every obstacle itself: the two lanes hold the same course.
bool CheckLanesAlike(Check& check, const LevelDefinition& level) {
    // The first list is the player's and the second the rival's. A piece in both lanes enters both
    // lists as the same pointer and so matches itself.
    std::array<std::vector<const TrackPiece*>, 2> lanes;
    for (const TrackPiece& piece : level.track) {
        if (InLane(piece.lane, Lane::Player)) {
            lanes[0].push_back(&piece);
        }
        if (InLane(piece.lane, Lane::Rival)) {
            lanes[1].push_back(&piece);
        }
    }
    for (auto& lane : lanes) {
        std::stable_sort(lane.begin(), lane.end(), LanePieceOrder{});
    }
    const size_t common = std::min(lanes[0].size(), lanes[1].size());
    // The loop goes one step past the shorter list, because that is where a surplus piece at the
    // end shows. With 5 and 4 pieces, step 4 finds the player's fifth piece and no rival piece.
    // With equal lists that step finds two nulls and returns success.
    for (size_t i = 0; i <= common; ++i) {
        const TrackPiece* player = i < lanes[0].size() ? lanes[0][i] : nullptr;
        const TrackPiece* rival = i < lanes[1].size() ? lanes[1][i] : nullptr;
        if (player == nullptr && rival == nullptr) {
            return true;
        }
        if (player != nullptr && rival != nullptr && SamePlace(*player, *rival)) {
            continue;
        }
        // Of two pieces that differ, the one that begins first is reported, and the player's on a
        // tie. A player's wall at 80 against a rival's at 90 is named as the piece that the
        // rival's lane lacks.
        const TrackPiece* extra =
            player != nullptr && (rival == nullptr || player->from <= rival->from) ? player : rival;
        const std::string missingLane = extra == player ? "rival" : "player";
        return check.Fail(Describe(level, *extra),
                          "lane " + missingLane +
                              " has no piece like it; both racers must meet the same course "
                              "(make the piece \"lane\": \"both\" or give lane " +
                              missingLane + " its twin)");
    }
    return true;
}

// A height given for a thing placed at `x` lies near the ground there: a racer can reach it.
bool NearTheGround(Check& check, const LevelDefinition& level, const std::string& place, Lane lane, float x,
                   float y) {
    // The lookup needs an x on the course, so callers test Inside before they call this. For a
    // zone or switch, x is its from.
    const float ground = *level.SurfaceHeightAt(FirstLane(lane), x);
    if (y < ground - kBelowGround || y > ground + kAboveGround) {
        return check.Fail(place, "must be from " + Num(ground - kBelowGround) + " to " +
                                     Num(ground + kAboveGround) + " (from " + Num(kBelowGround) +
                                     " below to " + Num(kAboveGround) + " above the ground at x=" + Num(x) +
                                     "), but is " + Num(y));
    }
    return true;
}

// Runs after the surface checks, since each height is measured from the ground. In each list the
// place along the course is tested first, then a given height is checked or a missing one is
// filled in.
bool CheckPlacedThings(Check& check, LevelDefinition& level, const std::vector<Placed>& zones,
                       const std::vector<Placed>& coins, const std::vector<Placed>& flies) {
    for (size_t i = 0; i < level.perfectZones.size(); ++i) {
        PerfectZoneDef& zone = level.perfectZones[i];
        if (!Inside(level, zone.from, zone.to)) {
            return check.Fail(Indexed("perfectZones", i), "must lie " + CourseRange(level));
        }
        if (zones[i].yGiven &&
            !NearTheGround(check, level, Indexed("perfectZones", i) + ".y", zone.lane, zone.from, zone.y)) {
            return false;
        }
        if (!zones[i].yGiven) {
            // Without a height the zone is set half a unit below the ground at its beginning:
            // ground at 2 gives 1.5.
            zone.y = *level.SurfaceHeightAt(FirstLane(zone.lane), zone.from) - 0.5f;
        }
    }
    for (size_t i = 0; i < level.coins.size(); ++i) {
        CoinDef& coin = level.coins[i];
        if (!Inside(level, coin.x, coin.x)) {
            return check.Fail(Indexed("coins", i) + ".x", "must lie " + CourseRange(level));
        }
        if (coins[i].yGiven &&
            !NearTheGround(check, level, Indexed("coins", i) + ".y", coin.lane, coin.x, coin.y)) {
            return false;
        }
        if (!coins[i].yGiven) {
            // A coin without a height hangs one unit above the ground at its x, so on a ramp it
            // follows the slope.
            coin.y = *level.SurfaceHeightAt(FirstLane(coin.lane), coin.x) + 1.f;
        }
    }
    for (size_t i = 0; i < level.flySwitches.size(); ++i) {
        FlySwitchDef& fly = level.flySwitches[i];
        if (!Inside(level, fly.from, fly.to)) {
            return check.Fail(Indexed("flySwitches", i), "must lie " + CourseRange(level));
        }
        if (flies[i].yGiven &&
            !NearTheGround(check, level, Indexed("flySwitches", i) + ".y", fly.lane, fly.from, fly.y)) {
            return false;
        }
        if (!flies[i].yGiven) {
            // Uses the same offset as the zones, measured at the switch's from even when the
            // ground rises or falls further along.
            fly.y = *level.SurfaceHeightAt(FirstLane(fly.lane), fly.from) - 0.5f;
        }
    }
    return true;
}

// Refuses a list longer than a level holds.
bool TooMany(Check& check, const char* key, const Json& list, size_t most) {
    // A list of exactly the permitted length passes. Callers ask this before they resize their
    // vectors, so an oversized list never causes that allocation.
    if (list.size() <= most) {
        return false;
    }
    check.Fail(key, "holds " + std::to_string(list.size()) + " entries; a level holds at most " +
                        std::to_string(most));
    return true;
}

// Reads one list of the level into out, with a Placed at the same index for each entry. The
// reading function is passed in, so all three lists share the limit and the stop at the first
// problem.
template <class T, class ReadOne>
void ReadList(Check& check, ObjectReader& top, const char* key, bool required, size_t most,
              std::vector<T>& out, std::vector<Placed>& placed, ReadOne readOne) {
    const Json* list = top.Array(key, required);
    // A null list leaves out empty, which is the normal result for an optional list that the file
    // does not have.
    if (list == nullptr || TooMany(check, key, *list, most)) {
        return;
    }
    // Both vectors get their full size first, so each entry is filled in place and keeps the index
    // it has in the file. Its messages and its Placed depend on that index.
    out.resize(list->size());
    placed.resize(list->size());
    for (size_t i = 0; i < list->size() && !check.Failed(); ++i) {
        readOne(check, (*list)[i], Indexed(key, i), out[i], placed[i]);
    }
}

// First reads all fields, then applies the course rules, which need the whole level. A failure may
// leave the level half filled, so the caller must drop it.
bool ParseLevel(Check& check, std::string_view text, const std::string& file, LevelDefinition& level) {
    Json root;
    if (!ParseText(check, text, root)) {
        return false;
    }
    level.file = file;
    ObjectReader top(check, root, "",
                     {"note", "lanes", "start", "finish", "track", "perfectZones", "coins", "flySwitches"});
    if (const Json* lanes = top.Object("lanes", false)) {
        ObjectReader r(check, *lanes, "lanes", {"note", "playerZ", "rivalZ", "width"});
        // The sideways positions of the lanes share the limits of the course's heights.
        r.Optional("playerZ", level.lanes.playerZ, kCourseY);
        r.Optional("rivalZ", level.lanes.rivalZ, kCourseY);
        r.Optional("width", level.lanes.width, kSizeRange);
        // The rival may be on either side of the player. Lanes of width 2 may have their middles 2
        // apart, where they just touch, but not 1.5.
        if (!check.Failed() && std::fabs(level.lanes.playerZ - level.lanes.rivalZ) < level.lanes.width) {
            check.Fail("lanes", "the lanes overlap: their middles are " +
                                    Num(std::fabs(level.lanes.playerZ - level.lanes.rivalZ)) +
                                    " apart but each is " + Num(level.lanes.width) + " wide");
        }
    }
    if (const Json* start = top.Object("start", true)) {
        ObjectReader r(check, *start, "start", {"note", "x"});
        r.Required("x", level.startX, kCourseX);
    }
    if (const Json* finish = top.Object("finish", true)) {
        ObjectReader r(check, *finish, "finish", {"note", "x", "length"});
        r.Required("x", level.finish.x, kCourseX);
        r.Optional("length", level.finish.length, kSizeRange);
        // The finish is compared with the start, so "start" has to be read before it. A finish on
        // the start itself is refused.
        if (!check.Failed() && level.finish.x <= level.startX) {
            check.Fail("finish.x", "must be after the start (x=" + Num(level.startX) + ")");
        }
    }
    std::vector<bool> footGiven;
    if (const Json* track = top.Array("track", true);
        track != nullptr && !TooMany(check, "track", *track, kMaxTrackPieces)) {
        level.track.resize(track->size());
        footGiven.resize(track->size());
        for (size_t i = 0; i < track->size() && !check.Failed(); ++i) {
            // An element of vector<bool> is a proxy and cannot be bound to bool&, so the answer
            // goes through a local variable.
            bool given = false;
            ReadPiece(check, (*track)[i], Indexed("track", i), level.track[i], given);
            footGiven[i] = given;
        }
    }
    std::vector<Placed> zones;
    std::vector<Placed> coins;
    std::vector<Placed> flies;
    ReadList(check, top, "perfectZones", false, kMaxPerfectZones, level.perfectZones, zones, ReadZone);
    ReadList(check, top, "coins", false, kMaxCoins, level.coins, coins, ReadCoin);
    ReadList(check, top, "flySwitches", false, kMaxFlySwitches, level.flySwitches, flies, ReadFlySwitch);
    // The rules below look up surfaces and use their heights without testing for a missing one, so
    // they must not run on a level that was only partly read.
    if (check.Failed()) {
        return false;
    }
    // The order matters. Both lanes must be covered by surfaces before obstacles and placed things
    // ask for ground heights. CheckObstacles must run before CheckLanesAlike, because it fills in
    // the heights compared there: a wall without "y" then matches a twin whose "y" was written
    // out.
    return CheckLaneSurfaces(check, level, Lane::Player) && CheckLaneSurfaces(check, level, Lane::Rival) &&
           CheckObstacles(check, level, footGiven) && CheckLanesAlike(check, level) &&
           CheckPlacedThings(check, level, zones, coins, flies);
}

// [SECTION] Tuning file ----------------------------------------------------------------------------

void ReadForm(Check& check, const Json& value, const std::string& place, CharacterType type,
              FormTuning& form) {
    const bool flyer = type == CharacterType::fly;
    // The accepted keys are listed here and read through the table below, so a new value has to be
    // added in both places. Only the flying form lists speedOnTouchTop.
    ObjectReader r = flyer ? ObjectReader(check, value, place,
                                          {"note", "defaultSpeed", "rampSpeed", "waterSpeed", "iceSpeed",
                                           "yGravity", "groundRayLength", "speedOnTouchTop"})
                           : ObjectReader(check, value, place,
                                          {"note", "defaultSpeed", "rampSpeed", "waterSpeed", "iceSpeed",
                                           "yGravity", "groundRayLength"});
    // One row of the table: the key in the file, where its number goes, whether it must be there,
    // and its limits. The pointer leads into the caller's form, so reading a row fills the form
    // directly.
    struct Value {
        const char* key;
        float* out;
        bool required;
        content::Range range;
    };
    const std::array<Value, 7> values{{{"defaultSpeed", &form.defaultSpeed, true, kSpeedRange},
                                       {"rampSpeed", &form.rampSpeed, true, kSpeedRange},
                                       {"waterSpeed", &form.waterSpeed, true, kSpeedRange},
                                       {"iceSpeed", &form.iceSpeed, true, kSpeedRange},
                                       {"yGravity", &form.yGravity, false, kGravityRange},
                                       {"groundRayLength", &form.groundRayLength, false, kRayRange},
                                       {"speedOnTouchTop", &form.speedOnTouchTop, flyer, kSpeedRange}}};
    for (const Value& v : values) {
        // Other forms skip this row altogether and keep the default of the field.
        if (!flyer && std::string_view(v.key) == "speedOnTouchTop") {
            continue;
        }
        if (v.required) {
            r.Required(v.key, *v.out, v.range);
        } else {
            r.Optional(v.key, *v.out, v.range);
        }
    }
}

bool ParseTuning(Check& check, std::string_view text, RaceTuning& tuning) {
    Json root;
    if (!ParseText(check, text, root)) {
        return false;
    }
    ObjectReader top(check, root, "", {"note", "forms", "rivalReactionDelays"});
    if (const Json* forms = top.Object("forms", true)) {
        // These keys must match what CharacterTypeName gives for the first kBehaviourFormCount
        // values. The form names "climb" and "luge" are not among them and have no tuning here.
        ObjectReader r(check, *forms, "forms", {"note", "muscle", "fly", "sprint", "patin", "swim"});
        for (int i = 0; i < kBehaviourFormCount && !check.Failed(); ++i) {
            // The number of the form is also its index in tuning.forms. RaceTuning::Form looks it
            // up in the same way, so the two must stay in step.
            const auto type = static_cast<CharacterType>(i);
            const std::string name = CharacterTypeName(type);
            if (const Json* form = r.Object(name, true)) {
                ReadForm(check, *form, "forms." + name, type, tuning.forms[static_cast<size_t>(i)]);
            }
        }
    }
    if (const Json* delays = top.Object("rivalReactionDelays", true)) {
        ObjectReader r(check, *delays, "rivalReactionDelays", {"note", "Easy", "Medium", "Hard"});
        for (int i = 0; i < kAiDifficultyCount && !check.Failed(); ++i) {
            const std::string name = AiDifficultyName(static_cast<AiDifficulty>(i));
            if (const Json* one = r.Object(name, true)) {
                ObjectReader d(check, *one, "rivalReactionDelays." + name, {"note", "notLeading", "leading"});
                RivalReactionDelays& out = tuning.rivalReactionDelays[static_cast<size_t>(i)];
                // Despite the field names, these are not the lower and upper end of one interval.
                // Each holds its own [from, to] pair: the first for a rival that is not leading,
                // the second for one that is.
                d.Required("notLeading", out.reactionIntervalMin);
                d.Required("leading", out.reactionIntervalMax);
            }
        }
    }
    return !check.Failed();
}

} // namespace

// --- Public ---------------------------------------------------------------------------------------

std::string TrackPieceKindName(TrackPieceKind kind) {
    // The position in this list is the number of the kind, so the order must follow the enum. The
    // words are also the ones accepted in level files, so changing one changes the file format.
    static constexpr std::array<std::string_view, kTrackPieceKindCount> kNames{
        "ground", "ramp", "ice", "water", "airGap", "wall", "breakableWall"};
    const int value = static_cast<int>(kind);
    // A value outside the enum is printed as its number, so a message can still be built from it.
    return value >= 0 && value < kTrackPieceKindCount ? std::string(kNames[static_cast<size_t>(value)])
                                                      : std::to_string(value);
}

// Searches through TrackPieceKindName, so reading and printing cannot drift apart. The match is
// exact: "airGap" is found and "airgap" is not.
std::optional<TrackPieceKind> ParseTrackPieceKind(std::string_view name) {
    for (int i = 0; i < kTrackPieceKindCount; ++i) {
        if (TrackPieceKindName(static_cast<TrackPieceKind>(i)) == name) {
            return static_cast<TrackPieceKind>(i);
        }
    }
    return std::nullopt;
}

std::string LaneName(Lane lane) {
    switch (lane) {
    case Lane::Both:
        return "both";
    case Lane::Player:
        return "player";
    case Lane::Rival:
        return "rival";
    }
    // Reached only by a value outside the enum, which is then shown as its number.
    return std::to_string(static_cast<int>(lane));
}

// A ramp from x=10 to 20 that rises from 0 to 5 gives at x=14 the share 0.4 and so the height 2.
// The x is not limited to the piece here; SurfaceHeightAt does that before it calls.
float TrackPiece::HeightAt(float x) const {
    if (kind != TrackPieceKind::Ramp) {
        return y;
    }
    return engine::math::Lerp(y, toY, (x - from) / (to - from));
}

// The pointers lead into track, so they hold only while the level lives and its track is not
// resized. The list is built and sorted anew on each call, so a caller that asks often should keep
// the result.
std::vector<const TrackPiece*> LevelDefinition::SurfacesOf(Lane lane) const {
    std::vector<const TrackPiece*> surfaces;
    for (const TrackPiece& piece : track) {
        if (IsSurface(piece.kind) && InLane(piece.lane, lane)) {
            surfaces.push_back(&piece);
        }
    }
    std::stable_sort(surfaces.begin(), surfaces.end(), LanePieceOrder{});
    return surfaces;
}

// The counterpart of SurfacesOf: each piece of a lane is in exactly one of the two lists. The
// order and the lifetime of the pointers are the same.
std::vector<const TrackPiece*> LevelDefinition::ObstaclesOf(Lane lane) const {
    std::vector<const TrackPiece*> obstacles;
    for (const TrackPiece& piece : track) {
        if (!IsSurface(piece.kind) && InLane(piece.lane, lane)) {
            obstacles.push_back(&piece);
        }
    }
    std::stable_sort(obstacles.begin(), obstacles.end(), LanePieceOrder{});
    return obstacles;
}

// Gives null when no surface of the lane reaches x. Each call builds the lane's sorted list again
// through SurfacesOf.
const TrackPiece* LevelDefinition::SurfaceAt(Lane lane, float x) const {
    const TrackPiece* found = nullptr;
    // In order of x, so the later of two joined pieces wins at the join: a racer walks onto it.
    for (const TrackPiece* s : SurfacesOf(lane)) {
        // The tolerance at both ends closes the tiny holes that CheckLaneSurfaces lets pass, so an
        // x between two joined pieces still finds one.
        if (x >= s->from - kJoinTolerance && x <= s->to + kJoinTolerance) {
            found = s;
        }
    }
    return found;
}

std::optional<float> LevelDefinition::SurfaceHeightAt(Lane lane, float x) const {
    const TrackPiece* s = SurfaceAt(lane, x);
    if (s == nullptr) {
        return std::nullopt;
    }
    // SurfaceAt also accepts an x slightly outside the piece. Clamping it keeps a ramp from being
    // asked beyond its ends: at x=20.0005 a ramp that ends at 20 gives its end height.
    return s->HeightAt(std::clamp(x, s->from, s->to));
}

// Parses into a local level and moves it out only on success, so a failure leaves out as it was.
// error is written only on failure.
bool ParseLevelDefinition(std::string_view json, const std::string& file, LevelDefinition& out,
                          std::string& error) {
    Check check(file);
    LevelDefinition level;
    if (!ParseLevel(check, json, file, level)) {
        error = check.Error();
        return false;
    }
    out = std::move(level);
    return true;
}

// The path also serves as the file name in messages. A failed read skips the parsing, so error
// then tells of the reading problem and out is untouched.
bool ReadLevelDefinition(const std::string& path, LevelDefinition& out, std::string& error) {
    std::string text;
    return content::ReadTextFile(path, text, error) && ParseLevelDefinition(text, path, out, error);
}

// The reference leads into this object and must not outlive it. A form without behaviour of its
// own throws, since the array has no entry for it.
const FormTuning& RaceTuning::Form(CharacterType type) const {
    if (!HasOwnBehaviour(type)) {
        throw std::out_of_range("type");
    }
    return forms[static_cast<size_t>(type)];
}

// The range is tested on the plain number, so a value cast from a wrong integer throws instead of
// reading outside the array.
const RivalReactionDelays& RaceTuning::ReactionDelays(AiDifficulty difficulty) const {
    const int value = static_cast<int>(difficulty);
    if (value < 0 || value >= kAiDifficultyCount) {
        throw std::out_of_range("difficulty");
    }
    return rivalReactionDelays[static_cast<size_t>(value)];
}

// As with levels, a local copy takes the values and replaces out only when the whole file was
// accepted. A failed load therefore never mixes old and new tuning.
bool ParseRaceTuning(std::string_view json, const std::string& file, RaceTuning& out, std::string& error) {
    Check check(file);
    RaceTuning tuning;
    if (!ParseTuning(check, json, tuning)) {
        error = check.Error();
        return false;
    }
    out = tuning;
    return true;
}

// Reading and parsing share one error text, and the first step that fails fills it.
bool ReadRaceTuning(const std::string& path, RaceTuning& out, std::string& error) {
    std::string text;
    return content::ReadTextFile(path, text, error) && ParseRaceTuning(text, path, out, error);
}

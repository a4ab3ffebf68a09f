#pragma once
// One level's course as authored data (content/levels/Level<k>.json, one file per row k of the
// level table): the terrain, the obstacles, the perfect-switch zones, the coins, the rival's fly
// switches, the start and the finish. The scene builder makes the level's scene objects from it;
// nothing here knows scenes or physics.
//
// Coordinates are world units: x along the course (both racers run towards +x), y up, z across.
// The two racers run side by side, each in its own lane of the same course.
//
// File format (every object may also hold a "note" text for the designer, which is not read):
//   {"lanes": {"playerZ": z, "rivalZ": z, "width": w},    optional, defaults in LaneLayout
//    "start": {"x": x},
//    "finish": {"x": x, "length": l},                    length optional, default in FinishDef
//    "track": [piece, ...],
//    "perfectZones": [zone, ...],                        optional, and so are the two below
//    "coins": [coin, ...],
//    "flySwitches": [flySwitch, ...]}
//   piece     = {"kind": name of TrackPieceKind in lower camel case ("ground", "ramp", "ice",
//                "water", "airGap", "wall", "breakableWall"), "lane": "both" | "player" | "rival"
//                (optional, "both"), "from": x, "to": x, and the fields of its kind (TrackPiece)}
//   zone      = {"from", "to", "wantedType": form name ("fly"), "y", "height", "showTuto",
//                "timeReactionMaxForPerfect", "lane"}   (PerfectZoneDef)
//   coin      = {"x", "y", "lane"}                      (CoinDef)
//   flySwitch = {"from", "to", "y", "height", "flyDuration", "lane"}   (FlySwitchDef)
// Fields marked "optional" below may be left out and take the value shown; all others are
// required. An unknown field is refused, since a misspelt name would otherwise be a silent default.
//
// Checked when read; a file that breaks a rule is refused with "<file>: <place>: <problem>"
// ("content/levels/Level3.json: track[7].to: must be greater than from (84)"):
//  - every range has from < to; every x lies from -1000 to 10000 and every y and z from -100 to
//    100; every size is above 0 and at most 50, every duration above 0 and at most 60 s;
//  - a level holds at most 256 track pieces, 256 coins, 64 perfect zones and 64 fly switches;
//  - a height given for a coin, zone or fly switch lies from 5 below to 20 above the ground
//    under it;
//  - in each lane the surfaces (ground, ramp, ice, water, airGap) follow each other without hole
//    or overlap from 2 units behind the start to the end of the finish area;
//  - no surface starts higher than the previous one ends (a step up stops every racer for good;
//    a ramp climbs), ramps are at most 60 degrees steep, a water surface lies 0.2 or more below
//    the bank before it, and the surface after an air gap starts above the pit's floor;
//  - the start and the finish area lie on ground, ramp or ice, walls and breakable walls on ground,
//    ramp or ice, and every obstacle, zone, coin and fly switch between the start and the finish;
//  - both lanes meet the same obstacles (same kinds at the same places), so neither racer is
//    favoured.

#include "game/levels/CharacterType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TrackPieceKind : int32_t {
    // Surfaces: together they make the course under each lane, one after another.
    Ground = 0, // flat walkable ground (layer "Ground"): sprint's terrain
    Ramp = 1,   // sloped ground (layer "Ground")
    Ice = 2,    // flat ground tagged "Ice": the skater's (patin) terrain
    Water = 3,  // a basin of water: the swimmer's terrain
    AirGap = 4, // no ground: a pit that only the flyer crosses
    // Obstacles: they stand on a surface.
    Wall = 5,          // a solid wall (layer "Wall") that only the flyer passes, by rising
    BreakableWall = 6, // a wall of pieces (layer "Destructible") that the breaker (muscle) blows apart
};
inline constexpr int kTrackPieceKindCount = 7;

// "ground", "ramp", ... as in the files; the integer as text for a value outside the enumeration.
std::string TrackPieceKindName(TrackPieceKind kind);
std::optional<TrackPieceKind> ParseTrackPieceKind(std::string_view name);
inline bool IsSurface(TrackPieceKind kind) {
    return static_cast<int>(kind) <= static_cast<int>(TrackPieceKind::AirGap);
}

// Which racer's lane a piece is in. Static pieces (surfaces, walls, water, zones, fly switches) with
// `Both` span both lanes as one object; pieces a racer changes (breakable walls, coins) with `Both`
// are made once in each lane, so that each racer breaks its own wall and takes its own coin.
enum class Lane : int32_t { Both = 0, Player = 1, Rival = 2 };
std::string LaneName(Lane lane); // "both", "player", "rival"
inline bool InLane(Lane pieceLane, Lane lane) {
    return pieceLane == Lane::Both || pieceLane == lane;
}

struct LaneLayout {
    float playerZ = 0.f; // z of the middle of the player's lane
    float rivalZ = 3.f;  // z of the middle of the rival's lane
    float width = 2.5f;  // width of each lane; a `Both` piece spans both lanes' widths
};

// One piece of the course. Which fields a kind reads (the others keep their defaults, and the
// file may not hold them):
//   Ground, Ice     from, to, y, thickness
//   Ramp            from, to, y, toY, thickness
//   Water           from, to, y, depth
//   AirGap          from, to, y, depth
//   Wall            from, to, y, height
//   BreakableWall   from, to, y, height, pieceColumns, pieceRows
struct TrackPiece {
    TrackPieceKind kind = TrackPieceKind::Ground;
    Lane lane = Lane::Both; // optional
    float from = 0.f;       // x where the piece begins
    float to = 0.f;         // x where it ends; greater than from
    // Ground, Ice: height of the top. Ramp: height of the top at `from`. Water: height of the
    // surface (layer "Water"), below the bank before it so that racers drop in (the rival's water
    // ray, cast down from its feet, sees the surface only from above); the basin and a trigger
    // volume tagged "Water" fill `depth` below it, and the way out is a ramp starting at or below
    // the surface (a swimmer floats 0.05 under it). AirGap: height of the rim; the pit's
    // floor (ground) is `depth` below it and its faces are walls, so that a racer that falls in
    // can fly out. Wall, BreakableWall: height of the foot; optional, by default the height of the
    // surface under `from`.
    float y = 0.f;
    float toY = 0.f;       // Ramp: height of the top at `to`. Other kinds: set to y when read
    float thickness = 1.f; // Ground, Ice, Ramp: thickness of the slab under the top; optional
    float depth = 3.f;     // Water: depth of the basin. AirGap: depth of the pit; optional
    float height = 4.f;    // Wall, BreakableWall: height above the foot; optional
    int pieceColumns = 2;  // BreakableWall: pieces across the lane (z), 1 to 8; optional
    int pieceRows = 4;     // BreakableWall: pieces stacked up (y), 1 to 8; optional

    float StartY() const { return y; }
    float EndY() const { return kind == TrackPieceKind::Ramp ? toY : y; }
    // Height of the top at x within [from, to] (a ramp interpolates).
    float HeightAt(float x) const;
};

// A perfect-switch zone: a trigger volume before a change of terrain. A switch to `wantedType`
// within `timeReactionMaxForPerfect` seconds spent inside gives a speed boost. Only the player
// arms a zone.
struct PerfectZoneDef {
    float from = 0.f; // x range of the volume
    float to = 0.f;
    float y = 0.f;      // bottom; optional, by default 0.5 below the surface at `from`
    float height = 3.f; // optional
    CharacterType wantedType = CharacterType::muscle;
    bool showTuto = false;                  // runs the form-switch tutorial; first level only; optional
    float timeReactionMaxForPerfect = 0.5f; // seconds; optional
    Lane lane = Lane::Both;                 // optional
};

// A coin pays one unit of hard currency to the player who touches it.
struct CoinDef {
    float x = 0.f;
    float y = 0.f;          // optional, by default 1 above the surface at x
    Lane lane = Lane::Both; // optional
};

// A trigger volume that makes the rival fly for `flyDuration` seconds (placed before air gaps,
// which the rival's rays do not see). The player's racer ignores it.
struct FlySwitchDef {
    float from = 0.f; // x range of the volume
    float to = 0.f;
    float y = 0.f;           // bottom; optional, by default 0.5 below the surface at `from`
    float height = 3.f;      // optional
    float flyDuration = 2.f; // seconds; optional
    Lane lane = Lane::Both;  // optional
};

// The finish: the line (marker "EndLevel"/"EndLevelLine") at x, a trigger volume from x to
// x + length across both lanes (the first racer inside wins), and the finish centre (where the
// player's racer is walked to) in its middle, on the surface.
struct FinishDef {
    float x = 0.f;
    float length = 8.f; // optional
};

struct LevelDefinition {
    std::string file; // the file it was read from, for messages
    LaneLayout lanes;
    float startX = 0.f; // both racers start here, each on the surface of its lane
    FinishDef finish;
    std::vector<TrackPiece> track; // in file order
    std::vector<PerfectZoneDef> perfectZones;
    std::vector<CoinDef> coins;
    std::vector<FlySwitchDef> flySwitches;

    // The surfaces under `lane` (Player or Rival), in order of x.
    std::vector<const TrackPiece*> SurfacesOf(Lane lane) const;
    // The obstacles (walls, breakable walls) in `lane`, in order of x.
    std::vector<const TrackPiece*> ObstaclesOf(Lane lane) const;
    // Height of the course surface of `lane` at x (at a join, that of the piece starting there);
    // none outside the surfaces.
    std::optional<float> SurfaceHeightAt(Lane lane, float x) const;
    // The surface of `lane` under x (at a join, the piece starting there); nullptr outside.
    const TrackPiece* SurfaceAt(Lane lane, float x) const;
};

// Parses the text of a level file; `file` names it in messages. On success fills `out`; otherwise
// returns false with `error` and leaves `out` as it was.
bool ParseLevelDefinition(std::string_view json, const std::string& file, LevelDefinition& out,
                          std::string& error);
bool ReadLevelDefinition(const std::string& path, LevelDefinition& out, std::string& error);

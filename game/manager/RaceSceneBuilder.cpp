// The race scenes assembled by code.
//
// [SECTION] Helpers
// [SECTION] Level objects
// [SECTION] Racers, cameras and the race manager
// [SECTION] Scenes
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceAdminTools.h"

#include "game/view/RaceLook.h"
#include "game/view/RaceSounds.h"

#include "game/manager/CanvasManager.h"
#include "game/manager/Coin.h"
#include "game/manager/Destructables.h"
#include "game/manager/EndLevel.h"
#include "game/manager/GameManager.h"
#include "game/manager/HudBuilder.h"
#include "game/manager/LevelManager.h"
#include "game/manager/PerfectTrigger.h"
#include "game/manager/RaceSceneObjects.h"
#include "game/manager/UIManager.h"

#include "game/race/AiController.h"
#include "game/race/AiFlySwitch.h"
#include "game/race/Controller.h"
#include "game/race/RacerBuilder.h"
#include "game/race/RacerPresentation.h"

#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/ui/CoreUIManager.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

using engine::GameObject;
using engine::Scene;
using engine::Transform;
using engine::Vector3;

namespace {

// [SECTION] Helpers -------------------------------------------------------------------------------

constexpr float kWaterSurfaceThickness = 0.1f;
constexpr float kPitFaceThickness = 0.2f;
constexpr float kFloorThickness = 1.f;
// How far a basin's end wall reaches up into the slab beside it, so that no gap is left between.
constexpr float kFaceOverlap = 0.1f;
// The top of a basin's wall at the way out, below the surface, and how far it reaches under the
// ramp out.
constexpr float kExitWallBelowSurface = 0.7f;
constexpr float kExitWallUnderRamp = 0.15f;
// The finish volume, from its surface up: as high as a flyer can climb in a race (it rises all the
// time, 4 units a second, for at most the race's time cap), so that no racer passes over the
// finish and off the end of the course.
constexpr float kTriggerHeight = 1000.f;
constexpr float kCoinRadius = 0.5f;
constexpr float kCoinSpin = 180.f;
// Pieces of a wall do not touch each other, so that they start at rest, nor what stands against the
// wall's faces (the perfect zone that starts where a wall ends would hear every piece at every step).
constexpr float kPieceGap = 0.02f;

int Layer(const char* name) {
    return engine::LayerMask::NameToLayer(name);
}

// An empty object named after the effect: what the renderer would draw (the game draws nothing).
engine::Template EffectTemplate(std::string name) {
    // The name is moved into the lambda, so the template stays valid after the caller's string is
    // gone and each call makes a new object.
    return [name = std::move(name)](Scene& scene, Transform* parent) -> GameObject& {
        return scene.CreateGameObject(name, parent);
    };
}

// The position is relative to the parent, so the builders below give offsets from the parent's own
// origin, not track coordinates, once they nest deeper than the level root.
GameObject& Child(Scene& scene, const std::string& name, GameObject& parent,
                  const Vector3& localPosition = Vector3(0.f)) {
    GameObject& child = scene.CreateGameObject(name, &parent.GetTransform());
    child.GetTransform().SetLocalPosition(localPosition);
    return child;
}

engine::BoxCollider& Box(GameObject& object, const Vector3& center, const Vector3& size,
                         bool trigger = false) {
    auto& box = object.AddComponent<engine::BoxCollider>();
    box.SetCenter(center);
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return box;
}

// z middle and width of what a piece of `lane` covers: both lanes as one for Lane::Both.
struct LaneSpan {
    float z;
    float width;
};
// With lanes at z -2 and 2 and a width of 3, Both gives z 0 and width 4 + 3 = 7, from the outer
// edge of one lane to that of the other. The absolute value lets the lanes come in either order.
LaneSpan SpanOf(const LaneLayout& lanes, Lane lane) {
    switch (lane) {
    case Lane::Player:
        return {lanes.playerZ, lanes.width};
    case Lane::Rival:
        return {lanes.rivalZ, lanes.width};
    case Lane::Both:
        break;
    }
    return {(lanes.playerZ + lanes.rivalZ) * 0.5f, std::fabs(lanes.rivalZ - lanes.playerZ) + lanes.width};
}
// Picks the one lane whose surface is sampled for a piece; Both counts as the player's.
Lane FirstLane(Lane lane) {
    return lane == Lane::Rival ? Lane::Rival : Lane::Player;
}

// [SECTION] Level objects -------------------------------------------------------------------------

void BuildSlab(Scene& scene, GameObject& root, const TrackPiece& piece, const LaneSpan& span,
               const char* name, bool ice) {
    // piece.y is the height of the top face, so the box centre lies half a thickness lower: from
    // 10 to 20 at y 0 and 1 thick, the centre is (15, -0.5) and the box reaches from -1 to 0.
    GameObject& slab =
        Child(scene, name, root, {(piece.from + piece.to) * 0.5f, piece.y - piece.thickness * 0.5f, span.z});
    slab.SetLayer(Layer("Ground"));
    if (ice) {
        slab.SetTag("Ice");
    }
    Box(slab, Vector3(0.f), {piece.to - piece.from, piece.thickness, span.width});
}

void BuildRamp(Scene& scene, GameObject& root, const TrackPiece& piece, const LaneSpan& span) {
    const float dx = piece.to - piece.from;
    const float dy = piece.toY - piece.y;
    const float angle = std::atan2(dy, dx);
    // The box is as long as the slope, not its run: 4 along and 3 up give a length of 5.
    const float length = std::hypot(dx, dy);
    const Vector3 normal{-std::sin(angle), std::cos(angle), 0.f};
    const Vector3 topMiddle{(piece.from + piece.to) * 0.5f, (piece.y + piece.toY) * 0.5f, span.z};
    // The centre goes half a thickness back along the slope's normal, not straight down; otherwise
    // the top face would miss both end points. For a 4 by 3 ramp 1 thick the normal is (-0.6,
    // 0.8), which moves the centre by (0.3, -0.4).
    GameObject& ramp = Child(scene, "Ramp", root, topMiddle - normal * (piece.thickness * 0.5f));
    // Turned about z so that its local x runs up the slope: its top face joins (from, y) to (to, toY).
    ramp.GetTransform().SetLocalRotation(glm::angleAxis(angle, Vector3(0.f, 0.f, 1.f)));
    ramp.SetLayer(Layer("Ground"));
    Box(ramp, Vector3(0.f), {length, piece.thickness, span.width});
}

void BuildWater(Scene& scene, GameObject& root, const LevelDefinition& level, const TrackPiece& piece,
                const LaneSpan& span) {
    const float middle = (piece.from + piece.to) * 0.5f;
    const float length = piece.to - piece.from;
    GameObject& water = Child(scene, "Water", root, {middle, piece.y, span.z});
    // The surface the water rays hit: solid, so that no trigger notice comes from it.
    GameObject& surface = Child(scene, "Surface", water, {0.f, -kWaterSurfaceThickness * 0.5f, 0.f});
    surface.SetLayer(Layer("Water"));
    Box(surface, Vector3(0.f), {length, kWaterSurfaceThickness, span.width});
    // The volume the behaviours swim in.
    GameObject& volume = Child(scene, "Volume", water, {0.f, -piece.depth * 0.5f, 0.f});
    volume.SetLayer(Layer("Ignore Raycast"));
    volume.SetTag("Water");
    Box(volume, Vector3(0.f), {length, piece.depth, span.width}, true);
    GameObject& floor = Child(scene, "Floor", water, {0.f, -piece.depth - kFloorThickness * 0.5f, 0.f});
    floor.SetLayer(Layer("Ground"));
    Box(floor, Vector3(0.f), {length, kFloorThickness, span.width});
    // The basin's ends are walls from its floor up to the slab beside it (the bank before, the
    // ramp out after): without them a racer deep in the water would pass under that slab and out of
    // the course. The wall at the way out reaches up to kExitWallBelowSurface under the surface, so
    // that what sinks onto it rises to float over the ramp's foot, and a little under the ramp, so
    // that no gap is left beside the ramp's slanted end; both stay out of the rival's wall ray
    // (never that deep below its feet, which the plunge takes no lower).
    const Lane lane = FirstLane(piece.lane);
    auto face = [&](const char* name, float from, float to, const TrackPiece* beside, float joinX, bool exit) {
        if (beside == nullptr || beside->kind == TrackPieceKind::Water || beside->kind == TrackPieceKind::AirGap) {
            return;
        }
        float top = beside->HeightAt(joinX) - beside->thickness + kFaceOverlap - piece.y;
        if (exit) {
            top = std::max(top, -kExitWallBelowSurface);
        }
        const float bottom = -piece.depth;
        if (top <= bottom) {
            return;
        }
        GameObject& wall = Child(scene, name, water, {(from + to) * 0.5f, (top + bottom) * 0.5f, 0.f});
        wall.SetLayer(Layer("Wall"));
        Box(wall, Vector3(0.f), {to - from, top - bottom, span.width});
    };
    const float half = length * 0.5f;
    face("FaceBefore", -half, -half + kPitFaceThickness, level.SurfaceAt(lane, piece.from - 0.01f), piece.from,
         false);
    face("FaceAfter", half - kPitFaceThickness, half + kExitWallUnderRamp, level.SurfaceAt(lane, piece.to),
         piece.to, true);
}

void BuildAirGap(Scene& scene, GameObject& root, const LevelDefinition& level, const TrackPiece& piece,
                 const LaneSpan& span) {
    const float floorY = piece.y - piece.depth;
    // The gap's origin is at the pit's bottom, so the walls' heights are counted up from there.
    GameObject& gap = Child(scene, "AirGap", root, {(piece.from + piece.to) * 0.5f, floorY, span.z});
    GameObject& floor = Child(scene, "Floor", gap, {0.f, -kFloorThickness * 0.5f, 0.f});
    floor.SetLayer(Layer("Ground"));
    Box(floor, Vector3(0.f), {piece.to - piece.from, kFloorThickness, span.width});
    // The pit's faces are walls: a racer that fell in stands at the far one until it flies out.
    const Lane lane = FirstLane(piece.lane);
    // The rims come from the neighbouring surfaces, since the track may go on higher or lower than
    // before. The near side is sampled just short of the gap, on what comes before it. Where there
    // is no surface, piece.y is used.
    const float before = level.SurfaceHeightAt(lane, piece.from - 0.01f).value_or(piece.y);
    const float after = level.SurfaceHeightAt(lane, piece.to).value_or(piece.y);
    const float half = (piece.to - piece.from) * 0.5f;
    auto face = [&](const char* name, float x, float top) {
        // With the gap at y 0, 4 deep, and the far side at 2, the bottom is -4 and the far wall is
        // 6 high, centred 3 above the bottom. A rim at or below the bottom gets no wall, as the
        // box would have no height.
        const float height = top - floorY;
        if (height <= 0.f) {
            return;
        }
        GameObject& wall = Child(scene, name, gap, {x, height * 0.5f, 0.f});
        wall.SetLayer(Layer("Wall"));
        Box(wall, Vector3(0.f), {kPitFaceThickness, height, span.width});
    };
    // Shifted inwards by half a wall, so that the faces stay within the gap: 10 long, the first
    // covers -5 to -4.8.
    face("FaceBefore", -half + kPitFaceThickness * 0.5f, before);
    face("FaceAfter", half - kPitFaceThickness * 0.5f, after);
}

void BuildWall(Scene& scene, GameObject& root, const TrackPiece& piece, const LaneSpan& span) {
    // Unlike for a slab, piece.y is the wall's foot, so the centre is half a height above it.
    GameObject& wall =
        Child(scene, "Wall", root, {(piece.from + piece.to) * 0.5f, piece.y + piece.height * 0.5f, span.z});
    wall.SetLayer(Layer("Wall"));
    Box(wall, Vector3(0.f), {piece.to - piece.from, piece.height, span.width});
}

void BuildBreakableWall(Scene& scene, GameObject& root, const TrackPiece& piece, float z, float width) {
    const float thickness = piece.to - piece.from;
    GameObject& wallObject = Child(scene, "BreakableWall", root, {piece.from, piece.y, z});
    wallObject.SetLayer(Layer("Destructible"));
    auto& wall = wallObject.AddComponent<Destructables>();
    wall.breakSound = SoundSettings(RaceSounds::kWallBreak);
    wall.detectionCollider =
        &Box(wallObject, {thickness * 0.5f, piece.height * 0.5f, 0.f}, {thickness, piece.height, width});
    wall.explosionPos =
        &Child(scene, "ExplosionPos", wallObject, {0.f, piece.height * 0.5f, 0.f}).GetTransform();
    const float pieceWidth = width / static_cast<float>(piece.pieceColumns);
    const float pieceHeight = piece.height / static_cast<float>(piece.pieceRows);
    const int obstacles = Layer("Obstacles");
    for (int row = 0; row < piece.pieceRows; ++row) {
        for (int column = 0; column < piece.pieceColumns; ++column) {
            const Vector3 at{thickness * 0.5f, pieceHeight * (static_cast<float>(row) + 0.5f),
                             -width * 0.5f + pieceWidth * (static_cast<float>(column) + 0.5f)};
            GameObject& p =
                Child(scene, "Piece" + std::to_string(row) + "_" + std::to_string(column), wallObject, at);
            p.SetLayer(obstacles);
            auto& body = p.AddComponent<engine::Rigidbody>();
            body.SetIsKinematic(true);
            body.SetUseGravity(false);
            Box(p, Vector3(0.f), {thickness - kPieceGap, pieceHeight - kPieceGap, pieceWidth - kPieceGap});
            p.AddComponent<RacerRenderer>().materials = {"wall_piece"};
        }
    }
}

void BuildPerfectZone(Scene& scene, GameObject& root, const LevelDefinition& level,
                      const PerfectZoneDef& def) {
    const LaneSpan span = SpanOf(level.lanes, def.lane);
    GameObject& object =
        Child(scene, "PerfectZone", root, {(def.from + def.to) * 0.5f, def.y + def.height * 0.5f, span.z});
    object.SetLayer(Layer("Ignore Raycast"));
    object.SetTag("NoRayCast");
    Box(object, Vector3(0.f), {def.to - def.from, def.height, span.width}, true);
    auto& zone = object.AddComponent<PerfectTrigger>();
    zone.showTuto = def.showTuto;
    zone.wantedType = def.wantedType;
    zone.timeReactionMaxForPerfect = def.timeReactionMaxForPerfect;
    zone.perfectFx = EffectTemplate("PerfectFx");
    // One sign per form, by CharacterType; a zone only ever shows its wanted form's, so only those
    // two are made (the other entries stay empty).
    zone.iconesLeft.assign(kCharacterTypeCount, nullptr);
    // Sized like the left list, since PerfectTrigger::Init walks both by the same index.
    zone.iconesRight.assign(kCharacterTypeCount, nullptr);
    const auto wanted = static_cast<size_t>(def.wantedType);
    const std::string name = CharacterTypeName(def.wantedType);
    // The signs stand at the zone's two ends along the track, level with its top: for a zone from
    // 10 to 14, local x is -2 for the left and 2 for the right.
    zone.iconesLeft[wanted] =
        &Child(scene, "IconLeft_" + name, object, {(def.from - def.to) * 0.5f, def.height * 0.5f, 0.f})
             .GetTransform();
    zone.iconesRight[wanted] =
        &Child(scene, "IconRight_" + name, object, {(def.to - def.from) * 0.5f, def.height * 0.5f, 0.f})
             .GetTransform();
}

// z comes from the caller, because a coin for both lanes is built once in each.
void BuildCoin(Scene& scene, GameObject& root, const CoinDef& def, float z) {
    GameObject& object = Child(scene, "Coin", root, {def.x, def.y, z});
    object.SetLayer(Layer("Ignore Raycast"));
    auto& coin = object.AddComponent<Coin>();
    auto& sphere = object.AddComponent<engine::SphereCollider>();
    sphere.SetRadius(kCoinRadius);
    sphere.SetIsTrigger(true);
    auto& renderer = object.AddComponent<RacerRenderer>();
    renderer.materials = {"coin"};
    coin.collider = &sphere;
    coin.renderer = &renderer;
    coin.speed = kCoinSpin;
    coin.coinCollectFx = EffectTemplate("CoinCollectFx");
}

void BuildFlySwitch(Scene& scene, GameObject& root, const LevelDefinition& level, const FlySwitchDef& def) {
    const LaneSpan span = SpanOf(level.lanes, def.lane);
    GameObject& object =
        Child(scene, "FlySwitch", root, {(def.from + def.to) * 0.5f, def.y + def.height * 0.5f, span.z});
    object.SetLayer(Layer("Ignore Raycast"));
    object.SetTag("NoRayCast");
    Box(object, Vector3(0.f), {def.to - def.from, def.height, span.width}, true);
    object.AddComponent<AiFlySwitch>().flyDuration = def.flyDuration;
}

void BuildFinish(Scene& scene, GameObject& root, const LevelDefinition& level) {
    const LaneSpan span = SpanOf(level.lanes, Lane::Both);
    const FinishDef& finish = level.finish;
    const float lineY = level.SurfaceHeightAt(Lane::Player, finish.x).value_or(0.f);
    // Level::loadLevel finds the line by the names EndLevel and EndLevelLine, so they must match
    // there.
    GameObject& marker = Child(scene, "EndLevel", root, {finish.x, lineY, span.z});
    GameObject& line = Child(scene, "EndLevelLine", marker);
    line.SetTag("End");
    line.SetLayer(Layer("Ignore Raycast"));
    // The volume begins at the line and runs on past it. Its centre is 6 / 2 - 1 = 2 above the
    // line, so it reaches from 1 below to 5 above and still overlaps a racer slightly under the
    // line's height.
    Box(line, {finish.length * 0.5f, kTriggerHeight * 0.5f - 1.f, 0.f},
        {finish.length, kTriggerHeight, span.width}, true);
    auto& end = line.AddComponent<EndLevel>();
    // The centre gets its own height, as the ground may rise or fall after the line; subtracting
    // lineY makes it local to the line.
    const float centerX = finish.x + finish.length * 0.5f;
    const float centerY = level.SurfaceHeightAt(Lane::Player, centerX).value_or(lineY);
    GameObject& center = Child(scene, "EndLevelCenter", line, {finish.length * 0.5f, centerY - lineY, 0.f});
    end.endLevelCenter = &center.GetTransform();

    GameObject& cinematicObject = Child(scene, "EndCinematic", marker);
    auto& cinematic = cinematicObject.AddComponent<EndCinematicManager>();
    cinematic.SmokeParticules = EffectTemplate("SmokeParticules");
    // The figures are pushed in form order, so entry i of both lists belongs to the form of value
    // i.
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        GameObject& figure = Child(scene, CharacterTypeName(static_cast<CharacterType>(form)),
                                   cinematicObject, {finish.length * 0.5f, centerY - lineY, 0.f});
        GameObject& model = Child(scene, "Model", figure);
        auto& animator = model.AddComponent<engine::Animator>();
        animator.Parameters().AddTrigger("forceIdleWin");
        animator.Parameters().AddTrigger("forceIdleLoose");
        auto& renderer = model.AddComponent<RacerRenderer>();
        renderer.materials = {"racer_body", "racer_skin_default"};
        figure.SetActive(false);
        cinematic.characters.push_back(&figure);
        cinematic.charactersRenderer.push_back(&renderer);
    }
    end.endCinematicManager = &cinematic;
}

// [SECTION] Racers, cameras and the race manager ----------------------------------------------------

struct Built {
    GameObject* gameObject = nullptr;
    CustomGame::GameManager* game = nullptr;
};

// On failure `out` keeps what it held. Binary mode leaves line endings as they are in the file.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

void FillLevelManager(LevelManager& levels, const RaceScene& out) {
    const LevelContent& content = out.content;
    ReadText(ContentPath("levels.csv"), levels.csvLevelData);
    // Row k goes with object k, and the shorter list sets the count: five rows and three objects
    // give three records. The table's text is stored as well, so fetchCsvValue can build the list
    // again.
    for (size_t k = 0; k < content.table.levels.size() && k < out.levelObjects.size(); ++k) {
        const LevelRow& row = content.table.levels[k];
        Level level;
        level.defaultType = row.defaultType;
        level.characterTypes = row.characterTypes;
        level.aiDifficulty = row.aiDifficulty;
        level.levelObject = &out.levelObjects[k]->GetTransform();
        levels.levels.push_back(std::move(level));
    }
    const auto& delays = content.tuning.rivalReactionDelays;
    // The order of the entries is fixed: 0 easy, 1 medium, 2 hard.
    levels.reactionIntervalMin_Easy = delays[0].reactionIntervalMin;
    levels.reactionIntervalMax_Easy = delays[0].reactionIntervalMax;
    levels.reactionIntervalMin_Medium = delays[1].reactionIntervalMin;
    levels.reactionIntervalMax_Medium = delays[1].reactionIntervalMax;
    levels.reactionIntervalMin_Hard = delays[2].reactionIntervalMin;
    levels.reactionIntervalMax_Hard = delays[2].reactionIntervalMax;
}

// Both racers start where the first level starts, each in its lane; every level shares that start
// (the controllers keep the start pose they had at Init).
void CheckSharedStart(const LevelContent& content) {
    if (content.levels.empty()) {
        return;
    }
    const LevelDefinition& first = content.levels.front();
    for (const LevelDefinition& level : content.levels) {
        // Compared exactly, with no tolerance, so even a tiny difference is reported. Nothing is
        // corrected: the level is still built, and its racers begin at the first level's start.
        const bool sameStart = level.startX == first.startX &&
                               level.SurfaceHeightAt(Lane::Player, level.startX) ==
                                   first.SurfaceHeightAt(Lane::Player, first.startX) &&
                               level.lanes.playerZ == first.lanes.playerZ &&
                               level.lanes.rivalZ == first.lanes.rivalZ;
        if (!sameStart) {
            engine::Log::Warning(
                "[RaceScene] " + level.file +
                ": its start or lanes differ from the first level's; the racers start as there");
        }
    }
}

} // namespace

engine::GameObject& BuildLevelObject(Scene& scene, int index, const LevelDefinition& level) {
    GameObject& root = scene.CreateGameObject(LevelTable::LevelName(index));
    for (const TrackPiece& piece : level.track) {
        const LaneSpan span = SpanOf(level.lanes, piece.lane);
        switch (piece.kind) {
        case TrackPieceKind::Ground:
            BuildSlab(scene, root, piece, span, "Ground", false);
            break;
        case TrackPieceKind::Ice:
            BuildSlab(scene, root, piece, span, "Ice", true);
            break;
        case TrackPieceKind::Ramp:
            BuildRamp(scene, root, piece, span);
            break;
        case TrackPieceKind::Water:
            BuildWater(scene, root, level, piece, span);
            break;
        case TrackPieceKind::AirGap:
            BuildAirGap(scene, root, level, piece, span);
            break;
        case TrackPieceKind::Wall:
            BuildWall(scene, root, piece, span);
            break;
        case TrackPieceKind::BreakableWall:
            // Each racer breaks its own wall.
            for (Lane lane : {Lane::Player, Lane::Rival}) {
                if (InLane(piece.lane, lane)) {
                    const LaneSpan own = SpanOf(level.lanes, lane);
                    BuildBreakableWall(scene, root, piece, own.z, own.width);
                }
            }
            break;
        }
    }
    for (const PerfectZoneDef& zone : level.perfectZones) {
        BuildPerfectZone(scene, root, level, zone);
    }
    for (const CoinDef& coin : level.coins) {
        for (Lane lane : {Lane::Player, Lane::Rival}) {
            if (InLane(coin.lane, lane)) {
                BuildCoin(scene, root, coin, SpanOf(level.lanes, lane).z);
            }
        }
    }
    for (const FlySwitchDef& fly : level.flySwitches) {
        BuildFlySwitch(scene, root, level, fly);
    }
    BuildFinish(scene, root, level);
    root.SetActive(false);
    return root;
}

void BuildGameScene(Scene& scene, const RaceSceneOptions& options, RaceScene& out) {
    engine::PhysicsWorld::InstallInRuntime();
    // The hair's chains are the only joint chains of the scene.
    engine::PhysicsWorld::Instance().SetJointChainsMove(options.hairMoves);
    out = RaceScene{};
    out.core = BuildCoreManagers(scene);
    if (options.seed && out.core.data != nullptr && out.core.data->templateOptions != nullptr) {
        out.core.data->templateOptions->isUseFixedSeed = true;
        out.core.data->templateOptions->seed = static_cast<int>(*options.seed & 0x7fffffff);
    }
    if (options.seed) {
        if (Options* kept = Options::Instance()) {
            kept->isUseFixedSeed = true;
            kept->seed = static_cast<int>(*options.seed & 0x7fffffff);
        }
    }

    std::string error;
    const bool levelsRead = LoadLevelContent(ContentDir(), out.content, error);
    RacerLook look;
    const bool lookRead = ReadRacerLook(ContentPath("racer.json"), look, error);
    if (!lookRead) {
        engine::Log::Error("[RaceScene] " + error);
    }
    out.contentComplete = out.core.contentComplete && levelsRead && lookRead;
    CheckSharedStart(out.content);

    for (size_t k = 0; k < out.content.levels.size(); ++k) {
        out.levelObjects.push_back(&BuildLevelObject(scene, static_cast<int>(k), out.content.levels[k]));
    }

    // The racers stand at the start of the course, each in its lane.
    LevelDefinition fallback;
    const LevelDefinition& first = out.content.levels.empty() ? fallback : out.content.levels.front();
    const float startY = first.SurfaceHeightAt(Lane::Player, first.startX).value_or(0.f);
    GameObject& playerObject = BuildRacer(scene, false, out.content.tuning, look);
    GameObject& rivalObject = BuildRacer(scene, true, out.content.tuning, look);
    playerObject.GetTransform().Parent()->SetPosition({first.startX, startY, first.lanes.playerZ});
    rivalObject.GetTransform().Parent()->SetPosition({first.startX, startY, first.lanes.rivalZ});
    out.player = playerObject.GetComponent<Controller>();
    out.rival = rivalObject.GetComponent<AiController>();
    out.rival->playerController = out.player;

    // The race manager and its companions.
    GameObject& managerObject = scene.CreateGameObject("GameManager");
    auto& game = managerObject.AddComponent<CustomGame::GameManager>();
    game.raceTimeCap = options.raceTimeCap;
    auto& ui = managerObject.AddComponent<CustomGame::UIManager>();
    auto& levels = managerObject.AddComponent<LevelManager>();
    game.world = &managerObject.AddComponent<World>();
    game.character = &Child(scene, "Character", managerObject).AddComponent<Character>();
    game.curveManager = out.core.curves;
    game.uiManager = &ui;
    game.lvlManager = &levels;
    game.controller = out.player;
    game.aiController = out.rival;
    game.startAtLevel = options.startAtLevel;
    FillLevelManager(levels, out);

    // The camera and its rig: the in-game view follows the player; the end view is placed at each
    // new game, looking at the finish centre along endLevelCameraOffset.
    GameObject& cameraObject = scene.CreateGameObject("MainCamera");
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    auto& brain = cameraObject.AddComponent<engine::CameraBrain>();
    auto& myCamera = cameraObject.AddComponent<MyCamera>();
    myCamera.CamCurrent = &camera;
    myCamera.brain = &brain;
    myCamera.TsfmWanted = &Child(scene, "CameraWanted", cameraObject).GetTransform();
    game.cam = &myCamera;
    GameObject& ingameObject = scene.CreateGameObject("InGameCam");
    auto& ingame = ingameObject.AddComponent<engine::VirtualCamera>();
    ingame.follow = &playerObject.GetTransform();
    ingame.followOffset = {5.f, 4.f, -15.f};
    ingameObject.GetTransform().SetRotation(engine::math::LookRotation({-5.f, -3.f, 15.f}));
    GameObject& endObject = scene.CreateGameObject("EndCam");
    auto& endCamera = endObject.AddComponent<engine::VirtualCamera>();
    endObject.GetTransform().SetRotation(engine::math::LookRotation(game.endLevelCameraOffset));
    endObject.SetActive(false);
    game.ingameCam = &ingame;
    game.endCam = &endCamera;

    out.firstLevelTutorialScreen = options.firstLevelTutorialScreen;
    BuildHud(scene, out, ui, levels);
    out.core.ConnectGame(game, *out.hud);
    out.game = &game;
    out.ui = &ui;
    out.levels = &levels;
    out.camera = &camera;
    AddRaceAdminTools(game.GetGameObject(), out, &ingame);
    // What the objects look like in a window (headless runs draw nothing but build it the same).
    DressRaceScene(scene, out);
}

// [SECTION] Scenes --------------------------------------------------------------------------------

void RegisterRaceScenes(const RaceSceneOptions& options, RaceScene& out) {
    engine::SceneManager::Register(0, {"Loader", {[](Scene& s) { BuildLoaderScene(s); }}});
    // The options are captured by value and `out` by reference, so `out` must outlive each later
    // load of the scene, which refills it. The caller's options may change or go without effect.
    engine::SceneManager::Register(
        1, {"Game", {[options, &out](Scene& s) { BuildGameScene(s, options, out); }}});
}

#include "game/view/RaceLook.h"

#include "game/levels/CharacterType.h"
#include "game/levels/LevelDefinition.h"
#include "game/manager/EndLevel.h"
#include "game/manager/GameManager.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSceneObjects.h"
#include "game/race/AiController.h"
#include "game/race/Controller.h"
#include "game/race/RacerBuilder.h"
#include "game/race/RacerPresentation.h"
#include "game/view/RaceCamera.h"
#include "game/view/RaceEffects.h"
#include "game/view/RaceMusic.h"
#include "game/view/RaceSounds.h"

#include "core/CoreGameManager.h"
#include "core/things/SoundManager.h"

#include "core/ContentPath.h"

#include "engine/base/Math.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vector3;
using C = RaceLookColors;

constexpr float kCheckerTile = 0.5f;
constexpr float kArchHeight = 4.f;
constexpr float kArchPost = 0.35f;
constexpr float kLaneLineWidth = 0.15f;
// The win figures face the end camera (which looks along the race manager's endLevelCameraOffset):
// their +x, their front, turned towards it.
constexpr float kFigureYaw = 143.f;

// Mirrors a source renderer's enabled state onto the mesh renderers of its look (the coin hides
// its RacerRenderer when taken; what is drawn must go with it).
class LookFollowsRenderer final : public engine::Component {
public:
    // Both pointers stay null until DressCoin sets them, and with either one null the component
    // does nothing. It owns neither renderer.
    RacerRenderer* source = nullptr;
    engine::MeshRenderer* target = nullptr;
    // Copies the state in the late step so that a change made in the same frame's Update is
    // already visible. Comparing first means the setter runs only on a real change.
    void LateUpdate() override {
        if (source != nullptr && target != nullptr && target->Enabled() != source->Enabled()) {
            target->SetEnabled(source->Enabled());
        }
    }
};

// Turns its object about its own y axis (the tornado's funnel).
class SpinAboutY final : public engine::Component {
public:
    float degreesPerSecond = 720.f;
    void Update() override {
        engine::Transform& t = GetTransform();
        // The small turn is multiplied on the right, so it happens in the object's own frame and
        // keeps the tilt it was given. At 720 degrees per second and a frame of 1/60 s, each step
        // is 12 degrees.
        t.SetLocalRotation(t.LocalRotation() *
                           engine::math::Euler(0.f, degreesPerSecond * engine::Time::DeltaTime(), 0.f));
    }
};

// One shared material per colour, so that pieces of a kind batch together.
class Palette {
public:
    // The lookup compares the four components exactly, so two colours that differ in the last bit
    // get separate materials. The result is shared by every piece of that colour, and changing it
    // for one piece changes the others too.
    std::shared_ptr<engine::Material> Get(const Color& color) {
        const auto key = std::make_tuple(color.r, color.g, color.b, color.a);
        auto it = _materials.find(key);
        if (it == _materials.end()) {
            // Alpha alone picks the mode: water (0.6) and the tornado (0.45) come out transparent,
            // a colour with alpha 1 opaque.
            const auto mode = color.a < 1.f ? engine::RenderMode::Transparent : engine::RenderMode::Opaque;
            it = _materials.emplace(key, engine::Material::Create("Look", color, true, mode)).first;
        }
        return it->second;
    }

private:
    // Entries are never removed, so a material lives as long as its palette. The map has no lock,
    // so dressing belongs on one thread.
    std::map<std::tuple<float, float, float, float>, std::shared_ptr<engine::Material>> _materials;
};

// Adds a new renderer on every call instead of looking for an existing one, so callers use it once
// per object. isStatic is for pieces that stay put; moving ones must pass false.
engine::MeshRenderer& Draw(GameObject& object, std::shared_ptr<engine::Mesh> mesh,
                           std::shared_ptr<engine::Material> material, bool isStatic) {
    auto& renderer = object.AddComponent<engine::MeshRenderer>();
    renderer.SetMesh(std::move(mesh));
    renderer.SetSharedMaterial(std::move(material));
    renderer.SetStatic(isStatic);
    return renderer;
}

// A box renderer the size of the object's box collider (centred on it: every dressed piece has its
// collider at its origin).
void DrawCollider(GameObject& object, Palette& palette, const Color& color, bool isStatic = true) {
    // An object without a box collider is silently left undrawn, since the collider is the only
    // source of its size.
    if (auto* box = object.GetComponent<engine::BoxCollider>()) {
        Draw(object, engine::primitives::Box(box->Size()), palette.Get(color), isStatic);
    }
}

// A shape without a collider under `parent`.
GameObject& Part(Scene& scene, GameObject& parent, const char* name, std::shared_ptr<engine::Mesh> mesh,
                 std::shared_ptr<engine::Material> material, const Vector3& at,
                 const Vector3& eulerDegrees = Vector3(0.f), bool isStatic = false) {
    GameObject& part = scene.CreateGameObject(name, &parent.GetTransform());
    // Position and angles are relative to the parent, so the part follows it when it moves or
    // turns. Parts count as moving by default; the finish and the lane lines ask for static
    // explicitly.
    part.GetTransform().SetLocalPosition(at);
    part.GetTransform().SetLocalEulerAngles(eulerDegrees);
    Draw(part, std::move(mesh), std::move(material), isStatic);
    return part;
}

void DressFinish(Scene& scene, GameObject& marker, const LevelDefinition& level, Palette& palette) {
    // Distance between the lane centres plus half a lane on each side, which is outer edge to
    // outer edge. Lanes at z 0 and 4 with width 3 give 7. The pieces are laid out evenly around
    // the marker, so it must stand midway between the lanes.
    const float width = std::fabs(level.lanes.rivalZ - level.lanes.playerZ) + level.lanes.width;
    // A checkered band across both lanes at the line, just above the ground.
    const int columns = std::max(1, static_cast<int>(std::round(width / kCheckerTile)));
    // Stretches the tiles so that a whole number of them fills the width exactly. A width of 7
    // gives 14 columns of 0.5; a width of 7.2 rounds 14.4 down to 14 columns of about 0.514.
    const float tile = width / static_cast<float>(columns);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Color& color = (row + column) % 2 == 0 ? C::kCheckerLight : C::kCheckerDark;
            // A shared unit cube scaled per tile serves the whole band, so no mesh is built for
            // each one. The rows are centred at x 0.25 and 0.75, which puts the band from the
            // marker to 1 unit past it.
            Part(scene, marker, "Checker", engine::primitives::Shared(engine::PrimitiveType::Cube),
                 palette.Get(color),
                 {kCheckerTile * (static_cast<float>(row) + 0.5f), 0.01f,
                  -width * 0.5f + tile * (static_cast<float>(column) + 0.5f)},
                 Vector3(0.f), true)
                .GetTransform()
                .SetLocalScale({kCheckerTile, 0.04f, tile});
        }
    }
    // The arch: two posts at the lanes' outer edges and a bar over them.
    const auto post = engine::primitives::Box({kArchPost, kArchHeight, kArchPost});
    // Half a post is added to half the width so that the posts' inner faces meet the lane edges
    // and do not narrow the course. For a width of 7 their centres lie at z -3.675 and 3.675.
    for (float side : {-1.f, 1.f}) {
        Part(scene, marker, "ArchPost", post, palette.Get(C::kArch),
             {kCheckerTile, kArchHeight * 0.5f, side * (width * 0.5f + kArchPost * 0.5f)}, Vector3(0.f),
             true);
    }
    // Adding two post thicknesses makes the bar end flush with the posts' outer faces. It is
    // centred at the posts' top and 0.6 high, so it overlaps them by 0.3 and leaves no gap.
    Part(scene, marker, "ArchBar", engine::primitives::Box({kArchPost * 1.5f, 0.6f, width + 2.f * kArchPost}),
         palette.Get(C::kArch), {kCheckerTile, kArchHeight, 0.f}, Vector3(0.f), true);
}

// A white line between the two lanes on a surface that spans both.
void DrawLaneLine(Scene& scene, GameObject& surface, const LevelDefinition& level, float z,
                  Palette& palette) {
    const auto* box = surface.GetComponent<engine::BoxCollider>();
    // A surface counts as spanning both lanes when its centre lies midway between them. With lanes
    // at z 0 and 4, a piece at z 2 gets a line and a piece at z 0 does not. The tolerance absorbs
    // float rounding.
    const float middle = (level.lanes.playerZ + level.lanes.rivalZ) * 0.5f;
    if (box == nullptr || std::fabs(z - middle) > 0.01f) {
        return;
    }
    const Vector3 size = box->Size();
    // The line is 0.02 high and centred 0.01 above the top face, so it rests on the surface
    // instead of sharing its plane, which would flicker. As a child it also takes on a ramp's
    // slope.
    Part(scene, surface, "LaneLine", engine::primitives::Box({size.x, 0.02f, kLaneLineWidth}),
         palette.Get(C::kLaneLine), {0.f, size.y * 0.5f + 0.01f, 0.f}, Vector3(0.f), true);
}

void DressCoin(Scene& scene, GameObject& coin, Palette& palette) {
    // A disc standing up (its face towards the side view) with a bright raised face on both sides;
    // the coin object spins it.
    GameObject& disc = Part(scene, coin, "CoinLook", engine::primitives::Cylinder(0.45f, 0.12f, 16),
                            palette.Get(C::kCoin), Vector3(0.f), {90.f, 0.f, 0.f});
    GameObject& face = Part(scene, disc, "CoinFace", engine::primitives::Cylinder(0.3f, 0.16f, 16),
                            palette.Get(C::kCoinFace), Vector3(0.f));
    for (GameObject* shown : {&disc, &face}) {
        auto& follow = coin.AddComponent<LookFollowsRenderer>();
        follow.source = coin.GetComponent<RacerRenderer>();
        follow.target = shown->GetComponent<engine::MeshRenderer>();
    }
}

// White streaks along an ice slab's top, so that ice reads apart from a pale sky or water.
void DrawIceStreaks(Scene& scene, GameObject& slab, Palette& palette) {
    const auto* box = slab.GetComponent<engine::BoxCollider>();
    if (box == nullptr) {
        return;
    }
    const Vector3 size = box->Size();
    const int count = std::max(1, static_cast<int>(size.x / 3.f));
    for (int i = 0; i < count; ++i) {
        const float x = -size.x * 0.5f + size.x * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float z = (i % 2 == 0 ? -0.25f : 0.25f) * size.z;
        Part(scene, slab, "IceStreak", engine::primitives::Box({1.4f, 0.02f, 0.12f}),
             palette.Get(C::kIceStreak), {x, size.y * 0.5f + 0.01f, z}, {0.f, 12.f, 0.f}, true);
    }
}

void DressLevelObject(Scene& scene, GameObject& object, const LevelDefinition& level, Palette& palette) {
    const std::string& name = object.Name();
    const GameObject* parent = object.GetTransform().Parent() != nullptr
                                   ? &object.GetTransform().Parent()->GetGameObject()
                                   : nullptr;
    const std::string parentName = parent != nullptr ? parent->Name() : std::string();
    if (name == "Ground" || name == "Ice" || name == "Ramp") {
        const float z = object.GetTransform().LocalPosition().z;
        const bool rivalLane = std::fabs(z - level.lanes.rivalZ) < 0.01f;
        const Color& ground = rivalLane ? C::kGroundRival : C::kGroundPlayer;
        DrawCollider(object, palette, name == "Ice" ? C::kIce : name == "Ramp" ? C::kRamp : ground);
        DrawLaneLine(scene, object, level, z, palette);
        if (name == "Ice") {
            DrawIceStreaks(scene, object, palette);
        }
    } else if (name == "Volume" && parentName == "Water") {
        DrawCollider(object, palette, C::kWater);
        // A pale sheet on top: the water's surface, seen from the side view's slight height.
        if (const auto* box = object.GetComponent<engine::BoxCollider>()) {
            const Vector3 size = box->Size();
            Part(scene, object, "WaterSurface", engine::primitives::Box({size.x, 0.06f, size.z}),
                 palette.Get(C::kWaterSurface), {0.f, size.y * 0.5f - 0.02f, 0.f}, Vector3(0.f), true);
        }
    } else if (name == "Floor" && parentName == "Water") {
        DrawCollider(object, palette, C::kWaterBed);
    } else if (name == "Floor" && parentName == "AirGap") {
        DrawCollider(object, palette, C::kPitFloor);
    } else if (name == "FaceBefore" || name == "FaceAfter") {
        DrawCollider(object, palette, C::kPitFace);
    } else if (name == "Wall") {
        DrawCollider(object, palette, C::kWall);
    } else if (parentName == "BreakableWall" && name.rfind("Piece", 0) == 0) {
        // Bricks in two tones by row and column ("Piece<row>_<column>").
        int row = 0;
        int column = 0;
        std::sscanf(name.c_str(), "Piece%d_%d", &row, &column);
        DrawCollider(object, palette, (row + column) % 2 == 0 ? C::kBrick : C::kBrickDark,
                     false); // they fly apart: a static batch would be rebuilt every frame
    } else if (name == "Coin") {
        DressCoin(scene, object, palette);
    } else if (name == "EndLevel") {
        DressFinish(scene, object, level, palette);
    }
}

void DressTree(Scene& scene, GameObject& object, const LevelDefinition& level, Palette& palette) {
    // Copied first: dressing adds children.
    const std::vector<engine::Transform*> children = object.GetTransform().Children();
    // The parent is dressed before the walk goes down, but only the children listed beforehand are
    // visited. Added parts such as checkers and lane lines are therefore never matched by name
    // themselves.
    DressLevelObject(scene, object, level, palette);
    for (engine::Transform* child : children) {
        DressTree(scene, child->GetGameObject(), level, palette);
    }
}

// The shapes of one form, feet at the origin, facing +x (the way the race runs).
void DressForm(Scene& scene, GameObject& visual, CharacterType type, const Color& cap, bool isAi,
               Palette& palette) {
    using engine::primitives::Box;
    using engine::primitives::Capsule;
    using engine::primitives::Cone;
    using engine::primitives::Cylinder;
    using engine::primitives::Sphere;
    const int form = static_cast<int>(type);
    const auto body = palette.Get(isAi ? C::RivalForm(form) : C::kForms[form]);
    const auto skin = palette.Get(C::kSkin);
    const auto capMaterial = palette.Get(cap);
    const auto dark = palette.Get(C::kCheckerDark);
    const auto silver = palette.Get(C::kCheckerLight);
    float headY = 1.5f;
    float headX = 0.f;
    float headRadius = 0.22f;
    switch (type) {
    case CharacterType::sprint: // slim, long legs
        Part(scene, visual, "Body", Capsule(0.2f, 0.8f), body, {0.f, 1.f, 0.f});
        Part(scene, visual, "LegFront", Capsule(0.09f, 0.7f), body, {0.15f, 0.35f, 0.f}, {0.f, 0.f, 25.f});
        Part(scene, visual, "LegBack", Capsule(0.09f, 0.7f), body, {-0.15f, 0.35f, 0.f}, {0.f, 0.f, -25.f});
        headY = 1.62f;
        break;
    case CharacterType::muscle: // bulky, big fists
        Part(scene, visual, "Body", Box({0.8f, 0.9f, 0.9f}), body, {0.f, 0.85f, 0.f});
        Part(scene, visual, "Legs", Box({0.5f, 0.4f, 0.6f}), body, {0.f, 0.2f, 0.f});
        for (float side : {-1.f, 1.f}) {
            Part(scene, visual, "Fist", Sphere(0.26f), skin, {0.5f, 0.8f, side * 0.45f});
        }
        headY = 1.52f;
        headRadius = 0.24f;
        break;
    case CharacterType::fly: // wings out to the sides
        Part(scene, visual, "Body", Capsule(0.22f, 0.9f), body, {0.f, 0.95f, 0.f});
        for (float side : {-1.f, 1.f}) {
            Part(scene, visual, "Wing", Box({0.5f, 0.06f, 1.2f}), palette.Get(C::kCheckerLight),
                 {-0.05f, 1.1f, side * 0.75f}, {side * 20.f, 0.f, 0.f});
        }
        break;
    case CharacterType::patin: // upright on two blades
        Part(scene, visual, "Body", Capsule(0.22f, 1.f), body, {0.f, 0.85f, 0.f});
        for (float side : {-1.f, 1.f}) {
            Part(scene, visual, "Blade", Box({0.8f, 0.06f, 0.05f}), silver, {0.05f, 0.04f, side * 0.15f});
            Part(scene, visual, "Boot", Box({0.3f, 0.22f, 0.16f}), dark, {0.f, 0.17f, side * 0.15f});
        }
        break;
    case CharacterType::swim: // flat, lying along the course
        Part(scene, visual, "Body", Capsule(0.22f, 1.3f), body, {0.f, 0.3f, 0.f}, {0.f, 0.f, 90.f});
        Part(scene, visual, "Flipper", Box({0.3f, 0.05f, 0.45f}), dark, {-0.75f, 0.3f, 0.f});
        headY = 0.35f;
        headX = 0.75f;
        headRadius = 0.2f;
        break;
    case CharacterType::climb: // with a backpack and a rope coil
        Part(scene, visual, "Body", Capsule(0.25f, 1.f), body, {0.f, 0.85f, 0.f});
        Part(scene, visual, "Pack", Box({0.3f, 0.5f, 0.45f}), palette.Get(C::kBrick), {-0.3f, 0.95f, 0.f});
        break;
    case CharacterType::luge: // lying on a sled
        Part(scene, visual, "Sled", Box({1.3f, 0.12f, 0.6f}), palette.Get(C::kPitFace), {0.f, 0.12f, 0.f});
        Part(scene, visual, "Body", Capsule(0.2f, 1.1f), body, {-0.05f, 0.38f, 0.f}, {0.f, 0.f, 90.f});
        Part(scene, visual, "Nose", Cone(0.3f, 0.3f), palette.Get(C::kPitFace), {0.75f, 0.12f, 0.f},
             {0.f, 0.f, -90.f});
        headY = 0.45f;
        headX = 0.7f;
        headRadius = 0.2f;
        break;
    }
    Part(scene, visual, "Head", Sphere(headRadius), skin, {headX, headY, 0.f});
    // The cap sits on the head in every form: the player's and the rival's tell them apart.
    Part(scene, visual, "Cap", Cylinder(headRadius * 1.15f, headRadius * 0.7f), capMaterial,
         {headX, headY + headRadius * 0.75f, 0.f});
    Part(scene, visual, "Peak", Box({headRadius * 1.6f, 0.05f, headRadius * 1.6f}), capMaterial,
         {headX + headRadius * 0.8f, headY + headRadius * 0.5f, 0.f});
}

// Looks for an exact, case-sensitive match among the names of the form types. On false `out` keeps
// its old value, so callers must test the result before using it.
bool FormOf(const std::string& name, CharacterType& out) {
    for (int k = 0; k < kCharacterTypeCount; ++k) {
        if (CharacterTypeName(static_cast<CharacterType>(k)) == name) {
            out = static_cast<CharacterType>(k);
            return true;
        }
    }
    return false;
}

void DressModel(Scene& scene, GameObject& model, const Color& cap, bool isAi, Palette& palette) {
    const std::vector<engine::Transform*> children = model.GetTransform().Children();
    for (engine::Transform* child : children) {
        CharacterType type{};
        if (FormOf(child->GetGameObject().Name(), type)) {
            DressForm(scene, child->GetGameObject(), type, cap, isAi, palette);
        }
    }
}

// The swimmer's snorkel (a tube rising past the head, with its mouthpiece) and the flyer's
// tornado funnel (a spinning, see-through cone, tip down, around the rising particles).
void DressRacerEffects(Scene& scene, GameObject& racer, Palette& palette) {
    using engine::primitives::Box;
    using engine::primitives::Cone;
    using engine::primitives::Cylinder;
    // A racer without this child, or without the tornado below, just goes without those shapes.
    if (engine::Transform* tuba = racer.GetTransform().Find("Tuba")) {
        GameObject& object = tuba->GetGameObject();
        Part(scene, object, "Tube", Cylinder(0.06f, 0.7f, 10), palette.Get(C::kSnorkel), {0.f, 0.3f, 0.f});
        Part(scene, object, "Mouth", Box({0.18f, 0.08f, 0.12f}), palette.Get(C::kSnorkel),
             {0.07f, -0.05f, 0.f});
        Part(scene, object, "Tip", Box({0.16f, 0.06f, 0.16f}), palette.Get(C::kCheckerLight),
             {0.f, 0.66f, 0.f});
    }
    if (engine::Transform* tornado = racer.GetTransform().Find("Tornado")) {
        GameObject& funnel = Part(scene, tornado->GetGameObject(), "Funnel", Cone(0.55f, 1.1f, 9),
                                  palette.Get(C::kTornado), {0.f, 0.75f, 0.f}, {180.f, 0.f, 0.f});
        // The spin goes on the funnel part, not on the Tornado object, so whatever else hangs
        // under the tornado is not turned by it.
        funnel.AddComponent<SpinAboutY>();
    }
}

// The result heard as soon as it is known: the fanfare when the player crosses first, the fall
// when the rival does.
class FinishSounds final : public engine::Component {
public:
    EndLevel* finish = nullptr;
    SoundSettings win{RaceSounds::kWin};
    SoundSettings loss{RaceSounds::kLoss};

    void Crossed(bool isPlayer) {
        CoreGameManager* core = CoreGameManager::Instance();
        if (finish == nullptr || core == nullptr || core->SoundManager == nullptr) {
            return;
        }
        if (isPlayer && !finish->isAiWin) {
            core->SoundManager->PlayFromTransformLocalNeutral(win, GetTransform());
        } else if (!isPlayer && finish->isAiWin) {
            core->SoundManager->PlayFromTransformLocalNeutral(loss, GetTransform());
        }
    }
};

void AddFinishSounds(EndLevel& finish) {
    auto& sounds = finish.GetGameObject().AddComponent<FinishSounds>();
    sounds.finish = &finish;
    FinishSounds* target = &sounds;
    finish.RacerCrossed.Subscribe([target](bool isPlayer) { target->Crossed(isPlayer); });
}

Palette& ScenePalette() {
    // One palette for the process: levels and racers dressed apart still share materials.
    static Palette palette;
    return palette;
}

// [SECTION] The world around the course (windows only) ----------------------------------------

// A soft dark disc on whatever is under the racer (ground, water, a wall's top), smaller and
// fainter the higher the racer is. One short ray a frame, in a window only.
class BlobShadow final : public engine::Component {
public:
    engine::Transform* racer = nullptr;
    engine::Transform* disc = nullptr;
    static constexpr float kReach = 30.f;

    void LateUpdate() override {
        if (racer == nullptr || disc == nullptr) {
            return;
        }
        static const int mask = engine::LayerMask::GetMask("Ground", "Water", "Wall", "Destructible");
        const Vector3 from = racer->Position() + Vector3(0.f, 0.5f, 0.f);
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(from, Vector3(0.f, -1.f, 0.f), kReach, mask, hit,
                                      engine::QueryTriggerInteraction::Ignore)) {
            disc->GetGameObject().SetActive(false);
            return;
        }
        disc->GetGameObject().SetActive(true);
        const float height = std::max(0.f, hit.distance - 0.5f);
        const float size = std::clamp(1.f - height / 12.f, 0.35f, 1.f);
        disc->SetPosition(hit.point + Vector3(0.f, 0.03f, 0.f));
        disc->SetRotation(engine::Quaternion(1.f, 0.f, 0.f, 0.f));
        disc->SetLocalScale({size, 1.f, size});
    }
};

// Hops in place while shown (the win cinematic's figures celebrating).
class Celebrate final : public engine::Component {
public:
    void OnEnable() override { _clock = 0.f; }
    void Update() override {
        _clock += engine::Time::UnscaledDeltaTime();
        const float hop = std::fabs(std::sin(_clock * 7.f)) * 0.45f;
        GetTransform().SetLocalPosition({0.f, 0.35f + hop, 0.f});
    }

private:
    float _clock = 0.f;
};

// A band of sky colour behind everything, parented to the camera so it is always in view: the
// sky darkens from the horizon up.
void DressSky(Scene& scene, engine::Camera& camera, Palette& palette) {
    GameObject& sky = scene.CreateGameObject("SkyGradient", &camera.GetTransform());
    constexpr int kBands = 12;
    constexpr float kDistance = 140.f; // inside the far plane, beyond every hill and cloud
    constexpr float kHeight = 150.f;   // about the view's height there: the whole gradient is seen
    const auto quad = engine::primitives::Shared(engine::PrimitiveType::Cube);
    for (int i = 0; i < kBands; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kBands - 1);
        const Color c{engine::math::Lerp(C::kSkyHorizon.r, C::kSkyTop.r, t),
                      engine::math::Lerp(C::kSkyHorizon.g, C::kSkyTop.g, t),
                      engine::math::Lerp(C::kSkyHorizon.b, C::kSkyTop.b, t), 1.f};
        auto material = engine::Material::Create("Sky", c, false, engine::RenderMode::Opaque);
        GameObject& band = scene.CreateGameObject("SkyBand", &sky.GetTransform());
        const float bandHeight = kHeight / kBands;
        band.GetTransform().SetLocalPosition(
            {0.f, -55.f + bandHeight * (static_cast<float>(i) + 0.5f), kDistance});
        band.GetTransform().SetLocalScale({400.f, bandHeight + 0.5f, 1.f});
        Draw(band, quad, material, false);
    }
    (void)palette;
}

// Everything beside one level's course: a plain to the horizon, hills far behind, trees and rocks
// along the far side, clouds above. Placed from the level's extent with a fixed seed, so a level
// looks the same every time.
void DressScenery(Scene& scene, GameObject& levelRoot, const LevelDefinition& level, Palette& palette) {
    float minX = level.startX;
    float maxX = level.finish.x + level.finish.length;
    float minY = 0.f;
    for (const TrackPiece& piece : level.track) {
        minX = std::min(minX, piece.from);
        maxX = std::max(maxX, piece.to);
        minY = std::min(minY, std::min(piece.StartY(), piece.EndY()) - piece.depth);
    }
    minX -= 40.f;
    maxX += 60.f;
    const float farZ = std::max(level.lanes.playerZ, level.lanes.rivalZ) + level.lanes.width;
    const float nearZ = std::min(level.lanes.playerZ, level.lanes.rivalZ) - level.lanes.width;
    GameObject& world = scene.CreateGameObject("Scenery", &levelRoot.GetTransform());
    engine::Random random(static_cast<uint64_t>(std::fabs(maxX) * 131.f) + 7u);
    using engine::primitives::Shared;
    const auto cube = Shared(engine::PrimitiveType::Cube);
    const auto sphere = engine::primitives::Sphere(0.5f, 14, 10);
    const auto cone = engine::primitives::Cone(0.5f, 1.f, 10);
    const auto cylinder = engine::primitives::Cylinder(0.5f, 1.f, 8);

    const float plainY = minY - 1.5f;
    GameObject& plain = Part(scene, world, "Plain", cube, palette.Get(C::kPlain),
                             {(minX + maxX) * 0.5f, plainY - 0.5f, farZ + 120.f}, Vector3(0.f), true);
    plain.GetTransform().SetLocalScale({maxX - minX + 200.f, 1.f, 300.f});

    auto place = [&](const char* name, const std::shared_ptr<engine::Mesh>& mesh, const Color& color,
                     const Vector3& at, const Vector3& scale) {
        Part(scene, world, name, mesh, palette.Get(color), at, Vector3(0.f), true)
            .GetTransform()
            .SetLocalScale(scale);
    };
    for (float x = minX; x < maxX; x += random.NextFloat(18.f, 30.f)) {
        const float w = random.NextFloat(25.f, 45.f);
        place("Hill", sphere, C::kHillFar, {x, plainY, farZ + random.NextFloat(90.f, 120.f)},
              {w * 1.6f, random.NextFloat(16.f, 30.f), w});
    }
    for (float x = minX; x < maxX; x += random.NextFloat(12.f, 20.f)) {
        const float w = random.NextFloat(12.f, 20.f);
        place("Hill", sphere, C::kHill, {x, plainY, farZ + random.NextFloat(45.f, 65.f)},
              {w * 1.5f, random.NextFloat(7.f, 14.f), w});
    }
    for (float x = minX; x < maxX; x += random.NextFloat(4.f, 9.f)) {
        const float z = farZ + random.NextFloat(4.f, 22.f);
        if (random.NextFloat(0.f, 1.f) < 0.75f) {
            const float h = random.NextFloat(2.f, 3.5f);
            place("Trunk", cylinder, C::kTrunk, {x, plainY + h * 0.5f, z}, {0.35f, h, 0.35f});
            place("Crown", random.NextFloat(0.f, 1.f) < 0.5f ? cone : sphere, C::kLeaves,
                  {x, plainY + h + 0.8f, z}, {2.2f, random.NextFloat(2.4f, 3.4f), 2.2f});
        } else {
            const float r = random.NextFloat(0.8f, 1.8f);
            place("Rock", sphere, C::kRock, {x, plainY + r * 0.3f, z}, {r * 1.4f, r, r});
        }
    }
    // A few low rocks on the camera's side, below the course, so the near edge is not empty.
    for (float x = minX; x < maxX; x += random.NextFloat(10.f, 18.f)) {
        const float r = random.NextFloat(0.6f, 1.2f);
        place("Rock", sphere, C::kRock, {x, plainY + r * 0.3f, nearZ - random.NextFloat(2.f, 6.f)},
              {r * 1.5f, r, r});
    }
    for (float x = minX; x < maxX; x += random.NextFloat(16.f, 28.f)) {
        const Vector3 at{x, plainY + random.NextFloat(11.f, 16.f), farZ + random.NextFloat(50.f, 90.f)};
        for (int puff = 0; puff < 3; ++puff) {
            const float r = random.NextFloat(3.f, 5.f);
            place("Cloud", sphere, C::kCloud,
                  at + Vector3(static_cast<float>(puff - 1) * r * 0.9f, puff == 1 ? r * 0.3f : 0.f, 0.f),
                  {r * 1.6f, r, r});
        }
    }
}

// The marker over the racer's head (a cone pointing down, in its cap's colour) and its shadow.
void DressRacerMarkerAndShadow(Scene& scene, GameObject& racer, const Color& color, Palette& palette,
                               bool window) {
    GameObject& marker = Part(scene, racer, "Marker", engine::primitives::Cone(0.22f, 0.4f, 10),
                              palette.Get(color), {0.f, 2.45f, 0.f}, {180.f, 0.f, 0.f});
    (void)marker;
    if (!window) {
        return;
    }
    engine::Transform* root =
        racer.GetTransform().Parent() != nullptr ? racer.GetTransform().Parent() : &racer.GetTransform();
    GameObject& disc =
        Part(scene, root->GetGameObject(), "BlobShadow", engine::primitives::Cylinder(0.6f, 0.02f, 16),
             palette.Get(C::kShadow), Vector3(0.f));
    auto& shadow = racer.AddComponent<BlobShadow>();
    shadow.racer = &racer.GetTransform();
    shadow.disc = &disc.GetTransform();
}

} // namespace

// `level` must describe this very root: its lane positions decide the greens, the lane lines and
// the width of the finish.
void DressLevel(Scene& scene, GameObject& levelRoot, const LevelDefinition& level) {
    DressTree(scene, levelRoot, level, ScenePalette());
}

void DressRacer(Scene& scene, GameObject& racer, bool isAi) {
    const Color& cap = isAi ? C::kRivalCap : C::kPlayerCap;
    if (engine::Transform* model = racer.GetTransform().Find("Model")) {
        DressModel(scene, model->GetGameObject(), cap, isAi, ScenePalette());
    }
    DressRacerEffects(scene, racer, ScenePalette());
    DressRacerMarkerAndShadow(scene, racer, cap, ScenePalette(),
                              !engine::RenderSystem::Instance().IsHeadless());
}

void DressRaceScene(Scene& scene, RaceScene& race) {
    engine::RenderSettings::AmbientLight() = Color{0.50f, 0.52f, 0.58f, 1.f};
    GameObject& sun = scene.CreateGameObject("Sun");
    sun.GetTransform().SetRotation(engine::math::LookRotation({0.35f, -1.f, 0.6f}));
    auto& light = sun.AddComponent<engine::Light>();
    light.color = Color{1.f, 0.97f, 0.9f, 1.f};
    light.intensity = 0.75f;
    if (race.camera != nullptr) {
        race.camera->SetBackgroundColor({C::kSky.r, C::kSky.g, C::kSky.b, 1.f});
    }
    if (race.core.core != nullptr) {
        scene.CreateGameObject("Music").AddComponent<RaceMusic>();
    }
    // The effects' looks; a file that cannot be read has been reported by the scene assembly,
    // which then built the racers with these same defaults. Pooled when the framework is there to
    // update and reset the pools.
    RacerLook look;
    std::string error;
    ReadRacerLook(ContentPath("racer.json"), look, error);
    const RaceEffectTemplates effects =
        race.core.core != nullptr && race.core.data != nullptr
            ? PooledRaceEffects(scene.CreateGameObject("RaceEffects").GetTransform(), look.effects)
            : StandaloneRaceEffects(look.effects);
    const bool window = !engine::RenderSystem::Instance().IsHeadless();
    for (size_t k = 0; k < race.levelObjects.size() && k < race.content.levels.size(); ++k) {
        DressLevel(scene, *race.levelObjects[k], race.content.levels[k]);
        UseTrackEffects(*race.levelObjects[k], effects);
        if (window) {
            DressScenery(scene, *race.levelObjects[k], race.content.levels[k], ScenePalette());
        }
    }
    if (window && race.camera != nullptr) {
        DressSky(scene, *race.camera, ScenePalette());
    }
    if (race.game != nullptr && race.game->ingameCam != nullptr && race.player != nullptr) {
        auto& focus = scene.CreateGameObject("CameraFocus").AddComponent<RaceCameraFocus>();
        focus.player = &race.player->GetTransform();
        focus.rival = race.rival != nullptr ? &race.rival->GetTransform() : nullptr;
        focus.camera = race.game->ingameCam;
        focus.baseOffset = focus.camera->followOffset;
        focus.brain = race.game->cam != nullptr ? race.game->cam->brain : nullptr;
        focus.camera->follow = &focus.GetTransform();
    }
    for (Controller* racer : {race.player, static_cast<Controller*>(race.rival)}) {
        if (racer != nullptr) {
            UseRacerEffects(*racer, effects);
        }
    }
    if (race.player != nullptr) {
        DressRacer(scene, race.player->GetGameObject(), false);
    }
    if (race.rival != nullptr) {
        DressRacer(scene, race.rival->GetGameObject(), true);
    }
    // The win cinematic's figures are the player's; each appears in a big puff.
    std::vector<EndCinematicManager*> cinematics;
    std::vector<EndLevel*> finishes;
    for (GameObject* level : race.levelObjects) {
        level->GetComponentsInChildren<EndCinematicManager>(cinematics, true);
        level->GetComponentsInChildren<EndLevel>(finishes, true);
    }
    for (EndLevel* finish : finishes) {
        AddFinishSounds(*finish);
    }
    for (EndCinematicManager* cinematic : cinematics) {
        cinematic->SmokeParticules = effects.cinematicSmoke;
        for (GameObject* figure : cinematic->characters) {
            if (engine::Transform* model = figure->GetTransform().Find("Model")) {
                CharacterType type{};
                if (FormOf(figure->Name(), type)) {
                    DressForm(scene, model->GetGameObject(), type, C::kPlayerCap, false, ScenePalette());
                    // Standing on a podium, turned to the end camera and hopping: a celebration,
                    // not a second racer on the line.
                    Part(scene, *figure, "Podium", engine::primitives::Cylinder(0.7f, 0.35f, 16),
                         ScenePalette().Get(C::kArch), {0.f, 0.17f, 0.f});
                    model->SetLocalEulerAngles({0.f, kFigureYaw, 0.f});
                    model->GetGameObject().AddComponent<Celebrate>();
                }
            }
        }
    }
}

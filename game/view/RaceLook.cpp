#include "game/view/RaceLook.h"

#include "game/levels/CharacterType.h"
#include "game/levels/LevelDefinition.h"
#include "game/manager/EndLevel.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/race/AiController.h"
#include "game/race/Controller.h"
#include "game/race/RacerBuilder.h"
#include "game/race/RacerPresentation.h"
#include "game/view/RaceEffects.h"
#include "game/view/RaceMusic.h"
#include "game/view/RaceSounds.h"

#include "core/CoreGameManager.h"
#include "core/things/SoundManager.h"

#include "core/ContentPath.h"

#include "engine/base/Math.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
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

// Mirrors a source renderer's enabled state onto the mesh renderers of its look (the coin hides
// its RacerRenderer when taken; what is drawn must go with it).
class LookFollowsRenderer final : public engine::Component {
public:
    RacerRenderer* source = nullptr;
    engine::MeshRenderer* target = nullptr;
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
        t.SetLocalRotation(t.LocalRotation() *
                           engine::math::Euler(0.f, degreesPerSecond * engine::Time::DeltaTime(), 0.f));
    }
};

// One shared material per colour, so that pieces of a kind batch together.
class Palette {
public:
    std::shared_ptr<engine::Material> Get(const Color& color) {
        const auto key = std::make_tuple(color.r, color.g, color.b, color.a);
        auto it = _materials.find(key);
        if (it == _materials.end()) {
            const auto mode = color.a < 1.f ? engine::RenderMode::Transparent : engine::RenderMode::Opaque;
            it = _materials.emplace(key, engine::Material::Create("Look", color, true, mode)).first;
        }
        return it->second;
    }

private:
    std::map<std::tuple<float, float, float, float>, std::shared_ptr<engine::Material>> _materials;
};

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
    if (auto* box = object.GetComponent<engine::BoxCollider>()) {
        Draw(object, engine::primitives::Box(box->Size()), palette.Get(color), isStatic);
    }
}

// A shape without a collider under `parent`.
GameObject& Part(Scene& scene, GameObject& parent, const char* name, std::shared_ptr<engine::Mesh> mesh,
                 std::shared_ptr<engine::Material> material, const Vector3& at,
                 const Vector3& eulerDegrees = Vector3(0.f), bool isStatic = false) {
    GameObject& part = scene.CreateGameObject(name, &parent.GetTransform());
    part.GetTransform().SetLocalPosition(at);
    part.GetTransform().SetLocalEulerAngles(eulerDegrees);
    Draw(part, std::move(mesh), std::move(material), isStatic);
    return part;
}

void DressFinish(Scene& scene, GameObject& marker, const LevelDefinition& level, Palette& palette) {
    const float width = std::fabs(level.lanes.rivalZ - level.lanes.playerZ) + level.lanes.width;
    // A checkered band across both lanes at the line, just above the ground.
    const int columns = std::max(1, static_cast<int>(std::round(width / kCheckerTile)));
    const float tile = width / static_cast<float>(columns);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Color& color = (row + column) % 2 == 0 ? C::kCheckerLight : C::kCheckerDark;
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
    for (float side : {-1.f, 1.f}) {
        Part(scene, marker, "ArchPost", post, palette.Get(C::kArch),
             {kCheckerTile, kArchHeight * 0.5f, side * (width * 0.5f + kArchPost * 0.5f)}, Vector3(0.f),
             true);
    }
    Part(scene, marker, "ArchBar", engine::primitives::Box({kArchPost * 1.5f, 0.6f, width + 2.f * kArchPost}),
         palette.Get(C::kArch), {kCheckerTile, kArchHeight, 0.f}, Vector3(0.f), true);
}

// A white line between the two lanes on a surface that spans both.
void DrawLaneLine(Scene& scene, GameObject& surface, const LevelDefinition& level, float z,
                  Palette& palette) {
    const auto* box = surface.GetComponent<engine::BoxCollider>();
    const float middle = (level.lanes.playerZ + level.lanes.rivalZ) * 0.5f;
    if (box == nullptr || std::fabs(z - middle) > 0.01f) {
        return;
    }
    const Vector3 size = box->Size();
    Part(scene, surface, "LaneLine", engine::primitives::Box({size.x, 0.02f, kLaneLineWidth}),
         palette.Get(C::kLaneLine), {0.f, size.y * 0.5f + 0.01f, 0.f}, Vector3(0.f), true);
}

void DressCoin(Scene& scene, GameObject& coin, Palette& palette) {
    // A disc standing up (its face towards the side view); the coin object spins it.
    GameObject& disc = Part(scene, coin, "CoinLook", engine::primitives::Cylinder(0.45f, 0.12f, 16),
                            palette.Get(C::kCoin), Vector3(0.f), {90.f, 0.f, 0.f});
    auto& follow = coin.AddComponent<LookFollowsRenderer>();
    follow.source = coin.GetComponent<RacerRenderer>();
    follow.target = disc.GetComponent<engine::MeshRenderer>();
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
    } else if (name == "Volume" && parentName == "Water") {
        DrawCollider(object, palette, C::kWater);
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
    DressLevelObject(scene, object, level, palette);
    for (engine::Transform* child : children) {
        DressTree(scene, child->GetGameObject(), level, palette);
    }
}

// The shapes of one form, feet at the origin, facing +x (the way the race runs).
void DressForm(Scene& scene, GameObject& visual, CharacterType type, const Color& cap, Palette& palette) {
    using engine::primitives::Box;
    using engine::primitives::Capsule;
    using engine::primitives::Cone;
    using engine::primitives::Cylinder;
    using engine::primitives::Sphere;
    const auto body = palette.Get(C::kForms[static_cast<int>(type)]);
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

bool FormOf(const std::string& name, CharacterType& out) {
    for (int k = 0; k < kCharacterTypeCount; ++k) {
        if (CharacterTypeName(static_cast<CharacterType>(k)) == name) {
            out = static_cast<CharacterType>(k);
            return true;
        }
    }
    return false;
}

void DressModel(Scene& scene, GameObject& model, const Color& cap, Palette& palette) {
    const std::vector<engine::Transform*> children = model.GetTransform().Children();
    for (engine::Transform* child : children) {
        CharacterType type{};
        if (FormOf(child->GetGameObject().Name(), type)) {
            DressForm(scene, child->GetGameObject(), type, cap, palette);
        }
    }
}

// The swimmer's snorkel (a tube rising past the head, with its mouthpiece) and the flyer's
// tornado funnel (a spinning, see-through cone, tip down, around the rising particles).
void DressRacerEffects(Scene& scene, GameObject& racer, Palette& palette) {
    using engine::primitives::Box;
    using engine::primitives::Cone;
    using engine::primitives::Cylinder;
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

} // namespace

void DressLevel(Scene& scene, GameObject& levelRoot, const LevelDefinition& level) {
    DressTree(scene, levelRoot, level, ScenePalette());
}

void DressRacer(Scene& scene, GameObject& racer, bool isAi) {
    if (engine::Transform* model = racer.GetTransform().Find("Model")) {
        DressModel(scene, model->GetGameObject(), isAi ? C::kRivalCap : C::kPlayerCap, ScenePalette());
    }
    DressRacerEffects(scene, racer, ScenePalette());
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
    for (size_t k = 0; k < race.levelObjects.size() && k < race.content.levels.size(); ++k) {
        DressLevel(scene, *race.levelObjects[k], race.content.levels[k]);
        UseTrackEffects(*race.levelObjects[k], effects);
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
                    DressForm(scene, model->GetGameObject(), type, C::kPlayerCap, ScenePalette());
                }
            }
        }
    }
}

#pragma once
// Racers on small authored strips, headless: the engine with the physics step, the race manager's
// parts the racers talk to (a level manager with one level, seven switch buttons, the HUD's
// tutorial hand and panel), the tuning of content/tuning.json and a driver that updates the racers
// on every physics step as the race manager does while a race runs.
//
// Strips are built from boxes, all 4 deep (z -2..2) around the racers' lane z 0: ground tops,
// ramps, ice, walls, breakable walls, water basins (surface on layer "Water", a trigger volume
// tagged "Water", a floor) and air gaps (no ground).

#include "EngineFixture.h"

#include "core/ContentPath.h"
#include "game/levels/RaceTuning.h"
#include "game/manager/Destructables.h"
#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"
#include "game/manager/PerfectTrigger.h"
#include "game/manager/UIManager.h"
#include "game/race/AiController.h"
#include "game/race/AiFlySwitch.h"
#include "game/race/BehaviourBase.h"
#include "game/race/Controller.h"
#include "game/race/RacerBuilder.h"

#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiElements.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace racetest {

using engine::Vector3;
using State = BehaviourBase::BehaviourState;

// Updates the racers on every physics step, as the race manager does while the race runs (player
// first).
class RacerDriver : public engine::Component {
public:
    std::vector<Controller*> racers;
    bool running = true;
    void FixedUpdate() override {
        if (running) {
            for (Controller* racer : racers) {
                racer->DoUpdate();
            }
        }
    }
};

class RaceFixture : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // One physics step per frame: the racers move once a frame, by a frame's time, so that the
        // tests can count frames as the racers' steps.
        engine::Time::SetFixedDeltaTime(1.f / 60.f);
        engine::LayerMask::ResetLayerNames();
        engine::PhysicsWorld::Instance().ResetSettings();
        engine::PhysicsWorld::InstallInRuntime();
        std::string error;
        ASSERT_TRUE(ReadRaceTuning(ContentPath("tuning.json"), tuning, error)) << error;
        BuildRaceManager();
        driver_ = &scene->CreateGameObject("Driver").AddComponent<RacerDriver>();
    }
    void TearDown() override {
        engine::PhysicsWorld::UninstallFromRuntime();
        EngineFixture::TearDown();
        engine::PhysicsWorld::Instance().ResetSettings();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.02f);
    }

    // --- The race manager's parts ---
    void BuildRaceManager() {
        engine::GameObject& race = scene->CreateGameObject("Race");
        game = &race.AddComponent<CustomGame::GameManager>();
        levels = &race.AddComponent<LevelManager>();
        hud = &race.AddComponent<CustomGame::UIManager>();
        game->lvlManager = levels;
        game->uiManager = hud;
        Level level;
        level.defaultType = CharacterType::sprint;
        level.aiDifficulty = AiDifficulty::Medium;
        level.characterTypes = {CharacterType::sprint, CharacterType::swim, CharacterType::fly};
        levels->levels = {level};
        levels->currentLvl = 0;
        const RivalReactionDelays& medium = tuning.ReactionDelays(AiDifficulty::Medium);
        levels->reactionIntervalMin_Medium = medium.reactionIntervalMin;
        levels->reactionIntervalMax_Medium = medium.reactionIntervalMax;
        engine::GameObject& canvas = scene->CreateGameObject("Canvas");
        for (int form = 0; form < kCharacterTypeCount; ++form) {
            engine::GameObject& button = scene->CreateGameObject(
                "Switch_" + CharacterTypeName(static_cast<CharacterType>(form)), &canvas.GetTransform());
            button.GetTransform().SetPosition({100.f * static_cast<float>(form), 150.f, 0.f});
            levels->allSwitchButtons.push_back(&button.AddComponent<engine::Button>());
        }
        engine::GameObject& hand = scene->CreateGameObject("TutoHand", &canvas.GetTransform());
        hand.SetActive(false);
        hud->tutoHand = &hand.GetTransform();
        engine::GameObject& tuto = scene->CreateGameObject("TutoLevel1", &canvas.GetTransform());
        hud->tutoLevelGroup = &tuto.AddComponent<engine::CanvasGroup>();
        hud->tutoLevelGroup->alpha = 0.f;
        hud->fxHolder = &canvas.GetTransform();
        hud->perfectImg = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
            return s.CreateGameObject("PerfectBadge", parent);
        };
        game->InitOffline();
        ASSERT_EQ(CustomGame::GameManager::Instance(), game);
    }
    // The form both racers start the next race in.
    void SetStartType(CharacterType type) { levels->levels[0].defaultType = type; }

    // --- Racers ---
    // A racer with its feet at `position`, initialised and reset into the level's starting form.
    Controller& Racer(const Vector3& position, bool isAi = false) {
        engine::GameObject& racer = BuildRacer(*scene, isAi, tuning);
        racer.GetTransform().SetPosition(position);
        auto* controller = racer.GetComponent<Controller>();
        controller->Init();
        controller->Reset();
        driver_->racers.push_back(controller);
        return *controller;
    }
    AiController& Rival(const Vector3& position, Controller* player = nullptr) {
        auto& ai = dynamic_cast<AiController&>(Racer(position, true));
        ai.playerController = player;
        return ai;
    }
    static BehaviourBase& Behaviour(Controller& racer, CharacterType form) {
        return *racer.behaviours.at(static_cast<size_t>(form));
    }
    static Vector3 Pos(const Controller& racer) { return racer.GetTransform().Position(); }
    // Frames of 1/60 s; the racers move in each, physics steps every 0.02 s of game time.
    void Frames(int frames) { StepFrames(frames); }
    void Seconds(float seconds) { StepFrames(static_cast<int>(std::lround(seconds * 60.f))); }
    void StopRacers() { driver_->running = false; }
    void ResumeRacers() { driver_->running = true; }
    int CountObjects(const std::string& name) const {
        int n = 0;
        for (const auto& object : scene->Objects()) {
            n += object->Name() == name && !object->IsDestroyed() ? 1 : 0;
        }
        return n;
    }

public:
    // --- Strip pieces (public, so that case tables can build their strips), in the lane at laneZ ---
    engine::GameObject& Box(const std::string& name, const Vector3& center, const Vector3& size,
                            const char* layer = "Default", const std::string& tag = "Untagged",
                            bool trigger = false, engine::Transform* parent = nullptr,
                            const engine::Quaternion& rotation = engine::Quaternion(1.f, 0.f, 0.f, 0.f)) {
        engine::GameObject& o = scene->CreateGameObject(name, parent);
        // The pose is set before the collider is added: a static collider is placed once.
        o.GetTransform().SetPositionAndRotation(center + Vector3(0.f, 0.f, laneZ), rotation);
        o.SetLayer(engine::LayerMask::NameToLayer(layer));
        o.SetTag(tag);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        return o;
    }
    // Flat ground from `from` to `to` with its top at `top` (tagged "Ice" for ice).
    engine::GameObject& Ground(float from, float to, float top = 0.f, const std::string& tag = "Untagged") {
        return Box(tag == "Ice" ? "Ice" : "Ground", {(from + to) * 0.5f, top - 0.5f, 0.f},
                   {to - from, 1.f, 4.f}, "Ground", tag);
    }
    // A slab rising from (from, fromTop) to (to, toTop).
    engine::GameObject& Ramp(float from, float to, float fromTop, float toTop) {
        const float dx = to - from;
        const float dy = toTop - fromTop;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float degrees = std::atan2(dy, dx) * engine::math::kRad2Deg;
        // The slab's top face runs through the two ends: its centre lies half its thickness below.
        const Vector3 normal(-dy / length, dx / length, 0.f);
        const Vector3 mid((from + to) * 0.5f, (fromTop + toTop) * 0.5f, 0.f);
        return Box("Ramp", mid - normal * 0.5f, {length, 1.f, 4.f}, "Ground", "Untagged", false, nullptr,
                   engine::math::Euler(0.f, 0.f, degrees));
    }
    engine::GameObject& Wall(float x, float height = 4.f, float foot = 0.f) {
        return Box("Wall", {x + 0.5f, foot + height * 0.5f, 0.f}, {1.f, height, 4.f}, "Wall");
    }
    // A breakable wall 0.5 thick from x: a detection box (layer "Destructible", what stops racers
    // and what the punch ray hits) and two kinematic pieces (layer "Default": flying pieces must not
    // draw more punches).
    Destructables& BreakableWall(float x, float height = 3.f) {
        engine::GameObject& root =
            Box("Breakable", {x + 0.25f, height * 0.5f, 0.f}, {0.5f, height, 4.f}, "Destructible");
        auto& wall = root.AddComponent<Destructables>();
        wall.detectionCollider = root.GetComponent<engine::BoxCollider>();
        engine::GameObject& at = scene->CreateGameObject("ExplosionPos", &root.GetTransform());
        at.GetTransform().SetPosition({x - 0.5f, 0.f, laneZ});
        wall.explosionPos = &at.GetTransform();
        for (int i = 0; i < 2; ++i) {
            engine::GameObject& piece =
                Box("Piece" + std::to_string(i),
                    {x + 0.25f, height * (0.25f + 0.5f * static_cast<float>(i)), 0.f},
                    {0.4f, height * 0.5f, 4.f}, "Default", "Untagged", false, &root.GetTransform());
            piece.AddComponent<engine::Rigidbody>();
        }
        wall.Init();
        return wall;
    }
    // A basin from `from` to `to`: the surface (layer "Water") at `surface`, a trigger volume tagged
    // "Water" filling `depth` below it and reaching kVolumeAboveSurface above it, and a floor.
    // A floating racer's feet bob up to a frame's rise above the surface: a volume ending at the
    // surface would let it out, and it would swim on at its default speed.
    static constexpr float kVolumeAboveSurface = 0.25f;
    void Water(float from, float to, float surface, float depth = 3.f) {
        const float mid = (from + to) * 0.5f;
        Box("WaterSurface", {mid, surface - 0.05f, 0.f}, {to - from, 0.1f, 4.f}, "Water");
        const float volumeHeight = depth + kVolumeAboveSurface;
        Box("WaterVolume", {mid, surface + kVolumeAboveSurface - volumeHeight * 0.5f, 0.f},
            {to - from, volumeHeight, 4.f}, "Default", "Water", true);
        Ground(from, to, surface - depth);
    }
    // A trigger volume with an AiFlySwitch.
    AiFlySwitch& FlySwitch(float from, float to, float duration) {
        engine::GameObject& volume = Box("FlySwitch", {(from + to) * 0.5f, 1.5f, 0.f}, {to - from, 3.f, 4.f},
                                         "Default", "Untagged", true);
        auto& flySwitch = volume.AddComponent<AiFlySwitch>();
        flySwitch.flyDuration = duration;
        return flySwitch;
    }
    PerfectTrigger& PerfectZone(float from, float to, CharacterType wanted, bool showTuto = false) {
        engine::GameObject& volume = Box("PerfectZone", {(from + to) * 0.5f, 1.f, 0.f}, {to - from, 3.f, 4.f},
                                         "Default", "Untagged", true);
        auto& zone = volume.AddComponent<PerfectTrigger>();
        zone.wantedType = wanted;
        zone.showTuto = showTuto;
        zone.Init();
        return zone;
    }

protected:
    RaceTuning tuning;
    // z of the lane the strip pieces are built in (each piece is 4 deep around it).
    float laneZ = 0.f;
    CustomGame::GameManager* game = nullptr;
    LevelManager* levels = nullptr;
    CustomGame::UIManager* hud = nullptr;

private:
    RacerDriver* driver_ = nullptr;
};

// A readable test name from a table row's `name` ("0.8 before a wall" -> "_0_8BeforeAWall").
template <class Row> std::string CaseName(const ::testing::TestParamInfo<Row>& info) {
    std::string out;
    bool upper = false;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
            if (*c == '.') {
                out += '_';
            }
        }
    }
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) {
        out = "_" + out;
    }
    return out;
}

} // namespace racetest

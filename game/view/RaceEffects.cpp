#include "game/view/RaceEffects.h"

#include "game/manager/Coin.h"
#include "game/manager/GameManager.h"
#include "game/manager/PerfectTrigger.h"
#include "game/race/BehaviourBase.h"
#include "game/race/BehaviourMusclor.h"
#include "game/race/Controller.h"
#include "game/race/RacerBuilder.h"
#include "game/race/RacerPresentation.h"

#include "game/view/RaceSounds.h"

#include "core/CoreGameManager.h"
#include "core/things/Pool.h"
#include "core/things/SoundManager.h"
#include "core/things/SpecialEffect.h"

#include "engine/base/Log.h"
#include "engine/base/Math.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UiElements.h"

#include <memory>
#include <vector>

namespace {

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vector3;

constexpr float kWordLife = 1.2f;      // seconds the perfect word shows
constexpr float kWordHeight = 0.4f;    // above the racer's feet at the start: low, under the HUD's badge
constexpr float kWordBehind = -1.6f;   // along the course: behind the racer, where nothing blocks it
constexpr float kWordToCamera = -2.2f; // across the lanes towards the camera: in front of lane walls

// The perfect switch's word (the boost it gives; the HUD's badge says "perfect" above the head):
// rises from its start and fades out over its life, upright and turned
// like the camera whatever the effect's own rotation. Starts again whenever its object is enabled
// (a pooled effect's next use).
class RisingWord final : public engine::Component {
public:
    engine::Text* text = nullptr;
    Color color = Color::White();
    float life = kWordLife;
    float rise = 1.f;           // units over the life
    float startY = kWordHeight; // height above the effect at the start

    void OnEnable() override {
        _age = 0.f;
        _serial = ++LatestSerial();
        // Perfect switches are the player's: the word goes along with its racer (it would be left
        // behind in a second); without a race (tests of the effect alone) it stays where it began.
        CustomGame::GameManager* game = CustomGame::GameManager::Instance();
        _follow =
            game != nullptr && game->controller != nullptr ? &game->controller->GetTransform() : nullptr;
        Place();
    }
    void Update() override {
        _age += engine::Time::DeltaTime();
        Place();
    }

private:
    void Place() {
        const float t = engine::math::Clamp01(_age / life);
        engine::Transform& transform = GetTransform();
        // Up in the world: the effect itself is spawned turned (its burst rises along its forward).
        const Vector3 anchor = _follow != nullptr              ? _follow->Position()
                               : transform.Parent() != nullptr ? transform.Parent()->Position()
                                                               : Vector3(0.f);
        transform.SetPosition(
            anchor + Vector3(kWordBehind, startY + rise * (1.f - (1.f - t) * (1.f - t)), kWordToCamera));
        if (engine::Camera* camera = engine::Camera::Main()) {
            transform.SetRotation(camera->GetTransform().Rotation());
        }
        if (text != nullptr) {
            // Full for the first half, then out; at once when a newer word has started, so that
            // two quick perfect switches never pile their words on the racer.
            const bool newest = _serial == LatestSerial();
            text->color = color.WithAlpha(newest ? color.a * engine::math::Clamp01(2.f * (1.f - t)) : 0.f);
        }
    }

    static uint64_t& LatestSerial() {
        static uint64_t serial = 0;
        return serial;
    }

    float _age = 0.f;
    uint64_t _serial = 0;
    engine::Transform* _follow = nullptr;
};

void AddWord(Scene& scene, GameObject& root, const RaceEffectsLook& look) {
    GameObject& word = scene.CreateGameObject("PerfectText", &root.GetTransform());
    auto& text = word.AddComponent<engine::Text>();
    text.text = look.perfectText;
    text.fontSize = 7.f;
    text.color = look.perfectTextColor;
    // A dark outline: the word reads over the sky as over the grass.
    text.effect = engine::TextEffect::Outline;
    text.effectColor = Color{0.05f, 0.05f, 0.15f, 0.9f};
    text.effectDistance = {0.35f, -0.35f};
    auto& rising = word.AddComponent<RisingWord>();
    rising.text = &text;
    rising.color = look.perfectTextColor;
}

engine::Template StandalonePerfect(const RaceEffectsLook& look) {
    const engine::Template burst = BurstEffect("PerfectFx", look.perfect);
    return [burst, look](Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& root = burst(scene, parent);
        AddWord(scene, root, look);
        return root;
    };
}

// [SECTION] Pooled -------------------------------------------------------------------------------

// A second sound of a pooled effect, started with its first (the perfect chime's boost whoosh),
// a record of its own so that neither cuts the other.
class SecondSound final : public engine::Component {
public:
    SoundSettings sound;

    void Play() {
        CoreGameManager* core = CoreGameManager::Instance();
        if (core != nullptr && core->SoundManager != nullptr) {
            core->SoundManager->PlayFromTransformLocalNeutral(sound, GetTransform());
        }
    }
};

struct PooledSounds {
    SoundRef first = SoundRef::None;
    SoundRef second = SoundRef::None;
};

// An element of a race effect's pool: one burst with its sound, ending by itself once its particles
// and sound are done; the perfect effect ends on time instead, so that its word is seen to the end.
engine::Template PooledBurst(std::string name, const ParticleLook& particles, const RaceEffectsLook* word,
                             PooledSounds sounds) {
    auto material = engine::Material::Create(name, Color::White(), false, engine::RenderMode::Transparent);
    std::shared_ptr<RaceEffectsLook> wordLook =
        word != nullptr ? std::make_shared<RaceEffectsLook>(*word) : nullptr;
    return [name = std::move(name), particles, material, wordLook,
            sounds](Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& root = scene.CreateGameObject(name, parent);
        root.SetActive(false); // set up before it wakes
        auto& system = root.AddComponent<engine::ParticleSystem>();
        ApplyParticleLook(system, particles, true);
        system.main.playOnAwake = false; // the effect plays it
        system.SetSharedMaterial(material);
        auto& fx = root.AddComponent<SpecialEffect>();
        fx.particlesNow = {&system};
        fx.shake.IsInGame = false;
        fx.sound1 = SoundSettings(sounds.first);
        fx.sound1.IsInGame = sounds.first != SoundRef::None;
        if (sounds.second != SoundRef::None) {
            root.AddComponent<SecondSound>().sound = SoundSettings(sounds.second, 1.f, 1.f, 1.f, 0.08f);
        }
        if (wordLook != nullptr) {
            AddWord(scene, root, *wordLook);
            fx.isAutoDestroy = false;
            fx.timeToStopSecs = 0.1f; // the burst is out by then
            fx.timeToDestroySec = kWordLife + 0.1f;
        }
        root.SetActive(true);
        return root;
    };
}

// What the race spawns when its effects are pooled: a marker that plays a pooled effect at its own
// pose after the frame's updates (the spawner places it after making it), then waits to be
// destroyed.
class PooledSpawn final : public engine::Component {
public:
    Pool* pool = nullptr;

    void LateUpdate() override {
        if (_played) {
            return;
        }
        _played = true;
        BaseThing* thing = pool != nullptr ? pool->NextInactiveElement() : nullptr;
        auto* effect = dynamic_cast<SpecialEffect*>(thing);
        if (effect == nullptr) {
            engine::Log::Error("[RaceEffects] " + GetGameObject().Name() +
                               ": no free effect in its pool, not shown");
            return;
        }
        effect->Init(GetTransform().Position(), GetTransform().Rotation(), true, -1.f, -1.f);
        if (auto* second = effect->GetGameObject().GetComponent<SecondSound>()) {
            second->Play();
        }
    }

private:
    bool _played = false;
};

engine::Template SpawnFrom(std::string name, Pool* pool) {
    return [name = std::move(name), pool](Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& marker = scene.CreateGameObject(name, parent);
        marker.AddComponent<PooledSpawn>().pool = pool;
        return marker;
    };
}

} // namespace

ParticleLook CinematicSmoke(const ParticleLook& smoke) {
    // The switch's puff, grown to hide a whole figure appearing, seen from the end camera.
    ParticleLook big = smoke;
    big.count = smoke.count * 2;
    big.size = {smoke.size.min * 2.5f, smoke.size.max * 2.5f};
    big.speed = {smoke.speed.min * 1.5f, smoke.speed.max * 1.5f};
    big.radius = smoke.radius * 2.f;
    return big;
}

RaceEffectTemplates StandaloneRaceEffects(const RaceEffectsLook& look) {
    RaceEffectTemplates t;
    t.smoke = BurstEffect("SmokeFx", look.smoke);
    t.splash = BurstEffect("SplashWaterFx", look.splash);
    t.punch = BurstEffect("PunchFx", look.punch);
    t.landing = BurstEffect("GroundHitFx", look.landing);
    t.perfect = StandalonePerfect(look);
    t.coin = BurstEffect("CoinCollectFx", look.coin);
    t.cinematicSmoke = BurstEffect("CinematicSmokeFx", CinematicSmoke(look.smoke));
    return t;
}

RaceEffectTemplates PooledRaceEffects(engine::Transform& parent, const RaceEffectsLook& look,
                                      const RaceEffectPoolSizes& sizes) {
    auto pooled = [&parent](const char* name, int size, const ParticleLook& particles,
                            const RaceEffectsLook* word, PooledSounds sounds) {
        Pool* pool = Pool::Create(std::string("Race") + name, size,
                                  PooledBurst(name, particles, word, sounds), true, &parent);
        return SpawnFrom(name, pool);
    };
    using namespace RaceSounds;
    RaceEffectTemplates t;
    t.smoke = pooled("SmokeFx", sizes.smoke, look.smoke, nullptr, {kSwitch});
    t.splash = pooled("SplashWaterFx", sizes.splash, look.splash, nullptr, {kSplash});
    t.punch = pooled("PunchFx", sizes.punch, look.punch, nullptr, {kPunch});
    t.landing = pooled("GroundHitFx", sizes.landing, look.landing, nullptr, {kLanding});
    t.perfect = pooled("PerfectFx", sizes.perfect, look.perfect, &look, {kPerfect, kBoost});
    t.coin = pooled("CoinCollectFx", sizes.coin, look.coin, nullptr, {kCoin});
    t.cinematicSmoke =
        pooled("CinematicSmokeFx", sizes.cinematicSmoke, CinematicSmoke(look.smoke), nullptr, {kSwitch});
    return t;
}

void UseRacerEffects(Controller& racer, const RaceEffectTemplates& effects) {
    racer.SmokeFx = effects.smoke;
    for (BehaviourBase* behaviour : racer.behaviours) {
        if (behaviour == nullptr) {
            continue;
        }
        behaviour->splashWaterFx = effects.splash;
        if (auto* breaker = dynamic_cast<BehaviourMusclor*>(behaviour)) {
            breaker->punchFx = effects.punch;
            breaker->groundHitFx = effects.landing;
        }
    }
}

void UseTrackEffects(GameObject& levelRoot, const RaceEffectTemplates& effects) {
    std::vector<Coin*> coins;
    levelRoot.GetComponentsInChildren<Coin>(coins, true);
    for (Coin* coin : coins) {
        coin->coinCollectFx = effects.coin;
    }
    std::vector<PerfectTrigger*> zones;
    levelRoot.GetComponentsInChildren<PerfectTrigger>(zones, true);
    for (PerfectTrigger* zone : zones) {
        zone->perfectFx = effects.perfect;
    }
}

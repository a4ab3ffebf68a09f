/*
 * Builds the framework's effect objects in code, from a table of particle bursts and two builders
 * for flying texts. Looking up a name creates nothing: it returns a callable that makes a new
 * object each time it is run. The table is searched first, then the text names. A new table row is
 * found by both the lookup and the name list, whereas a new text has to be added to each of them
 * by hand.
 */
#include "core/things/EffectTemplates.h"

#include "core/things/EffectText2D.h"
#include "core/things/EffectText3D.h"
#include "core/things/SpecialEffect.h"

#include "engine/object/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UiElements.h"

#include <array>

namespace {

using engine::Color;

// One burst of particles: what every particle effect of the framework is.
struct BurstRecipe {
    // Serves as lookup key, as name of the created object and as prefix of its material's name.
    const char* name;
    Color color;
    int count;
    engine::MinMax speed;
    engine::MinMax lifetime;
    engine::MinMax size;
    // A negative factor works against gravity, as in "WindUp" with -0.2.
    float gravity; // times the physics gravity
    engine::ParticleSystem::ShapeType shape;
    float coneAngle; // degrees, for cones
    SoundRef sound;
    engine::Vector2 shakeFactor; // hundredths of a unit; zero: no shake
    // Also the switch for the shake: BurstTemplate sets IsInGame only for a value above 0, so 0.25
    // turns it on for the explosion and 0 leaves it off for "Blink".
    float shakeSecs;
};

constexpr engine::ParticleSystem::ShapeType kSphere = engine::ParticleSystem::ShapeType::Sphere;
constexpr engine::ParticleSystem::ShapeType kCone = engine::ParticleSystem::ShapeType::Cone;
constexpr engine::ParticleSystem::ShapeType kPoint = engine::ParticleSystem::ShapeType::Point;

// Rows are filled by position, so they must follow the field order of BurstRecipe. The size must
// match too: an eleventh row would not compile, and a missing one would leave a null name that the
// lookup cannot compare.
const std::array<BurstRecipe, 10> kBursts{{
    {"Blink",
     {1.f, 1.f, 1.f, 1.f},
     1,
     {0.f},
     {0.25f},
     {3.f},
     0.f,
     kPoint,
     0.f,
     SoundRef::None,
     {0.f, 0.f},
     0.f},
    {"BlinkYellow",
     {1.f, 0.9f, 0.2f, 1.f},
     1,
     {0.f},
     {0.25f},
     {3.f},
     0.f,
     kPoint,
     0.f,
     SoundRef::None,
     {0.f, 0.f},
     0.f},
    {"DefaultFirework",
     {1.f, 0.5f, 0.8f, 1.f},
     60,
     {4.f, 7.f},
     {0.8f, 1.4f},
     {0.15f, 0.3f},
     0.5f,
     kSphere,
     0.f,
     SoundRef::Core_BigSuccess,
     {0.f, 0.f},
     0.f},
    {"EnterFever",
     {1.f, 0.55f, 0.1f, 1.f},
     40,
     {3.f, 5.f},
     {0.6f, 1.f},
     {0.2f, 0.35f},
     0.f,
     kSphere,
     0.f,
     SoundRef::Core_Achievement,
     {0.f, 0.f},
     0.f},
    {"WindUp",
     {0.8f, 0.9f, 1.f, 0.8f},
     24,
     {3.f, 5.f},
     {0.5f, 0.8f},
     {0.2f, 0.4f},
     -0.2f,
     kCone,
     20.f,
     SoundRef::Core_WindFeedback,
     {0.f, 0.f},
     0.f},
    {"TouchAStar",
     {1.f, 0.95f, 0.3f, 1.f},
     20,
     {2.f, 4.f},
     {0.4f, 0.7f},
     {0.1f, 0.2f},
     0.f,
     kSphere,
     0.f,
     SoundRef::Core_GatherRuby10,
     {0.f, 0.f},
     0.f},
    {"ExplosionCartoonSimple",
     {1.f, 0.6f, 0.2f, 1.f},
     40,
     {4.f, 8.f},
     {0.4f, 0.9f},
     {0.3f, 0.6f},
     0.3f,
     kSphere,
     0.f,
     SoundRef::Core_HumanHurt,
     {15.f, 15.f},
     0.25f},
    {"GetSpeedBonus",
     {0.3f, 0.9f, 1.f, 1.f},
     30,
     {5.f, 8.f},
     {0.3f, 0.6f},
     {0.1f, 0.25f},
     0.f,
     kCone,
     25.f,
     SoundRef::Core_Spin,
     {0.f, 0.f},
     0.f},
    {"GetCoin",
     {1.f, 0.85f, 0.1f, 1.f},
     16,
     {2.f, 3.5f},
     {0.3f, 0.5f},
     {0.1f, 0.2f},
     0.2f,
     kSphere,
     0.f,
     SoundRef::Core_GatherRuby1,
     {0.f, 0.f},
     0.f},
    {"Death",
     {0.8f, 0.1f, 0.1f, 1.f},
     30,
     {2.f, 5.f},
     {0.6f, 1.2f},
     {0.2f, 0.4f},
     1.f,
     kSphere,
     0.f,
     SoundRef::Core_Death,
     {10.f, 10.f},
     0.3f},
}};

// The callable keeps a reference to the recipe, not a copy. It must therefore be given a row of
// kBursts, which lives as long as the program; a local recipe would dangle.
engine::Template BurstTemplate(const BurstRecipe& r) {
    return [&r](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& root = scene.CreateGameObject(r.name, parent);
        engine::GameObject& particles = scene.CreateGameObject("Particles", &root.GetTransform());
        auto& ps = particles.AddComponent<engine::ParticleSystem>();
        // The single burst comes at time 0, so a short duration is enough; the particles live on
        // for their own lifetime.
        ps.main.duration = 0.1f;
        ps.main.loop = false;
        // Creating the object must not fire the burst. The system is handed to the effect through
        // particlesNow below.
        ps.main.playOnAwake = false;
        ps.main.startLifetime = r.lifetime;
        ps.main.startSpeed = r.speed;
        ps.main.startSize = r.size;
        ps.main.startColor = r.color;
        ps.main.gravityModifier = r.gravity;
        // The cap equals the burst, so the 60 particles of "DefaultFirework" just fit; a lower cap
        // would cut the burst short.
        ps.main.maxParticles = r.count;
        // Particles already emitted stay where they are in the world when the effect object moves.
        ps.main.simulationSpace = engine::SimulationSpace::World;
        ps.emission.rateOverTime = 0.f;
        ps.emission.bursts = {{0.f, r.count}};
        ps.shape.shape = r.shape;
        ps.shape.angle = r.coneAngle;
        // White leaves the hue alone and only the alpha falls to 0. With the size factor below, a
        // particle born at 0.3 ends at 0.15.
        ps.overLifetime.endColorFactor = Color::White().WithAlpha(0.f);
        ps.overLifetime.endSizeFactor = 0.5f;
        // The base colour is white because the recipe's colour already comes in through
        // startColor. Each created object gets a material of its own.
        ps.SetSharedMaterial(engine::Material::Create(std::string(r.name) + "_particles", Color::White(),
                                                      false, engine::RenderMode::Additive));

        auto& fx = root.AddComponent<SpecialEffect>();
        fx.particlesNow = {&ps};
        fx.sound1 = SoundSettings(r.sound);
        fx.shake = ShakeSettings(r.shakeFactor.x, r.shakeFactor.y, r.shakeSecs, 0.f);
        fx.shake.IsInGame = r.shakeSecs > 0.f;
        fx.isAutoDestroy = true;
        return root;
    };
}

// Shared by the texts: opaque, then fading over the last third.
engine::AnimationCurve TextAlpha() {
    // Each key is time, value, incoming and outgoing slope. The fade from 1 to 0 takes 0.34 of the
    // range, an average slope of about -2.9, so it starts flat and ends at nearly that average.
    // The texts read the curve at eased progress, so 0.66 is not a share of plain time.
    return engine::AnimationCurve{{0.f, 1.f, 0.f, 0.f}, {0.66f, 1.f, 0.f, 0.f}, {1.f, 0.f, -3.f, 0.f}};
}

engine::Template Text2DTemplate(const char* name, float fontSize) {
    // Only the pointer to the name is captured, so the characters must outlive the template; the
    // callers pass string literals.
    return [name, fontSize](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& root = scene.CreateGameObject(name, parent);
        auto& rect = root.AddComponent<engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = {0.f, 0.f}; // placed by screen point from the canvas corner
        // The height follows the font: 40 gives 60 and 64 gives 96.
        rect.sizeDelta = {400.f, fontSize * 1.5f};
        auto& text = root.AddComponent<engine::Text>();
        text.fontSize = fontSize;
        auto& fx = root.AddComponent<EffectText2D>();
        fx.txtFlying = &text;
        fx.isUI = true;
        fx.isAutoDestroy = false;
        // The curves run over the stop delay, so the text has faded out before the last 0.1 s
        // leading to its release.
        fx.timeToStopSecs = 1.3f;
        fx.timeToDestroySec = 1.4f;
        fx.curveTxtAlpha = TextAlpha();
        fx.curveMoveUpDown = engine::AnimationCurve::EaseInOut(0.f, 0.f, 1.f, 1.f);
        fx.curveMoveLeftRight = engine::AnimationCurve::Constant(0.f, 1.f, 0.f);
        // A pop at the start: half size, 1.2 at 15 % of the progress, then 1 from 30 %. With a
        // stop delay of 1.3 s that is about 0.2 s and 0.4 s.
        fx.cScale =
            engine::AnimationCurve{{0.f, 0.5f, 0.f, 0.f}, {0.15f, 1.2f, 0.f, 0.f}, {0.3f, 1.f, 0.f, 0.f}};
        fx.fUpDown = 1.f;
        return root;
    };
}

// It needs no parameters, so the function itself serves as the template, without a capturing
// lambda.
engine::GameObject& Text3D(engine::Scene& scene, engine::Transform* parent) {
    engine::GameObject& root = scene.CreateGameObject("FlyingText3D", parent);
    auto& text = root.AddComponent<engine::Text>();
    text.fontSize = 6.f;
    auto& fx = root.AddComponent<EffectText3D>();
    fx.txt3DFlying = &text;
    fx.isAutoDestroy = false;
    fx.timeToStopSecs = 1.3f;
    fx.timeToDestroySec = 1.4f;
    fx.curveTxtAlpha = TextAlpha();
    fx.curveMoveUpDown = engine::AnimationCurve::EaseInOut(0.f, 0.f, 1.f, 1.f);
    fx.factorUpDown = 1.f;
    return root;
}

} // namespace

const std::vector<std::string>& EffectTemplateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const BurstRecipe& r : kBursts) {
            all.emplace_back(r.name);
        }
        // These names must match the text branches of EffectTemplateNamed.
        all.emplace_back("FlyingTextScoreSmall");
        all.emplace_back("FlyingTextScoreNormal");
        all.emplace_back("FlyingText3D");
        return all;
    }();
    return names;
}

engine::Template EffectTemplateNamed(std::string_view name) {
    for (const BurstRecipe& r : kBursts) {
        if (name == r.name) {
            return BurstTemplate(r);
        }
    }
    if (name == "FlyingTextScoreSmall") {
        return Text2DTemplate("FlyingTextScoreSmall", 40.f);
    }
    if (name == "FlyingTextScoreNormal") {
        return Text2DTemplate("FlyingTextScoreNormal", 64.f);
    }
    if (name == "FlyingText3D") {
        return &Text3D;
    }
    // An unknown name is not logged here, so the caller has to check for the empty template.
    return {};
}

// The racer builder and the reader of content/racer.json.
//
// [SECTION] racer.json
// [SECTION] Building a racer
#include "game/race/RacerBuilder.h"

#include "game/race/AiController.h"
#include "game/race/BehaviourFlyer.h"
#include "game/race/BehaviourIceSkatter.h"
#include "game/race/BehaviourMusclor.h"
#include "game/race/BehaviourRunner.h"
#include "game/race/BehaviourSwimmer.h"
#include "game/race/Controller.h"
#include "game/race/GravityHair.h"
#include "game/race/RacerPresentation.h"
#include "game/race/SkinMaterialIndex.h"

#include "core/ContentJson.h"

#include "engine/anim/Animator.h"
#include "engine/base/Math.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using Json = nlohmann::json;

// [SECTION] racer.json ----------------------------------------------------------------------------

class Check {
public:
    // Holds the outcome of reading one file: the file's name for the messages and the first
    // problem found. An empty Error() means that nothing has failed so far.
    explicit Check(std::string file) : _file(std::move(file)) {}
    bool Fail(const std::string& place, const std::string& problem) {
        // The first failure is kept. A later Fail still returns false but does not replace the
        // message.
        if (_error.empty()) {
            _error = _file + ": " + (place.empty() ? "" : place + ": ") + problem;
        }
        return false;
    }
    const std::string& Error() const { return _error; }

private:
    std::string _file;
    std::string _error;
};

// Builds the dotted path used in messages: "body" and "radius" give "body.radius", while a field
// of the root, whose place is empty, is just its own name.
std::string FieldPlace(const std::string& place, const std::string& name) {
    return place.empty() ? name : place + "." + name;
}

// Refuses fields other than `allowed` (and "note"): a misspelt name would otherwise be ignored.
// None is required.
bool KnownFields(Check& check, const Json& object, const std::string& place,
                 std::initializer_list<const char*> allowed) {
    // Tested first because the readers look fields up by name after this call, which needs an
    // object and not a list or a plain value.
    if (!object.is_object()) {
        return check.Fail(place, "must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        // "note" is accepted in every object checked here, which gives the JSON a place for
        // remarks. Its value is not looked at, so it may be of any type.
        bool known = key == "note";
        for (const char* name : allowed) {
            known = known || key == name;
        }
        if (!known) {
            return check.Fail(FieldPlace(place, key), "unknown field");
        }
    }
    return true;
}

// As KnownFields, with every allowed field required.
bool OnlyFields(Check& check, const Json& object, const std::string& place,
                std::initializer_list<const char*> allowed) {
    if (!KnownFields(check, object, place, allowed)) {
        return false;
    }
    // Unknown fields were refused above, so a misspelt required name is reported as unknown under
    // its wrong spelling and not as missing.
    for (const char* name : allowed) {
        if (!object.contains(name)) {
            return check.Fail(FieldPlace(place, name), "is missing");
        }
    }
    return true;
}

// Formats a bound for a message. The stream's default format drops trailing zeros, so 0.5 reads
// "0.5", where std::to_string would give "0.500000".
std::string Text(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// `out` is written on success and left as it was on failure. An empty text is refused as well as a
// value of another type.
bool ReadName(Check& check, const Json& v, const std::string& place, std::string& out) {
    if (!v.is_string() || v.get<std::string>().empty()) {
        return check.Fail(place, "must be a non-empty text");
    }
    out = v.get<std::string>();
    return true;
}

bool ReadNumber(Check& check, const Json& v, const std::string& place, float lo, float hi, float& out) {
    // The order matters: get<double>() throws on a value that is not a number, so is_number() must
    // come first. The finite test is needed too, because a NaN compares false with both bounds and
    // would pass them. The comparison is made in double, before the value is narrowed to float.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
        return check.Fail(place, "must be a number from " + Text(lo) + " to " + Text(hi));
    }
    out = static_cast<float>(v.get<double>());
    return true;
}

bool ReadColor(Check& check, const Json& v, const std::string& place, engine::Color& out) {
    if (!v.is_array() || v.size() != 4) {
        return check.Fail(place, "must be [red, green, blue, alpha], each from 0 to 1");
    }
    // The components go into a local array first, so a bad one, reported for example as
    // "body.color[2]" under a place "body.color", leaves `out` unchanged.
    float c[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!ReadNumber(check, v[i], place + "[" + std::to_string(i) + "]", 0.f, 1.f, c[i])) {
            return false;
        }
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool ReadRange(Check& check, const Json& v, const std::string& place, float lo, float hi,
               engine::MinMax& out) {
    if (!v.is_array() || v.size() != 2) {
        return check.Fail(place, "must be [least, most]");
    }
    engine::MinMax range;
    if (!ReadNumber(check, v[0], place + "[0]", lo, hi, range.min) ||
        !ReadNumber(check, v[1], place + "[1]", lo, hi, range.max)) {
        return false;
    }
    // Equal ends are allowed and give a fixed value: [2, 2] passes, [3, 2] is refused. Both ends
    // have already been held to the same bounds.
    if (range.max < range.min) {
        return check.Fail(place, "the most is below the least");
    }
    out = range;
    return true;
}

// `maxLifetime`: a spawned effect's object goes after 2 s, its particles must die before.
bool ReadParticles(Check& check, const Json& v, const std::string& place, float maxLifetime,
                   ParticleLook& out) {
    if (!KnownFields(
            check, v, place,
            {"color", "count", "speed", "lifetime", "size", "gravity", "radius", "angle", "endSize"})) {
        return false;
    }
    // Works on a copy of the caller's look. Fields absent from the JSON keep the values `out` came
    // in with, and a failure half way leaves `out` untouched.
    ParticleLook look = out;
    // The count passes through a float so that ReadNumber can check its range; whole numbers up to
    // 500 are exact in a float. It starts at the present count, so an absent field survives the
    // round trip.
    float count = static_cast<float>(look.count);
    // Each field is either absent or must read well. The contains() test has to come first,
    // because operator[] on a const object requires the key to exist. The chain stops at the first
    // bad field, and that is the one reported.
    const bool ok =
        (!v.contains("color") || ReadColor(check, v["color"], place + ".color", look.color)) &&
        (!v.contains("count") || ReadNumber(check, v["count"], place + ".count", 1.f, 500.f, count)) &&
        (!v.contains("speed") || ReadRange(check, v["speed"], place + ".speed", 0.f, 100.f, look.speed)) &&
        (!v.contains("lifetime") ||
         ReadRange(check, v["lifetime"], place + ".lifetime", 0.01f, maxLifetime, look.lifetime)) &&
        (!v.contains("size") || ReadRange(check, v["size"], place + ".size", 0.001f, 10.f, look.size)) &&
        (!v.contains("gravity") ||
         ReadNumber(check, v["gravity"], place + ".gravity", -10.f, 10.f, look.gravity)) &&
        (!v.contains("radius") ||
         ReadNumber(check, v["radius"], place + ".radius", 0.f, 10.f, look.radius)) &&
        (!v.contains("angle") || ReadNumber(check, v["angle"], place + ".angle", 0.f, 90.f, look.angle)) &&
        (!v.contains("endSize") ||
         ReadNumber(check, v["endSize"], place + ".endSize", 0.f, 10.f, look.endSize));
    if (!ok) {
        return false;
    }
    // ReadNumber accepts fractions, so 12.5 gets as far as this and is refused here; the cast
    // below then loses nothing.
    if (count != std::floor(count)) {
        return check.Fail(place + ".count", "must be a whole number");
    }
    look.count = static_cast<int>(count);
    out = look;
    return true;
}

bool ReadEffects(Check& check, const Json& v, RaceEffectsLook& out) {
    constexpr float kSpawnedLifetime = 1.9f; // below the 2 s the spawned objects live
    // The two steady effects, boost and tornado, belong to the racer and are not spawned for 2 s,
    // so their particles may live longer. The limit also bounds the particle pool: 500 per second
    // for 5 s needs room for 2501.
    constexpr float kSteadyLifetime = 5.f;
    if (!KnownFields(check, v, "effects",
                     {"smoke", "splash", "punch", "landing", "perfect", "coin", "boost", "tornado", "trail",
                      "perfectText"})) {
        return false;
    }
    // As in ReadParticles, the changes gather in a copy that is handed over at the end, so one bad
    // effect leaves the whole of `out` as it was.
    RaceEffectsLook look = out;
    const struct {
        const char* name;
        ParticleLook* target;
        float maxLifetime;
    } particles[] = {
        {"smoke", &look.smoke, kSpawnedLifetime},     {"splash", &look.splash, kSpawnedLifetime},
        {"punch", &look.punch, kSpawnedLifetime},     {"landing", &look.landing, kSpawnedLifetime},
        {"perfect", &look.perfect, kSpawnedLifetime}, {"coin", &look.coin, kSpawnedLifetime},
        {"boost", &look.boost, kSteadyLifetime},      {"tornado", &look.tornado, kSteadyLifetime}};
    // The targets point into the local `look`, so each effect starts from its own defaults and a
    // failure discards those read before it. A new particle effect needs a row in this table and
    // its name in the list of known fields above.
    for (const auto& p : particles) {
        if (v.contains(p.name) &&
            !ReadParticles(check, v[p.name], std::string("effects.") + p.name, p.maxLifetime, *p.target)) {
            return false;
        }
    }
    if (v.contains("trail")) {
        const Json& trail = v["trail"];
        if (!KnownFields(check, trail, "effects.trail", {"color", "time", "width"}) ||
            (trail.contains("color") &&
             !ReadColor(check, trail["color"], "effects.trail.color", look.trail.color)) ||
            (trail.contains("time") &&
             !ReadNumber(check, trail["time"], "effects.trail.time", 0.01f, 5.f, look.trail.time)) ||
            (trail.contains("width") &&
             !ReadNumber(check, trail["width"], "effects.trail.width", 0.001f, 5.f, look.trail.width))) {
            return false;
        }
    }
    if (v.contains("perfectText")) {
        // The text may be left out but not set to "", since ReadName refuses an empty one; an
        // absent text keeps the default.
        const Json& text = v["perfectText"];
        if (!KnownFields(check, text, "effects.perfectText", {"text", "color"}) ||
            (text.contains("text") &&
             !ReadName(check, text["text"], "effects.perfectText.text", look.perfectText)) ||
            (text.contains("color") &&
             !ReadColor(check, text["color"], "effects.perfectText.color", look.perfectTextColor))) {
            return false;
        }
    }
    out = look;
    return true;
}

// Fills `look` as it goes, so on failure it may be half changed. ParseRacerLook passes a local one
// and drops it in that case.
bool ReadLook(Check& check, const Json& root, RacerLook& look) {
    // The effects are optional: their looks have defaults.
    if (root.is_object() && root.contains("effects")) {
        // OnlyFields demands every name it is given and so cannot express an optional field. The
        // effects are therefore taken out of a copy, and the rest is held to exactly the three
        // required fields. A root that is not an object goes to the other branch, where OnlyFields
        // reports it.
        Json rest = root;
        rest.erase("effects");
        if (!OnlyFields(check, rest, "", {"skins", "animationSets", "body"}) ||
            !ReadEffects(check, root["effects"], look.effects)) {
            return false;
        }
    } else if (!OnlyFields(check, root, "", {"skins", "animationSets", "body"})) {
        return false;
    }
    const Json& skins = root["skins"];
    if (!skins.is_array() || skins.empty()) {
        return check.Fail("skins", "must be a list of at least one material name");
    }
    // The file's list replaces the skins already in the look and does not add to them. It is known
    // to be non-empty here, which BuildRacer relies on when it takes the first skin.
    look.skins.clear();
    for (size_t i = 0; i < skins.size(); ++i) {
        std::string skin;
        const std::string place = "skins[" + std::to_string(i) + "]";
        if (!ReadName(check, skins[i], place, skin)) {
            return false;
        }
        // A misspelt material name is caught at load, and the message lists every accepted name so
        // that the file can be corrected from it alone.
        if (std::find(kKnownSkins.begin(), kKnownSkins.end(), skin) == kKnownSkins.end()) {
            std::string known;
            for (std::string_view name : kKnownSkins) {
                known += (known.empty() ? "" : ", ") + std::string(name);
            }
            return check.Fail(place, "unknown skin '" + skin + "', expected one of: " + known);
        }
        look.skins.push_back(std::move(skin));
    }
    const Json& sets = root["animationSets"];
    if (!OnlyFields(check, sets, "animationSets", {"muscle", "fly", "sprint", "patin", "swim"})) {
        return false;
    }
    // The form's number is also its index in animationSets. The const operator[] below needs an
    // existing key, so the names CharacterTypeName gives for these forms must be the same five
    // that were required above.
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        const std::string name = CharacterTypeName(static_cast<CharacterType>(form));
        if (!ReadName(check, sets[name], "animationSets." + name,
                      look.animationSets[static_cast<size_t>(form)])) {
            return false;
        }
    }
    const Json& body = root["body"];
    // A body past these sizes no longer fits its lane or under the course's obstacles.
    if (!OnlyFields(check, body, "body", {"radius", "height"}) ||
        !ReadNumber(check, body["radius"], "body.radius", 0.05f, 1.f, look.bodyRadius) ||
        !ReadNumber(check, body["height"], "body.height", 0.1f, 4.f, look.bodyHeight)) {
        return false;
    }
    // A capsule's height includes its two round ends, so it cannot be less than twice the radius:
    // a radius of 0.5 needs a height of at least 1. Exactly twice is accepted and gives a sphere.
    if (look.bodyHeight < 2.f * look.bodyRadius) {
        return check.Fail("body.height", "must be at least twice body.radius");
    }
    return true;
}

} // namespace

// Reads in two stages: the text is parsed into a JSON tree, then the tree is checked field by
// field. `out` is replaced as a whole on success and is otherwise untouched; `error` is written on
// failure and not cleared on success.
bool ParseRacerLook(std::string_view json, const std::string& file, RacerLook& out, std::string& error) {
    Check check(file);
    Json root;
    content::Check syntax(file);
    if (!content::ParseText(syntax, json, root)) {
        error = syntax.Error();
        return false;
    }
    // Starts from a fresh RacerLook and not from `out`, so effects absent from the file get the
    // type's defaults and never leftovers of an earlier read.
    RacerLook look;
    if (!ReadLook(check, root, look)) {
        error = check.Error();
        return false;
    }
    out = std::move(look);
    return true;
}

// A file that cannot be read stops here with the reader's own error, because && skips the parse.
// The path doubles as the file name in the parse messages.
bool ReadRacerLook(const std::string& path, RacerLook& out, std::string& error) {
    std::string text;
    return content::ReadTextFile(path, text, error) && ParseRacerLook(text, path, out, error);
}

// [SECTION] Building a racer ------------------------------------------------------------------------

namespace {

// Sets what the five behaviours have in common. They all move the same rigid body, but each gets
// its own speeds, animation set and splash template. Fields that a single form has, such as
// speedOnTouchTop, are set by BuildRacer afterwards.
void Tune(BehaviourBase& behaviour, const FormTuning& tuning, engine::Rigidbody& rb,
          const std::string& animationSet, const RaceEffectsLook& effects) {
    behaviour.rb = &rb;
    behaviour.splashWaterFx = BurstEffect("SplashWaterFx", effects.splash);
    behaviour.yGravity = tuning.yGravity;
    behaviour.defaultSpeed = tuning.defaultSpeed;
    behaviour.rampSpeed = tuning.rampSpeed;
    behaviour.waterSpeed = tuning.waterSpeed;
    behaviour.iceSpeed = tuning.iceSpeed;
    behaviour.groundRayLength = tuning.groundRayLength;
    behaviour.overideController = animationSet;
}

// `at` is relative to the parent. A child made inactive can be given its components before
// anything on it starts; the caller then activates it or leaves that to the form that shows it.
engine::GameObject& Child(engine::Scene& scene, const char* name, engine::GameObject& parent,
                          bool active = true, const engine::Vector3& at = engine::Vector3(0.f)) {
    engine::GameObject& child = scene.CreateGameObject(name, &parent.GetTransform());
    child.GetTransform().SetLocalPosition(at);
    child.SetActive(active);
    return child;
}

std::shared_ptr<engine::Material> EffectMaterial(const std::string& name) {
    // Unlit and blended: effects read as light over the lit low-poly world.
    return engine::Material::Create(name, engine::Color::White(), false, engine::RenderMode::Transparent);
}

} // namespace

// `look.count` has two meanings: for a burst it is the number of particles thrown out at once, for
// a steady effect the number per second. The pool follows from that: a burst of 30 needs 30, while
// 40 per second living at most 0.5 s needs ceil(20) + 1 = 21.
void ApplyParticleLook(engine::ParticleSystem& system, const ParticleLook& look, bool burst) {
    // A burst plays once and ends; a steady effect repeats its 1 s cycle until it is stopped.
    system.main.loop = !burst;
    system.main.duration = burst ? 0.1f : 1.f;
    system.main.startLifetime = look.lifetime;
    system.main.startSpeed = look.speed;
    system.main.startSize = look.size;
    system.main.startColor = look.color;
    system.main.gravityModifier = look.gravity;
    // In world space, particles already emitted stay where they are while the racer moves on, so a
    // steady effect on the racer leaves a wake instead of being carried along.
    system.main.simulationSpace = engine::SimulationSpace::World;
    // Room for every particle alive at once, allocated once when the system first plays.
    system.main.maxParticles =
        burst ? look.count
              : static_cast<int>(std::ceil(static_cast<float>(look.count) * look.lifetime.max)) + 1;
    system.emission.rateOverTime = burst ? 0.f : static_cast<float>(look.count);
    // Cleared first, so that applying a look again replaces the burst instead of adding a second
    // one, and a system turned steady keeps none.
    system.emission.bursts.clear();
    if (burst) {
        system.emission.bursts.push_back({0.f, look.count});
    }
    // An angle of 0 selects a sphere, which throws particles in all directions; a larger angle
    // selects a cone, which follows the object's rotation. The tornado and boost streams are
    // turned by rotating their objects, which has a visible direction with a cone.
    system.shape.shape = look.angle > 0.f ? engine::ParticleSystem::ShapeType::Cone
                                          : engine::ParticleSystem::ShapeType::Sphere;
    system.shape.radius = look.radius;
    system.shape.angle = look.angle;
    // The end colour is a factor: white keeps the particle's own hue, and alpha 0 fades it out by
    // the end of its life instead of letting it vanish at once.
    system.overLifetime.endColorFactor = engine::Color::White().WithAlpha(0.f);
    system.overLifetime.endSizeFactor = look.endSize;
}

// Returns a template that builds a new effect object at each call. The name and the look are
// captured by value, so the template can outlive the RaceEffectsLook it was made from.
engine::Template BurstEffect(std::string name, const ParticleLook& look) {
    // Made once per template and shared by every object the template spawns. It must come before
    // the lambda, whose capture moves `name` away.
    auto material = EffectMaterial(name);
    return [name = std::move(name), look, material](engine::Scene& scene,
                                                    engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = scene.CreateGameObject(name, parent);
        object.SetActive(false); // set up before it wakes, so that it plays as authored
        auto& system = object.AddComponent<engine::ParticleSystem>();
        system.main.playOnAwake = true;
        ApplyParticleLook(system, look, true);
        system.SetSharedMaterial(material);
        // Activation is the last step: playOnAwake starts the burst now, with its look and
        // material in place.
        object.SetActive(true);
        return object;
    };
}

// Assembles one racer in dependency order: body, visuals, behaviours, their effects, then the
// controller that ties these together, and the hair last. `look.skins` must not be empty, which
// ParseRacerLook ensures. Nothing is reset or started here; the controller still needs its Init
// and Reset.
engine::GameObject& BuildRacer(engine::Scene& scene, bool isAi, const RaceTuning& tuning,
                               const RacerLook& look) {
    const char* name = isAi ? "Ai" : "Player";
    // The racer moves inside a holder that stays in place. The hair chains hang under the holder,
    // so their physics pieces are not carried along with the racer's transform.
    engine::GameObject& holder = scene.CreateGameObject(isAi ? "AiRacer" : "PlayerRacer");
    engine::GameObject& racer = scene.CreateGameObject(name, &holder.GetTransform());
    racer.SetTag(name);
    racer.SetLayer(engine::LayerMask::NameToLayer("Character"));

    auto& rb = racer.AddComponent<engine::Rigidbody>();
    rb.SetIsKinematic(true); // the behaviours move the transform; physics only reports contacts
    rb.SetUseGravity(false);
    auto& body = racer.AddComponent<engine::CapsuleCollider>();
    body.SetRadius(look.bodyRadius);
    body.SetHeight(look.bodyHeight);
    // Raised by half the height, so that the capsule stands on the racer's origin: a height of 1.8
    // puts the centre at 0.9 and the body from 0 to 1.8. The racer's position is thus that of its
    // feet.
    body.SetCenter({0.f, look.bodyHeight * 0.5f, 0.f});

    engine::GameObject& model = Child(scene, "Model", racer);
    auto& animator = model.AddComponent<engine::Animator>();
    for (const char* parameter : {"idle", "running", "falling", "swimming", "ice"}) {
        animator.Parameters().AddBool(parameter);
    }
    for (const char* trigger : {"punch", "forceIdleWin", "forceIdleLoose"}) {
        animator.Parameters().AddTrigger(trigger);
    }
    std::vector<engine::GameObject*> visuals;
    // One visual for each form, pushed in CharacterType order because the controller picks them by
    // that number. There are more visuals than behaviours, so this loop has its own count.
    for (int form = 0; form < kCharacterTypeCount; ++form) {
        engine::GameObject& visual = scene.CreateGameObject(
            CharacterTypeName(static_cast<CharacterType>(form)), &model.GetTransform());
        auto& renderer = visual.AddComponent<RacerRenderer>();
        // Slot 0 is the body and slot 1 the skin. The index {1} below marks slot 1 as the one a
        // skin goes into; the first skin of the list fills it until the controller draws one.
        renderer.materials = {"racer_body", look.skins.front()};
        auto& skinSlot = visual.AddComponent<SkinMaterialIndex>();
        skinSlot.meshRend = &renderer;
        skinSlot.skinMaterialIndex = {1};
        // All visuals start hidden; the controller's toggleCharacterVisual then shows a single
        // one.
        visual.SetActive(false);
        visuals.push_back(&visual);
    }

    auto& musclor = racer.AddComponent<BehaviourMusclor>();
    auto& flyer = racer.AddComponent<BehaviourFlyer>();
    auto& runner = racer.AddComponent<BehaviourRunner>();
    auto& skater = racer.AddComponent<BehaviourIceSkatter>();
    auto& swimmer = racer.AddComponent<BehaviourSwimmer>();
    // The order must be that of CharacterType, muscle to swim: the same index selects the tuning
    // and the animation set in the loop below and the active behaviour in the controller. Swapping
    // two entries would give a form another form's movement.
    const std::array<BehaviourBase*, kBehaviourFormCount> behaviours{&musclor, &flyer, &runner, &skater,
                                                                     &swimmer};
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        Tune(*behaviours[static_cast<size_t>(form)], tuning.Form(static_cast<CharacterType>(form)), rb,
             look.animationSets[static_cast<size_t>(form)], look.effects);
    }
    musclor.groundHitFx = BurstEffect("GroundHitFx", look.effects.landing);
    musclor.punchFx = BurstEffect("PunchFx", look.effects.punch);
    flyer.speedOnTouchTop = tuning.Form(CharacterType::fly).speedOnTouchTop;

    // The tornado whirls up from under the flyer's feet.
    engine::GameObject& tornado = Child(scene, "Tornado", racer, false);
    {
        // The tilt and the offset sit on a child, so the flyer just switches the parent "Tornado"
        // on and off. The parent starts inactive, which keeps the particles from playing until the
        // first show.
        engine::GameObject& swirl = Child(scene, "Particles", tornado, true, {0.f, -0.1f, 0.f});
        swirl.GetTransform().SetLocalRotation(engine::math::Euler(-90.f, 0.f, 0.f)); // cone upwards
        auto& system = swirl.AddComponent<engine::ParticleSystem>();
        ApplyParticleLook(system, look.effects.tornado, false);
        system.main.playOnAwake = true; // plays whenever the flyer shows it
        system.SetSharedMaterial(EffectMaterial("TornadoFx"));
    }
    flyer.tornadeFx = &tornado;

    // Speed lines at the shoulders and the hips, a little towards the camera's side.
    const auto trailMaterial = EffectMaterial("RunnerTrail");
    // The heights are shares of the body's height, so the lines follow a change of body.height: at
    // 1.8 they lie at about 1.30 and 0.68.
    const struct {
        const char* name;
        float height;
    } trails[] = {{"TrailLeft", look.bodyHeight * 0.72f}, {"TrailRight", look.bodyHeight * 0.38f}};
    for (const auto& t : trails) {
        engine::GameObject& object = Child(scene, t.name, racer, true, {-0.15f, t.height, -0.2f});
        auto& renderer = object.AddComponent<engine::TrailRenderer>();
        renderer.time = look.effects.trail.time;
        renderer.startWidth = look.effects.trail.width;
        // The line tapers to no width and fades to no alpha at its old end, so it thins out
        // instead of being cut off.
        renderer.endWidth = 0.f;
        renderer.startColor = look.effects.trail.color;
        renderer.endColor = look.effects.trail.color.WithAlpha(0.f);
        renderer.minVertexDistance = 0.1f;
        // The trail objects stay active but silent; the runner turns emission on through the
        // RacerTrail components collected below when it enters Running.
        renderer.emitting = false;
        renderer.SetSharedMaterial(trailMaterial);
        auto& trail = object.AddComponent<RacerTrail>();
        trail.trail = &renderer;
        runner.TrailRenderers.push_back(&trail);
    }
    // Starts hidden and is shown by the swimmer while its form is active. Its offset is fixed and,
    // unlike the trails, the boost and the head, does not follow body.height.
    swimmer.tuba = &Child(scene, "Tuba", racer, false, {0.6f, 0.5f, 0.f}).GetTransform();

    // The boost streams backwards: the controller turns BoostFx's -x axis onto the motion, so the
    // stream's cone (its child's forward axis) is turned onto +x.
    engine::GameObject& boostObject =
        Child(scene, "BoostFx", racer, true, {0.f, look.bodyHeight * 0.5f, 0.f});
    // The rotation needs this separate child, because the controller keeps turning BoostFx itself
    // and would overwrite a rotation set there. It is inactive while being set up.
    engine::GameObject& boostStream = Child(scene, "Particles", boostObject, false);
    boostStream.GetTransform().SetLocalRotation(engine::math::Euler(0.f, 90.f, 0.f));
    auto& boostSystem = boostStream.AddComponent<engine::ParticleSystem>();
    ApplyParticleLook(boostSystem, look.effects.boost, false);
    // Must be false before the child is activated below, or the boost would stream from the start.
    // RacerParticles holds the system and plays it while a boost runs.
    boostSystem.main.playOnAwake = false;
    boostSystem.SetSharedMaterial(EffectMaterial("BoostFx"));
    boostStream.SetActive(true);
    auto& boostFx = boostObject.AddComponent<RacerParticles>();
    boostFx.system = &boostSystem;

    // The rival's AiController is a Controller too, so both kinds are filled in through this one
    // pointer; the branch adds the layer masks that the rival alone has.
    Controller* controller = nullptr;
    if (isAi) {
        auto& ai = racer.AddComponent<AiController>();
        ai.waterLayerMask = engine::LayerMask::GetMask("Water");
        ai.groundLayerMask = engine::LayerMask::GetMask("Ground");
        ai.destructableLayerMask = engine::LayerMask::GetMask("Destructible");
        ai.wallLayerMask = engine::LayerMask::GetMask("Wall");
        controller = &ai;
    } else {
        controller = &racer.AddComponent<Controller>();
    }
    controller->SmokeFx = BurstEffect("SmokeFx", look.effects.smoke);
    // The whole list is handed over, since the controller draws one skin from it per level and
    // racer.
    controller->skinMaterial = look.skins;
    controller->characterVisuals = visuals;
    controller->behaviours.assign(behaviours.begin(), behaviours.end());
    controller->boostFx = &boostFx;
    // One strand of hair, a ponytail from the back of the head (its chain is most of a race's
    // physics after the walls' debris, so one per racer); the chain hangs under the holder,
    // which stays put, so that it swings behind the racer.
    engine::GameObject& head = Child(scene, "Head", racer);
    // The head must be in place before the hair is built: in an activated scene the strands are
    // initialised inside that call, starting from the skull clasp under the head. At a height of
    // 1.8 the head sits at about 1.66.
    head.GetTransform().SetLocalPosition({0.f, look.bodyHeight * 0.92f, 0.f});
    controller->hair = &BuildGravityHair(scene, head.GetTransform(), holder.GetTransform(), 1,
                                         engine::Material::Create("racer_hair", {0.35f, 0.2f, 0.1f, 1.f}));
    // Returns the racer itself, the object with the controller and the rigid body; the holder is
    // its parent.
    return racer;
}

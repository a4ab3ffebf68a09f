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
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using Json = nlohmann::json;

// [SECTION] racer.json ----------------------------------------------------------------------------

class Check {
public:
    explicit Check(std::string file) : _file(std::move(file)) {}
    bool Fail(const std::string& place, const std::string& problem) {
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

// Refuses fields other than `allowed` (and "note"): a misspelt name would otherwise be ignored.
bool OnlyFields(Check& check, const Json& object, const std::string& place,
                std::initializer_list<const char*> allowed) {
    if (!object.is_object()) {
        return check.Fail(place, "must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        bool known = key == "note";
        for (const char* name : allowed) {
            known = known || key == name;
        }
        if (!known) {
            return check.Fail(place.empty() ? key : place + "." + key, "unknown field");
        }
    }
    for (const char* name : allowed) {
        if (!object.contains(name)) {
            return check.Fail(place.empty() ? name : place + "." + name, "is missing");
        }
    }
    return true;
}

bool ReadName(Check& check, const Json& v, const std::string& place, std::string& out) {
    if (!v.is_string() || v.get<std::string>().empty()) {
        return check.Fail(place, "must be a non-empty text");
    }
    out = v.get<std::string>();
    return true;
}

bool ReadSize(Check& check, const Json& v, const std::string& place, float& out) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0.0 ||
        v.get<double>() > FLT_MAX) {
        return check.Fail(place, "must be a number greater than 0");
    }
    out = static_cast<float>(v.get<double>());
    return true;
}

bool ReadLook(Check& check, const Json& root, RacerLook& look) {
    if (!OnlyFields(check, root, "", {"skins", "animationSets", "body"})) {
        return false;
    }
    const Json& skins = root["skins"];
    if (!skins.is_array() || skins.empty()) {
        return check.Fail("skins", "must be a list of at least one material name");
    }
    look.skins.clear();
    for (size_t i = 0; i < skins.size(); ++i) {
        std::string skin;
        if (!ReadName(check, skins[i], "skins[" + std::to_string(i) + "]", skin)) {
            return false;
        }
        look.skins.push_back(std::move(skin));
    }
    const Json& sets = root["animationSets"];
    if (!OnlyFields(check, sets, "animationSets", {"muscle", "fly", "sprint", "patin", "swim"})) {
        return false;
    }
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        const std::string name = CharacterTypeName(static_cast<CharacterType>(form));
        if (!ReadName(check, sets[name], "animationSets." + name,
                      look.animationSets[static_cast<size_t>(form)])) {
            return false;
        }
    }
    const Json& body = root["body"];
    if (!OnlyFields(check, body, "body", {"radius", "height"}) ||
        !ReadSize(check, body["radius"], "body.radius", look.bodyRadius) ||
        !ReadSize(check, body["height"], "body.height", look.bodyHeight)) {
        return false;
    }
    if (look.bodyHeight < 2.f * look.bodyRadius) {
        return check.Fail("body.height", "must be at least twice body.radius");
    }
    return true;
}

} // namespace

bool ParseRacerLook(std::string_view json, const std::string& file, RacerLook& out, std::string& error) {
    Check check(file);
    const Json root = Json::parse(json, nullptr, false);
    if (root.is_discarded()) {
        error = file + ": is not valid JSON";
        return false;
    }
    RacerLook look;
    if (!ReadLook(check, root, look)) {
        error = check.Error();
        return false;
    }
    out = std::move(look);
    return true;
}

bool ReadRacerLook(const std::string& path, RacerLook& out, std::string& error) {
    std::string text;
    return content::ReadTextFile(path, text, error) && ParseRacerLook(text, path, out, error);
}

// [SECTION] Building a racer ------------------------------------------------------------------------

namespace {

// A template that makes an empty object named `name`: the effect's stand-in for the renderer.
engine::Template EffectTemplate(std::string name) {
    return [name = std::move(name)](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        return scene.CreateGameObject(name, parent);
    };
}

void Tune(BehaviourBase& behaviour, const FormTuning& tuning, engine::Rigidbody& rb,
          const std::string& animationSet) {
    behaviour.rb = &rb;
    behaviour.splashWaterFx = EffectTemplate("SplashWaterFx");
    behaviour.yGravity = tuning.yGravity;
    behaviour.defaultSpeed = tuning.defaultSpeed;
    behaviour.rampSpeed = tuning.rampSpeed;
    behaviour.waterSpeed = tuning.waterSpeed;
    behaviour.iceSpeed = tuning.iceSpeed;
    behaviour.groundRayLength = tuning.groundRayLength;
    behaviour.overideController = animationSet;
}

engine::GameObject& Child(engine::Scene& scene, const char* name, engine::GameObject& parent,
                          bool active = true) {
    engine::GameObject& child = scene.CreateGameObject(name, &parent.GetTransform());
    child.SetActive(active);
    return child;
}

} // namespace

engine::GameObject& BuildRacer(engine::Scene& scene, bool isAi, const RaceTuning& tuning,
                               const RacerLook& look) {
    const char* name = isAi ? "Ai" : "Player";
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
    for (int form = 0; form < kCharacterTypeCount; ++form) {
        engine::GameObject& visual = scene.CreateGameObject(
            CharacterTypeName(static_cast<CharacterType>(form)), &model.GetTransform());
        auto& renderer = visual.AddComponent<RacerRenderer>();
        renderer.materials = {"racer_body", look.skins.front()};
        auto& skinSlot = visual.AddComponent<SkinMaterialIndex>();
        skinSlot.meshRend = &renderer;
        skinSlot.skinMaterialIndex = {1};
        visual.SetActive(false);
        visuals.push_back(&visual);
    }

    auto& musclor = racer.AddComponent<BehaviourMusclor>();
    auto& flyer = racer.AddComponent<BehaviourFlyer>();
    auto& runner = racer.AddComponent<BehaviourRunner>();
    auto& skater = racer.AddComponent<BehaviourIceSkatter>();
    auto& swimmer = racer.AddComponent<BehaviourSwimmer>();
    const std::array<BehaviourBase*, kBehaviourFormCount> behaviours{&musclor, &flyer, &runner, &skater,
                                                                     &swimmer};
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        Tune(*behaviours[static_cast<size_t>(form)], tuning.Form(static_cast<CharacterType>(form)), rb,
             look.animationSets[static_cast<size_t>(form)]);
    }
    musclor.groundHitFx = EffectTemplate("GroundHitFx");
    musclor.punchFx = EffectTemplate("PunchFx");
    flyer.speedOnTouchTop = tuning.Form(CharacterType::fly).speedOnTouchTop;
    flyer.tornadeFx = &Child(scene, "Tornado", racer, false);
    for (const char* trailName : {"TrailLeft", "TrailRight"}) {
        runner.TrailRenderers.push_back(&Child(scene, trailName, racer).AddComponent<RacerTrail>());
    }
    swimmer.tuba = &Child(scene, "Tuba", racer, false).GetTransform();
    auto& boostFx = Child(scene, "BoostFx", racer).AddComponent<RacerParticles>();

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
    controller->SmokeFx = EffectTemplate("SmokeFx");
    controller->skinMaterial = look.skins;
    controller->characterVisuals = visuals;
    controller->behaviours.assign(behaviours.begin(), behaviours.end());
    controller->boostFx = &boostFx;
    // Two strands of hair from the back of the head; their chains hang under the holder, which
    // stays put, so that they swing behind the racer.
    engine::GameObject& head = Child(scene, "Head", racer);
    head.GetTransform().SetLocalPosition({0.f, look.bodyHeight * 0.92f, 0.f});
    controller->hair = &BuildGravityHair(scene, head.GetTransform(), holder.GetTransform(), 2,
                                         engine::Material::Create("racer_hair", {0.35f, 0.2f, 0.1f, 1.f}));
    return racer;
}

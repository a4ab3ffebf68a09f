#pragma once
// Builds a racer for the scene assembly and tests: the player's character or the rival, complete
// with its Controller (or AiController), the five movement behaviours tuned from the race tuning,
// a kinematic rigid body and capsule collider, the animator and the seven visuals with their skins.
//
// The racer's object (returned) is named "Player" or "Ai", carries the tag of the same name (the
// finish line, perfect zones and coins tell the racers apart by it) and the layer "Character"; it
// sits under a holder object ("PlayerRacer" or "AiRacer", the parent the win cinematic hides),
// with its feet at the holder's origin. Children of the racer:
//   "Model"      the Animator (bools "idle", "running", "falling", "swimming", "ice"; triggers
//                "punch", "forceIdleWin", "forceIdleLoose"), with the seven visuals below it, named
//                after their forms ("muscle" .. "luge"), each with a RacerRenderer (slot 0 the body,
//                slot 1 the skin) and a SkinMaterialIndex naming slot 1
//   "Tornado"    the flyer's airborne effect (inactive): a stream of particles whirling up
//   "TrailLeft", "TrailRight"   the runner's speed lines: trail renderers at the shoulders and
//                the hips, switched through their RacerTrail
//   "Tuba"       the swimmer's snorkel (inactive; the look gives it its shape)
//   "BoostFx"    the boost particles (RacerParticles playing the system of its child "Particles",
//                which streams backwards from the racer's motion)
// Spawned effects are templates that make an object named after them ("SmokeFx", "SplashWaterFx",
// "PunchFx", "GroundHitFx") with one burst of particles, destroyed 2 s after they are spawned.
//
// Place the holder (or the racer) where the race starts, then call Controller::Init, which takes
// that pose as the start. The rival's playerController is left for the assembly to set.
//
// The look (skins, animation sets, body size) comes from content/racer.json (ReadRacerLook); the
// movement values from content/tuning.json (RaceTuning, game/levels).

#include "game/levels/CharacterType.h"
#include "game/levels/RaceTuning.h"
#include "game/race/RacerPresentation.h"

#include "engine/object/Scene.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The skins a racer can wear: the materials of the racer's skin slot. A look naming another is
// refused (it would be worn as a material nobody made).
inline constexpr std::array<std::string_view, 5> kKnownSkins{"racer_skin_default", "skin_coral", "skin_teal",
                                                             "skin_gold", "skin_violet"};

struct RacerLook {
    // Candidate skins (material names); one is drawn per level and racer. At least one.
    std::vector<std::string> skins{"racer_skin_default"};
    // The animation set of each form with a movement behaviour, by CharacterType muscle..swim;
    // empty: the default clips.
    std::array<std::string, kBehaviourFormCount> animationSets{"muscle", "fly", "sprint", "patin", "swim"};
    float bodyRadius = 0.3f; // capsule radius, units
    float bodyHeight = 1.6f; // capsule height from the feet, caps included; at least twice the radius
    // The race's effects (the racers' and the track objects').
    RaceEffectsLook effects;
};

// Reads content/racer.json. File format (every object may also hold a "note" text, not read):
//   {"skins": ["name", ...],                                       at least one, each of kKnownSkins
//    "animationSets": {"muscle": "name", "fly": ..., "sprint": ..., "patin": ..., "swim": ...},
//    "body": {"radius": r, "height": h},                           r > 0, h >= 2 r
//    "effects": {                                                  optional, as every field in it
//      "smoke" | "splash" | "punch" | "landing" | "perfect" | "coin" | "boost" | "tornado":
//        {"color": [r, g, b, a], "count": n, "speed": [lo, hi], "lifetime": [lo, hi],
//         "size": [lo, hi], "gravity": g, "radius": r, "angle": degrees, "endSize": f},
//      "trail": {"color": [r, g, b, a], "time": s, "width": w},
//      "perfectText": {"text": "BOOST!", "color": [r, g, b, a]}}}
// (ParticleLook and TrailLook say what each value means; a spawned effect's lifetimes stay below
// 1.9 s.) Those fields only; anything else is refused with "<file>: <place>: <problem>". On success
// fills `out`; otherwise returns false with `error` and leaves `out` as it was.
bool ParseRacerLook(std::string_view json, const std::string& file, RacerLook& out, std::string& error);
bool ReadRacerLook(const std::string& path, RacerLook& out, std::string& error);

// Sets a particle system up from a look: one burst of `look.count` when `burst`, else a loop of
// `look.count` per second; world simulation either way.
void ApplyParticleLook(engine::ParticleSystem& system, const ParticleLook& look, bool burst);
// A template of an object named `name` whose particle system plays one burst of `look` at once.
engine::Template BurstEffect(std::string name, const ParticleLook& look);

// Builds one racer in `scene` (see above) and returns the racer's object.
engine::GameObject& BuildRacer(engine::Scene& scene, bool isAi, const RaceTuning& tuning,
                               const RacerLook& look = RacerLook{});

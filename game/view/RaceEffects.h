#pragma once
// The race's spawned effects (the smoke puff of a form switch, the splash into water, the punch on
// a breakable wall, the landing dust, the perfect switch with its word, the coin pick-up) as the
// racers and track objects spawn them: each a template that the race instantiates at a point and
// destroys 2 s later.
//
// Two ways of making them:
//   StandaloneRaceEffects  every spawn builds its own burst (no framework needed: unit tests of
//                          racers and track objects, and the racer builder's defaults)
//   PooledRaceEffects      one fixed pool of framework effects (SpecialEffect) per kind, made at
//                          start; a spawn makes only a small marker object that, after the frame's
//                          updates, takes a free effect from its pool and plays it at the marker's
//                          pose, with its sound (RaceSounds.h). The effect ends by itself when its
//                          particles and sound are done and goes back to its pool; a pool with no free effect
//                          refuses (logged), the race goes on. Needs the central game manager with its data
//                          catalogue, which updates and resets the pools.
// Use*Effects hands a set to a racer (smoke; splash of every behaviour; punch and landing of the
// breaker) or to the coins and perfect zones under a level root.

#include "engine/object/Scene.h"

#include <string>

namespace engine {
class GameObject;
class Transform;
} // namespace engine
class Controller;
class Pool;
struct ParticleLook;
struct RaceEffectsLook;

struct RaceEffectTemplates {
    engine::Template smoke;          // "SmokeFx"
    engine::Template splash;         // "SplashWaterFx"
    engine::Template punch;          // "PunchFx"
    engine::Template landing;        // "GroundHitFx"
    engine::Template perfect;        // "PerfectFx", with its rising word
    engine::Template coin;           // "CoinCollectFx"
    engine::Template cinematicSmoke; // "CinematicSmokeFx": the win cinematic's puff, bigger
};

// Effects in each pool: enough for both racers' effects of 2 s at the race's pace.
struct RaceEffectPoolSizes {
    int smoke = 6;
    int splash = 4;
    int punch = 4;
    int landing = 4;
    int perfect = 2;
    int coin = 6;
    int cinematicSmoke = 8; // the player's and one per figure of the win cinematic
};

// The win cinematic's puff: the switch's, bigger.
ParticleLook CinematicSmoke(const ParticleLook& smoke);

RaceEffectTemplates StandaloneRaceEffects(const RaceEffectsLook& look);
// The pools are made under `parent` ("Pool_Race" + the template's name: "Pool_RaceSmokeFx" ...).
RaceEffectTemplates PooledRaceEffects(engine::Transform& parent, const RaceEffectsLook& look,
                                      const RaceEffectPoolSizes& sizes = RaceEffectPoolSizes{});

void UseRacerEffects(Controller& racer, const RaceEffectTemplates& effects);
void UseTrackEffects(engine::GameObject& levelRoot, const RaceEffectTemplates& effects);

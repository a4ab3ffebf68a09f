#pragma once
// The race's bright low-poly look, made by code from primitives: it gives mesh renderers to the
// objects the scene assembly already made (level pieces, the racers' form visuals, the finish, the
// coins) and sets the sky, the sun and the ambient light. Colliders and logic stay as they are:
// renderers go on the pieces themselves, sized to their box colliders, and extra shapes (racer
// parts, the finish arch) are children without colliders.
//
// Terrain reads at a glance: ground green (the two lanes in two greens, a white line between them where one
// surface spans both), ramps lighter, water a translucent blue volume under a pale surface sheet, ice pale
// cyan with white streaks, walls grey stone, breakable walls orange bricks, the floor of a gap dark so that
// the gap reads as missing ground; the finish is a checkered band under a bright arch; coins gold discs
// with a bright face. Each of the seven forms has its own silhouette and body colour; the player wears
// bright colours, a yellow cap and a yellow marker over its head, the rival darker tones, a pink cap and
// a pink marker.
//
// In a window (not on the headless renderer) the world around the course is dressed too: a sky that
// darkens upwards behind everything, a wide grass plain to the horizon, hills, trees, rocks and
// clouds along each level, and a soft blob shadow under each racer on what is below it. Headless runs
// build none of it and cast no shadow rays.

#include "engine/base/Color.h"

namespace engine {
class GameObject;
class Scene;
} // namespace engine
struct LevelDefinition;
struct RaceScene;

// The look's colours (as authored, before lighting), for tests that look for them on screen.
struct RaceLookColors {
    static constexpr engine::Color kSky{0.55f, 0.80f, 0.98f, 1.f};
    static constexpr engine::Color kSkyTop{0.44f, 0.69f, 0.97f, 1.f};
    static constexpr engine::Color kSkyHorizon{0.64f, 0.86f, 0.99f, 1.f};
    static constexpr engine::Color kPlain{0.42f, 0.70f, 0.34f, 1.f};
    static constexpr engine::Color kHill{0.33f, 0.60f, 0.32f, 1.f};
    static constexpr engine::Color kHillFar{0.50f, 0.70f, 0.62f, 1.f};
    static constexpr engine::Color kTrunk{0.50f, 0.33f, 0.20f, 1.f};
    static constexpr engine::Color kLeaves{0.20f, 0.55f, 0.25f, 1.f};
    static constexpr engine::Color kRock{0.62f, 0.62f, 0.66f, 1.f};
    static constexpr engine::Color kCloud{1.f, 1.f, 1.f, 0.92f};
    static constexpr engine::Color kShadow{0.f, 0.f, 0.f, 0.32f};
    static constexpr engine::Color kWaterSurface{0.75f, 0.92f, 1.f, 0.55f};
    static constexpr engine::Color kIceStreak{1.f, 1.f, 1.f, 1.f};
    static constexpr engine::Color kCoinFace{1.f, 0.95f, 0.45f, 1.f};
    static constexpr engine::Color kGroundPlayer{0.36f, 0.74f, 0.29f, 1.f};
    static constexpr engine::Color kGroundRival{0.30f, 0.64f, 0.25f, 1.f};
    static constexpr engine::Color kLaneLine{0.96f, 0.98f, 0.92f, 1.f};
    static constexpr engine::Color kRamp{0.62f, 0.90f, 0.42f, 1.f};
    static constexpr engine::Color kWater{0.18f, 0.50f, 0.95f, 0.6f};
    static constexpr engine::Color kWaterBed{0.86f, 0.80f, 0.56f, 1.f};
    static constexpr engine::Color kIce{0.78f, 0.96f, 1.f, 1.f};
    static constexpr engine::Color kWall{0.56f, 0.57f, 0.60f, 1.f};
    static constexpr engine::Color kBrick{0.96f, 0.50f, 0.14f, 1.f};
    static constexpr engine::Color kBrickDark{0.84f, 0.38f, 0.10f, 1.f};
    static constexpr engine::Color kPitFloor{0.22f, 0.17f, 0.15f, 1.f};
    static constexpr engine::Color kPitFace{0.48f, 0.33f, 0.22f, 1.f};
    static constexpr engine::Color kCoin{1.f, 0.84f, 0.10f, 1.f};
    static constexpr engine::Color kArch{0.95f, 0.20f, 0.55f, 1.f};
    static constexpr engine::Color kCheckerLight{0.97f, 0.97f, 0.97f, 1.f};
    static constexpr engine::Color kCheckerDark{0.10f, 0.10f, 0.12f, 1.f};
    static constexpr engine::Color kSkin{0.98f, 0.80f, 0.64f, 1.f};
    static constexpr engine::Color kPlayerCap{1.f, 0.92f, 0.05f, 1.f};
    static constexpr engine::Color kRivalCap{1.f, 0.25f, 0.75f, 1.f};
    static constexpr engine::Color kSnorkel{1.f, 0.55f, 0.05f, 1.f};
    static constexpr engine::Color kTornado{0.92f, 0.97f, 1.f, 0.45f};
    // Body colour of each form, by CharacterType (muscle, fly, sprint, patin, swim, climb, luge).
    // The breaker is pink: orange is the breakable walls'.
    static constexpr engine::Color kForms[7] = {
        {0.90f, 0.30f, 0.66f, 1.f}, // breaker: pink
        {0.55f, 0.80f, 1.f, 1.f},   // flyer: light blue
        {0.90f, 0.15f, 0.15f, 1.f}, // runner: red
        {0.58f, 0.30f, 0.85f, 1.f}, // skater: purple
        {0.10f, 0.70f, 0.65f, 1.f}, // swimmer: teal
        {0.55f, 0.42f, 0.25f, 1.f}, // climber: brown
        {0.15f, 0.25f, 0.55f, 1.f}, // luge: navy
    };
    // The rival's tone of a form's colour: darker and shifted to purple, so that the two racers
    // never look alike in any pair of forms.
    static constexpr engine::Color RivalTone(const engine::Color& c) {
        return {c.r * 0.55f + 0.12f, c.g * 0.55f, c.b * 0.55f + 0.18f, c.a};
    }
    static constexpr engine::Color RivalForm(int form) { return RivalTone(kForms[form]); }
};

// Dresses one level's objects (a root from BuildLevelObject built from `level`).
void DressLevel(engine::Scene& scene, engine::GameObject& levelRoot, const LevelDefinition& level);
// Gives the seven form visuals under the racer's "Model" their shapes in the player's or the rival's
// colours and cap, the racer its marker, the snorkel its tube and the tornado its spinning funnel.
void DressRacer(engine::Scene& scene, engine::GameObject& racer, bool isAi);

// The whole game scene: sky, sun, ambient, every level, both racers and the win figures, and the
// race's spawned effects (RaceEffects.h: pooled when the scene has the framework's catalogue).
void DressRaceScene(engine::Scene& scene, RaceScene& race);

#pragma once
// What a racer shows. A visual's renderer names the materials it wears (RacerRenderer); the
// racer's steady effects are engine particle systems and trails reached through the small
// switches the behaviours and the controller call (RacerParticles: Play/Stop/IsPlaying; RacerTrail:
// `emitting`); the looks of every race effect are data read from content/racer.json
// (RaceEffectsLook).
//
// Contents: RacerRenderer, RacerParticles, RacerTrail, ParticleLook, TrailLook, RaceEffectsLook.

#include "engine/base/Color.h"
#include "engine/object/Component.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

#include <string>
#include <vector>

// The mesh renderer of one of a racer's visuals (and of the finish's cinematic figures): one
// material name per slot.
class RacerRenderer : public engine::Component {
public:
    std::vector<std::string> materials;
};

// A particle effect that plays while asked to (the racer's boost effect). The asked state is kept
// here, so that a stopped system whose last particles still fly counts as stopped.
class RacerParticles : public engine::Component {
public:
    // The system played and stopped; nullptr: the switch alone (tests of the logic).
    engine::ParticleSystem* system = nullptr;

    bool IsPlaying() const { return _isPlaying; }
    void Play() {
        _isPlaying = true;
        if (system != nullptr) {
            system->Play();
        }
    }
    void Stop() {
        _isPlaying = false;
        if (system != nullptr) {
            system->Stop();
        }
    }

private:
    bool _isPlaying = false;
};

// A trail behind the racer (the runner's speed lines): `emitting` is handed to the trail renderer
// after the frame's updates, before the trail lays its points.
class RacerTrail : public engine::Component {
public:
    bool emitting = false;
    engine::TrailRenderer* trail = nullptr;

    void LateUpdate() override {
        if (trail != nullptr) {
            trail->emitting = emitting;
        }
    }
};

// One particle effect's look: a burst of `count` particles for the spawned effects, a stream of
// `count` per second for the steady ones (boost, tornado). Sizes and radii in world units, speeds
// in units per second, lifetimes in seconds.
struct ParticleLook {
    engine::Color color = engine::Color::White();
    int count = 10;
    engine::MinMax speed{1.f, 2.f};
    engine::MinMax lifetime{0.4f, 0.6f};
    engine::MinMax size{0.15f, 0.25f};
    float gravity = 0.f; // times the physics gravity; negative rises
    // Emitted from a sphere of `radius`, or in a cone of half-angle `angle` (degrees) along the
    // effect's forward axis when `angle` is above 0.
    float radius = 0.2f;
    float angle = 0.f;
    float endSize = 0.5f; // size at the end of a particle's life, times its start size
};

struct TrailLook {
    engine::Color color = engine::Color::White();
    float time = 0.3f;  // seconds a point lives
    float width = 0.2f; // at the racer, narrowing to nothing
};

// Every effect of the race. The spawned ones (smoke .. coin) live 2 s; their particles must die
// sooner.
struct RaceEffectsLook {
    ParticleLook smoke{{0.96f, 0.96f, 0.96f, 0.9f},
                       14,
                       {0.8f, 1.6f},
                       {0.4f, 0.7f},
                       {0.35f, 0.55f},
                       -0.05f,
                       0.35f,
                       0.f,
                       1.4f};
    ParticleLook splash{
        {0.75f, 0.92f, 1.f, 0.95f}, 26, {3.f, 5.f}, {0.4f, 0.7f}, {0.1f, 0.22f}, 1.f, 0.3f, 30.f, 0.5f};
    ParticleLook punch{
        {1.f, 0.6f, 0.15f, 1.f}, 24, {3.f, 6.f}, {0.3f, 0.6f}, {0.15f, 0.3f}, 0.6f, 0.3f, 0.f, 0.3f};
    ParticleLook landing{
        {0.80f, 0.70f, 0.52f, 0.9f}, 16, {1.f, 2.5f}, {0.3f, 0.5f}, {0.2f, 0.35f}, 0.2f, 0.4f, 75.f, 1.3f};
    ParticleLook perfect{
        {1.f, 0.95f, 0.25f, 1.f}, 30, {3.f, 5.f}, {0.4f, 0.7f}, {0.12f, 0.22f}, 0.3f, 0.3f, 35.f, 0.4f};
    ParticleLook coin{
        {1.f, 0.85f, 0.1f, 1.f}, 14, {1.5f, 3.f}, {0.3f, 0.5f}, {0.1f, 0.18f}, 0.5f, 0.2f, 0.f, 0.3f};
    ParticleLook boost{
        {1.f, 0.75f, 0.1f, 1.f}, 90, {2.f, 4.f}, {0.2f, 0.35f}, {0.12f, 0.22f}, 0.f, 0.25f, 15.f, 0.3f};
    ParticleLook tornado{
        {0.92f, 0.97f, 1.f, 0.8f}, 40, {1.f, 2.f}, {0.3f, 0.5f}, {0.08f, 0.16f}, -0.1f, 0.3f, 25.f, 0.4f};
    TrailLook trail{{1.f, 1.f, 0.96f, 0.9f}, 0.3f, 0.16f};
    std::string perfectText = "BOOST!"; // rises from the racer at a perfect switch
    engine::Color perfectTextColor{1.f, 0.62f, 0.05f, 1.f};
};

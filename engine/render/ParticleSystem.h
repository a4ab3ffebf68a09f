#pragma once
// A particle system: emits camera-facing particles from its object at a rate and in bursts, each
// living a while with a start speed, size and colour, pulled by gravity, fading and shrinking to
// its end values over its life. Particles simulate in the object's space (they move with it) or in
// world space (they stay where they were emitted). The render system steps every enabled system
// once per frame with the frame's scaled time, headless too, so that play, stop and IsAlive work
// the same with or without a window.
//
// The particle buffer holds `maxParticles` and is allocated when the system starts playing (or the
// limit changes); emission beyond it is dropped. Random values come from a generator seeded per
// system (SetRandomSeed), so runs repeat.

#include "engine/base/Color.h"
#include "engine/base/Random.h"
#include "engine/render/Renderers.h"

#include <span>
#include <vector>

namespace engine {

enum class SimulationSpace { Local, World };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

// A value picked uniformly between two constants for each particle (equal bounds: a constant).
struct MinMax {
    float min = 0.f;
    float max = 0.f;
    MinMax() = default;
    MinMax(float constant) : min(constant), max(constant) {} // NOLINT: a constant reads as one
    MinMax(float lo, float hi) : min(lo), max(hi) {}
};

struct Burst {
    float time = 0.f; // seconds into each cycle
    int count = 10;
};

struct Particle {
    Vector3 position{0.f}; // in the system's simulation space
    Vector3 velocity{0.f};
    float startLifetime = 1.f;
    float remainingLifetime = 0.f;
    float startSize = 1.f;
    Color startColor = Color::White();
};

class ParticleSystem final : public Renderer {
public:
    struct MainModule {
        float duration = 5.f; // seconds of one cycle
        bool loop = true;
        float startDelay = 0.f;
        MinMax startLifetime{5.f};
        MinMax startSpeed{5.f};
        MinMax startSize{1.f};
        Color startColor = Color::White();
        // Gravity is Physics-like: -9.81 m/s² along Y times this factor.
        float gravityModifier = 0.f;
        SimulationSpace simulationSpace = SimulationSpace::Local;
        int maxParticles = 1000;
        bool playOnAwake = true;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.f; // particles per second
        std::vector<Burst> bursts;
    };
    enum class ShapeType { Point, Sphere, Cone };
    struct ShapeModule {
        ShapeType shape = ShapeType::Cone;
        float radius = 0.f; // emission from within this radius (sphere, cone base)
        float angle = 25.f; // cone half-angle in degrees, around the object's forward axis
    };
    struct LifetimeModule {
        // Colour and size at the end of a particle's life, as factors of its start values
        // (interpolated linearly over the life).
        Color endColorFactor = Color::White();
        float endSizeFactor = 1.f;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    LifetimeModule overLifetime;

    // Starts (or restarts after a stop) a cycle; with children, every system below this object too.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // Playing, or with particles still alive; with children, any system below too.
    bool IsAlive(bool withChildren = true) const;
    bool IsPlaying() const { return _playing; }
    bool IsEmitting() const { return _emitting; }
    int ParticleCount() const { return _alive; }
    // Seconds into the current cycle.
    float Time() const { return _time; }

    // The live particles, read in place (valid until the next change of the system).
    std::span<const Particle> LiveParticles() const {
        return {_particles.data(), static_cast<size_t>(_alive)};
    }
    // Copies up to `capacity` live particles into `out`; returns how many.
    int GetParticles(Particle* out, int capacity) const;
    // Replaces the live particles by the first `count` of `in` (at most maxParticles).
    void SetParticles(const Particle* in, int count);
    // A particle's current colour and size (start values shaped by its age).
    Color CurrentColor(const Particle& p) const;
    float CurrentSize(const Particle& p) const;

    void SetRandomSeed(uint64_t seed) { _random.Seed(seed); }

    // Advances by dt seconds: emission, motion, ageing. The render system calls it each frame.
    void Simulate(float dt);
    // Position of a particle in world space.
    Vector3 WorldPosition(const Particle& p) const;
    Bounds WorldBounds() const override;

    ParticleSystem();
    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;

private:
    // The most particles the system holds now (main.maxParticles, bounded).
    size_t Limit() const;
    // Drops what a lowered limit no longer holds.
    void EnsureBuffer();
    void EmitOne();
    template <class Fn> void ForEachInTree(bool withChildren, Fn&& fn);

    // The first _alive are live. It grows as particles are emitted, up to the limit: a system that
    // never emits (a headless run's pooled effects mostly) holds none.
    std::vector<Particle> _particles;
    int _alive = 0;
    float _time = 0.f;      // into the cycle
    float _delayLeft = 0.f; // of startDelay
    float _emitCarry = 0.f; // fraction of a particle owed by the rate
    size_t _nextBurst = 0;  // first burst of this cycle not yet fired
    bool _playing = false;  // Play called and the system has not ended
    bool _emitting = false; // within a cycle, not stopped
    bool _listed = false;
    Random _random;
};

} // namespace engine

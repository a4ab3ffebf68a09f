/*
 * Keeps live particles packed at the front of one buffer: births append at index _alive, and a
 * death moves the last live particle into the gap, so indices are not stable between steps. Play,
 * Stop and Clear only set flags and counters; Simulate then does the work, ageing and moving what
 * lives before spending the step on start delay, bursts and rate. _emitting means a cycle is
 * running, while _playing also covers the time in which leftover particles die out. Colour, size
 * and world position are not stored but computed on demand from a particle's age and the
 * simulation space.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/object/GameObject.h"
#include "engine/render/RenderRegistry_internal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr int kParticleLimit = 100000;
constexpr size_t kFirstParticles = 32; // room made at a system's first emission

// Seeds follow construction order, so a run that creates its systems in the same order gets the
// same random sequences.
uint64_t NextSeed() {
    static uint64_t made = 0;
    return 0x9E3779B97F4A7C15ull * ++made;
}

// Every particle system of `object` and below, depth first, without allocating.
template <class Object, class Fn> void VisitSystems(Object& object, Fn&& fn) {
    for (const auto& c : object.Components()) {
        // A disabled system is still visited; only destroyed ones are passed over.
        if (auto* ps = dynamic_cast<ParticleSystem*>(c.get()); ps != nullptr && !ps->IsDestroyed()) {
            fn(*ps);
        }
    }
    for (Transform* child : object.GetTransform().Children()) {
        VisitSystems(child->GetGameObject(), fn);
    }
}

} // namespace

ParticleSystem::ParticleSystem() : _random(NextSeed()) {}

template <class Fn> void ParticleSystem::ForEachInTree(bool withChildren, Fn&& fn) {
    if (!withChildren) {
        fn(*this);
        return;
    }
    // The walk starts at this system's own object, so other systems on the same object are
    // included.
    VisitSystems(GetGameObject(), fn);
}

size_t ParticleSystem::Limit() const {
    return static_cast<size_t>(std::clamp(main.maxParticles, 0, kParticleLimit));
}

void ParticleSystem::EnsureBuffer() {
    // Only shrinks. Growth is left to EmitOne and SetParticles, so playing a system allocates
    // nothing by itself.
    const size_t limit = Limit();
    if (_particles.size() > limit) {
        _particles.resize(limit);
        _alive = std::min(_alive, static_cast<int>(limit));
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForEachInTree(withChildren, [](ParticleSystem& ps) {
        if (ps._emitting) {
            return; // already in a cycle
        }
        ps.EnsureBuffer();
        ps._playing = true;
        ps._emitting = true;
        // Particles left from an earlier cycle live on; only the cycle's clock, delay and rate
        // remainder start over.
        ps._time = 0.f;
        ps._delayLeft = ps.main.startDelay;
        ps._emitCarry = 0.f;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForEachInTree(withChildren, [behavior](ParticleSystem& ps) {
        ps._emitting = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) {
            ps._alive = 0;
        }
        // With particles left the system still counts as playing, until Simulate sees the last one
        // die.
        ps._playing = ps._alive > 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachInTree(withChildren, [](ParticleSystem& ps) {
        ps._alive = 0;
        // An emitting system plays on and refills; one that was only draining ends here.
        ps._playing = ps._emitting;
    });
}

void ParticleSystem::Emit(int count) {
    EnsureBuffer();
    for (int i = 0; i < count; ++i) {
        // Neither _playing nor the cycle changes; Simulate moves these particles even in a stopped
        // system, because _alive is above zero.
        EmitOne();
    }
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (!withChildren) {
        return _playing || _alive > 0;
    }
    bool alive = false;
    // Asks each system about itself only, since the walk already reaches the descendants.
    VisitSystems(GetGameObject(), [&alive](const ParticleSystem& ps) { alive = alive || ps.IsAlive(false); });
    return alive;
}

int ParticleSystem::GetParticles(Particle* out, int capacity) const {
    const int n = std::min(capacity, _alive);
    std::copy(_particles.begin(), _particles.begin() + n, out);
    return n;
}

void ParticleSystem::SetParticles(const Particle* in, int count) {
    EnsureBuffer();
    // `in` must hold at least this many particles, with positions in the system's simulation
    // space.
    _alive = std::clamp(count, 0, static_cast<int>(Limit()));
    if (_particles.size() < static_cast<size_t>(_alive)) {
        _particles.resize(static_cast<size_t>(_alive));
    }
    std::copy(in, in + _alive, _particles.begin());
}

namespace {
float LifeFraction(const Particle& p) {
    // Runs from 0 at birth to 1 at death: 1 s left of 4 s gives 0.75. A start lifetime of zero,
    // possible through SetParticles, counts as the end of life instead of dividing by zero.
    return p.startLifetime > 0.f ? math::Clamp01(1.f - p.remainingLifetime / p.startLifetime) : 1.f;
}
} // namespace

Color ParticleSystem::CurrentColor(const Particle& p) const {
    const float t = LifeFraction(p);
    const Color f = LerpColor(Color::White(), overLifetime.endColorFactor, t);
    return {p.startColor.r * f.r, p.startColor.g * f.g, p.startColor.b * f.b, p.startColor.a * f.a};
}

float ParticleSystem::CurrentSize(const Particle& p) const {
    return p.startSize * math::LerpUnclamped(1.f, overLifetime.endSizeFactor, LifeFraction(p));
}

void ParticleSystem::EmitOne() {
    const size_t limit = Limit();
    if (static_cast<size_t>(_alive) >= limit) {
        return; // full: the limit is the limit
    }
    if (static_cast<size_t>(_alive) == _particles.size()) {
        // Doubled, so that a system grows to its size in a few steps and then stays there.
        _particles.resize(std::min(limit, std::max<size_t>(kFirstParticles, 2 * _particles.size())));
    }
    const auto pick = [this](const MinMax& m) {
        // Equal bounds draw no random number, so making a value constant shifts the sequence for
        // the draws after it.
        return m.min == m.max ? m.min : _random.NextFloat(m.min, m.max);
    };
    Vector3 position(0.f);
    Vector3 direction(0.f, 0.f, 1.f);
    const float twoPi = 2.f * std::numbers::pi_v<float>;
    switch (shape.shape) {
    case ShapeType::Point:
        direction = math::Normalized(Vector3(_random.NextFloat(-1.f, 1.f), _random.NextFloat(-1.f, 1.f),
                                             _random.NextFloat(-1.f, 1.f)));
        break;
    case ShapeType::Sphere: {
        const float z = _random.NextFloat(-1.f, 1.f);
        const float phi = _random.NextFloat(0.f, twoPi);
        const float r = std::sqrt(std::max(0.f, 1.f - z * z));
        direction = Vector3(r * std::cos(phi), r * std::sin(phi), z);
        // The cube root spreads points evenly through the volume: a draw of 0.125 gives half the
        // radius, which encloses an eighth of the sphere.
        position = direction * (shape.radius * std::cbrt(_random.NextFloat(0.f, 1.f)));
        break;
    }
    case ShapeType::Cone: {
        const float phi = _random.NextFloat(0.f, twoPi);
        const float theta = _random.NextFloat(0.f, shape.angle * math::kDeg2Rad);
        direction =
            Vector3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        // The square root spreads points evenly over the base disc. Sharing phi with the direction
        // makes particles lean outward from where they start.
        const float r = shape.radius * std::sqrt(_random.NextFloat(0.f, 1.f));
        position = Vector3(r * std::cos(phi), r * std::sin(phi), 0.f);
        break;
    }
    }
    if (main.simulationSpace == SimulationSpace::World) {
        const Transform& t = GetTransform();
        // World particles take the transform once, at birth; local ones take it whenever
        // WorldPosition is asked.
        position = t.TransformPoint(position);
        direction = t.TransformDirection(direction);
    }
    // Taken after the resize above, which could have moved the buffer. All fields are written
    // below, as the slot may hold a dead particle.
    Particle& p = _particles[static_cast<size_t>(_alive++)];
    p.position = position;
    p.velocity = direction * pick(main.startSpeed);
    p.startLifetime = std::max(1e-4f, pick(main.startLifetime));
    p.remainingLifetime = p.startLifetime;
    p.startSize = pick(main.startSize);
    p.startColor = main.startColor;
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f || (!_playing && _alive == 0)) {
        return;
    }
    // Motion first, so that particles born this step start at the emitter.
    Vector3 gravity(0.f, -kGravity * main.gravityModifier, 0.f);
    if (main.simulationSpace == SimulationSpace::Local && main.gravityModifier != 0.f) {
        // Local velocities live in the object's axes, so gravity is turned into them to keep
        // pulling along world down.
        gravity = GetTransform().InverseTransformDirection(gravity);
    }
    for (int i = 0; i < _alive;) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0.f) {
            // The moved particle has not been aged yet, so i stays put and the next pass handles
            // it.
            p = _particles[static_cast<size_t>(--_alive)];
            continue;
        }
        // Velocity changes before position, so the new velocity already counts in this step's
        // movement.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    if (_emitting) {
        float left = dt;
        if (_delayLeft > 0.f) {
            // Only the rest of the step emits: 0.3 s of delay in a 0.5 s step leaves 0.2 s.
            const float used = std::min(_delayLeft, left);
            _delayLeft -= used;
            left -= used;
        }
        // A floor above zero keeps a looping cycle from producing empty spans that never use up
        // the step.
        const float duration = std::max(1e-3f, main.duration);
        while (left > 0.f && _emitting) {
            // Cuts the step at the cycle's end: with duration 1, time 0.9 and 0.3 s left, the
            // spans are 0.1 and then 0.2 in the next cycle.
            const float span = std::min(left, duration - _time);
            const float t0 = _time;
            const float t1 = _time + span;
            if (emission.enabled) {
                for (const Burst& b : emission.bursts) {
                    // Half-open, so a burst on the border of two spans fires once, and one at time
                    // 0 fires as each cycle begins.
                    if (b.time >= t0 && b.time < t1) {
                        Emit(b.count);
                    }
                }
                _emitCarry += emission.rateOverTime * span;
                // Whole particles are emitted and the fraction carried: at 10 per second, spans of
                // 0.25 s emit 2, then 3.
                const int n = static_cast<int>(_emitCarry);
                _emitCarry -= static_cast<float>(n);
                Emit(n);
            }
            _time = t1;
            left -= span;
            if (_time >= duration) {
                if (main.loop) {
                    _time = 0.f;
                } else {
                    _emitting = false;
                }
            }
        }
    }
    if (!_emitting && _alive == 0) {
        _playing = false;
    }
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    return main.simulationSpace == SimulationSpace::World ? p.position
                                                          : GetTransform().TransformPoint(p.position);
}

Bounds ParticleSystem::WorldBounds() const {
    Bounds b;
    b.center = GetTransform().Position();
    float size = 0.f;
    for (int i = 0; i < _alive; ++i) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        b.Encapsulate(WorldPosition(p));
        size = std::max(size, CurrentSize(p));
    }
    // Positions are particle centres, so the box grows by half the largest current size on each
    // axis.
    b.extents += Vector3(size * 0.5f);
    return b;
}

void ParticleSystem::OnEnable() {
    detail::List(this, _listed);
    if (main.playOnAwake) {
        // Children are left out; each starts from its own OnEnable if its playOnAwake is set.
        Play(false);
    }
}

void ParticleSystem::OnDisable() {
    detail::Unlist(this, _listed);
    _playing = _emitting = false;
    _alive = 0;
}

ParticleSystem::~ParticleSystem() {
    // Covers a system destroyed without OnDisable having run just before.
    detail::Unlist(this, _listed);
}

} // namespace engine

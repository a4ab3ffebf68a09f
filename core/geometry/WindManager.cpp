/*
 * Builds two noise fields and turns them into a force, either on request for a position or each
 * frame for the live particles. Init must come first, since until then queries return zero and
 * updates do nothing. Both paths use the same formula, so a particle and a query at the same point
 * get the same wind.
 */
#include "core/geometry/WindManager.h"

#include "engine/base/Time.h"

void WindManager::Init(CoreGameManager* game, int seed) {
    _game = game;
    _seed = seed;
    MakeFields(
        Channel("WindStrenght", Algorithm::Turbulence3d, 5.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth),
        Channel("Wind", Algorithm::Perlin3d, 1.f, NoiseStyle::Linear, -1.f, 1.f, Edge::Smooth));
    const int capacity = PartSystemWind != nullptr ? PartSystemWind->main.maxParticles : 0;
    _particles.assign(static_cast<size_t>(capacity), engine::Particle{});
}

void WindManager::SetFields(Channel strength, Channel direction) {
    // Before Init this does nothing, and the channels passed are not kept for later.
    if (_noiseWind) {
        MakeFields(std::move(strength), std::move(direction));
    }
}

void WindManager::MakeFields(Channel strength, Channel direction) {
    const auto make = [this](int salt) {
        // Doubling keeps the two fields on different seeds: seed 5 gives 10 for strength and 11
        // for direction.
        return _seed < 0 ? std::make_unique<Noise>() : std::make_unique<Noise>(_seed * 2 + salt);
    };
    // The samplers look channels up by these names, so a caller's own names are overwritten before
    // the channels are added.
    strength.name = "WindStrenght";
    direction.name = "Wind";
    _noiseWindStrenght = make(0);
    _noiseWindStrenght->addChannel(strength);
    _noiseWind = make(1);
    _noiseWind->addChannel(direction);
}

engine::Vector2 WindManager::WindForceAt(const engine::Vector3& position) const {
    if (!_noiseWind) {
        return engine::Vector2(0.f);
    }
    const engine::Vector3 p = position * WindScale;
    const float strength = _noiseWindStrenght->getNoise(p, "WindStrenght");
    // The offset is added after scaling, so it is in noise units. Samples 0.4 and -0.2 at strength
    // 0.5 give the force (0.2, -0.1).
    return engine::Vector2(_noiseWind->getNoise(p, "Wind"), _noiseWind->getNoise(p + _offsetWindY, "Wind")) *
           strength;
}

void WindManager::DoUpdate() {
    // Cleared first so that an early return reports no particles.
    _nbPartLive = 0;
    if (!_noiseWind || PartSystemWind == nullptr) {
        return;
    }
    // The system's size may have changed since Init.
    if (_particles.size() < static_cast<size_t>(PartSystemWind->main.maxParticles)) {
        _particles.resize(static_cast<size_t>(PartSystemWind->main.maxParticles));
    }
    const float dt = engine::Time::DeltaTime();
    const int count = PartSystemWind->GetParticles(_particles.data(), static_cast<int>(_particles.size()));
    for (int i = 0; i < count; ++i) {
        engine::Particle& particle = _particles[static_cast<size_t>(i)];
        _pos = PartSystemWind->WorldPosition(particle) * WindScale;
        _strenghWind = _noiseWindStrenght->getNoise(_pos, "WindStrenght");
        _xWind = _noiseWind->getNoise(_pos, "Wind");
        _yWind = _noiseWind->getNoise(_pos + _offsetWindY, "Wind");
        _windForce = engine::Vector2(_xWind, _yWind) * _strenghWind;
        _windForceV3 = engine::Vector3(_windForce, 0.f);
        // The force acts as an acceleration: 0.2 over a 0.02 s frame adds 0.004 to the velocity.
        particle.velocity += _windForceV3 * dt;
    }
    PartSystemWind->SetParticles(_particles.data(), count);
    _nbPartLive = count;
}

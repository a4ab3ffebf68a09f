#pragma once
// The wind: a strength field (turbulence) and a direction field (gradient noise, one sample for x
// and one far away for y) over the world, pushing the particles of a wind particle system each
// frame. Racers may read the force at their position (WindForceAt) scaled by their factor.

#include "core/geometry/Noise.h"

#include "engine/object/Component.h"
#include "engine/render/ParticleSystem.h"

#include <memory>
#include <vector>

class CoreGameManager;

class WindManager : public engine::Component {
public:
    static constexpr int WindGridSize = 128;
    static constexpr float WindFactorPlayer = 0.13f;
    static constexpr float WindFactorEnemies = 0.11f;
    // World units to noise units.
    static constexpr float WindScale = 0.5f;

    // Builds both noise fields (seeded; the clock when `seed` is negative) and a particle buffer
    // of the wind system's size.
    void Init(CoreGameManager* game, int seed = -1);
    // Replaces the two fields (after Init) by new ones with these channels, for a game that wants
    // other noise; the channels take the fields' names ("WindStrenght" and "Wind").
    void SetFields(Channel strength, Channel direction);
    // Pushes every live particle of PartSystemWind by the wind at its position for this frame's
    // time. Nothing before Init or without a particle system.
    void DoUpdate();
    void OnTravelAndLoadingDone() {}

    // The wind's force at a world position: the direction field's (x, y) times the strength.
    engine::Vector2 WindForceAt(const engine::Vector3& position) const;
    // Particles pushed by the last DoUpdate.
    int LiveParticles() const { return _nbPartLive; }

    engine::ParticleSystem* PartSystemWind = nullptr;

private:
    void MakeFields(Channel strength, Channel direction);

    CoreGameManager* _game = nullptr;
    int _seed = -1;
    std::unique_ptr<Noise> _noiseWindStrenght;
    std::unique_ptr<Noise> _noiseWind;
    float _strenghWind = 0.f;
    engine::Vector3 _offsetWindY{0.f, 3000.f, 0.f};
    std::vector<engine::Particle> _particles;
    engine::Vector3 _pos{0.f};
    engine::Vector3 _windForceV3{0.f};
    float _xWind = 0.f;
    float _yWind = 0.f;
    engine::Vector2 _windForce{0.f};
    int _nbPartLive = 0;
};

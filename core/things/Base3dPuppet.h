#pragma once
// The base of 3D figures: a thing whose renderers, rigid bodies and particle systems its builder
// lists. (The engine's mesh renderer holds its mesh: there are no separate mesh filters to list.)

#include "core/things/BaseThing.h"

#include <vector>

namespace engine {
class ParticleSystem;
class Renderer;
class Rigidbody;
} // namespace engine

class Base3dPuppet : public BaseThing {
public:
    // --- Editor-set ---
    std::vector<engine::Renderer*> meshRenderers;
    std::vector<engine::Rigidbody*> rigidbodies;
    std::vector<engine::ParticleSystem*> particleSystems;
};

#pragma once
// Gives a mesh, particle or trail renderer the sorting layer and order of a reference sprite
// renderer before the first frame, so that non-sprite renderers sort among sprites.

#include "engine/object/Component.h"

#include <string>

namespace engine {
class Renderer;
class SpriteRenderer;
} // namespace engine

enum class EnumRendererType : int { None = 0, MeshRenderer = 1, ParticleRenderer = 2, TrailRenderer = 3 };
std::string EnumRendererTypeName(EnumRendererType type);

class OrderForRenderer : public engine::Component {
public:
    // --- Editor-set ---
    engine::SpriteRenderer* spriteRenderOrder = nullptr; // the reference
    EnumRendererType rendererType = EnumRendererType::None;

    // The renderer of this object that rendererType names; nullptr when there is none (or the
    // type is not supported).
    engine::Renderer* TargetRenderer() const;
    // Copies the reference's sorting layer, then its order.
    void ApplyOrder();

    void Start() override { ApplyOrder(); }
};

/*
 * Copies a sprite renderer's sorting layer and order to another kind of renderer on the same
 * object. The copy is made once per ApplyOrder call, so later changes to the reference do not
 * carry over until it is called again.
 */
#include "core/things/OrderForRenderer.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

std::string EnumRendererTypeName(EnumRendererType type) {
    switch (type) {
    case EnumRendererType::None:
        return "None";
    case EnumRendererType::MeshRenderer:
        return "MeshRenderer";
    case EnumRendererType::ParticleRenderer:
        return "ParticleRenderer";
    case EnumRendererType::TrailRenderer:
        return "TrailRenderer";
    }
    // Reached by values outside the enumeration, such as a number cast to it: 7 gives "7", which
    // keeps the error message readable.
    return std::to_string(static_cast<int>(type));
}

engine::Renderer* OrderForRenderer::TargetRenderer() const {
    switch (rendererType) {
    case EnumRendererType::MeshRenderer:
        return GetGameObject().GetComponent<engine::MeshRenderer>();
    case EnumRendererType::ParticleRenderer:
        // A particle system draws its own particles: it is its renderer.
        return GetGameObject().GetComponent<engine::ParticleSystem>();
    case EnumRendererType::TrailRenderer:
        return GetGameObject().GetComponent<engine::TrailRenderer>();
    default:
        return nullptr;
    }
}

// The type is checked first, so a null target afterwards means that the object lacks that
// component. That case returns silently, while an unsupported type or an unset reference is
// logged; in all three nothing is changed.
void OrderForRenderer::ApplyOrder() {
    if (rendererType != EnumRendererType::MeshRenderer &&
        rendererType != EnumRendererType::ParticleRenderer &&
        rendererType != EnumRendererType::TrailRenderer) {
        engine::Log::Error("[OrderForRenderer] rendererType: " + EnumRendererTypeName(rendererType) +
                           " not supported");
        return;
    }
    engine::Renderer* target = TargetRenderer();
    if (target == nullptr) {
        return;
    }
    if (spriteRenderOrder == nullptr) {
        // No reference to copy from: an authoring slip, reported rather than followed.
        engine::Log::Error("[OrderForRenderer] spriteRenderOrder is not set on " + GetGameObject().Name());
        return;
    }
    target->SetSortingLayerName(spriteRenderOrder->SortingLayerName());
    target->SetSortingOrder(spriteRenderOrder->SortingOrder());
}

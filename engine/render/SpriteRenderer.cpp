/*
 * Enabling lists the renderer; disabling and destruction both unlist it, through the same _listed
 * flag.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/object/GameObject.h"
#include "engine/render/RenderRegistry_internal.h"

#include <algorithm>
#include <cmath>

namespace engine {

Bounds SpriteRenderer::WorldBounds() const {
    const Vector3 scale = GetTransform().LossyScale();
    // Size 2 x 1 at scale 3 gives 3 for all axes; abs keeps a mirrored scale from making it
    // negative.
    const float r = 0.5f * std::max(size.x * std::abs(scale.x), size.y * std::abs(scale.y));
    Bounds b;
    b.center = GetTransform().Position();
    b.extents = Vector3(r);
    return b;
}

void SpriteRenderer::OnEnable() {
    detail::List(this, _listed);
}
void SpriteRenderer::OnDisable() {
    detail::Unlist(this, _listed);
}
SpriteRenderer::~SpriteRenderer() {
    detail::Unlist(this, _listed);
}

} // namespace engine

/*
 * Sizes a decal's bounds and lists it for rendering while enabled, with _listed shared by the
 * calls that list and unlist it.
 */
#include "engine/render/DecalProjector.h"

#include "engine/object/GameObject.h"
#include "engine/render/RenderRegistry_internal.h"

#include <algorithm>

namespace engine {

Bounds DecalProjector::WorldBounds() const {
    Bounds b;
    b.center = GetTransform().Position();
    const Vector3 scale = GetTransform().LossyScale();
    // A square's corner lies 1.414 half-sides from its centre, so 1.5 covers every rotation.
    const float r =
        orthographicSize * std::max(1.f, aspectRatio) * std::max({scale.x, scale.y, scale.z}) * 1.5f;
    b.extents = Vector3(r);
    return b;
}

void DecalProjector::OnEnable() {
    detail::List(this, _listed);
}
void DecalProjector::OnDisable() {
    detail::Unlist(this, _listed);
}
DecalProjector::~DecalProjector() {
    detail::Unlist(this, _listed);
}

} // namespace engine

#pragma once
// A flat picture in the world: a sprite (an atlas shape or a loaded texture) on a quad of `size`
// world units in its object's XY plane, tinted by `color` (alpha blends). Drawn in the world pass
// with the other blended things (sorted by sorting layer, order, then distance), depth tested.

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

namespace engine {

class SpriteRenderer final : public Renderer {
public:
    Sprite sprite;
    Color color = Color::White();
    Vector2 size{1.f, 1.f};

    Bounds WorldBounds() const override;

    void OnEnable() override;
    void OnDisable() override;
    ~SpriteRenderer() override;

private:
    bool _listed = false;
};

} // namespace engine

#pragma once
// A decal: a textured square drawn where the projector stands, facing back along its forward axis
// (so a projector looking down lays its picture flat on the ground beneath it: place it at the
// surface, or just above). It is `orthographicSize` x 2 high and that times `aspectRatio` wide,
// tinted by the material's "_Color" and textured by its "_ShadowTex" (else "_MainTex", else a soft
// round blob). Drawn after the opaque world, depth tested, lifted a little off the surface.

#include "engine/render/Renderers.h"

namespace engine {

class DecalProjector final : public Renderer {
public:
    float orthographicSize = 0.5f; // half the height of the square
    float aspectRatio = 1.f;
    float nearClipPlane = 0.1f;
    float farClipPlane = 3.f; // kept for callers that size it; the square has no depth

    static constexpr const char* kShadowTex = "_ShadowTex";

    Bounds WorldBounds() const override;

    void OnEnable() override;
    void OnDisable() override;
    ~DecalProjector() override;

private:
    bool _listed = false;
};

} // namespace engine

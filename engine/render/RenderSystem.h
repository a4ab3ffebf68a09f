#pragma once
// The renderer. Once per frame, in the frame loop's render phase, RenderFrame:
//   1. updates the culling groups (CullingGroup::UpdateAll)
//   2. steps particle systems and trails by the frame's scaled time
//   3. lays out the UI (safe areas, layout groups) and gathers what the main camera sees: static
//      batches, mesh renderers, sprite renderers, decals, trails, lines, particles and 3D texts,
//      then the UI of every canvas (by sorting order)
//   4. hands it to the backend: OpenGL in a window, or the null backend headless, which draws
//      nothing but counts the same draw calls.
// A headless frame stops after step 2 (nobody sees it) unless SetDrawHeadless(true) asks for the
// rest, as tests of what would be drawn do. Canvases, texts and renderers list themselves while
// enabled, so no frame searches the scene; static batches are merged again only when a member
// moved. A steady frame allocates nothing: every list is kept and reused.
//
// Texts outside any canvas are drawn in the world, in their object's XY plane facing -Z, with
// 0.1 world units per unit of font size (times the object's scale).
//
// UI sprites are named shapes made at start: "" or "Square" (plain), "RoundedRect" (its corners
// keep their size however the image is stretched), "Circle", "SoftCircle", "Ring", "Triangle",
// "Star", "Heart", "Diamond", "Arrow", "Play", "Pause", "Check", "Cross", "Coin", "Lock", and the
// icons "Gear" (settings), "SoundOn", "SoundOff", "Hand" (a pointing hand), "Spinner" (a three-
// quarter ring), "Retry" (a circular arrow), "Home", "Trophy", "Flag" (a checkered finish flag). An
// unknown name is logged once and drawn plain. Radial fills start at the top and run clockwise
// unless the image says otherwise. A Sprite with a texture is drawn whole from that texture.

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/render/Font.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

struct RenderStats {
    int drawCalls = 0;
    int staticBatches = 0;          // batches drawn
    int staticRenderersBatched = 0; // renderers merged into them
    int staticBatchesMerged = 0;    // batches (re)built this frame: 0 while nothing static changes
    int meshRenderersDrawn = 0;     // drawn one by one
    int particlesDrawn = 0;
    int uiElementsDrawn = 0;
    int textsDrawn = 0;
};

class RenderSystem {
public:
    static RenderSystem& Instance();

    // The frame loop's render phase (see above).
    void RenderFrame();
    // Gathers and draws the current state without stepping anything; returns the draw calls.
    int Draw();

    // Switches to the OpenGL backend; needs a current OpenGL 3.3 core context (the window driver's),
    // or with `es` an OpenGL ES 3.0 one, as phones have. False (logged) when the shaders cannot be
    // built: the null backend stays.
    bool UseGl(bool es = false);
    // Back to the null backend (before the context goes away).
    void UseNull();
    bool IsHeadless() const;
    // Whether headless frames still gather and count what they would draw (off by default).
    void SetDrawHeadless(bool draw);

    // Draws the current state and writes it as a PNG. Headless runs have no pixels: logged, false.
    bool Screenshot(const std::string& path);

    const RenderStats& Stats() const { return _stats; }
    Font& DefaultFont();
    // UV rectangle of a named UI sprite in the shared atlas; false for an unknown name.
    bool SpriteUV(std::string_view name, Vector2& uvMin, Vector2& uvMax) const;

    // The topmost UI element under a screen point that takes pointer hits (an Image with
    // raycastTarget, in no canvas group that stops raycasts); nullptr when none. Works headless
    // (tests and bots press buttons through it); layouts are applied first.
    GameObject* RaycastUI(const Vector2& screenPoint);

    // The last drawn frame's UI triangles (three vertices each, in drawing order): screen
    // positions, texture coordinates and colours. For tests and tools; it copies.
    struct UiVertex {
        Vector2 position;
        Vector2 uv;
        Color color;
    };
    std::vector<UiVertex> LastUiGeometry() const;

    // Forgets the static batches (they are rebuilt at the next frame).
    void InvalidateStaticBatches();

    RenderSystem();
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    RenderStats _stats;
};

} // namespace engine

#pragma once
// Where the UI elements are on screen. A canvas covers the whole screen and is scaled from its
// reference resolution: so that the reference rectangle fits (the smaller of the width and height
// ratios), or matching the width, the height or a blend of the two (Canvas::scaleMode). Below it each
// element's rectangle comes from its RectTransform within its parent's rectangle (anchors, pivot, anchored
// position, size delta); an object without a RectTransform fills its parent. An element's Transform then
// moves it (local position x, y in canvas units), turns it (about Z) and scales it (x, y) about its pivot,
// and its children with it. Screen points are pixels from the bottom left, as Input and Camera give them.

#include "engine/base/Math.h"

#include <array>

namespace engine {

class Canvas;
class GameObject;
class RectTransform;
class Transform;

struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vector2& p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
};

// An element's frame: its rectangle in its own units, and the map from those units to screen pixels.
struct UiFrame {
    glm::mat3 toScreen{1.f};
    Rect rect;
    Vector2 ToScreen(const Vector2& p) const {
        const glm::vec3 s = toScreen * glm::vec3(p, 1.f);
        return {s.x, s.y};
    }
};

class RectTransformUtility {
public:
    // Canvas units to screen pixels.
    static float CanvasScale(const Canvas& canvas);
    // The frame of the canvas itself.
    static UiFrame CanvasFrame(const Canvas& canvas);
    // The frame of `child` inside its parent's frame.
    static UiFrame ChildFrame(const UiFrame& parent, GameObject& child);
    // The frame of any object under a canvas; false when no canvas is above it (or on it).
    static bool FrameOf(GameObject& object, UiFrame& out);

    // Corners in screen pixels: bottom left, top left, top right, bottom right. All zero when the
    // element is under no canvas.
    static std::array<Vector2, 4> GetScreenCorners(const RectTransform& rect);
    // The screen box around the corners.
    static Rect ScreenRect(const RectTransform& rect);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint);

    // Fits every enabled SafeArea to Screen::SafeArea(), then places the children of every enabled
    // layout group (outer groups first). The renderer calls it before it draws and before a UI
    // raycast; call it to read laid-out rectangles in between. A steady call allocates nothing.
    static void ApplyLayouts();
};

} // namespace engine

#pragma once
// The UI as data: components a screen is made of. They hold what the game sets (anchors, sprites,
// fills, texts, interactability, alpha, layout); the UI renderer draws them and the pointer feeds
// buttons. Canvases, texts, images, buttons, layout groups and safe areas list themselves while
// they are enabled on an active object (UiRegistry.h), so that no frame has to search the scene.

#include "engine/base/Color.h"
#include "engine/base/Event.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class Texture;
class Image;

// Position and size relative to the parent rectangle. Anchors are fractions of the parent (0..1);
// the offset and size are in reference pixels of the canvas. A layout group or a safe area above
// may set these each frame.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.f, 0.f};
    Vector2 sizeDelta{100.f, 100.f};
};

// How a canvas is scaled from its reference resolution to the screen.
enum class CanvasScaleMode {
    Fit,                // the whole reference rectangle fits: the smaller of the two ratios
    MatchWidthOrHeight, // matchWidthOrHeight 0 follows the width, 1 the height, between blends
};

// The root of a UI tree, scaled from a reference resolution to the screen. Canvases of one sorting
// order draw in the order they were enabled (the latest on top).
class Canvas : public Component {
public:
    Vector2 referenceResolution{1080.f, 1920.f};
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::Fit;
    // With MatchWidthOrHeight: 0 width, 1 height; blended in log space (as phone UIs expect: 0.5
    // gives the geometric mean of the two ratios). Clamped to 0..1.
    float matchWidthOrHeight = 0.f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Canvas() override;

private:
    bool _listed = false;
    bool _carried = false; // counted among the objects that carry a canvas (enabled or not)
};

// Names a picture the renderer knows (an atlas entry or a generated shape), or carries a picture
// loaded at run time (a texture drawn whole; the name is then only for logs).
struct Sprite {
    Sprite() = default;
    Sprite(std::string inName) : name(std::move(inName)) {}
    Sprite(const char* inName) : name(inName) {}
    Sprite(std::string inName, std::shared_ptr<Texture> inTexture)
        : name(std::move(inName)), texture(std::move(inTexture)) {}

    std::string name;
    std::shared_ptr<Texture> texture;
    bool operator==(const Sprite&) const = default;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// Where a fill starts. Default: the left for horizontal fills, the bottom for vertical ones, the
// top for radial ones.
enum class FillOrigin { Default, Left, Right, Bottom, Top };

// How an image covers its rectangle.
enum class ImageType {
    Sliced, // the sprite's borders keep their size however the image is stretched (the default;
            // sprites without borders stretch whole)
    Simple, // the whole sprite stretched, borders and all
    Filled, // Simple, cut by the fill (any type is cut by a fillAmount below 1)
};

class Image : public Component {
public:
    Sprite sprite;
    Color color = Color::White();
    ImageType type = ImageType::Sliced;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Default;
    // Radial fills only: clockwise from the origin (true) or counter-clockwise.
    bool fillClockwise = true;
    // 0 shows nothing, 1 the whole image; used by gauges and progress bars.
    float fillAmount = 1.f;
    // Images drawn unsliced: the picture keeps its width to height ratio, centred in the rect.
    bool preserveAspect = false;
    bool raycastTarget = true;

    void OnEnable() override;
    void OnDisable() override;
    ~Image() override;

private:
    bool _listed = false;
};

enum class TextAlignment { Left, Center, Right };
enum class TextVerticalAlignment { Top, Middle, Bottom };

// What is drawn behind a text's glyphs so that it reads on any background.
enum class TextEffect { None, Outline, Shadow };

// Inside a canvas the text wraps between words to its rectangle's width and is aligned within the
// rectangle; outside any canvas it is drawn in the world (see RenderSystem.h).
class Text : public Component {
public:
    std::string text;
    float fontSize = 48.f;
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::Center;
    TextVerticalAlignment verticalAlignment = TextVerticalAlignment::Middle;
    TextEffect effect = TextEffect::None;
    Color effectColor{0.f, 0.f, 0.f, 0.6f};
    // Canvas units: the outline's thickness, or the shadow's offset (x right, y up).
    Vector2 effectDistance{3.f, -3.f};
    // Best fit: the largest size between the two (fontSize ignored) at which the text fits its
    // rectangle; the smallest when none does.
    bool resizeTextForBestFit = false;
    float resizeTextMinSize = 10.f;
    float resizeTextMaxSize = 48.f;

    void OnEnable() override;
    void OnDisable() override;
    ~Text() override;

    // --- for the renderer: the best-fit size found for `fittedFor` in a rect of fittedWidth x
    // fittedHeight, kept until one of them changes ---
    mutable std::string fittedFor;
    mutable float fittedWidth = -1.f;
    mutable float fittedHeight = -1.f;
    mutable float fittedMin = -1.f;
    mutable float fittedMax = -1.f;
    mutable float fittedSize = 0.f;

private:
    bool _listed = false;
};

// The tints of a button's target image in each state (multiplied into the image's colour).
struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.72f, 0.72f, 0.72f, 1.f};
    Color disabledColor{0.62f, 0.62f, 0.62f, 0.5f};
    // Scales the tint's colour (not its alpha), for tints brighter than white.
    float colorMultiplier = 1.f;
    static ColorBlock Default() { return {}; }
};

enum class ButtonState { Normal, Pressed, Disabled };

// A button calls its click handlers when pressed while interactable (and its canvas groups let it).
// Its look follows its state: the target image (the Image on the button's object unless
// targetGraphic names another) is tinted by `colors`.
class Button : public Component {
public:
    bool interactable = true;
    Event<> onClick;
    ColorBlock colors;
    // nullptr: the Image on the button's own object. Must outlive the button or be reset.
    Image* targetGraphic = nullptr;

    // Presses the button as a pointer would; returns whether the click went through.
    bool Click();
    // The frame (Time::FrameCount) of the last click that went through, of any button; -1 before
    // the first. A touch of the game in that frame was a press of the button (a press and a
    // release within one frame reach the game's touch after the button has acted on them).
    static int64_t LastClickFrame() { return LastClick(); }
    // Interactable here and in every canvas group above, and active.
    bool IsInteractableInHierarchy() const;

    // Held under the pointer (set by the pointer dispatch; false again when the pointer leaves,
    // comes up, or the button is disabled).
    bool IsPressed() const { return _pressed; }
    void SetPressed(bool pressed) { _pressed = pressed; }
    // Disabled (not interactable here or in a canvas group above) wins over pressed. A group that
    // only stops blocking raycasts does not grey the button, though it still refuses clicks.
    ButtonState CurrentState() const;
    // The tint of a state (colorMultiplier applied).
    Color TintOf(ButtonState state) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Button() override;

private:
    static int64_t& LastClick() {
        static int64_t frame = -1;
        return frame;
    }
    bool _pressed = false;
    bool _listed = false;
};

// Fades and locks a whole subtree of the UI.
class CanvasGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Alpha times the alpha of every canvas group above.
    float AlphaInHierarchy() const;
};

// Where children of a layout group sit in the space the group leaves them.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct RectOffset {
    float left = 0.f;
    float right = 0.f;
    float top = 0.f;
    float bottom = 0.f;
};

// Places the active children of its object in a row (horizontal: left to right) or a column
// (vertical: top to bottom), inside the object's rectangle less the padding, `spacing` apart, the
// block aligned by childAlignment. A child keeps its own size (its sizeDelta) unless the group
// controls it: along the row (or column) controlled children share the room equally; across it
// they fill it. Children with a LayoutElement that ignores layout are left alone. The renderer
// applies layouts each frame before drawing and before pointer hits, parents before children;
// a child's anchors are set to the group's bottom left.
class LayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0.f;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;

    bool Vertical() const { return _vertical; }

    void OnEnable() override;
    void OnDisable() override;
    ~LayoutGroup() override;

protected:
    explicit LayoutGroup(bool vertical) : _vertical(vertical) {}

private:
    bool _vertical;
    bool _listed = false;
};

class HorizontalLayoutGroup final : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(false) {}
};

class VerticalLayoutGroup final : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(true) {}
};

// On a child of a layout group: whether the group places it.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
};

// Keeps its object's rectangle on the screen's safe area (Screen::SafeArea), away from notches and
// rounded corners. Meant for a full-screen child of a canvas (its anchors and offsets are set each
// frame).
class SafeArea : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    ~SafeArea() override;

private:
    bool _listed = false;
};

} // namespace engine

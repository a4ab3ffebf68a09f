#pragma once
// The UI as data: components a screen is made of. They hold what the game sets (anchors, sprites,
// fills, texts, interactability, alpha); the UI renderer draws them and the pointer feeds buttons.

#include "engine/base/Color.h"
#include "engine/base/Event.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <memory>
#include <string>
#include <utility>

namespace engine {

class Texture;

// Position and size relative to the parent rectangle. Anchors are fractions of the parent (0..1);
// the offset and size are in reference pixels of the canvas.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.f, 0.f};
    Vector2 sizeDelta{100.f, 100.f};
};

// The root of a UI tree, scaled from a reference resolution to the screen.
class Canvas : public Component {
public:
    Vector2 referenceResolution{1080.f, 1920.f};
    int sortingOrder = 0;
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

class Image : public Component {
public:
    Sprite sprite;
    Color color = Color::White();
    FillMethod fillMethod = FillMethod::Horizontal;
    // 0 shows nothing, 1 the whole image; used by gauges and progress bars.
    float fillAmount = 1.f;
    bool raycastTarget = true;
};

enum class TextAlignment { Left, Center, Right };

class Text : public Component {
public:
    std::string text;
    float fontSize = 48.f;
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::Center;
};

// A button calls its click handlers when pressed while interactable (and its canvas groups let it).
class Button : public Component {
public:
    bool interactable = true;
    Event<> onClick;
    // Presses the button as a pointer would; returns whether the click went through.
    bool Click();
    // Interactable here and in every canvas group above, and active.
    bool IsInteractableInHierarchy() const;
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

} // namespace engine

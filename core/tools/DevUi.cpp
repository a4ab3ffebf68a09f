/*
 * Builds developer screen controls as child objects of a given parent and returns the new object
 * or its main component, so that the caller can nest more inside it or attach behaviour. Box and
 * Fill set the rectangle, Picture and Label add what is seen, and the larger controls combine
 * these and are wired by pointers to their own children. No state is kept here, and a returned
 * reference is usable only as long as its object exists.
 */
#include "core/tools/DevUi.h"

#include "core/ui/ToggleButton.h"

#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiInput.h"

namespace devui {

using engine::GameObject;
using engine::Vector2;

// One value serves as both anchors and the pivot, so anchor {1, 1} with position {-30, -30} puts
// the box's top right corner 30 left of and 30 below the parent's. As the anchors coincide,
// sizeDelta is the plain size.
GameObject& Box(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject& o = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = rect.pivot = anchor;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

GameObject& Fill(GameObject& parent, const std::string& name, float inset) {
    GameObject& o = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.anchorMin = {0.f, 0.f};
    rect.anchorMax = {1.f, 1.f};
    // With the anchors in opposite corners, sizeDelta is added to the parent's size: an inset of
    // 10 gives -20, so a parent 1080 wide gets a child 1060 wide.
    rect.sizeDelta = {-2.f * inset, -2.f * inset};
    return o;
}

engine::Image& Picture(GameObject& object, engine::Color color, const char* sprite) {
    auto& image = object.AddComponent<engine::Image>();
    image.sprite = engine::Sprite(sprite);
    image.color = color;
    return image;
}

engine::Text& Label(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                    const std::string& text, float fontSize, engine::Color color, bool left) {
    GameObject& o = Box(parent, name, anchor, position, size);
    auto& label = o.AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    label.alignment = left ? engine::TextAlignment::Left : engine::TextAlignment::Center;
    // Text too long for its box shrinks, down to half the asked size: 30 may become 15.
    label.resizeTextForBestFit = true;
    label.resizeTextMinSize = fontSize * 0.5f;
    label.resizeTextMaxSize = fontSize;
    return label;
}

engine::Button& TextButton(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position,
                           Vector2 size, const std::string& caption, engine::Color color, float fontSize) {
    GameObject& o = Box(parent, name, anchor, position, size);
    Picture(o, color);
    auto& button = o.AddComponent<engine::Button>();
    // The caption has to remain the first child, because CaptionOf looks nowhere else.
    Label(o, "Caption", {0.5f, 0.5f}, {0.f, 0.f}, size - Vector2{12.f, 6.f}, caption, fontSize);
    return button;
}

// Needs a button whose first child carries a Text, as TextButton makes it; neither the child nor
// the component is checked.
engine::Text& CaptionOf(engine::Button& button) {
    return *button.GetTransform().Children().front()->GetGameObject().GetComponent<engine::Text>();
}

engine::InputField& Field(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position,
                          Vector2 size, const std::string& placeholder, float fontSize) {
    GameObject& o = Box(parent, name, anchor, position, size);
    Picture(o, colors::kField);
    // The hint and the typed text share one rectangle, 12 units in from the left and right edges.
    engine::Text& hint = Label(o, "Placeholder", {0.f, 0.5f}, {12.f, 0.f}, size - Vector2{24.f, 4.f}, placeholder,
                               fontSize, colors::kPlaceholder, true);
    engine::Text& shown =
        Label(o, "Text", {0.f, 0.5f}, {12.f, 0.f}, size - Vector2{24.f, 4.f}, "", fontSize, colors::kFieldText, true);
    auto& field = o.AddComponent<engine::InputField>();
    field.textComponent = &shown;
    field.placeholder = &hint;
    field.SetText("");
    return field;
}

ToggleButton& Toggle(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject& o = Box(parent, name, anchor, position, size);
    Picture(o, colors::kPanel);
    // A square with a margin of 8: a toggle 80 high gets an icon of 64.
    GameObject& icon = Box(o, "Icon", {0.f, 0.5f}, {8.f, 0.f}, {size.y - 16.f, size.y - 16.f});
    auto& iconImage = Picture(icon, colors::kText, "Check");
    auto& toggle = o.AddComponent<ToggleButton>();
    toggle._toggleOn = engine::Sprite("Check");
    toggle._toggleOff = engine::Sprite("Cross");
    toggle._buttonImage = &iconImage;
    toggle._useText = true;
    // Leaves room for the icon: at 300 x 80 the text is 212 wide and spans 84 to 296, while the
    // icon ends at 72. Both labels use this same place.
    const Vector2 textSize{size.x - size.y - 8.f, size.y - 8.f};
    toggle._textOn = &Label(o, "On", {1.f, 0.5f}, {-4.f, 0.f}, textSize, "ON", 30.f, colors::kGood);
    toggle._textOff = &Label(o, "Off", {1.f, 0.5f}, {-4.f, 0.f}, textSize, "OFF", 30.f, colors::kBad);
    auto& button = o.AddComponent<engine::Button>();
    button.onClick.Subscribe([&toggle] { toggle.Toggle(); });
    // Comes last, once the sprites, the image and both labels are assigned.
    toggle.InitToggle();
    return toggle;
}

engine::Dropdown& DropdownBox(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position,
                              Vector2 size, float fontSize) {
    GameObject& o = Box(parent, name, anchor, position, size);
    Picture(o, colors::kField);
    auto& dropdown = o.AddComponent<engine::Dropdown>();
    // The 56 units taken off keep the caption clear of the arrow: in a box 300 wide it spans 12 to
    // 256 and the arrow 260 to 290.
    dropdown.captionText =
        &Label(o, "Caption", {0.f, 0.5f}, {12.f, 0.f}, size - Vector2{56.f, 4.f}, "", fontSize, colors::kFieldText, true);
    Picture(Box(o, "Arrow", {1.f, 0.5f}, {-10.f, 0.f}, {30.f, 30.f}), colors::kFieldText, "Triangle");
    dropdown.optionHeight = size.y;
    dropdown.optionFontSize = fontSize;
    auto& button = o.AddComponent<engine::Button>();
    button.onClick.Subscribe([&dropdown] { dropdown.Toggle(); });
    return dropdown;
}

} // namespace devui

#pragma once
// Building blocks of the developer screens (admin window, tweakable rows, statistics menu), made of
// the engine's UI elements so that they work by touch as with the mouse. Positions and sizes are in
// canvas units of a 1080 x 1920 reference; `anchor` places the element in its parent (and is its
// pivot).

#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <string>

namespace engine {
class Button;
class Dropdown;
class GameObject;
class Image;
class InputField;
class Text;
} // namespace engine
class ToggleButton;

namespace devui {

namespace colors {
constexpr engine::Color kWindow{0.06f, 0.07f, 0.11f, 0.94f};
constexpr engine::Color kPanel{0.13f, 0.15f, 0.22f, 1.f};
constexpr engine::Color kRow{0.17f, 0.19f, 0.27f, 1.f};
constexpr engine::Color kButton{0.28f, 0.36f, 0.70f, 1.f};
constexpr engine::Color kGood{0.20f, 0.62f, 0.30f, 1.f};
constexpr engine::Color kBad{0.75f, 0.22f, 0.22f, 1.f};
constexpr engine::Color kField{0.92f, 0.93f, 0.96f, 1.f};
constexpr engine::Color kFieldText{0.08f, 0.08f, 0.12f, 1.f};
constexpr engine::Color kPlaceholder{0.45f, 0.47f, 0.55f, 1.f};
constexpr engine::Color kText{0.92f, 0.94f, 1.f, 1.f};
constexpr engine::Color kDim{0.62f, 0.66f, 0.78f, 1.f};
constexpr engine::Color kOwner{0.478f, 0.f, 0.f, 1.f};  // #7a0000
constexpr engine::Color kField2{1.f, 0.f, 1.f, 1.f};     // #ff00ff
constexpr engine::Color kOwnerOnDark{0.85f, 0.35f, 0.35f, 1.f};
constexpr engine::Color kWarning{1.f, 0.80f, 0.25f, 1.f};
constexpr engine::Color kError{1.f, 0.40f, 0.40f, 1.f};
} // namespace colors

// An element with a rectangle at `position` from `anchor` of its parent.
engine::GameObject& Box(engine::GameObject& parent, const std::string& name, engine::Vector2 anchor,
                        engine::Vector2 position, engine::Vector2 size);
// A box that fills its parent less `inset` on every side.
engine::GameObject& Fill(engine::GameObject& parent, const std::string& name, float inset = 0.f);
engine::Image& Picture(engine::GameObject& object, engine::Color color, const char* sprite = "RoundedRect");
engine::Text& Label(engine::GameObject& parent, const std::string& name, engine::Vector2 anchor,
                    engine::Vector2 position, engine::Vector2 size, const std::string& text, float fontSize,
                    engine::Color color = colors::kText, bool left = false);
// A rounded button with a caption (its Text is the object's first child).
engine::Button& TextButton(engine::GameObject& parent, const std::string& name, engine::Vector2 anchor,
                           engine::Vector2 position, engine::Vector2 size, const std::string& caption,
                           engine::Color color = colors::kButton, float fontSize = 34.f);
engine::Text& CaptionOf(engine::Button& button);
engine::InputField& Field(engine::GameObject& parent, const std::string& name, engine::Vector2 anchor,
                          engine::Vector2 position, engine::Vector2 size, const std::string& placeholder,
                          float fontSize = 32.f);
// A two-state button showing "ON" / "OFF" (green / red) that flips when pressed.
ToggleButton& Toggle(engine::GameObject& parent, const std::string& name, engine::Vector2 anchor,
                     engine::Vector2 position, engine::Vector2 size);
engine::Dropdown& DropdownBox(engine::GameObject& parent, const std::string& name, engine::Vector2 anchor,
                              engine::Vector2 position, engine::Vector2 size, float fontSize = 30.f);

} // namespace devui

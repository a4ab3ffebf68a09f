/*
 * Keeps a list of the enabled components of each UI type and answers questions that depend on
 * parent objects: canvas membership, whether a button takes clicks, how opaque a group is.
 * Enabling a component lists it, and disabling or destroying it unlists it, with a flag in the
 * component recording which state it is in. Canvases are also recorded by their object from waking
 * until destruction, so a disabled canvas still counts in the ancestor tests. Button and group
 * answers are computed on each call by walking up the transforms, with nothing cached.
 */
#include "engine/ui/UiElements.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiRegistry.h"

#include <algorithm>

namespace engine {

// --- Lists of enabled UI parts ---

namespace {

template <class T> std::vector<T*>& ListOf() {
    static std::vector<T*> list;
    return list;
}

// The flag makes a repeated call harmless: without it a component would be listed twice, and
// Unlist would remove only one of the entries.
template <class T> void List(T* item, bool& listed) {
    if (!listed) {
        ListOf<T>().push_back(item);
        listed = true;
    }
}

template <class T> void Unlist(T* item, bool& listed) {
    if (listed) {
        auto& list = ListOf<T>();
        // The flag guarantees that find succeeds; erasing end() would be undefined. Erasing in
        // place also keeps the others in the order they were enabled.
        list.erase(std::find(list.begin(), list.end(), item));
        listed = false;
    }
}

// Objects that carry a woken canvas, once per canvas (few: one per screen or HUD).
std::vector<const GameObject*>& Carriers() {
    static std::vector<const GameObject*> carriers;
    return carriers;
}

} // namespace

namespace ui {

// This is the live list, not a copy: enabling or disabling a canvas while iterating over it
// invalidates the iterators.
const std::vector<Canvas*>& EnabledCanvases() {
    return ListOf<Canvas>();
}
const std::vector<Text*>& EnabledTexts() {
    return ListOf<Text>();
}
const std::vector<Image*>& EnabledImages() {
    return ListOf<Image>();
}
const std::vector<Button*>& EnabledButtons() {
    return ListOf<Button>();
}
const std::vector<LayoutGroup*>& EnabledLayoutGroups() {
    return ListOf<LayoutGroup>();
}
const std::vector<SafeArea*>& EnabledSafeAreas() {
    return ListOf<SafeArea>();
}

bool CarriesCanvas(const GameObject& object) {
    const auto& c = Carriers();
    return std::find(c.begin(), c.end(), &object) != c.end();
}

bool IsUnderCanvas(const GameObject& object) {
    if (Carriers().empty()) {
        return false;
    }
    // Starts at the object itself, so one that carries a canvas counts as under it.
    for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
        if (CarriesCanvas(t->GetGameObject())) {
            return true;
        }
    }
    return false;
}

bool IsRootCanvas(const Canvas& canvas) {
    // Starts at the parent, since the canvas's own object is among the carriers and would
    // otherwise match.
    for (const Transform* t = canvas.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        if (CarriesCanvas(t->GetGameObject())) {
            return false;
        }
    }
    return true;
}

} // namespace ui

// --- Canvas ---

void Canvas::Awake() {
    if (!_carried) {
        Carriers().push_back(&GetGameObject());
        _carried = true;
    }
}
void Canvas::OnEnable() {
    // Registers the carrier even if Awake has not run yet; after an earlier Awake, _carried turns
    // this into a no-op.
    Awake();
    List(this, _listed);
}
void Canvas::OnDisable() {
    Unlist(this, _listed);
}
void Canvas::OnDestroy() {
    Unlist(this, _listed);
    if (_carried) {
        auto& c = Carriers();
        // Removes one entry only, so a second canvas on the same object keeps its own.
        c.erase(std::find(c.begin(), c.end(), &GetGameObject()));
        _carried = false;
    }
}
Canvas::~Canvas() {
    OnDestroy();
}

// --- Image, Text ---

void Image::OnEnable() {
    List(this, _listed);
}
void Image::OnDisable() {
    Unlist(this, _listed);
}
Image::~Image() {
    Unlist(this, _listed);
}

void Text::OnEnable() {
    List(this, _listed);
}
void Text::OnDisable() {
    Unlist(this, _listed);
}
Text::~Text() {
    Unlist(this, _listed);
}

// --- Button ---

bool Button::IsInteractableInHierarchy() const {
    if (!interactable || !IsActiveAndEnabled()) {
        return false;
    }
    for (const Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
        // The walk begins at the button's own object, so a group placed there can block it too.
        if (const auto* group = t->GetGameObject().GetComponent<CanvasGroup>();
            group != nullptr && (!group->interactable || !group->blocksRaycasts)) {
            return false;
        }
    }
    return true;
}

bool Button::Click() {
    if (!IsInteractableInHierarchy()) {
        return false;
    }
    // Recorded before the handlers run, so a handler that asks for the last click frame already
    // sees this one.
    LastClick() = Time::FrameCount();
    onClick.Invoke();
    return true;
}

ButtonState Button::CurrentState() const {
    // Only interactability greys a button: a group that lets pointers through (a screen fading
    // in or out) leaves its look alone.
    bool enabled = interactable;
    // Stops at the first group that is not interactable; going on would let a higher, interactable
    // group overwrite the result.
    for (const Transform* t = &GetTransform(); t != nullptr && enabled; t = t->Parent()) {
        if (const auto* group = t->GetGameObject().GetComponent<CanvasGroup>(); group != nullptr) {
            enabled = group->interactable;
        }
    }
    if (!enabled) {
        return ButtonState::Disabled;
    }
    return _pressed ? ButtonState::Pressed : ButtonState::Normal;
}

Color Button::TintOf(ButtonState state) const {
    Color c = colors.normalColor;
    if (state == ButtonState::Pressed) {
        c = colors.pressedColor;
    } else if (state == ButtonState::Disabled) {
        c = colors.disabledColor;
    }
    // A negative multiplier counts as 0, giving black. There is no upper limit: a channel of 0.72
    // times 1.5 becomes 1.08.
    const float m = std::max(0.f, colors.colorMultiplier);
    return {c.r * m, c.g * m, c.b * m, c.a};
}

void Button::OnEnable() {
    List(this, _listed);
}
void Button::OnDisable() {
    _pressed = false; // a hidden button is not held
    Unlist(this, _listed);
}
Button::~Button() {
    Unlist(this, _listed);
}

// --- CanvasGroup ---

float CanvasGroup::AlphaInHierarchy() const {
    // Begins with this group's own alpha, then multiplies upwards: 0.5 inside a parent group of
    // 0.5 gives 0.25.
    float a = alpha;
    for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        if (const auto* group = t->GetGameObject().GetComponent<CanvasGroup>()) {
            a *= group->alpha;
        }
    }
    return a;
}

// --- Layout groups, safe areas ---

void LayoutGroup::OnEnable() {
    List(this, _listed);
}
void LayoutGroup::OnDisable() {
    Unlist(this, _listed);
}
LayoutGroup::~LayoutGroup() {
    Unlist(this, _listed);
}

void SafeArea::OnEnable() {
    List(this, _listed);
}
void SafeArea::OnDisable() {
    Unlist(this, _listed);
}
SafeArea::~SafeArea() {
    Unlist(this, _listed);
}

} // namespace engine

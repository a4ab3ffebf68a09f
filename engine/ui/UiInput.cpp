/*
 * Runs a text field that takes typed characters and a drop-down that builds its option list out of
 * ordinary UI objects. One shared pointer names the selected field; selecting, deselecting and
 * typing go through it, and Refresh then brings the shown text and placeholder in line. The
 * drop-down creates its list on opening and destroys it on closing, keeping only a handle in
 * between. Choosing an option closes the list, stores the clamped index, and then raises the
 * event.
 */
#include "engine/ui/UiInput.h"

#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

namespace engine {

namespace {
InputField*& SelectedField() {
    static InputField* selected = nullptr;
    return selected;
}
} // namespace

// --- InputField ---

void InputField::SetText(std::string value) {
    _text = std::move(value);
    Refresh();
}

void InputField::Select() {
    InputField*& selected = SelectedField();
    if (selected == this || !interactable || !IsActiveAndEnabled()) {
        return;
    }
    if (selected != nullptr) {
        // The old field gives up the keyboard first, so its onEndEdit is raised before the new
        // field is selected.
        selected->Deselect();
    }
    selected = this;
    Refresh();
}

void InputField::Deselect() {
    InputField*& selected = SelectedField();
    if (selected != this) {
        return;
    }
    // Cleared before Refresh, which reads the selection to decide on the caret, and before the
    // event, so a handler calling Deselect again returns early.
    selected = nullptr;
    Refresh();
    onEndEdit.Invoke(_text);
}

InputField* InputField::Selected() { return SelectedField(); }

void InputField::ApplyTyping(std::string_view typed, bool backspace, bool enter) {
    InputField* field = SelectedField();
    if (field == nullptr) {
        return;
    }
    bool changed = false;
    for (char c : typed) {
        // Control characters are keys, not text.
        if (static_cast<unsigned char>(c) >= 0x20u) {
            // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they pass this test
            // one at a time; the unsigned cast keeps them from comparing as negative.
            field->_text.push_back(c);
            changed = true;
        }
    }
    if (backspace && !field->_text.empty()) {
        // The whole last UTF-8 character: its continuation bytes, then its lead byte.
        while (!field->_text.empty() && (static_cast<unsigned char>(field->_text.back()) & 0xC0u) == 0x80u) {
            // For "é" (C3 A9), the loop drops A9 and stops at C3, which the pop below removes.
            field->_text.pop_back();
        }
        if (!field->_text.empty()) {
            field->_text.pop_back();
        }
        changed = true;
    }
    if (changed) {
        field->Refresh();
    }
    // Comes last, so onEndEdit receives the text with this frame's typing included.
    if (enter) {
        field->Deselect();
    }
}

void InputField::Refresh() {
    if (textComponent != nullptr) {
        // The caret is added only to the displayed copy; _text never contains it.
        textComponent->text = IsSelected() ? _text + "|" : _text;
    }
    if (placeholder != nullptr) {
        placeholder->GetGameObject().SetActive(_text.empty() && !IsSelected());
    }
}

// Disabling the selected field therefore raises onEndEdit as well.
void InputField::OnDisable() { Deselect(); }

InputField::~InputField() {
    if (SelectedField() == this) {
        // Clears the pointer directly, so destruction leaves no dangling selection and raises no
        // event here.
        SelectedField() = nullptr;
    }
}

// --- Dropdown ---

void Dropdown::ClearOptions() {
    // The open buttons hold indices into the old options, so the list goes first.
    Close();
    _options.clear();
    _value = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& names) {
    _options.insert(_options.end(), names.begin(), names.end());
    RefreshShownValue();
}

void Dropdown::SetValueWithoutNotify(int index) {
    // With three options, 7 becomes 2 and -1 becomes 0. Empty is handled apart because clamp needs
    // its upper bound not below the lower one.
    _value = _options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(_options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (captionText != nullptr) {
        captionText->text =
            _value >= 0 && _value < static_cast<int>(_options.size()) ? _options[static_cast<size_t>(_value)] : "";
    }
}

void Dropdown::Toggle() {
    if (IsExpanded()) {
        Close();
        return;
    }
    GameObject& parent = listRoot != nullptr ? *listRoot : GetGameObject();
    GameObject& list = parent.GetScene().CreateGameObject("DropdownList", &parent.GetTransform());
    auto& listRect = list.AddComponent<RectTransform>();
    const auto count = static_cast<float>(_options.size());
    // Below the drop-down, as wide as it is.
    const RectTransform* own = GetGameObject().GetComponent<RectTransform>();
    const float width = own != nullptr ? own->sizeDelta.x : 300.f;
    // Anchored to the parent's bottom centre with the pivot at its own top centre, the list hangs
    // downwards from that edge.
    listRect.anchorMin = listRect.anchorMax = {0.5f, 0.f};
    listRect.pivot = {0.5f, 1.f};
    listRect.sizeDelta = {width, optionHeight * count};
    list.AddComponent<Image>().color = Color{0.08f, 0.08f, 0.12f, 0.96f};
    for (size_t i = 0; i < _options.size(); ++i) {
        GameObject& option = list.GetScene().CreateGameObject("Option" + std::to_string(i), &list.GetTransform());
        auto& rect = option.AddComponent<RectTransform>();
        rect.anchorMin = rect.anchorMax = {0.5f, 1.f};
        rect.pivot = {0.5f, 1.f};
        // Rows step down from the list's top: at the default height of 60, option 2 sits at -120.
        // Each is 56 high, leaving a gap of 4.
        rect.anchoredPosition = {0.f, -optionHeight * static_cast<float>(i)};
        rect.sizeDelta = {width - 8.f, optionHeight - 4.f};
        auto& image = option.AddComponent<Image>();
        image.sprite = Sprite("RoundedRect");
        image.color = static_cast<int>(i) == _value ? Color{0.30f, 0.42f, 0.85f, 1.f} : Color{0.20f, 0.22f, 0.30f, 1.f};
        GameObject& label = list.GetScene().CreateGameObject("Label", &option.GetTransform());
        auto& text = label.AddComponent<Text>();
        text.text = _options[i];
        text.fontSize = optionFontSize;
        text.GetGameObject().AddComponent<RectTransform>().sizeDelta = rect.sizeDelta;
        auto& button = option.AddComponent<Button>();
        const int index = static_cast<int>(i);
        // The index is captured by value, as each button must keep its own after the loop ends.
        button.onClick.Subscribe([this, index] { Choose(index); });
    }
    _list = list.Handle();
}

GameObject* Dropdown::OptionObject(int index) const {
    GameObject* list = _list.Get();
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->GetTransform().Children().size())) {
        return nullptr;
    }
    // Relies on the options being the list's only children, created in index order.
    return &list->GetTransform().Children()[static_cast<size_t>(index)]->GetGameObject();
}

void Dropdown::Choose(int index) {
    Close();
    SetValueWithoutNotify(index);
    onValueChanged.Invoke(_value);
}

void Dropdown::Close() {
    if (GameObject* list = _list.Get()) {
        Destroy(*list);
    }
    // Resetting the handle makes IsExpanded false at once, whenever the object itself goes away.
    _list = {};
}

} // namespace engine

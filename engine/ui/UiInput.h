#pragma once
// Widgets that take what the player types or picks: a text input field and a drop-down list.
//
// An input field takes the keyboard while it is selected: a press on it selects it (the window's
// pointer dispatch does so, or Select() from code), a press anywhere else or Return deselects it.
// The typed characters of each frame are appended, Backspace removes the last character. Its text
// component shows the text (with a caret while selected), its placeholder shows while the text is
// empty. Only one field is selected at a time.
//
// A drop-down shows the caption of its chosen option; a press on it opens its list of options
// under it (one button per option), a press on an option chooses it and closes the list.

#include "engine/base/Event.h"
#include "engine/object/Component.h"
#include "engine/object/ObjectHandle.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Text;
class Image;
class GameObject;

class InputField : public Component {
public:
    Text* textComponent = nullptr; // shows the text
    Text* placeholder = nullptr;   // shows while the text is empty
    bool interactable = true;
    // Raised when the field loses the keyboard, with its text.
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return _text; }
    // Sets the text (the caret stays at its end) and refreshes what is shown.
    void SetText(std::string value);
    bool IsSelected() const { return Selected() == this; }
    void Select();
    void Deselect();

    // The field with the keyboard; nullptr when none.
    static InputField* Selected();
    // Applies one frame's typing to the selected field: the characters typed, then a backspace,
    // then Return (which deselects).
    static void ApplyTyping(std::string_view typed, bool backspace, bool enter);

    void Awake() override { Refresh(); }
    void OnDisable() override;
    ~InputField() override;

private:
    void Refresh();
    std::string _text;
};

class Dropdown : public Component {
public:
    Text* captionText = nullptr; // shows the chosen option
    // Parent of the option buttons made when the list opens (under the drop-down when unset).
    GameObject* listRoot = nullptr;
    float optionHeight = 60.f;
    float optionFontSize = 30.f;
    // Raised when a press on the list chooses an option (not by SetValueWithoutNotify).
    Event<int> onValueChanged;

    const std::vector<std::string>& options() const { return _options; }
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& names);
    int value() const { return _value; }
    // Chooses an option by index (clamped) and shows it, raising nothing.
    void SetValueWithoutNotify(int index);
    void RefreshShownValue();
    // Opens the list of options, or closes it when open.
    void Toggle();
    bool IsExpanded() const { return _list.Get() != nullptr; }
    // The option buttons while the list is open (index = option), for tests and tools.
    GameObject* OptionObject(int index) const;
    void Choose(int index);

    void OnDisable() override { Close(); }

private:
    void Close();
    std::vector<std::string> _options;
    int _value = 0;
    ObjectHandle _list;
};

} // namespace engine

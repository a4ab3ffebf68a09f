#pragma once
// The tweakable panel: one row per marked field of every registered component (Tweakable.h), in a
// scrolling list the admin screen shows in its tweakable tab. A row shows the owner and the field,
// the current value (refreshed every frame while the panel is shown), an input suited to the type
// (a text field, a toggle for bools, a drop-down for enumerations), plus and minus for int and
// float fields, and an apply button that writes the typed value; a value that does not convert is
// refused with a message on the row and the field keeps its value.
//
// Rows come from a pool: made from UIPrefab under UIContainer as needed, handed to a registered
// component, given back (inactive, unwired) when it unregisters. The pool only grows.

#include "core/tools/Tweakable.h"
#include "core/ui/ToggleButton.h"

#include "engine/object/Component.h"
#include "engine/object/ObjectHandle.h"
#include "engine/object/Scene.h"

#include <deque>
#include <string>
#include <vector>

class CoreGameManager;
namespace engine {
class Button;
class Dropdown;
class InputField;
class Text;
} // namespace engine

class TweakableDisplayer : public engine::Component {
public:
    // The description's two lines: "(owner)" and "Declaring.field" (the field name in magenta).
    engine::Text* descripion = nullptr;
    engine::Text* descripionField = nullptr;
    engine::Text* currentValue = nullptr;
    engine::Text* message = nullptr; // why the last apply was refused; empty otherwise
    engine::Button* applyButton = nullptr;
    engine::Button* addButton = nullptr;
    engine::Button* substractButton = nullptr;
    engine::InputField* inputField = nullptr;
    ToggleButton* toggleButton = nullptr;
    engine::Dropdown* dropdown = nullptr;
    EnumTweakableInputType inputType = EnumTweakableInputType::inputField;

    // The description as one text with the text component's colour markup:
    // "<color=#7a0000>(owner)</color>\nDeclaring.<color=#ff00ff>field</color>".
    const std::string& Description() const { return _description; }
    void SetDescription(const std::string& owner10, const std::string& declaringTypeStr, const std::string& field);

    void ChooseInput(EnumTweakableInputType type, bool enableAddAndSubstractButtons);
    void SetUpDropdown(const std::vector<std::string>& valueNames);
    std::string GetInputValue() const;
    void SetInputValue(const std::string& value);
    void ClearValues();
    void SetMessage(const std::string& text);

private:
    std::string _description;
};

class TweakableManager : public engine::Component {
public:
    struct CustomFieldInfo {
        TweakableField fieldInfo;
        std::string declaringTypeStr; // the first 10 characters of the declaring class's full name
        std::string fieldTypeStr;     // "enum", or the type name of the table
    };

    engine::GameObject* UIContainer = nullptr; // the panel is shown while it is active in the hierarchy
    engine::Template UIPrefab;                 // one row (a TweakableDisplayer)

    static TweakableManager* inst() { return _inst; }

    void Awake() override;
    void OnDestroy() override;
    void Init(CoreGameManager* manager) { _game = manager; }

    // Registers a component (a TweakableOwner) and shows its rows. A component already registered
    // is refused with an error. Static form as components call it: AddBehaviour(inst(), this).
    void AddBehaviour(engine::Component* component);
    static void AddBehaviour(TweakableManager* manager, engine::Component* component) {
        if (manager != nullptr) {
            manager->AddBehaviour(component);
        }
    }
    void RemoveBehaviour(engine::Component* component);
    static void RemoveBehaviour(TweakableManager* manager, engine::Component* component) {
        if (manager != nullptr) {
            manager->RemoveBehaviour(component);
        }
    }
    bool IsRegistered(const engine::Component* component) const;

    // The marked fields of the component, in declaration order (none when it is no TweakableOwner).
    static std::vector<TweakableField> GetFields(engine::Component& component);
    void InstantiateNewUi();
    void DisplayFieldInfo(const CustomFieldInfo& field, engine::Component& component, TweakableDisplayer& displayer);
    // Converts and writes; false with the refusal shown on the row when the text does not convert.
    bool ChangeFieldValue(const CustomFieldInfo& field, const std::string& text, TweakableDisplayer& displayer);
    void CreateApplyListener(const CustomFieldInfo& field, TweakableDisplayer& displayer);
    void CreateAddAndSubstractListenerInt(const CustomFieldInfo& field, TweakableDisplayer& displayer);
    void CreateAddAndSubstractListenerFloat(const CustomFieldInfo& field, TweakableDisplayer& displayer);

    // Refreshes every row while the panel is shown.
    void LateUpdate() override;

    // For the admin screen and tests: the rows of a registered component, in field order.
    std::vector<TweakableDisplayer*> RowsOf(const engine::Component* component) const;
    size_t PoolSize() const { return _uiPool.size(); }

private:
    struct Row {
        CustomFieldInfo info;
        TweakableDisplayer* displayer = nullptr;
    };
    struct Registered {
        engine::Component* component = nullptr;
        engine::ObjectHandle object; // a component whose object is gone is dropped
        std::vector<Row> rows;
    };

    static inline TweakableManager* _inst = nullptr;
    CoreGameManager* _game = nullptr;
    std::vector<Registered> _fieldDisplayerDict;
    std::deque<TweakableDisplayer*> _uiPool;
};

// The default row: owner and field on the left, the current value, the input, minus and plus,
// apply; the refusal message under the input. For the admin screen's tweakable tab.
engine::Template TweakableRowTemplate();

/*
 * Shows the marked fields of registered components as rows of a panel, and writes edited text back
 * to them. AddBehaviour takes a TweakableDisplayer from a pool for each supported field, sets up
 * its input and listeners, and files the rows under the component; RemoveBehaviour clears them and
 * returns them to the pool. Values travel both ways as text: LateUpdate refreshes the
 * current-value label from the field, while the OK button sends the input's text through
 * ChangeFieldValue. The plus and minus buttons alter just the input text, so a step takes effect
 * only once OK is pressed.
 */
#include "core/tools/TweakableManager.h"

#include "core/tools/DevUi.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiInput.h"

#include <algorithm>

using engine::GameObject;

// --- TweakableDisplayer ---

void TweakableDisplayer::SetDescription(const std::string& owner10, const std::string& declaringTypeStr,
                                        const std::string& field) {
    // The stored description carries colour tags, while the two labels below receive the same
    // parts as plain text.
    _description =
        "<color=#7a0000>(" + owner10 + ")</color>\n" + declaringTypeStr + ".<color=#ff00ff>" + field + "</color>";
    if (descripion != nullptr) {
        descripion->text = "(" + owner10 + ")";
    }
    if (descripionField != nullptr) {
        descripionField->text = declaringTypeStr + "." + field;
    }
}

// Makes the chosen input active and the other two inactive, which also undoes the choice left by a
// pooled row's previous field. GetInputValue and SetInputValue switch on the inputType stored
// here, so this must run before either of them. Widgets the row lacks are skipped.
void TweakableDisplayer::ChooseInput(EnumTweakableInputType type, bool enableAddAndSubstractButtons) {
    if (toggleButton != nullptr) {
        toggleButton->GetGameObject().SetActive(type == EnumTweakableInputType::toggleButton);
    }
    if (inputField != nullptr) {
        inputField->GetGameObject().SetActive(type == EnumTweakableInputType::inputField);
    }
    if (dropdown != nullptr) {
        dropdown->GetGameObject().SetActive(type == EnumTweakableInputType::dropDown);
    }
    for (engine::Button* b : {addButton, substractButton}) {
        if (b != nullptr) {
            b->GetGameObject().SetActive(enableAddAndSubstractButtons);
        }
    }
    inputType = type;
}

void TweakableDisplayer::SetUpDropdown(const std::vector<std::string>& valueNames) {
    if (dropdown != nullptr) {
        // A pooled row may still hold the names of another enumeration, so the old options go
        // first.
        dropdown->ClearOptions();
        dropdown->AddOptions(valueNames);
    }
}

// Returns text in the form TweakableField::Write accepts: "True" or "False" for the toggle, the
// caption, meaning the value name, for the dropdown. A missing text widget gives an empty string,
// and a missing toggle gives "False".
std::string TweakableDisplayer::GetInputValue() const {
    switch (inputType) {
    case EnumTweakableInputType::inputField:
        return inputField != nullptr ? inputField->text() : std::string();
    case EnumTweakableInputType::toggleButton:
        return toggleButton != nullptr && toggleButton->State ? "True" : "False";
    case EnumTweakableInputType::dropDown:
        return dropdown != nullptr && dropdown->captionText != nullptr ? dropdown->captionText->text : std::string();
    }
    return {};
}

void TweakableDisplayer::SetInputValue(const std::string& value) {
    switch (inputType) {
    case EnumTweakableInputType::inputField:
        if (inputField != nullptr) {
            inputField->SetText(value);
        }
        break;
    case EnumTweakableInputType::toggleButton:
        if (toggleButton != nullptr) {
            std::string lower = value;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Other text leaves State as it was. InitToggle is called in both cases, after State
            // has been settled.
            if (lower == "true" || lower == "false") {
                toggleButton->State = lower == "true";
            }
            toggleButton->InitToggle();
        }
        break;
    case EnumTweakableInputType::dropDown:
        if (dropdown != nullptr) {
            const auto& options = dropdown->options();
            // The selection is found by name: with options Easy and Hard, "Hard" selects index 1.
            // A value without a name arrives as a number, matches no option and leaves the
            // selection alone.
            const auto found = std::find(options.begin(), options.end(), value);
            if (found != options.end()) {
                dropdown->SetValueWithoutNotify(static_cast<int>(found - options.begin()));
            }
        }
        break;
    }
}

// Has to run before a row goes back to the pool. Listeners left behind would fire for the row's
// next field as well, and the old OK listener would write to the previous field's address, which
// may no longer exist.
void TweakableDisplayer::ClearValues() {
    for (engine::Button* b : {applyButton, addButton, substractButton}) {
        if (b != nullptr) {
            b->onClick.Clear();
        }
    }
    SetMessage("");
}

void TweakableDisplayer::SetMessage(const std::string& text) {
    if (message != nullptr) {
        message->text = text;
    }
}

// --- TweakableManager ---

void TweakableManager::Awake() {
    // The first instance to wake stays; a later one destroys its whole game object, not just this
    // component.
    if (_inst != nullptr && _inst != this) {
        engine::Destroy(GetGameObject());
        return;
    }
    _inst = this;
}

void TweakableManager::OnDestroy() {
    // The test keeps a rejected duplicate from clearing the pointer to the instance in use.
    if (_inst == this) {
        _inst = nullptr;
    }
}

std::vector<TweakableField> TweakableManager::GetFields(engine::Component& component) {
    // Component and TweakableOwner are separate bases, so the cast goes across the object at run
    // time. A component that is not an owner yields an empty list. The returned entries are
    // copies, but their addresses still point into the component.
    auto* owner = dynamic_cast<TweakableOwner*>(&component);
    if (owner == nullptr) {
        return {};
    }
    TweakableFields fields;
    owner->DeclareTweakables(fields);
    return fields.Fields();
}

void TweakableManager::InstantiateNewUi() {
    if (!UIPrefab || UIContainer == nullptr) {
        return;
    }
    GameObject& row = engine::Instantiate(UIPrefab, UIContainer->GetScene(), &UIContainer->GetTransform());
    // New rows start inactive, since pooled rows must stay out of sight until AddBehaviour hands
    // them out.
    row.SetActive(false);
    // A template without a TweakableDisplayer adds nothing to the pool; AddBehaviour watches the
    // pool size to notice this.
    if (auto* displayer = row.GetComponent<TweakableDisplayer>()) {
        _uiPool.push_back(displayer);
    }
}

bool TweakableManager::IsRegistered(const engine::Component* component) const {
    return std::any_of(_fieldDisplayerDict.begin(), _fieldDisplayerDict.end(),
                       [component](const Registered& r) { return r.component == component; });
}

void TweakableManager::AddBehaviour(engine::Component* component) {
    if (component == nullptr) {
        return;
    }
    if (IsRegistered(component)) {
        // Registered twice: its rows are already shown; a second set would never be given back.
        engine::Log::Error("[TweakableManager] AddBehaviour: " + component->GetGameObject().Name() +
                           " is already registered");
        return;
    }
    const std::vector<TweakableField> fields = GetFields(*component);
    // Grows the pool to the number of declared fields, unsupported ones included although they
    // take no row. If a pass adds nothing, the loop has to stop or it would never end.
    while (_uiPool.size() < fields.size()) {
        const size_t before = _uiPool.size();
        InstantiateNewUi();
        if (_uiPool.size() == before) {
            break; // no row template
        }
    }
    Registered registered;
    registered.component = component;
    // The handle lets LateUpdate find out that the object is gone without touching the raw
    // component pointer, which would dangle by then.
    registered.object = component->GetGameObject().Handle();
    // Cut to ten characters to fit the label: "PlayerController" is shown as "PlayerCont". The
    // declaring type below is cut in the same way, so "CustomGame.AiController" becomes
    // "CustomGame".
    const std::string owner10 = component->GetGameObject().Name().substr(0, 10);
    for (const TweakableField& field : fields) {
        // Logged and passed over before a displayer is taken, so it uses up no row.
        if (field.kind == TweakableKind::Unsupported) {
            engine::Log::Error("type " + field.typeName + " cannot be set as tweakable");
            continue;
        }
        // With the pool exhausted the remaining fields get no row, yet the component is still
        // registered with the rows it has.
        if (_uiPool.empty()) {
            break;
        }
        TweakableDisplayer* displayer = _uiPool.front();
        // Rows are taken from the front and given back at the end, so the one unused longest is
        // handed out first.
        _uiPool.pop_front();
        displayer->GetGameObject().SetActive(true);
        Row row;
        row.info.fieldInfo = field;
        row.info.declaringTypeStr = field.declaringType.substr(0, 10);
        row.info.fieldTypeStr = std::string(TweakableTypeName(field.kind));
        displayer->SetDescription(owner10, row.info.declaringTypeStr, field.name);
        // Only Int and Float get step buttons; the default case gives the other numeric kinds,
        // strings and scene objects a plain text input.
        switch (field.kind) {
        case TweakableKind::Enum:
            displayer->ChooseInput(EnumTweakableInputType::dropDown, false);
            displayer->SetUpDropdown(field.enumNames);
            break;
        case TweakableKind::Bool:
            displayer->ChooseInput(EnumTweakableInputType::toggleButton, false);
            break;
        case TweakableKind::Int:
            displayer->ChooseInput(EnumTweakableInputType::inputField, true);
            CreateAddAndSubstractListenerInt(row.info, *displayer);
            break;
        case TweakableKind::Float:
            displayer->ChooseInput(EnumTweakableInputType::inputField, true);
            CreateAddAndSubstractListenerFloat(row.info, *displayer);
            break;
        default:
            displayer->ChooseInput(EnumTweakableInputType::inputField, false);
            break;
        }
        // Comes after ChooseInput and SetUpDropdown, because it depends on the input type and, for
        // an enumeration, on the options already being there.
        displayer->SetInputValue(field.ValueText());
        CreateApplyListener(row.info, *displayer);
        row.displayer = displayer;
        registered.rows.push_back(std::move(row));
        // `row` has been moved from, so the info is read from its new place in the list. This call
        // fills the labels at once instead of waiting for the next LateUpdate.
        DisplayFieldInfo(registered.rows.back().info, *component, *displayer);
    }
    // Stored even when it has no rows, so a second AddBehaviour for the same component is still
    // refused.
    _fieldDisplayerDict.push_back(std::move(registered));
}

// An unknown component, or one already removed, is ignored.
void TweakableManager::RemoveBehaviour(engine::Component* component) {
    const auto found = std::find_if(_fieldDisplayerDict.begin(), _fieldDisplayerDict.end(),
                                    [component](const Registered& r) { return r.component == component; });
    if (found == _fieldDisplayerDict.end()) {
        return;
    }
    // Listeners are cleared first, then the row is hidden and pooled, so AddBehaviour finds it
    // ready for any kind of field.
    for (Row& row : found->rows) {
        row.displayer->ClearValues();
        row.displayer->GetGameObject().SetActive(false);
        _uiPool.push_back(row.displayer);
    }
    _fieldDisplayerDict.erase(found);
}

// Leaves the input's text alone and touches only its placeholder and the value label. It runs each
// frame while the panel is open, and would otherwise overwrite what the user is typing.
void TweakableManager::DisplayFieldInfo(const CustomFieldInfo& field, engine::Component& /*component*/,
                                        TweakableDisplayer& displayer) {
    if (displayer.inputField != nullptr && displayer.inputField->placeholder != nullptr) {
        displayer.inputField->placeholder->text = field.fieldTypeStr;
    }
    if (displayer.currentValue != nullptr) {
        displayer.currentValue->text = field.fieldInfo.ValueText();
    }
}

// On refusal the reason appears in the row and in the log, and the field keeps its value. A later
// success clears the message. The value label is left to the next DisplayFieldInfo.
bool TweakableManager::ChangeFieldValue(const CustomFieldInfo& field, const std::string& text,
                                        TweakableDisplayer& displayer) {
    std::string error;
    if (!field.fieldInfo.Write(text, error)) {
        displayer.SetMessage(error);
        engine::Log::Warning("[TweakableManager] " + field.declaringTypeStr + "." + field.fieldInfo.name + ": " + error);
        return false;
    }
    displayer.SetMessage("");
    return true;
}

void TweakableManager::CreateApplyListener(const CustomFieldInfo& field, TweakableDisplayer& displayer) {
    if (displayer.applyButton == nullptr) {
        return;
    }
    // The row's info lives in the registered list, which may move: the listener keeps a copy.
    displayer.applyButton->onClick.Subscribe([this, field, &displayer] {
        ChangeFieldValue(field, displayer.GetInputValue(), displayer);
    });
}

void TweakableManager::CreateAddAndSubstractListenerInt(const CustomFieldInfo& field, TweakableDisplayer& displayer) {
    const int step = field.fieldInfo.marker.intDelta;
    const auto stepBy = [&displayer](int delta) {
        int64_t value = 0;
        // Text that is no integer counts as 0, so with a step of 5 plus turns "abc" into "5".
        if (!ParseTweakInt(displayer.GetInputValue(), value)) {
            value = 0;
        }
        // The sum is made in 64 bits, so stepping 2147483647 by 1 gives "2147483648" rather than
        // an int overflow; Write then refuses that text when OK is pressed.
        displayer.SetInputValue(std::to_string(value + delta));
    };
    if (displayer.addButton != nullptr) {
        displayer.addButton->onClick.Subscribe([stepBy, step] { stepBy(step); });
    }
    if (displayer.substractButton != nullptr) {
        displayer.substractButton->onClick.Subscribe([stepBy, step] { stepBy(-step); });
    }
}

void TweakableManager::CreateAddAndSubstractListenerFloat(const CustomFieldInfo& field,
                                                          TweakableDisplayer& displayer) {
    const float step = field.fieldInfo.marker.floatDelta;
    const auto stepBy = [&displayer](float delta) {
        double value = 0.;
        if (!ParseTweakDouble(displayer.GetInputValue(), value)) {
            value = 0.;
        }
        // Added and formatted as float to keep the text short: "0.5" plus 0.1 reads "0.6", where
        // the same float printed as a double would show many more digits.
        displayer.SetInputValue(FormatTweakFloat(static_cast<float>(value) + delta));
    };
    if (displayer.addButton != nullptr) {
        displayer.addButton->onClick.Subscribe([stepBy, step] { stepBy(step); });
    }
    if (displayer.substractButton != nullptr) {
        displayer.substractButton->onClick.Subscribe([stepBy, step] { stepBy(-step); });
    }
}

void TweakableManager::LateUpdate() {
    // While the panel is hidden nothing is refreshed, and rows of destroyed objects wait to be
    // reclaimed until it is shown again.
    if (UIContainer == nullptr || !UIContainer->ActiveInHierarchy()) {
        return;
    }
    // A component destroyed without unregistering gives its rows back.
    for (size_t i = _fieldDisplayerDict.size(); i-- > 0;) {
        Registered& r = _fieldDisplayerDict[i];
        GameObject* object = r.object.Get();
        // Must come before the refresh below, which dereferences the component and reads through
        // the field addresses.
        if (object == nullptr || object->IsDestroyed()) {
            for (Row& row : r.rows) {
                row.displayer->ClearValues();
                row.displayer->GetGameObject().SetActive(false);
                _uiPool.push_back(row.displayer);
            }
            _fieldDisplayerDict.erase(_fieldDisplayerDict.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        for (Row& row : r.rows) {
            DisplayFieldInfo(row.info, *r.component, *row.displayer);
        }
    }
}

// Lists the displayers in the order the fields were declared, without unsupported ones, and is
// empty for an unregistered component. The pointers stay owned by the scene, and the rows may
// serve another component after removal.
std::vector<TweakableDisplayer*> TweakableManager::RowsOf(const engine::Component* component) const {
    std::vector<TweakableDisplayer*> out;
    for (const Registered& r : _fieldDisplayerDict) {
        if (r.component == component) {
            for (const Row& row : r.rows) {
                out.push_back(row.displayer);
            }
        }
    }
    return out;
}

// Returns a callable that builds a fresh row under the given parent, in the form UIPrefab takes.
engine::Template TweakableRowTemplate() {
    return [](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
        using engine::Vector2;
        GameObject& row = scene.CreateGameObject("TweakableRow", parent);
        auto& rect = row.AddComponent<engine::RectTransform>();
        // Anchors and pivot all sit at the top centre, so a row's position is measured from the
        // parent's top edge to its own.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.f};
        rect.sizeDelta = {1000.f, 130.f};
        devui::Picture(row, devui::colors::kRow);
        // ScrollList hides rows that do not fit through their canvas group, so the row needs one.
        row.AddComponent<engine::CanvasGroup>();
        auto& d = row.AddComponent<TweakableDisplayer>();
        d.descripion = &devui::Label(row, "Owner", {0.f, 1.f}, {16.f, -10.f}, {360.f, 50.f}, "", 28.f,
                                     devui::colors::kOwnerOnDark, true);
        d.descripionField = &devui::Label(row, "Field", {0.f, 0.f}, {16.f, 12.f}, {360.f, 56.f}, "", 30.f,
                                          devui::colors::kField2, true);
        d.currentValue =
            &devui::Label(row, "Value", {0.f, 0.5f}, {384.f, 0.f}, {170.f, 100.f}, "", 32.f, devui::colors::kText);
        // The three inputs share one rectangle, since ChooseInput shows one at a time. The y
        // offset is negated below because positions count upwards from the top anchor.
        const Vector2 inputAt{560.f, 14.f};
        const Vector2 inputSize{190.f, 70.f};
        d.inputField = &devui::Field(row, "Input", {0.f, 1.f}, {inputAt.x, -inputAt.y}, inputSize, "");
        d.toggleButton = &devui::Toggle(row, "Toggle", {0.f, 1.f}, {inputAt.x, -inputAt.y}, inputSize);
        d.dropdown = &devui::DropdownBox(row, "Dropdown", {0.f, 1.f}, {inputAt.x, -inputAt.y}, inputSize, 26.f);
        d.message = &devui::Label(row, "Message", {0.f, 0.f}, {560.f, 4.f}, {430.f, 40.f}, "", 24.f,
                                  devui::colors::kError, true);
        // The offsets leave even gaps: 758 + 70 = 828 and 834 + 70 = 904 each end 6 units before
        // the next button, and 910 + 82 = 992 stays within the row's 1000.
        d.substractButton = &devui::TextButton(row, "Minus", {0.f, 1.f}, {758.f, -14.f}, {70.f, 70.f}, "-");
        d.addButton = &devui::TextButton(row, "Plus", {0.f, 1.f}, {834.f, -14.f}, {70.f, 70.f}, "+");
        d.applyButton = &devui::TextButton(row, "Apply", {0.f, 1.f}, {910.f, -14.f}, {82.f, 70.f}, "OK",
                                           devui::colors::kGood, 30.f);
        return row;
    };
}

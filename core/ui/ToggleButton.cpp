/*
 * Shows State through the button's sprite and, if text is used, the matching label; Toggle flips
 * State first, then redraws through InitToggle.
 */
#include "core/ui/ToggleButton.h"

#include "engine/object/GameObject.h"

void ToggleButton::InitToggle() {
    if (_buttonImage != nullptr) {
        _buttonImage->sprite = State ? _toggleOn : _toggleOff;
    }
    if (_useText) {
        if (_textOn != nullptr) {
            _textOn->GetGameObject().SetActive(State);
        }
        if (_textOff != nullptr) {
            _textOff->GetGameObject().SetActive(!State);
        }
    }
}

void ToggleButton::Toggle() {
    State = !State;
    InitToggle();
}

#pragma once
// A two-state button that swaps its sprite and, optionally, its label.

#include "engine/object/Component.h"
#include "engine/ui/UiElements.h"

class ToggleButton : public engine::Component {
public:
    bool State = false; // initial state, editor-set
    engine::Sprite _toggleOn;
    engine::Sprite _toggleOff;
    bool _useText = false;
    engine::Text* _textOn = nullptr;
    engine::Text* _textOff = nullptr;
    engine::Image* _buttonImage = nullptr;

    void InitToggle();
    void Toggle();
};

/*
 * Switches a screen's object on and off and reports the change through its event. Init must come
 * first and sets the hidden state without raising the event. Showing or hiding passes through both
 * of its states within one call.
 */
#include "core/ui/BaseScreen.h"

#include "engine/object/GameObject.h"

#include <stdexcept>

void BaseScreen::Init() {
    GetGameObject().SetActive(false);
    _init = true;
    _currentScreenVisibility = ScreenVisibilityState::Hidden;
}

void BaseScreen::SetState(ScreenVisibilityState state) {
    _currentScreenVisibility = state;
    ScreenVisibilityChanged.Invoke(state);
}

void BaseScreen::DisplayScreen() {
    if (!_init) {
        throw std::logic_error("Init screen before calling DisplayScreen()");
    }
    if (_currentScreenVisibility != ScreenVisibilityState::Hidden) {
        return;
    }
    // Activated before the events, so listeners find the object already active.
    GetGameObject().SetActive(true);
    SetState(ScreenVisibilityState::Displaying);
    SetState(ScreenVisibilityState::Displayed);
}

void BaseScreen::HideScreen() {
    if (!_init) {
        throw std::logic_error("Init screen before calling HideScreen()");
    }
    if (_currentScreenVisibility != ScreenVisibilityState::Displayed) {
        return;
    }
    GetGameObject().SetActive(false);
    SetState(ScreenVisibilityState::Hiding);
    SetState(ScreenVisibilityState::Hidden);
}

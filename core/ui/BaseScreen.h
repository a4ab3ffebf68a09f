#pragma once
// A screen with a four-state visibility and an event raised on each change.

#include "core/ui/CoreUIManager.h"

#include "engine/base/Event.h"
#include "engine/object/Component.h"

class BaseScreen : public engine::Component {
public:
    engine::Event<ScreenVisibilityState> ScreenVisibilityChanged;

    void Init();
    ScreenVisibilityState GetVisibilityState() const { return _currentScreenVisibility; }
    // Throws std::logic_error "Init screen before calling DisplayScreen()" before Init.
    virtual void DisplayScreen();
    // Throws std::logic_error "Init screen before calling HideScreen()" before Init.
    virtual void HideScreen();

private:
    void SetState(ScreenVisibilityState state);

    bool _init = false;
    ScreenVisibilityState _currentScreenVisibility = ScreenVisibilityState::Hidden;
};

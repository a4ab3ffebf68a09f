#pragma once
// The framework's side of the UI: the three flags that stop the game while a screen covers it, the
// show/hide sequences of the start and end screens, their telemetry, pause and sounds, and the
// statistics save one frame after an end screen is shown.

#include "core/StandIns.h"
#include "core/ui/CanvasScreens.h"

#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

class BaseUIManager;
class CoreGameManager;
namespace engine {
class Canvas;
class Text;
class Transform;
} // namespace engine

enum class ScreenVisibilityState { Displaying = 0, Displayed = 1, Hiding = 2, Hidden = 3 };

class CoreUIManager : public engine::Component {
public:
    CanvasScreens* CanvasManager = nullptr;
    AdminScreenManager* AdminPanel = nullptr;
    engine::Transform* rootAllUIEffects = nullptr;
    engine::Canvas* canvasInteractive = nullptr;
    engine::Text* txtFPS = nullptr; // optional debug readouts, hidden in release
    engine::Text* txtMemory = nullptr;
    engine::Text* txtDebug = nullptr;
    SoundSettings soundShowDeathMenu;
    SoundSettings soundHideDeathMenu;

    bool IsShowingDeathScreen() const { return _isShowingDeathScreen; }
    void SetIsShowingDeathScreen(bool v) { _isShowingDeathScreen = v; }
    bool IsShowingStartScreen() const { return _isShowingStartScreen; }
    void SetIsShowingStartScreen(bool v) { _isShowingStartScreen = v; }
    bool IsShowingPopUp() const { return _isShowingPopUp; }
    void SetIsShowingPopUp(bool v) { _isShowingPopUp = v; }
    BaseUIManager* uiManagerSpecific() const;

    void Init(CoreGameManager* game_);
    void Reset();
    void DoUpdate();
    bool ShowStartScreen();
    void OnClickPlay_TitleScreen();
    void HideStartScreen();
    void ShowDeathScreen(bool isSuccess);
    void HideDeathScreen();
    void OnChangedNbPoints() {}

private:
    engine::Routine crtn_deathScreenAfterShown();

    bool _isShowingDeathScreen = false;
    bool _isShowingStartScreen = false;
    bool _isShowingPopUp = false;
    CoreGameManager* _game = nullptr;
    ScreenVisibilityState _settingsVisibility = ScreenVisibilityState::Hidden;
};

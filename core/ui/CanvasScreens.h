#pragma once
// What the framework UI manager needs of the game's HUD, which draws the start and end screens.
// The race game's CanvasManager implements it.

class CanvasScreens {
public:
    virtual ~CanvasScreens() = default;
    virtual void Reset() = 0;
    // Shows the start screen; a HUD without one calls OnClickPlay_TitleScreen back at once.
    virtual void ShowScreenPlay(bool show) = 0;
    virtual void ClickPlay() = 0;
    // True when an end screen is really shown; a HUD without one calls HideDeathScreen back at
    // once and returns false.
    virtual bool ShowScreenEnd(bool show, bool success) = 0;
    virtual void ClickContinue() = 0;
};

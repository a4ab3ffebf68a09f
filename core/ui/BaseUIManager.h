#pragma once
// Base of a game's own UI manager; the framework UI manager forwards its life-cycle calls here.

#include "engine/object/Component.h"

class CoreGameManager;

class BaseUIManager : public engine::Component {
public:
    virtual void Init(CoreGameManager* game_) { _game = game_; }
    virtual void Reset() {}
    virtual void DoUpdate() {}
    virtual void UpdateInGameUIVisibility() {}
    virtual bool ShowStartScreen() { return true; }
    virtual void OnClickPlay_TitleScreen() {}
    virtual void HideDeathScreen() {}
    virtual void OnToggleNotificationTop(bool /*isActive*/) {}

protected:
    CoreGameManager* _game = nullptr;
};

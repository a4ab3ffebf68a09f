#pragma once
// Base of a game's own data component (a game that keeps data beside the framework's catalogue):
// Init stores the game, loads the saved data and checks it; the other operations are the game's to
// fill. The framework itself has no subclass.

#include "engine/object/Component.h"

class CoreGameManager;

class BaseData : public engine::Component {
public:
    // Stores the game, then LoadFromLocalSave(), then CheckIntegrity().
    virtual void Init(CoreGameManager* game_);
    virtual void Reset() {}
    virtual void LoadFromLocalSave() {}
    virtual void DoUpdate() {}
    virtual void SaveAllToLocalSave() {}
    // True when the options are not in release mode.
    virtual bool CheckIntegrity();
    void ShowAllGamestats() {}

protected:
    BaseData() = default;

    CoreGameManager* _game = nullptr;
};

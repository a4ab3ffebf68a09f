/*
 * Runs the start-up steps of a game's data component through virtual calls, so a subclass's own
 * load finishes before its own check.
 */
#include "core/data/BaseData.h"

#include "core/data/GameLink.h"
#include "core/data/Options.h"

void BaseData::Init(CoreGameManager* game_) {
    _game = game_;
    LoadFromLocalSave();
    CheckIntegrity();
}

bool BaseData::CheckIntegrity() {
    return !datalink::GameOptions().isRelease;
}

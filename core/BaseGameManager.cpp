/*
 * Default behaviour that a game's own manager inherits. The start routine stores the core and the
 * debug layer, and the 3D contact operations then share one helper that logs and asks that core
 * whether play is on. An override can call the base version first and stop on false.
 */
#include "core/BaseGameManager.h"

#include "core/ColliderLink.h"
#include "core/CoreGameManager.h"
#include "core/data/Options.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"

// The core awaits this during loading, after the saved state has been read. The core pointer is
// stored before the wait, so contacts arriving in the meantime can already query it.
engine::Routine BaseGameManager::routineLoadAtStart(CoreGameManager* gameCore_) {
    engine::Log::Info("[BaseGameManager] ***** LOAD AT START ***** FRAME: " +
                      std::to_string(engine::Time::FrameCount()));
    _gameCore = gameCore_;
    // In a release configuration the layer keeps its initial -1, so contact logging stays off.
    if (!_gameCore->GameOptions()->isRelease) {
        _layerToDebug = _gameCore->GameOptions()->layerColTriggerInfos;
    }
    co_await engine::NextFrame{};
}

void BaseGameManager::OnTutorialHide(InfoTutorial* /*iTutoShown_*/, bool /*isChain_*/) {
    // The second false leaves the engine's time scale alone; the core still calls back this
    // manager's own TogglePause(bool).
    _gameCore->TogglePause(false, false);
}

bool BaseGameManager::CheckContact(const char* header, const char* otherLabel, engine::GameObject& link,
                                   engine::GameObject& other) {
    // A contact can arrive before the start routine has set the core; it is then refused without
    // being logged.
    if (_gameCore == nullptr) {
        return false;
    }
    if (_layerToDebug > 0 && (link.Layer() == _layerToDebug || other.Layer() == _layerToDebug)) {
        engine::Log::Info(std::string("[BaseGameManager] ") + header + link.Name() + " (" +
                          std::to_string(link.Layer()) + ") at: " + link.HierarchyPath() + "\n->" + otherLabel +
                          other.Name() + " (" + std::to_string(other.Layer()) + ") at: " + other.HierarchyPath());
    }
    // Logging comes before this test, so contacts refused during a pause or a popup still show up
    // in the log.
    return _gameCore->IsGameRunning();
}

bool BaseGameManager::OnFinalTriggerEnter2D(ColliderLink& /*colLinkTrigger_*/, engine::Collider2D& /*colOther*/) {
    // The engine has no 2D physics, so no contact reaches this slot; it keeps the game's contract.
    return _gameCore != nullptr && _gameCore->IsGameRunning();
}

bool BaseGameManager::OnFinalTriggerEnter(ColliderLink& colLinkTrigger_, engine::Collider& colOther) {
    return CheckContact("OnFinalTriggerEnter \n->ColLinkTrigger_: ", "Other:", colLinkTrigger_.GetGameObject(),
                        ColliderLink::ObjectOf(colOther));
}

bool BaseGameManager::OnFinalTriggerStay(ColliderLink& colLinkTrigger_, engine::Collider& colOther) {
    return CheckContact("OnFinalTriggerStay \n->ColLinkTrigger_: ", "Other:", colLinkTrigger_.GetGameObject(),
                        ColliderLink::ObjectOf(colOther));
}

bool BaseGameManager::OnFinalCollisionEnter(ColliderLink& colLink_, const engine::Collision& collisionOther_) {
    return CheckContact("OnFinalCollisionEnter \n->colLink_: ", "collisionOther_:", colLink_.GetGameObject(),
                        ColliderLink::ObjectOf(collisionOther_));
}

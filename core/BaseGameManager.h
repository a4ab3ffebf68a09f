#pragma once
// The contract between the framework and one game. The core game manager holds one subclass and
// calls these operations at fixed points: start-up, every frame and physics step, pause, game start
// and end, and every contact a ColliderLink reports.

#include "engine/object/Component.h"
#include "engine/base/Math.h"
#include "engine/routine/Routine.h"

#include <string>

class CoreGameManager;
class BaseUIManager;
class BaseCameraManager;
class ColliderLink;
struct InfoTutorial;
namespace engine {
class Collider;
class Collider2D;
struct Collision;
class GameObject;
} // namespace engine

class BaseGameManager : public engine::Component {
public:
    CoreGameManager* GameCore() const { return _gameCore; }
    void SetGameCore(CoreGameManager* core) { _gameCore = core; }

    virtual bool IsGameRunning() const { return true; }
    virtual BaseUIManager* GetUIManager() = 0;
    virtual BaseCameraManager* GetCameraManager() = 0;
    // Must be run by overrides (it sets GameCore).
    virtual engine::Routine routineLoadAtStart(CoreGameManager* gameCore_);
    virtual engine::Routine ctrn_NewGame() = 0;
    virtual void InitOffline() {}
    virtual int GetNbMaxLevel() const = 0;
    virtual void DoUpdate() = 0;
    virtual void DoFixedUpdate() {}
    virtual void TogglePause(bool /*isPaused*/) {}
    virtual void OnTutorialHide(InfoTutorial* iTutoShown_, bool isChain_);
    virtual void CompletedLevel() {}
    virtual void FailedLevel() {}
    virtual bool OnFinalTriggerEnter2D(ColliderLink& colLinkTrigger_, engine::Collider2D& colOther);
    virtual bool OnFinalTriggerEnter(ColliderLink& colLinkTrigger_, engine::Collider& colOther);
    virtual bool OnFinalTriggerStay(ColliderLink& colLinkTrigger_, engine::Collider& colOther);
    virtual bool OnFinalCollisionEnter(ColliderLink& colLink_, const engine::Collision& collisionOther_);
    virtual void OnRealGameStarts() {}
    virtual bool IsShowQuest() const { return true; }
    virtual bool IsInGameTutoActive() const { return false; }
    virtual bool IsPlayerPlaying() const { return true; }
    virtual void SetIsPlayerPlaying(bool /*playing*/) {}
    virtual engine::Vector3 PosChar() const { return engine::Vector3(0.f); }

protected:
    // Shared by the four contact operations: logs the contact when one side is on the debugged
    // layer, and says whether the game may act on it.
    bool CheckContact(const char* header, const char* otherLabel, engine::GameObject& link,
                      engine::GameObject& other);

    CoreGameManager* _gameCore = nullptr;
    int _layerToDebug = -1; // physics layer whose contacts are logged; 0 or below logs nothing
};

/*
 * Runs the race from load to result. routineLoadAtStart prepares walls, racers, zones and coins,
 * and ctrn_NewGame then clears the counters and puts the level and the racers back. Racing is
 * split over two updates: DoFixedUpdate moves the racers and times the wait after a rival's win,
 * while DoUpdate handles the progress display, the real-time cap and the debug keys. Both do their
 * race work only while the game is running and hasTouchScreen is set. Either can end the race
 * through EndRaceWithoutPlayer, which hands over to the level's EndLevel if there is one.
 */
#include "game/manager/GameManager.h"

#include "game/manager/Coin.h"
#include "game/manager/Destructables.h"
#include "game/manager/EndLevel.h"
#include "game/manager/FrameworkCalls.h"
#include "game/manager/LevelManager.h"
#include "game/manager/PerfectTrigger.h"
#include "game/manager/RaceSceneObjects.h"
#include "game/manager/UIManager.h"

#include "game/race/AiController.h"
#include "game/race/Controller.h"

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"
#include "core/data/Options.h"
#include "core/things/SpecialEffectManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace CustomGame {

namespace {
// Every component of type T in the loaded scenes, on active and inactive objects alike.
template <class T> std::vector<T*> AllLoaded() {
    // Visits every component of every loaded object and keeps no result, which is why it is called
    // at load and at a new game and not from the updates.
    std::vector<T*> found;
    for (int i = 0; i < engine::SceneManager::SceneCount(); ++i) {
        for (const auto& object : engine::SceneManager::GetSceneAt(i).Objects()) {
            if (object->IsDestroyed()) {
                continue;
            }
            for (const auto& component : object->Components()) {
                if (auto* t = dynamic_cast<T*>(component.get()); t != nullptr && !component->IsDestroyed()) {
                    found.push_back(t);
                }
            }
        }
    }
    return found;
}
} // namespace

GameManager::~GameManager() {
    // Cleared only if it still points here, so an old manager going away does not unregister a
    // newer one. OnDestroy makes the same check, and whichever runs second finds nothing left to
    // do.
    if (_instance == this) {
        _instance = nullptr;
    }
}

void GameManager::OnDestroy() {
    if (_instance == this) {
        _instance = nullptr;
    }
}

BaseUIManager* GameManager::GetUIManager() {
    return uiManager;
}
BaseCameraManager* GameManager::GetCameraManager() {
    return cam;
}

engine::Routine GameManager::routineLoadAtStart(CoreGameManager* gameCore) {
    co_await BaseGameManager::routineLoadAtStart(gameCore);
    _instance = this;
    // Zero or less keeps the saved level. A positive value overwrites the persistent statistic, so
    // it outlasts this session's start.
    if (startAtLevel > 0) {
        InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::Level, startAtLevel);
        engine::Log::Info("[GameManager] starting at level " + std::to_string(startAtLevel));
    }
    if (character != nullptr) {
        character->Init(this);
    }
    if (cam != nullptr) {
        cam->Init(this);
    }
    if (world != nullptr) {
        world->Init(this, gameCore);
    }
    // Walls on inactive objects are included, so one that becomes active with a later level
    // already has its recorded poses when ctrn_NewGame resets it.
    for (Destructables* wall : AllLoaded<Destructables>()) {
        wall->Init();
    }
    // Both racers are used without a null check here and in the updates, so they have to be set
    // before load; character, cam and world may be left empty.
    controller->Init();
    aiController->Init();
    for (PerfectTrigger* zone : AllLoaded<PerfectTrigger>()) {
        zone->Init();
    }
    for (Coin* coin : AllLoaded<Coin>()) {
        coin->Init();
    }
    gameCore->SetupAdvancementStrategy(AdvancementMetric::Progress, std::nullopt, 0.f);
}

engine::Routine GameManager::ctrn_NewGame() {
    engine::Log::Info(
        "[GameManager] ----- ctrn_NewGame ----- LVL: " + std::to_string(_gameCore->RealLevel()) +
        " Frame: " + std::to_string(engine::Time::FrameCount()));
    _gameCore->SetGameMode("normal");
    _nbPointsPrecise = 0.f;
    _lastProgressStep = 0.f;
    _lastScoreStep = 0;
    // Two measures of the race start over here: _raceTime adds up physics steps, _realTimeRacing
    // adds up unscaled frame time.
    _raceTime = 0.0;
    _realTimeRacing = 0.0;
    _timeSinceRivalWon = 0.0;
    _raceTimedOut = false;
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 0.f);
    if (ingameCam != nullptr) {
        ingameCam->GetGameObject().SetActive(true);
    }
    if (endCam != nullptr) {
        endCam->GetGameObject().SetActive(false);
    }
    uiManager->Reset();
    if (character != nullptr) {
        character->Reset();
    }
    if (BaseCameraManager* camera = _gameCore->cam()) {
        camera->Reset();
    }
    lvlManager->Reset();
    for (Destructables* wall : AllLoaded<Destructables>()) {
        // Tested after the level manager's Reset, so it sees the walls as that call left them. A
        // wall that is inactive now keeps its state until a new game finds it active.
        if (wall->GetGameObject().ActiveInHierarchy()) {
            wall->Reset();
        }
    }
    // A win hides this parent at the end of the walk to the centre; without this step the next
    // race would start with the racer invisible.
    if (engine::Transform* holder = controller->GetTransform().Parent()) {
        holder->GetGameObject().SetActive(true);
    }
    controller->Reset();
    aiController->Reset();
    // Holds the race after the reset: the racers, the timers and the progress display stand still
    // until this is set again.
    hasTouchScreen = false;
    if (EndLevel* end = CurrentEndLevel();
        end != nullptr && end->endLevelCenter != nullptr && endCam != nullptr) {
        // The offset is subtracted, so an offset of 10 on x puts the camera 10 units before the
        // centre on that axis. The finish is looked up after the level manager's Reset because it
        // belongs to the current level.
        endCam->GetTransform().SetPosition(end->endLevelCenter->Position() - endLevelCameraOffset);
    }
    _gameCore->UIManager->ShowStartScreen();
    // Read after the controller's Reset, when the racer is back in place. Progress is measured
    // from this x, and EndLevelPosX falls back to it when the level has no finish.
    startPlayerPosX = controller->GetTransform().Position().x;
    co_return;
}

void GameManager::InitOffline() {
    if (_instance == nullptr) {
        _instance = engine::SceneManager::FindObjectOfType<GameManager>();
    }
}

// Gives nullptr when there is no level manager, current level, finish object or EndLevel beneath
// it, so callers test the result. The finish is looked up afresh on each call and follows a change
// of level.
EndLevel* GameManager::CurrentEndLevel() const {
    const Level* level = lvlManager != nullptr ? lvlManager->CurrentLevelRecord() : nullptr;
    if (level == nullptr || level->endLevel == nullptr) {
        return nullptr;
    }
    return level->endLevel->GetGameObject().GetComponentInChildren<EndLevel>(true);
}

float GameManager::EndLevelPosX() const {
    const Level* level = lvlManager != nullptr ? lvlManager->CurrentLevelRecord() : nullptr;
    if (level == nullptr || level->endLevel == nullptr) {
        return startPlayerPosX;
    }
    return level->endLevel->Position().x;
}

void GameManager::DoFixedUpdate() {
    // The racers move on the physics step, not per frame: a step is always the same length, so a
    // race runs the same at any frame rate, and the trigger volumes (water, zones, the finish) hear
    // every position the racers take.
    // The framework calls it from its first step, before the race's load has run.
    if (_gameCore == nullptr || !_gameCore->IsGameRunning() || !hasTouchScreen) {
        return;
    }
    const float step = engine::Time::DeltaTime();
    _raceTime += step;
    controller->DoUpdate();
    aiController->DoUpdate();
    EndLevel* finish = CurrentEndLevel();
    // Counts only while the rival has won and the player is neither across nor out. With steps of
    // 0.02 s and a limit of 5 s, the race ends after about 250 steps. Ending it marks the player
    // out of the race, which makes this condition false, so it happens once.
    if (finish != nullptr && finish->isAiWin && !finish->playerHasReachEnd && !finish->PlayerOutOfRace()) {
        _timeSinceRivalWon += step;
        if (_timeSinceRivalWon >= timeToFinishAfterRival) {
            EndRaceWithoutPlayer("the player did not reach the finish " +
                                 std::to_string(static_cast<int>(timeToFinishAfterRival)) +
                                 " s after the rival");
        }
    }
}

std::string GameManager::RacersWhereabouts() const {
    auto where = [](const Controller* racer) {
        const engine::Vector3 p = racer->GetTransform().Position();
        char text[96];
        // The size passed in bounds the write, so an overlong form name is cut off and cannot
        // overrun the buffer.
        std::snprintf(text, sizeof(text), "x %.1f y %.1f as %s", static_cast<double>(p.x),
                      static_cast<double>(p.y), CharacterTypeName(racer->currentCharacterType).c_str());
        return std::string(text);
    };
    return "player at " + where(controller) + ", rival at " + where(aiController);
}

void GameManager::EndRaceWithoutPlayer(const std::string& why) {
    EndLevel* finish = CurrentEndLevel();
    engine::Log::Info("[GameManager] race lost: " + why + " (" + RacersWhereabouts() + ")");
    // A race stopped in the first level's freeze gets its clock back before it ends.
    if (engine::Time::TimeScale() < 1.f) {
        controller->endSlowMo();
    }
    // EndLevel freezes the racer, shows the finish and fails the level itself, so the core is told
    // directly only when there is no finish to do it.
    if (finish != nullptr) {
        finish->PlayerOutOfRace(controller->GetTransform());
    } else {
        _gameCore->FailedLevel();
    }
}

void GameManager::DoUpdate() {
    const bool running = _gameCore->IsGameRunning();
    if (running && hasTouchScreen) {
        if (character != nullptr) {
            character->DoUpdate();
        }
        updateUI();
        // Unscaled time keeps counting when the game clock is slowed or frozen, so the cap can
        // still end a race that has stopped moving.
        _realTimeRacing += engine::Time::UnscaledDeltaTime();
        EndLevel* finish = CurrentEndLevel();
        const bool playerOut = finish != nullptr && (finish->playerHasReachEnd || finish->PlayerOutOfRace());
        // A cap of zero or less switches the limit off. _raceTimedOut is needed beside playerOut
        // because a level without an EndLevel has nothing to mark the player out, and the cap
        // would fire again on the next running frame.
        if (raceTimeCap > 0.f && _realTimeRacing > raceTimeCap && !playerOut && !_raceTimedOut) {
            _raceTimedOut = true;
            engine::Log::Warning("[GameManager] the race ran past " +
                                 std::to_string(static_cast<int>(raceTimeCap)) + " s: lost (" +
                                 RacersWhereabouts() + ")");
            EndRaceWithoutPlayer("time cap");
        }
    }
    // Outside the running check, so the camera is also updated before and after a race.
    if (cam != nullptr) {
        cam->DoUpdate();
    }
    const Options* options = _gameCore->GameOptions();
    // Missing options count as a release build here, which leaves the keys below off.
    if (options == nullptr || options->isRelease || !running) {
        return;
    }
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::Space)) {
        AddNbPointsPrecise(10.f, engine::Vector3(0.f), true);
        // A hundred points stand for full progress: three presses from zero give 30 points and a
        // progress of 0.3.
        InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, _nbPointsPrecise / 100.f);
    }
    if (Input::GetKeyDown(KeyCode::O)) {
        AddNbPointsPrecise(1.f, engine::Vector3(0.f), true);
        InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::Obstacle, 1.f);
    }
    if (Input::GetKeyDown(KeyCode::B)) {
        AddNbPointsPrecise(1.f, engine::Vector3(0.f), true);
        InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::Bonus, 1.f);
    }
    if (Input::GetKeyDown(KeyCode::C)) {
        racecalls::GainSoftCurrency(_gameCore->CurrencyManager(), 15);
    }
    if (Input::GetKeyDown(KeyCode::S)) {
        racecalls::SpendSoftCurrency(_gameCore->CurrencyManager(), 5, "random_reason");
    }
}

void GameManager::updateUI() {
    // One finish x serves both racers, and the rival is also measured from the player's start, so
    // the two progress values share a scale.
    const float end = EndLevelPosX();
    uiManager->updateUIProgressPlayer(controller->GetTransform().Position().x, startPlayerPosX, end);
    uiManager->updateUIProgressAi(aiController->GetTransform().Position().x, startPlayerPosX, end);
}

void GameManager::AddNbPointsPrecise(float newPointsToAdd, const engine::Vector3& pos,
                                     bool isShowFlyingText) {
    // Zero and negative amounts are dropped, so the score cannot fall through this method.
    if (newPointsToAdd <= 0.f) {
        return;
    }
    _nbPointsPrecise += newPointsToAdd;
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::Score, _nbPointsPrecise);
    _gameCore->UIManager->OnChangedNbPoints();
    const Options* options = _gameCore->GameOptions();
    SpecialEffectManager* effects = SpecialEffectManager::Instance();
    // Missing options allow the text here, while in DoUpdate they turn the debug keys off.
    if (isShowFlyingText && effects != nullptr && (options == nullptr || !options->isVideoTrailerON)) {
        const engine::Quaternion facing = cam != nullptr && cam->CamCurrent != nullptr
                                              ? cam->CamCurrent->GetTransform().Rotation()
                                              : engine::Quaternion(1.f, 0.f, 0.f, 0.f);
        effects->MakeNewEffectAndSetup(EffectType::FlyingText3D, pos, facing,
                                       "+" + std::to_string(static_cast<int>(std::floor(newPointsToAdd))),
                                       engine::Color::White(), false);
    }
}

// Both outcomes open the same screen, and the flag tells a win from a loss. The race code reports
// its result to the core, not to these two methods.
void GameManager::CompletedLevel() {
    _gameCore->UIManager->ShowDeathScreen(true);
}
void GameManager::FailedLevel() {
    _gameCore->UIManager->ShowDeathScreen(false);
}

bool GameManager::OnFinalTriggerEnter(ColliderLink& colLinkTrigger_, engine::Collider& colOther) {
    return BaseGameManager::OnFinalTriggerEnter(colLinkTrigger_, colOther);
}
bool GameManager::OnFinalTriggerStay(ColliderLink& colLinkTrigger_, engine::Collider& colOther) {
    return BaseGameManager::OnFinalTriggerStay(colLinkTrigger_, colOther);
}
bool GameManager::OnFinalCollisionEnter(ColliderLink& colLink_, const engine::Collision& collisionOther_) {
    return BaseGameManager::OnFinalCollisionEnter(colLink_, collisionOther_);
}

engine::Vector3 GameManager::PosChar() const {
    // The origin stands in for a missing character, so callers cannot tell that case from a
    // character standing there.
    return character != nullptr ? character->GetTransform().Position() : engine::Vector3(0.f);
}

} // namespace CustomGame

#pragma once
// The race game's own manager under the framework (BaseGameManager). The framework's central
// manager drives it: once after start-up it initialises the racers and every track object of every
// level; at each new game it prepares a race (level, finish line, walls, coins, racers, cameras,
// start screen); every frame of a running race it moves both racers and the progress display; and
// it turns level completed and level failed into the end screen. The race runs only after the
// player has touched the screen (onPlayerTouch, bound in the scene).

#include "core/BaseGameManager.h"

#include "engine/base/Math.h"

class AiController;
class Controller;
class CurveManager;
class EndLevel;
class LevelManager;
class MyCamera;
class World;
class Character;
namespace engine {
class GameObject;
class VirtualCamera;
} // namespace engine

namespace CustomGame {

class UIManager;

class GameManager : public BaseGameManager {
public:
    static constexpr int LAYER_CHARACTER = 8;
    static constexpr int LAYER_OBSTACLES = 9;
    static constexpr float PROGRESS_STEP_EVENT = 0.25f;
    static constexpr int SCORE_STEP_EVENT = 20;
    static constexpr int kNbMaxLevel = 10;

    // --- Editor-set ---
    ::World* world = nullptr;
    ::CurveManager* curveManager = nullptr;
    ::Character* character = nullptr;
    UIManager* uiManager = nullptr;
    MyCamera* cam = nullptr;
    LevelManager* lvlManager = nullptr;
    Controller* controller = nullptr;     // the player's racer
    AiController* aiController = nullptr; // the rival
    float startPlayerPosX = 0.f;          // the player's x at the start; the bar's left end
    engine::VirtualCamera* ingameCam = nullptr;
    engine::VirtualCamera* endCam = nullptr;
    bool hasTouchScreen = false; // touched since the new game: the race runs only then
    engine::Vector3 endLevelCameraOffset{12.2f, -8.8f, 9.1f};
    // When above 0, the level number the first race is played at (the app's --level); the saved
    // level is replaced by it once the statistics are loaded.
    int startAtLevel = 0;

    ~GameManager() override;
    static GameManager* Instance() { return _instance; }

    // --- BaseGameManager ---
    BaseUIManager* GetUIManager() override;
    BaseCameraManager* GetCameraManager() override;
    engine::Routine routineLoadAtStart(CoreGameManager* gameCore) override;
    engine::Routine ctrn_NewGame() override;
    void InitOffline() override;
    int GetNbMaxLevel() const override { return kNbMaxLevel; }
    void DoUpdate() override;
    void DoFixedUpdate() override;
    void CompletedLevel() override;
    void FailedLevel() override;
    bool OnFinalTriggerEnter(ColliderLink& colLinkTrigger_, engine::Collider& colOther) override;
    bool OnFinalTriggerStay(ColliderLink& colLinkTrigger_, engine::Collider& colOther) override;
    bool OnFinalCollisionEnter(ColliderLink& colLink_, const engine::Collision& collisionOther_) override;
    engine::Vector3 PosChar() const override;

    // --- Own operations ---
    void onPlayerTouch() { hasTouchScreen = true; }
    void updateUI();
    void AddNbPointsPrecise(float newPointsToAdd, const engine::Vector3& pos, bool isShowFlyingText);
    void StartGameOver() {}
    float NbPointsPrecise() const { return _nbPointsPrecise; }

    // The finish line of the level being played (found under its finish marker); nullptr when the
    // level has none.
    EndLevel* CurrentEndLevel() const;
    // x of the current level's finish marker; the player's start when the level has none.
    float EndLevelPosX() const;

    // --- How a race ends when the player does not reach the finish ---
    // Seconds of racing the player still has once the rival has won; then the race is lost (a
    // player stuck against a wall in the wrong form would otherwise never see the end screen).
    float timeToFinishAfterRival = 5.f;
    // Seconds of real time a race may run after the touch (paused time not counted) before it is
    // lost; 0: no limit.
    float raceTimeCap = 0.f;
    // Scaled seconds the racers have run since the touch, counted in physics steps: the race's own
    // clock, the same at any frame rate.
    double RaceTime() const { return _raceTime; }
    // The race was ended by raceTimeCap.
    bool RaceTimedOut() const { return _raceTimedOut; }

    void OnDestroy() override;

private:
    static inline GameManager* _instance = nullptr;
    float _nbPointsPrecise = 0.f;
    float _lastProgressStep = 0.f;
    int _lastScoreStep = 0;
    double _raceTime = 0.0;
    double _realTimeRacing = 0.0;
    double _timeSinceRivalWon = 0.0;
    bool _raceTimedOut = false;

    // The player is out of the race (see EndLevel::PlayerOutOfRace); `why` goes to the log.
    void EndRaceWithoutPlayer(const std::string& why);
    std::string RacersWhereabouts() const;
};

} // namespace CustomGame

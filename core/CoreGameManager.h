#pragma once
// The spine of the framework: one per game scene. It runs the staged start-up, keeps the game
// state and the running gate every gameplay component asks, runs the game cycle (new game, real
// start, level completed or failed, pause), and drives every framework manager and the
// game-specific manager from the engine's frame and physics-step calls.

#include "core/RoutineLauncher.h"
#include "core/StandIns.h"
#include "core/TimeManager.h"
#include "core/TransitionManager.h"
#include "core/TutorialManager.h"
#include "core/things/InputManager.h"
#include "core/things/SoundManager.h"
#include "core/things/SpecialEffectManager.h"
#include "telemetry/AdsEventStrategy.h"
#include "telemetry/AdvancementEventManager.h"
#include "telemetry/CriticalFramerateEventSender.h"
#include "telemetry/CurrencyManager.h"
#include "telemetry/DeviceManager.h"
#include "telemetry/EventManagerBehavior.h"
#include "telemetry/FpsManager.h"
#include "telemetry/InstallationIdProvider.h"
#include "telemetry/SessionPinger.h"

#include "engine/base/Math.h"
#include "engine/base/Random.h"
#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BaseGameManager;
class BaseUIManager;
class BaseCameraManager;
class ColliderLink;
class CoreData;
class CoreUIManager;
class CullingManager;
class CurveManager;
class Loader;
class Options;
class ProgressSimulator;
class SaveManager;
namespace engine {
class Collider;
class Collider2D;
struct Collision;
} // namespace engine

// The telemetry kit's collaborators of the core, by the names the framework's callers use.
using telemetry::AdsEventStrategy;
using telemetry::AdsEventStrategyImpl;
using telemetry::AdType;
using telemetry::AdvancementConstant;
using telemetry::AdvancementEventManager;
using telemetry::AdvancementEventManagerImpl;
using telemetry::AdvancementMetric;
using telemetry::CriticalFramerateEventSender;
using telemetry::CriticalFramerateEventSenderImpl;
using telemetry::CurrencyManager;
using telemetry::CurrencyManagerImpl;
using telemetry::DeviceManager;
using telemetry::DeviceModule;
using telemetry::EventManager;
using telemetry::EventManagerBehavior;
using telemetry::FpsManager;
using telemetry::FpsManagerBehavior;
using telemetry::InstallationIdProvider;
using telemetry::SessionPinger;
using telemetry::SessionPingerImpl;

class CoreGameManager : public engine::Component, public RoutineLauncher {
public:
    // Editor-set references (the scene builder wires them). Several are named after their type;
    // inside this class the type is then written with a leading "::".
    ::InputManager* InputManager = nullptr;
    ::CoreData* CoreData = nullptr;
    CoreUIManager* UIManager = nullptr;
    ::Loader* Loader = nullptr;
    ::SoundManager* SoundManager = nullptr;
    SpecialEffectManager* EffectManager = nullptr;
    ::CurveManager* CurveManager = nullptr;
    ::ProgressSimulator* ProgressSimulator = nullptr; // optional
    ::TransitionManager* TransitionManager = nullptr;
    ::SaveManager* SaveManager = nullptr;
    TutorialManager* TutoManager = nullptr;
    ::CullingManager* CullingManager = nullptr;
    ::TimeManager* TimeManager = nullptr;
    ::TweakableManager* TweakableManager = nullptr;
    FpsManagerBehavior* _fpsManager = nullptr;
    EventManagerBehavior* _eventManager = nullptr;
    BaseGameManager* GameManagerSpecific = nullptr;

    CoreGameManager();
    ~CoreGameManager() override;

    static CoreGameManager* Instance() { return _instance; }

    // Real levels run from 1 to MaxRealLevel: the level is saved as a float, which holds whole
    // numbers exactly up to 2^24. A saved level outside (NaN, 0, negative, past it) is logged at
    // start-up and read as the nearest level of the range (1 for NaN).
    static constexpr int MaxRealLevel = 1 << 24;

    // Engine calls.
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Outside play: finds the manager in the open scene and prepares the random generator.
    static void InitOffline();
    void OnNewGame();
    engine::Routine ctrn_NewGame();
    void OnRealGameStarts();
    void CompletedLevel(int idxLevelCompleted_);
    void FailedLevel();
    void TogglePause(bool isPaused_, bool isChangeTimeScale);
    void OnTutorialHide(InfoTutorial* iTutoShown_, bool isChain_);
    void SendInterstitialEvent();
    // milestones: nullopt selects the metric's defaults.
    void SetupAdvancementStrategy(AdvancementMetric metric, std::optional<std::vector<float>> milestones,
                                  float milestoneStep);
    void OnFinalTriggerEnter(ColliderLink& link, engine::Collider2D& other);
    void OnFinalTriggerEnter(ColliderLink& link, engine::Collider& other);
    void OnFinalTriggerStay(ColliderLink& link, engine::Collider& other);
    void OnFinalCollisionEnter(ColliderLink& link, const engine::Collision& collision);
    void ReloadEverything();
    void OnClearPlayerPref();
    // The game quits normally (not killed), before the store is written and the world goes: the
    // telemetry's batch on the wire is given a moment (at most 2 s of real time) to be answered,
    // so that the next start does not send it again.
    void OnApplicationQuit();

    int RandomRange(int minIncluded, int maxIncluded);
    float RandomRange(float minIncluded, float maxIncluded);
    engine::Vector3 RandomRange(const engine::Vector3& min, const engine::Vector3& max);
    double RandomDouble() { return _randomGenerator.NextDouble(); }
    float RandomNext() { return static_cast<float>(_randomGenerator.NextDouble()); }
    bool RandomBool() { return _randomGenerator.NextDouble() > 0.5; }
    engine::Random& RandomGenerator() { return _randomGenerator; }
    void SetRandomGenerator(engine::Random generator) { _randomGenerator = generator; }

    engine::RoutineHandle StartRoutineTask(engine::Routine routine) override;
    void StopRoutineTask(engine::RoutineHandle handle) override;

    // State.
    bool IsGameRunning();
    std::string_view StoppedAt() const { return _stoppedAt; }
    bool IsPaused() const { return _isPaused; }
    void SetIsPaused(bool paused) { _isPaused = paused; }
    bool HasGameLoaded() const { return _hasGameLoaded; }
    const std::string& GameMode() const { return _gameMode; }
    void SetGameMode(std::string mode) { _gameMode = std::move(mode); }

    Options* GameOptions() const;
    void SetGameOptions(Options* options) { _options = options; }
    ::FpsManager* FpsManager() const { return _fpsManager; }
    ::EventManager* EventManager() const { return _eventManager; }
    ::CurrencyManager* CurrencyManager() const { return _currencyManager.get(); }
    ::AdsEventStrategy* AdsEventStrategy() const { return _adsEventStrategy.get(); }
    AdvancementEventManager* GetAdvancementEventManager() const { return _advancementEventManager.get(); }
    ::DeviceManager* DeviceManager = nullptr; // device facts, created in start-up stage 2
    BaseUIManager* uiManagerSpecific() const;
    BaseCameraManager* cam() const;
    float TimePlayedTotalSecs() const;
    float TimeThisGame() const;
    bool IsInGameTutoActive() const;
    bool IsPlayerPlaying() const;
    engine::Vector3 PosChar() const;
    int RealLevel() const;
    int DisplayedLevel() const;
    float LevelProgression() const;

private:
    engine::Routine RoutineLoadAtStart();
    void KeepSavedLevelInRange();
    engine::Random MakeGenerator() const;

    static inline CoreGameManager* _instance = nullptr;

    Options* _options = nullptr;
    std::unique_ptr<DeviceModule> _deviceModule;
    std::unique_ptr<::DeviceManager> _ownedDeviceManager; // what DeviceManager points to
    std::unique_ptr<InstallationIdProvider> _installationIdProvider;
    std::unique_ptr<SessionPingerImpl> _sessionPinger;
    std::unique_ptr<CurrencyManagerImpl> _currencyManager;
    std::unique_ptr<AdvancementEventManagerImpl> _advancementEventManager;
    std::unique_ptr<AdsEventStrategyImpl> _adsEventStrategy;
    std::unique_ptr<CriticalFramerateEventSenderImpl> _criticalFramerateEventSender;
    engine::Random _randomGenerator{0};
    bool _isPaused = false;
    bool _hasGameLoaded = false;
    std::string _gameMode;
    std::string_view _stoppedAt; // always one of IsGameRunning's literals: asked every frame
    float _timeScaleBeforePause = -1.f;      // time scale saved by a pause that changes time
    float _timeScaleFixedBeforePause = -1.f; // physics step duration saved by such a pause
};

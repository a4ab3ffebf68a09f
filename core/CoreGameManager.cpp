/*
 * Drives the game from launch to quit. A start-up routine brings the managers up in dependency
 * order across several frames, loads the save and runs a first new game. After that the engine's
 * frame callbacks are passed on to the managers in a set order. New games, level ends, pauses and
 * collisions are handled here for their common part (statistics, telemetry, ads), then handed to
 * GameManagerSpecific for the part that belongs to the game. Level, progress and play time live in
 * the InfoGamestat statistics, while options, the random generator and the pause and loaded flags
 * are fields shared by the methods.
 */
#include "core/CoreGameManager.h"

#include "core/BaseGameManager.h"
#include "core/Loader.h"
#include "core/SceneLoader.h"
#include "core/data/CoreData.h"
#include "core/data/InfoGamestat.h"
#include "core/data/Options.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/BaseThing.h"
#include "core/things/CullingManager.h"
#include "core/ui/CoreUIManager.h"
#include "telemetry/PublishingConfig.h"
#include "telemetry/AppTrackingTransparency.h"
#include "telemetry/EventManagerBehavior.h"
#include "telemetry/GameEventSender.h"
#include "telemetry/KovPublishingConfig.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/object/SceneManager.h"
#include "engine/sdk/AdMediation.h"
#include "engine/sdk/Analytics.h"
#include "engine/store/KeyValueStore.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {
// The session pinger's delay from one ping to the next, in seconds.
constexpr int kPingDelaySecs = 10;
constexpr const char* kPingAppId = "plays_kitestudio";

} // namespace

// The manager built last takes over as the instance, whether or not another was registered before
// it.
CoreGameManager::CoreGameManager() { _instance = this; }

// The comparison matters when a newer manager has already registered itself: destroying the old
// one must not clear the new one's pointer.
CoreGameManager::~CoreGameManager() {
    if (_instance == this) {
        _instance = nullptr;
    }
}

// Gives up the registration as the destructor does. Whichever of the two runs second finds another
// value in the pointer and changes nothing.
void CoreGameManager::OnDestroy() {
    if (_instance == this) {
        _instance = nullptr;
    }
}

void CoreGameManager::Start() {
    if (SceneLoader* sceneLoader = SceneLoader::Instance()) {
        sceneLoader->SetGame(this);
    }
    // The load runs as a routine over several frames, so Start returns long before the managers
    // are usable.
    engine::StartRoutine(*this, RoutineLoadAtStart());
}

// With a fixed seed each call returns a generator at the start of the same sequence, so a game can
// be replayed. Missing options count as no fixed seed.
engine::Random CoreGameManager::MakeGenerator() const {
    const Options* options = GameOptions();
    if (options != nullptr && options->isUseFixedSeed) {
        return engine::Random(static_cast<uint64_t>(options->seed));
    }
    return engine::Random::FromTime();
}

// Until the start-up routine has set _options, the template in CoreData answers instead. The
// result is null when neither exists, so callers must check it.
Options* CoreGameManager::GameOptions() const {
    if (_options != nullptr) {
        return _options;
    }
    return CoreData != nullptr ? CoreData->templateOptions : nullptr;
}

// The order of the stages is a contract: later steps use objects made by earlier ones. Each
// co_await lets frames pass with only part of the managers ready, which is why Update holds back
// while the loader is loading.
engine::Routine CoreGameManager::RoutineLoadAtStart() {
    co_await engine::NextFrame{};

    // One variable times all the stages: it is reset right after each trace entry is written, so
    // the stages follow one another without overlap.
    double stageStart = engine::trace::Now();
    // Stage 1: platform set-up and core objects.
    engine::sdk::Analytics& analytics = engine::sdk::GetAnalytics();
    engine::sdk::AnalyticsSettings analyticsSettings;
    analyticsSettings.buildNumber = engine::Application::Version();
    analyticsSettings.criticalFpsThreshold = 30;
    analyticsSettings.submitErrors = true;
    analyticsSettings.submitAverageFps = true;
    analyticsSettings.submitCriticalFps = true;
    // The settings have to be handed over before Initialize, which comes next.
    analytics.Configure(analyticsSettings);
    analytics.Initialize();
    // Once per launch: a reload of the scenes must not report every impression twice.
    static const int impressionSubscription =
        engine::sdk::SubscribeAnalyticsToImpressions(engine::sdk::GetAdMediation(), analytics);
    (void)impressionSubscription;
    _options = Options::Instance();
    // An existing Options object is kept as it is. Only when there is none is one created from the
    // template, in the scene of this object.
    if (_options == nullptr) {
        _options = BaseThing::CreateAndInit<Options>(Options::MakeTemplate(*CoreData->templateOptions), GetGameObject().GetScene());
    }
    // Has to come after _options is set, because MakeGenerator reads the seed through GameOptions
    // and would otherwise see the template's values.
    _randomGenerator = MakeGenerator();
    // Only created here. Its Init waits for stage 2, since it needs the event manager and the
    // frame rate manager after their own Init.
    _criticalFramerateEventSender = std::make_unique<CriticalFramerateEventSenderImpl>();
    SaveManager->Init(this);
    CurveManager->Init();
    CullingManager->Init(this, -1);
    TimeManager->Init(this);
    SaveManager->CheckSaveVersion();
    Loader->Init(this);
    co_await Loader->StartLoading(5, "Init...", EnumLoadingType::LoadAtInit);

    engine::trace::Complete("start-up stage 1 platform and core objects", "start-up", stageStart);
    stageStart = engine::trace::Now();
    // Stage 2: framework managers and telemetry.
    TutoManager->Init(this);
    CoreData->Init(this);
    EffectManager->Init(this);
    ::TransitionManager::SetInstance(TransitionManager);
    _fpsManager->Init();
    InputManager->Init(this);
    UIManager->Init(this);
    TweakableManager->Init(this);
    CoreData->InitAllPools();
    _deviceModule = std::make_unique<DeviceModule>();
    _ownedDeviceManager = _deviceModule->ProvideDeviceManager();
    // DeviceManager is a plain pointer for users of the manager; _ownedDeviceManager holds the
    // object and must outlive every use of it.
    DeviceManager = _ownedDeviceManager.get();
    _installationIdProvider = std::make_unique<InstallationIdProvider>();
    const std::string installationId = _installationIdProvider->GetInstallationId();
    // Without readable publishing settings the pings go nowhere and fail quietly, as any network
    // failure does; the settings reader has logged why.
    const telemetry::KovPublishingConfig* publishing =
        CoreData->publishingConfig != nullptr ? CoreData->publishingConfig->ConfigObject() : nullptr;
    const std::string pingUrl =
        publishing != nullptr ? publishing->GetSessionPingEndpoint(CoreData->templateOptions->isRelease) : std::string();
    // Needs the installation id and the device target, so the device module and the id provider
    // are set up first.
    _sessionPinger = std::make_unique<SessionPingerImpl>(
        this, installationId, pingUrl, kPingAppId, DeviceManager->GetDeviceTarget(), kPingDelaySecs,
        publishing != nullptr ? publishing->SdkPlatform() : std::string(SessionPingerImpl::DefaultSdkPlatform));
    _sessionPinger->StartPing();
    _eventManager->Init(this, _options->isRelease);
    // SetupAdvancementStrategy uses this object without a null check, so it can be called from
    // here on. The game-specific load in stage 3 comes after this point and before the check in
    // stage 5.
    _advancementEventManager = std::make_unique<AdvancementEventManagerImpl>();
    _adsEventStrategy = std::make_unique<AdsEventStrategyImpl>(_eventManager);
    _criticalFramerateEventSender->Init(_eventManager, this, _fpsManager, _options->CriticalFpsLimit,
                                        _options->isRelease);
    co_await Loader->UpdateLoadingOneStep("Specific Game...");

    engine::trace::Complete("start-up stage 2 framework managers and telemetry", "start-up", stageStart);
    stageStart = engine::trace::Now();
    // Stage 3: saved state and the game-specific load.
    CoreData->LoadFromLocalSave();
    // Placed between the load of the save and the game-specific load, so that the game never
    // starts from a level outside the permitted range.
    KeepSavedLevelInRange();
    co_await GameManagerSpecific->routineLoadAtStart(this);

    engine::trace::Complete("start-up stage 3 saved state and game load", "start-up", stageStart);
    stageStart = engine::trace::Now();
    // Stage 4.
    co_await Loader->UpdateLoadingOneStep("Rest...");

    engine::trace::Complete("start-up stage 4", "start-up", stageStart);
    stageStart = engine::trace::Now();
    // Stage 5: sound, currencies, first telemetry, first game.
    SoundManager->Init(this);
    _currencyManager = std::make_unique<CurrencyManagerImpl>(_eventManager,
                                                             InfoGamestat::GetGameStat(EnumGamestatTypeStd::SoftCurrency),
                                                             InfoGamestat::GetGameStat(EnumGamestatTypeStd::HardCurrency));
    _eventManager->SendApplicationStartEvent(GameManagerSpecific->GetNbMaxLevel());
    _eventManager->SendUserStatusEvent(GameManagerSpecific->GetNbMaxLevel());
    // Only a reminder in the log. Start-up goes on without a strategy, and ctrn_NewGame then skips
    // the reset of the advancement manager.
    if (!_advancementEventManager->IsInit()) {
        engine::Log::Info(
            "[AdvancementStrategy] You haven't called CoreGameManager.SetupAdvancementStrategy(), is this intended ?");
    }
    // Clears the pause flag but leaves the engine's time scale alone, as no pause has saved one
    // yet.
    TogglePause(false, false);
    // Waits for the first game to be set up before the loading is ended below.
    co_await ctrn_NewGame();

    engine::trace::Complete("start-up stage 5 sound, currencies, first game", "start-up", stageStart);
    stageStart = engine::trace::Now();
    // Stage 6: finish. The tracking switch applies to iOS 14.5 and later only.
    if (engine::Application::Platform() == engine::RuntimePlatform::IPhonePlayer &&
        telemetry::AppTrackingTransparency::IsOsVersionAtLeast(14, 5)) {
        _eventManager->EnableTrackingTransparency(true);
    }
    Loader->EndLoading();
    // Set after everything else is ready, since IsGameRunning looks at the UI and the game manager
    // only once this is true.
    _hasGameLoaded = true;
    engine::trace::Complete("start-up stage 6 finish", "start-up", stageStart);
}

// Registers a manager found in the scenes without running the start-up routine. Only the generator
// and the game's own offline set-up are prepared, so the other managers can't be relied on
// afterwards. Nothing happens when an instance exists or none is found.
void CoreGameManager::InitOffline() {
    if (_instance != nullptr) {
        return;
    }
    CoreGameManager* found = engine::SceneManager::FindObjectOfType<CoreGameManager>();
    if (found == nullptr) {
        return;
    }
    _instance = found;
    found->_randomGenerator = found->MakeGenerator();
    if (found->GameManagerSpecific != nullptr) {
        found->GameManagerSpecific->InitOffline();
    }
}

// Starts the routine and returns; the new game may still be in preparation when the caller goes
// on.
void CoreGameManager::OnNewGame() { engine::StartRoutine(*this, ctrn_NewGame()); }

engine::Routine CoreGameManager::ctrn_NewGame() {
    // Starts the sequence afresh for each game. With a fixed seed, two games that draw in the same
    // order get the same numbers.
    _randomGenerator = MakeGenerator();
    CoreData->Reset();
    TransitionManager->Reset();
    UIManager->Reset();
    TimeManager->Reset();
    // The strategy is optional, so an advancement manager that was never given one is left alone.
    if (_advancementEventManager && _advancementEventManager->IsInit()) {
        _advancementEventManager->Reset();
    }
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::NbGames, 1.f);
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 0.f);
    co_await GameManagerSpecific->ctrn_NewGame();

    // Sent after the game's own set-up has finished, so the start of the level is not reported
    // while it is still being built.
    _eventManager->SendStartLevelEvent();
    _eventManager->SendUserStatusEvent(GameManagerSpecific->GetNbMaxLevel());
}

void CoreGameManager::OnRealGameStarts() {
    engine::Log::Info("Real game starts here");
    engine::trace::Instant("race started");
    TogglePause(false, false);
    GameManagerSpecific->OnRealGameStarts();
}

// The index passed in is ignored; the level comes from the statistics. Events and the last-level
// test go before the Level statistic is raised, so they concern the level just finished.
void CoreGameManager::CompletedLevel(int /*idxLevelCompleted_*/) {
    engine::Log::Info("Completed level !");
    engine::trace::Instant("race finished");
    _eventManager->SendEndLevelEvent(true);
    _eventManager->SendUserStatusEvent(GameManagerSpecific->GetNbMaxLevel());
    _adsEventStrategy->SendAdEventIfAppropriate(AdType::Interstitial);
    // With a maximum of 30, completing level 30 compares 30 with 30 and sends the event, unless
    // the save already counts the game as finished.
    if (RealLevel() == GameManagerSpecific->GetNbMaxLevel() && !SaveManager->FinishedGame()) {
        _eventManager->SendFinishAllLevelsEvent();
    }
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::Level, 1.f);
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 0.f);
    // Called last, so the game's own handling sees the raised level and a progress of zero.
    GameManagerSpecific->CompletedLevel();
}

void CoreGameManager::FailedLevel() {
    engine::trace::Instant("race finished");
    // Asked before the game handles the failure at the end of this method, since that may change
    // the answer. A failure outside play is reported but not counted as a death.
    if (GameManagerSpecific->IsPlayerPlaying()) {
        InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::Death, 1.f);
    }
    _eventManager->SendEndLevelEvent(false);
    _eventManager->SendUserStatusEvent(GameManagerSpecific->GetNbMaxLevel());
    _adsEventStrategy->SendAdEventIfAppropriate(AdType::Interstitial);
    GameManagerSpecific->FailedLevel();
}

// Without isChangeTimeScale only the flag and the game-specific manager change, and the engine's
// clock runs on. A pause that changed the time scale must be ended with the same argument, or the
// saved values are not restored.
void CoreGameManager::TogglePause(bool isPaused_, bool isChangeTimeScale) {
    engine::Log::Info(std::string("-------------Pause to :") + (isPaused_ ? "True" : "False"));
    if (isChangeTimeScale) {
        if (isPaused_) {
            _timeScaleBeforePause = engine::Time::TimeScale();
            _timeScaleFixedBeforePause = engine::Time::FixedDeltaTime();
            engine::Time::SetTimeScale(0.f);
            engine::Time::SetFixedDeltaTime(0.f);
        } else {
            // A negative value counts as nothing saved, and the current setting then stays. The
            // fixed step below follows the same rule.
            if (_timeScaleBeforePause >= 0.f) {
                engine::Time::SetTimeScale(_timeScaleBeforePause);
            }
            if (_timeScaleFixedBeforePause >= 0.f) {
                engine::Time::SetFixedDeltaTime(_timeScaleFixedBeforePause);
            }
        }
    }
    // The game-specific manager is told before _isPaused changes, so code it calls still sees the
    // former state through IsGameRunning.
    GameManagerSpecific->TogglePause(isPaused_);
    _isPaused = isPaused_;
}

void CoreGameManager::OnTutorialHide(InfoTutorial* iTutoShown_, bool isChain_) {
    GameManagerSpecific->OnTutorialHide(iTutoShown_, isChain_);
}

void CoreGameManager::SendInterstitialEvent() { _adsEventStrategy->SendAdEventIfAppropriate(AdType::Interstitial); }

// Picks the statistic to follow from the metric and feeds its changes to the advancement manager.
// The given step counts only together with given milestones: without them both are replaced by the
// defaults of the metric.
void CoreGameManager::SetupAdvancementStrategy(AdvancementMetric metric, std::optional<std::vector<float>> milestones,
                                               float milestoneStep) {
    EnumGamestatTypeStd followed;
    switch (metric) {
    case AdvancementMetric::Score:
        followed = EnumGamestatTypeStd::Score;
        if (!milestones) {
            milestones = AdvancementConstant::DEFAULT_SCORE_ADVANCEMENT_STRATEGY;
            milestoneStep = AdvancementConstant::DEFAULT_SCORE_STEP;
        }
        break;
    case AdvancementMetric::Progress:
        followed = EnumGamestatTypeStd::LevelProgress;
        if (!milestones) {
            milestones = AdvancementConstant::DEFAULT_PROGRESS_ADVANCEMENT_STRATEGY;
            milestoneStep = AdvancementConstant::DEFAULT_PROGRESS_STEP;
        }
        break;
    default:
        // Thrown before anything is initialised or subscribed, so an unknown metric leaves the
        // current strategy untouched.
        throw std::out_of_range("metric: " + std::to_string(static_cast<int>(metric)));
    }
    _advancementEventManager->Init(metric, *milestones, milestoneStep);
    AdvancementEventManagerImpl* advancement = _advancementEventManager.get();
    // The callback captures the advancement manager rather than this object, and passes on the new
    // value only; the first argument is not used.
    InfoGamestat::GetGameStat(followed)->OnValueCurrentChanged.Subscribe([advancement](float, float newValue) {
        if (advancement->IsInit()) {
            advancement->UpdateMetric(newValue);
        }
    });
}

// The 2D overload goes to a method with a name of its own, OnFinalTriggerEnter2D, while the 3D one
// below keeps the name.
void CoreGameManager::OnFinalTriggerEnter(ColliderLink& link, engine::Collider2D& other) {
    GameManagerSpecific->OnFinalTriggerEnter2D(link, other);
}
void CoreGameManager::OnFinalTriggerEnter(ColliderLink& link, engine::Collider& other) {
    GameManagerSpecific->OnFinalTriggerEnter(link, other);
}
void CoreGameManager::OnFinalTriggerStay(ColliderLink& link, engine::Collider& other) {
    GameManagerSpecific->OnFinalTriggerStay(link, other);
}
void CoreGameManager::OnFinalCollisionEnter(ColliderLink& link, const engine::Collision& collision) {
    GameManagerSpecific->OnFinalCollisionEnter(link, collision);
}

void CoreGameManager::ReloadEverything() { engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single); }

void CoreGameManager::OnClearPlayerPref() {
    engine::KeyValueStore::Main().DeleteAll();
    // Writes the deletion out before the scenes are reloaded, so the restarted game does not
    // depend on a later save of the store.
    engine::KeyValueStore::Main().Flush();
    ReloadEverything();
}

// Both ends can come out, because the scaled draw is rounded rather than cut off. From 1 to 4 the
// span is 3: a draw of 0.1 gives 0.3, rounded to 0, so 1; a draw of 0.5 gives 1.5, rounded to 2,
// so 3.
int CoreGameManager::RandomRange(int minIncluded, int maxIncluded) {
    const float d = static_cast<float>(_randomGenerator.NextDouble());
    const float span = static_cast<float>(maxIncluded - minIncluded) * d;
    return minIncluded + static_cast<int>(std::nearbyint(span)); // halves to even
}

// Scales one draw onto the interval: from -2 to 4, a draw of 0.25 gives -2 + 6 * 0.25 = -0.5.
float CoreGameManager::RandomRange(float minIncluded, float maxIncluded) {
    const float d = static_cast<float>(_randomGenerator.NextDouble());
    return minIncluded + (maxIncluded - minIncluded) * d;
}

// Draws once for each axis, so the point lies anywhere in the box between the corners, not on the
// line joining them. The three draws also move the shared sequence on, which matters under a fixed
// seed.
engine::Vector3 CoreGameManager::RandomRange(const engine::Vector3& min, const engine::Vector3& max) {
    engine::Vector3 v;
    for (int i = 0; i < 3; ++i) {
        const auto d = static_cast<float>(_randomGenerator.NextDouble());
        v[i] = min[i] + (max[i] - min[i]) * d;
    }
    return v;
}

engine::RoutineHandle CoreGameManager::StartRoutineTask(engine::Routine routine) {
    return engine::StartRoutine(*this, std::move(routine));
}

void CoreGameManager::StopRoutineTask(engine::RoutineHandle handle) { engine::StopRoutine(handle); }

// Writes the name of each check to _stoppedAt before making it, so after a false result the field
// tells which one failed: an open popup leaves "showing popup". A new check must set its text
// first. The loading test has to stay in front, as the later ones use managers that start-up
// prepares.
bool CoreGameManager::IsGameRunning() {
    _stoppedAt = "game loading";
    if (!_hasGameLoaded) {
        return false;
    }
    _stoppedAt = "game paused or tuto";
    if (_isPaused) {
        return false;
    }
    _stoppedAt = "instance null or loading";
    // A missing scene loader counts as no scene being loaded.
    if (SceneLoader* sceneLoader = SceneLoader::Instance(); sceneLoader != nullptr && sceneLoader->IsLoadingScene()) {
        return false;
    }
    _stoppedAt = "showing popup";
    if (UIManager->IsShowingPopUp()) {
        return false;
    }
    _stoppedAt = "showing start screen";
    if (UIManager->IsShowingStartScreen()) {
        return false;
    }
    _stoppedAt = "showing end screen";
    if (UIManager->IsShowingDeathScreen()) {
        return false;
    }
    _stoppedAt = "game not running";
    if (!GameManagerSpecific->IsGameRunning()) {
        return false;
    }
    _stoppedAt = "game running !";
    return true;
}

// Nothing runs while loading, since several objects used below are created by the start-up
// routine. The managers are then updated in a fixed order, with input near the start.
void CoreGameManager::Update() {
    if (Loader->IsLoading()) {
        return;
    }
    const float frameTime = engine::Time::DeltaTime();
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::TimeSinceAppLaunchSecs, frameTime);
    // Time since launch grows on every frame that gets here, while time played grows only when no
    // pause, popup or screen stops the game.
    if (IsGameRunning()) {
        InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::TimePlayedSecs, frameTime);
    }
    _adsEventStrategy->UpdateTime(frameTime);
    SoundManager->DoUpdate();
    InputManager->DoUpdate();
    TimeManager->DoUpdate();
    GameManagerSpecific->DoUpdate();
    CoreData->DoUpdate();
    UIManager->DoUpdate();
    CullingManager->UpdateCullingGroup();
    // Comes last, so the input manager closes its frame after the others have had their update.
    InputManager->DoUpdateAfterAll();
}

void CoreGameManager::FixedUpdate() {
    // There is no loading check here as in Update, so a step may come before the game-specific
    // manager exists.
    if (GameManagerSpecific != nullptr) {
        GameManagerSpecific->DoFixedUpdate();
    }
}

BaseUIManager* CoreGameManager::uiManagerSpecific() const { return GameManagerSpecific->GetUIManager(); }
BaseCameraManager* CoreGameManager::cam() const { return GameManagerSpecific->GetCameraManager(); }

// Reads the cumulated value of the statistic, where TimeThisGame reads the current one.
float CoreGameManager::TimePlayedTotalSecs() const {
    return InfoGamestat::GetValueCumulated(EnumGamestatTypeStd::TimePlayedSecs);
}
float CoreGameManager::TimeThisGame() const { return InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::TimePlayedSecs); }
bool CoreGameManager::IsInGameTutoActive() const { return GameManagerSpecific->IsInGameTutoActive(); }
bool CoreGameManager::IsPlayerPlaying() const { return GameManagerSpecific->IsPlayerPlaying(); }
engine::Vector3 CoreGameManager::PosChar() const { return GameManagerSpecific->PosChar(); }

// Brings a damaged or outdated saved level back to the nearest permitted one: 0 or a negative
// value becomes 1, infinity becomes MaxRealLevel, and NaN becomes 1 because every comparison with
// it is false. A value inside the range, such as 2.5, is kept unchanged.
void CoreGameManager::KeepSavedLevelInRange() {
    InfoGamestat* level = InfoGamestat::GetGameStat(EnumGamestatTypeStd::Level);
    if (level == nullptr) {
        return;
    }
    const float saved = level->ValueCurrentPersistent();
    if (saved >= 1.f && saved <= static_cast<float>(MaxRealLevel)) { // false for NaN
        return;
    }
    // Set directly: the additive forms of the statistic would carry a NaN or an infinity along.
    const float nearest = saved > static_cast<float>(MaxRealLevel) ? static_cast<float>(MaxRealLevel) : 1.f;
    // Printed from the float with %g because the saved value may be NaN or infinite, which must
    // not be cast to an integer.
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(saved));
    engine::Log::Warning(std::string("[CoreGameManager] the saved level ") + text + " is outside 1 to " +
                         std::to_string(MaxRealLevel) + ": level " +
                         std::to_string(static_cast<int>(nearest)) + " is played");
    level->SetValueCurrentPersistent(nearest);
}

void CoreGameManager::OnApplicationQuit() {
    // Quitting can come before start-up has set up telemetry, hence both null checks.
    if (_eventManager != nullptr && _eventManager->GetGameEventSender() != nullptr) {
        _eventManager->GetGameEventSender()->FinishBatchesInFlight();
    }
}

// Rounds down, so a stored 3.7 is level 3. The cast relies on the range kept by
// KeepSavedLevelInRange, as converting a NaN or a huge float to int is undefined.
int CoreGameManager::RealLevel() const {
    return static_cast<int>(std::floor(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::Level)));
}

// Takes the remainder, so levels repeat after the last: with a maximum of 30, level 31 shows as 1.
// The maximum must not be zero.
int CoreGameManager::DisplayedLevel() const { return RealLevel() % GameManagerSpecific->GetNbMaxLevel(); }

float CoreGameManager::LevelProgression() const {
    return InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::LevelProgress);
}

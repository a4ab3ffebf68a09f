#pragma once
// Stand-ins for managers that later work builds for real: each accepts the calls the core makes,
// in the core's order, and does nothing else yet (the event manager also keeps a list of what it
// was asked, so that the game cycle can be checked). Each moves to its own file when it is built;
// docs/architecture.md lists them.

#include "core/RoutineLauncher.h"

#include "engine/object/Component.h"
#include "engine/object/Transform.h"

#include <string>
#include <vector>

class CoreGameManager;
struct InfoTutorial;

// A sound to play, with its settings (the sound manager reads them).
struct SoundSettings {
    bool IsInGame = true;
};

class SoundManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
    void DoUpdate() {}
    void PlayFromTransformLocalNeutral(const SoundSettings& /*sound*/, engine::Transform& /*where*/) {}
};

class SpecialEffectManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class InputManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
    void DoUpdate() {}
    void DoUpdateAfterAll() {}
    void OnStartNewGame() {}
};

class TimeManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
    void Reset() {}
    void DoUpdate() {}
};

class TutorialManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class TransitionManager : public engine::Component {
public:
    static TransitionManager* Instance() { return _instance; }
    static void SetInstance(TransitionManager* instance) { _instance = instance; }
    void Reset() {}

private:
    static inline TransitionManager* _instance = nullptr;
};

class TweakableManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class AdminScreenManager : public engine::Component {
public:
    void Init(CoreGameManager* /*game*/) {}
};

class FpsManager {
public:
    virtual ~FpsManager() = default;
};
class FpsManagerBehavior : public engine::Component, public FpsManager {
public:
    void Init() {}
};

// The telemetry event catalogue.
class EventManager {
public:
    virtual ~EventManager() = default;
    virtual void SendApplicationStartEvent(int nbMaxLevel) = 0;
    virtual void SendUserStatusEvent(int nbMaxLevel) = 0;
    virtual void SendStartLevelEvent() = 0;
    virtual void SendEndLevelEvent(bool isSuccess) = 0;
    virtual void SendFinishAllLevelsEvent() = 0;
    virtual void SendEnterMenuEvent(const std::string& menu) = 0;
    virtual void SendExitMenuEvent(const std::string& menu) = 0;
    virtual void EnableTrackingTransparency(bool enabled) = 0;
};
class EventManagerBehavior : public engine::Component, public EventManager {
public:
    void Init(CoreGameManager* /*game*/, bool /*isRelease*/) {}
    void SendApplicationStartEvent(int n) override { sent.push_back("application_start " + std::to_string(n)); }
    void SendUserStatusEvent(int n) override { sent.push_back("current_user_status " + std::to_string(n)); }
    void SendStartLevelEvent() override { sent.push_back("start_level"); }
    void SendEndLevelEvent(bool ok) override { sent.push_back(ok ? "end_level success" : "end_level fail"); }
    void SendFinishAllLevelsEvent() override { sent.push_back("finish_all_levels"); }
    void SendEnterMenuEvent(const std::string& m) override { sent.push_back("enter_menu " + m); }
    void SendExitMenuEvent(const std::string& m) override { sent.push_back("exit_menu " + m); }
    void EnableTrackingTransparency(bool) override {}
    std::vector<std::string> sent; // what was asked, in order
};

class DeviceManager {
public:
    virtual ~DeviceManager() = default;
    virtual std::string GetDeviceTarget() const { return "android"; }
};
class DeviceModule {
public:
    DeviceManager* GetDeviceManager() { return &_device; }

private:
    DeviceManager _device;
};

class InstallationIdProvider {
public:
    std::string GetInstallationId() const { return ""; }
};

class SessionPinger {
public:
    virtual ~SessionPinger() = default;
    virtual void StartPing() = 0;
};
class SessionPingerImpl : public SessionPinger {
public:
    SessionPingerImpl(RoutineLauncher* /*launcher*/, std::string /*installationId*/, std::string /*url*/,
                      std::string /*appId*/, std::string /*deviceTarget*/, float /*delaySecs*/) {}
    void StartPing() override {}
};

enum class AdvancementMetric { Progress = 0, Score = 1 };

class AdvancementEventManager {
public:
    virtual ~AdvancementEventManager() = default;
    virtual void Init(AdvancementMetric metric, std::vector<float> milestones, float milestoneStep) = 0;
    virtual bool IsInit() const = 0;
    virtual void Reset() = 0;
    virtual void UpdateMetric(float value) = 0;
};
class AdvancementEventManagerImpl : public AdvancementEventManager {
public:
    void Init(AdvancementMetric, std::vector<float> milestones, float) override {
        _isInit = true;
        _milestones = std::move(milestones);
    }
    bool IsInit() const override { return _isInit; }
    void Reset() override {}
    void UpdateMetric(float) override {}
    const std::vector<float>& Milestones() const { return _milestones; }

private:
    bool _isInit = false;
    std::vector<float> _milestones;
};

// Default milestones when the game gives none.
struct AdvancementConstant {
    static inline const std::vector<float> DEFAULT_SCORE_ADVANCEMENT_STRATEGY{};
    static constexpr float DEFAULT_SCORE_STEP = 0.f;
    static inline const std::vector<float> DEFAULT_PROGRESS_ADVANCEMENT_STRATEGY{};
    static constexpr float DEFAULT_PROGRESS_STEP = 0.f;
};

enum class AdType { Interstitial, Rewarded, Banner };

class AdsEventStrategy {
public:
    virtual ~AdsEventStrategy() = default;
    virtual void UpdateTime(float frameTime) = 0;
    virtual void SendAdEventIfAppropriate(AdType type) = 0;
};
class AdsEventStrategyImpl : public AdsEventStrategy {
public:
    explicit AdsEventStrategyImpl(EventManager* /*events*/) {}
    void UpdateTime(float) override {}
    void SendAdEventIfAppropriate(AdType) override {}
};

class CurrencyManager {
public:
    virtual ~CurrencyManager() = default;
};
class CurrencyManagerImpl : public CurrencyManager {
public:
    explicit CurrencyManagerImpl(EventManager* /*events*/) {}
};

class CriticalFramerateEventSender {
public:
    virtual ~CriticalFramerateEventSender() = default;
};
class CriticalFramerateEventSenderImpl : public CriticalFramerateEventSender {
public:
    void Init(EventManager* /*events*/, RoutineLauncher* /*launcher*/, FpsManager* /*fps*/, int /*limit*/,
              bool /*isRelease*/) {}
};

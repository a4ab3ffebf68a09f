#pragma once
// The ads strategy: decides when an ad opportunity is worth an event (simulate_ad_display). A
// rewarded ad always is; an interstitial one only when 30 seconds of game time have passed since
// the last ad event (the core game manager feeds the frame time every frame).

namespace telemetry {

class EventManager;

enum class AdType { Interstitial = 0, Rewarded = 1 };

class AdsEventStrategy {
public:
    virtual ~AdsEventStrategy() = default;
    virtual void SendAdEventIfAppropriate(AdType adType) = 0;
    virtual void UpdateTime(float timeInSec) = 0;
};

class AdsEventStrategyImpl final : public AdsEventStrategy {
public:
    using AdType = telemetry::AdType;
    static constexpr float MIN_TIME_BEFORE_DISPLAYING_ADS = 30.f;

    // The event manager must be present ("Object is null") and outlive the strategy.
    explicit AdsEventStrategyImpl(EventManager* eventManager);

    // Every ad event restarts the count. A value outside AdType throws std::out_of_range.
    void SendAdEventIfAppropriate(AdType adType) override;
    void UpdateTime(float timeInSec) override { _currentAccumulatedTime += timeInSec; }

    float CurrentAccumulatedTime() const { return _currentAccumulatedTime; }

private:
    EventManager* _eventManager;
    float _currentAccumulatedTime = 0.f; // seconds since construction or the last ad event
};

} // namespace telemetry

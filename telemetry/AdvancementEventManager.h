#pragma once
// The advancement manager: turns a growing metric (level progress or score) into milestone
// crossings. Milestones are an explicit, strictly increasing list, then every `milestoneStep`
// beyond the last one. Each update that reaches the next milestone notifies the subscribers once,
// naming the highest milestone passed, however many it jumps over; values between milestones are
// not kept. A step of 0 means no milestones beyond the explicit ones.

#include "engine/base/Event.h"

#include <functional>
#include <vector>

namespace telemetry {

enum class AdvancementMetric { Progress = 0, Score = 1 };

// Defaults when the game gives no milestones.
struct AdvancementConstant {
    static constexpr float DEFAULT_SCORE_STEP = 30.f;
    static inline const std::vector<float> DEFAULT_SCORE_ADVANCEMENT_STRATEGY{1.f,  5.f,  10.f,
                                                                              20.f, 50.f, 100.f};
    static constexpr float DEFAULT_PROGRESS_STEP = 0.1f;
    static inline const std::vector<float> DEFAULT_PROGRESS_ADVANCEMENT_STRATEGY{
        0.01f, 0.05f, 0.1f, 0.2f, 0.5f, 0.75f, 0.85f, 0.9f, 0.95f};
};

// (metric followed, highest milestone passed, metric value)
using MetricStepCompletion = std::function<void(AdvancementMetric, float, float)>;

class AdvancementEventManager {
public:
    virtual ~AdvancementEventManager() = default;
    // Returns an id for UnsubscribeMetricStepPassed.
    virtual int SubscribeMetricStepPassed(MetricStepCompletion handler) = 0;
    virtual void UnsubscribeMetricStepPassed(int id) = 0;
    virtual void Init(AdvancementMetric metricToFollow, std::vector<float> metricMilestones,
                      float milestoneStep) = 0;
    virtual bool IsInit() const = 0;
    virtual void UpdateMetric(float metricNewValue) = 0;
    virtual void Reset() = 0;
};

class AdvancementEventManagerImpl final : public AdvancementEventManager {
public:
    engine::Event<AdvancementMetric, float, float> OnMetricStepPassed;

    int SubscribeMetricStepPassed(MetricStepCompletion handler) override {
        return OnMetricStepPassed.Subscribe(std::move(handler));
    }
    void UnsubscribeMetricStepPassed(int id) override { OnMetricStepPassed.Unsubscribe(id); }

    // Checks the milestones (std::invalid_argument: "You can't have a negative milestone step set",
    // "First milestone can't be 0", "You can't have unordered milestone list"; nothing changes on
    // failure). Does not move the milestones: until the first Reset() the next one is 0.
    void Init(AdvancementMetric metricToFollow, std::vector<float> metricMilestones,
              float milestoneStep) override;
    bool IsInit() const override { return _init; }
    // Before Init both fail with "You must call Init() before any other method".
    void UpdateMetric(float metricNewValue) override;
    // Back to the first milestone (0 when the list is empty).
    void Reset() override;

    AdvancementMetric MetricToFollow() const { return _metricToFollow; }
    const std::vector<float>& Milestones() const { return _milestones; }
    float MilestoneStep() const { return _milestoneStep; }
    float CurrentMetricValue() const { return _currentMetricValue; }
    float LastMilestone() const { return _lastMilestone; }
    float NextMilestone() const { return _nextMilestone; }

private:
    void CheckInit() const;
    void RecomputeMilestones();

    AdvancementMetric _metricToFollow = AdvancementMetric::Progress;
    std::vector<float> _milestones;
    float _milestoneStep = 0.f;
    bool _init = false;
    float _currentMetricValue = 0.f;
    float _lastMilestone = 0.f;
    float _nextMilestone = 0.f;
};

} // namespace telemetry

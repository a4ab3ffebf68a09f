#include "telemetry/AdvancementEventManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace telemetry {

void AdvancementEventManagerImpl::Init(AdvancementMetric metricToFollow, std::vector<float> metricMilestones,
                                       float milestoneStep) {
    if (milestoneStep < 0.f) {
        throw std::invalid_argument("You can't have a negative milestone step set");
    }
    if (!metricMilestones.empty() && metricMilestones.front() == 0.f) {
        throw std::invalid_argument("First milestone can't be 0");
    }
    for (std::size_t i = 1; i < metricMilestones.size(); ++i) {
        if (!(metricMilestones[i] > metricMilestones[i - 1])) {
            throw std::invalid_argument("You can't have unordered milestone list");
        }
    }
    _metricToFollow = metricToFollow;
    _milestones = std::move(metricMilestones);
    _milestoneStep = milestoneStep;
    _init = true;
}

void AdvancementEventManagerImpl::CheckInit() const {
    if (!_init) {
        throw std::logic_error("You must call Init() before any other method");
    }
}

void AdvancementEventManagerImpl::Reset() {
    CheckInit();
    _lastMilestone = 0.f;
    _nextMilestone = _milestones.empty() ? 0.f : _milestones.front();
}

void AdvancementEventManagerImpl::UpdateMetric(float metricNewValue) {
    CheckInit();
    if (!(metricNewValue >= _nextMilestone)) {
        return;
    }
    _currentMetricValue = metricNewValue;
    RecomputeMilestones();
    OnMetricStepPassed.Invoke(_metricToFollow, _lastMilestone, _currentMetricValue);
}

void AdvancementEventManagerImpl::RecomputeMilestones() {
    const float v = _currentMetricValue;
    const float oldNext = _nextMilestone;
    _lastMilestone = oldNext;
    const bool nextIsExplicit =
        std::find(_milestones.begin(), _milestones.end(), oldNext) != _milestones.end();
    if (nextIsExplicit && v <= _milestones.back()) {
        for (std::size_t i = 1; i < _milestones.size(); ++i) {
            if (v >= _milestones[i]) {
                _lastMilestone = _milestones[i];
            } else {
                _nextMilestone = _milestones[i];
                return;
            }
        }
        return; // v is the last explicit milestone: the next one stays where it was
    }
    if (!(v >= oldNext)) {
        return;
    }
    if (!(_milestoneStep > 0.f)) {
        // No milestones beyond the explicit ones (stepping by 0 would never end): the highest one
        // passed is reported, and no later update reaches another.
        for (float milestone : _milestones) {
            if (milestone <= v && milestone > _lastMilestone) {
                _lastMilestone = milestone;
            }
        }
        _nextMilestone = std::numeric_limits<float>::infinity();
        return;
    }
    // Steps of float additions from the old next milestone. Far jumps are first shortened by a
    // multiplication (a loop of billions of steps, or one whose steps no longer change the float).
    float m = oldNext;
    constexpr double kMaximumLoopSteps = 4096.0;
    const double steps = std::floor((static_cast<double>(v) - m) / _milestoneStep);
    if (steps > kMaximumLoopSteps) {
        m = static_cast<float>(m + (steps - kMaximumLoopSteps) * static_cast<double>(_milestoneStep));
    }
    while (m + _milestoneStep <= v && m + _milestoneStep > m) {
        m += _milestoneStep;
    }
    _lastMilestone = m;
    _nextMilestone = m + _milestoneStep;
    if (!(_nextMilestone > m)) {
        _nextMilestone = std::nextafter(m, std::numeric_limits<float>::infinity());
    }
}

} // namespace telemetry

/*
 * Turns each frame time into a rate, keeps the rates in a ring and, once enough have gathered,
 * averages them and tells the subscribers within the same call.
 */
#include "telemetry/FpsManager.h"

#include "engine/base/Time.h"

#include <cmath>

namespace telemetry {

void FpsManagerBehavior::Update() {
    AddFrame(engine::Time::DeltaTime());
}

void FpsManagerBehavior::AddFrame(float frameTime) {
    if (!_init) {
        return;
    }
    float rate = frameTime > 0.f ? 1.f / frameTime : MaximumFramerate;
    if (!(rate <= MaximumFramerate)) {
        rate = MaximumFramerate; // also a NaN frame time
    }
    _lastPeriodFramerate[(_first + _count) % _lastPeriodFramerate.size()] = rate;
    ++_count;
    if (_count < static_cast<std::size_t>(NbFrameToComputeFps)) {
        return;
    }
    // The oldest leaves, so 19 remain (the average is over 19 frames, not 20).
    _first = (_first + 1) % _lastPeriodFramerate.size();
    --_count;
    double sum = 0.0;
    for (std::size_t i = 0; i < _count; ++i) {
        sum += _lastPeriodFramerate[(_first + i) % _lastPeriodFramerate.size()];
    }
    // Both steps cut towards zero: a sum of 1139.9 becomes 1139, and 1139 / 19 gives 59, not 60.
    _currentFps = static_cast<int>(static_cast<float>(sum)) / static_cast<int>(_count);
    FpsEvent.Invoke(_currentFps);
}

} // namespace telemetry

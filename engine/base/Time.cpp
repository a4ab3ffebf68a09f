/*
 * Advances the shared clock by one frame, or restores its defaults.
 */
#include "engine/base/Time.h"

#include <algorithm>

namespace engine {

void Time::BeginFrame(float unscaledDelta, double realtime) {
    // A 2 s stall adds only 1/3 s of unscaled time, while realtime is stored unclamped.
    unscaledDelta = std::clamp(unscaledDelta, 0.f, kMaximumDeltaTime);
    s.unscaledDeltaTime = unscaledDelta;
    s.deltaTime = unscaledDelta * s.timeScale;
    s.scaledTime += s.deltaTime;
    s.unscaledTime += unscaledDelta;
    s.realtime = realtime;
    ++s.frameCount;
}

void Time::Reset() { s = detail::TimeState{}; }

} // namespace engine

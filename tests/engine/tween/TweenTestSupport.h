#pragma once
// Shared by the tween tests: a clean manager per test and frame stepping that does what the runtime
// does (advance the clock, then update the tweens with its scaled and unscaled frame times).

#include "engine/base/Time.h"
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

class TweenFixture : public ::testing::Test {
protected:
    void SetUp() override { tweens.KillAll(); }
    void TearDown() override {
        tweens.KillAll();
        engine::Time::Reset();
    }
    // `count` updates of `seconds` each on both clocks (time scale 1), without the engine clock.
    void Step(float seconds, int count = 1) {
        for (int i = 0; i < count; ++i) {
            tweens.Update(seconds, seconds);
        }
    }
    // Frames of `seconds` of real time each through the engine clock, under its time scale.
    void Frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) {
            realtime += seconds;
            engine::Time::BeginFrame(seconds, realtime);
            tweens.Update(engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime());
        }
    }
    // A callback that appends `what` to the event list.
    std::function<void()> Note(std::string what) {
        return [this, what = std::move(what)] { events.push_back(what); };
    }

    engine::TweenManager& tweens = engine::TweenManager::Instance();
    std::vector<std::string> events;
    double realtime = 0.0;
};

} // namespace test

#pragma once
// The frame-rate meter: a component that takes the engine's per-frame call. From the 20th frame
// after Init it publishes, every frame, the average rate of the 19 most recent frames (1 / frame
// time each; the sum cut to an integer, then divided by 19). A frame of no game time (time scale
// 0) counts as the fastest rate the meter knows instead of an infinite one. Before Init it does
// nothing. No allocation per frame.

#include "engine/base/Event.h"
#include "engine/object/Component.h"

#include <array>
#include <cstddef>
#include <functional>

namespace telemetry {

class FpsManager {
public:
    virtual ~FpsManager() = default;
    // Returns an id for UnsubscribeFpsEvent.
    virtual int SubscribeFpsEvent(std::function<void(int)> handler) = 0;
    virtual void UnsubscribeFpsEvent(int id) = 0;
    virtual void Init() = 0;
    virtual int GetFps() const = 0;
};

class FpsManagerBehavior : public engine::Component, public FpsManager {
public:
    static constexpr int NbFrameToComputeFps = 20;
    // The rate a frame counts for at most (a frame of no time would otherwise count as infinite).
    static constexpr float MaximumFramerate = 10000.f;

    engine::Event<int> FpsEvent;

    int SubscribeFpsEvent(std::function<void(int)> handler) override {
        return FpsEvent.Subscribe(std::move(handler));
    }
    void UnsubscribeFpsEvent(int id) override { FpsEvent.Unsubscribe(id); }
    void Init() override { _init = true; }
    int GetFps() const override { return _currentFps; }

    void Update() override;
    // One frame of `frameTime` seconds, as Update does with the engine's frame time.
    void AddFrame(float frameTime);

private:
    bool _init = false;
    // The rates of the last frames, a ring: at most NbFrameToComputeFps - 1 kept between frames.
    std::array<float, NbFrameToComputeFps> _lastPeriodFramerate{};
    std::size_t _first = 0; // oldest entry
    std::size_t _count = 0;
    int _currentFps = 0;
};

} // namespace telemetry

#pragma once
// Turns frame-rate drops below a limit into critical_framerate events, at most one per 5 seconds
// of game time. Fast-forwarded play (time scale above 1) is never reported.

#include "core/RoutineLauncher.h"

#include <memory>

namespace telemetry {

class EventManager;
class FpsManager;

class CriticalFramerateEventSender {
public:
    virtual ~CriticalFramerateEventSender() = default;
    virtual void Init(EventManager* eventManager, RoutineLauncher* routineLauncher, FpsManager* fpsManager,
                      int criticalFpsLimit, bool release) = 0;
};

class CriticalFramerateEventSenderImpl final : public CriticalFramerateEventSender {
public:
    static constexpr float DelayBetweenEvents = 5.f; // seconds of game time

    CriticalFramerateEventSenderImpl();
    ~CriticalFramerateEventSenderImpl() override;
    CriticalFramerateEventSenderImpl(const CriticalFramerateEventSenderImpl&) = delete;
    CriticalFramerateEventSenderImpl& operator=(const CriticalFramerateEventSenderImpl&) = delete;

    // The three collaborators must be present ("Object is null"); the event manager and the launcher
    // must outlive this sender. Subscribes to the meter's rate (the subscription does nothing once
    // this sender is gone, whichever of the two goes first).
    void Init(EventManager* eventManager, RoutineLauncher* routineLauncher, FpsManager* fpsManager,
              int criticalFpsLimit, bool release) override;
    // A rate below the limit, while sending is allowed and the time scale is at most 1: logged
    // outside release ("[Template] Critical fps reached: "), sent, and sending waits 5 seconds.
    void OnFpsUpdated(int fps);
    bool CanSendCriticalFpsEvent() const { return _state->_canSendCriticalFpsEvent; }

private:
    // Everything the rate handler and the waiting routine use. They hold it weakly: a meter or a
    // routine that outlives this sender then does nothing.
    struct State {
        EventManager* _eventManager = nullptr;
        RoutineLauncher* _routineLauncher = nullptr;
        FpsManager* _fpsManager = nullptr;
        int _criticalFpsLimit = 0;
        bool _release = false;
        bool _canSendCriticalFpsEvent = false;
    };
    static void OnFpsUpdated(const std::shared_ptr<State>& state, int fps);
    static engine::Routine AllowAgainRoutine(std::weak_ptr<State> state);

    std::shared_ptr<State> _state;
};

} // namespace telemetry

/*
 * Listens to the frame-rate meter, turns a low rate into an event, then closes a gate that a timed
 * routine opens again. The meter's handler and the routine meet in one shared state object, which
 * both hold weakly while they wait, so a destroyed sender or a second Init silences them. Until
 * Init has run, the state has no event manager and rates are ignored.
 */
#include "telemetry/CriticalFramerateEventSender.h"

#include "telemetry/EventManager.h"
#include "telemetry/FpsManager.h"
#include "telemetry/Precondition.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"

namespace telemetry {

CriticalFramerateEventSenderImpl::CriticalFramerateEventSenderImpl() : _state(std::make_shared<State>()) {}

CriticalFramerateEventSenderImpl::~CriticalFramerateEventSenderImpl() = default;

void CriticalFramerateEventSenderImpl::Init(EventManager* eventManager, RoutineLauncher* routineLauncher,
                                            FpsManager* fpsManager, int criticalFpsLimit, bool release) {
    Precondition::CheckNotNull(eventManager);
    Precondition::CheckNotNull(routineLauncher);
    Precondition::CheckNotNull(fpsManager);
    // A new state: a subscription of an earlier Init falls silent with the old one.
    _state = std::make_shared<State>();
    _state->_eventManager = eventManager;
    _state->_routineLauncher = routineLauncher;
    _state->_fpsManager = fpsManager;
    _state->_criticalFpsLimit = criticalFpsLimit;
    _state->_release = release;
    _state->_canSendCriticalFpsEvent = true;
    fpsManager->SubscribeFpsEvent([weak = std::weak_ptr<State>(_state)](int fps) {
        if (const std::shared_ptr<State> state = weak.lock()) {
            OnFpsUpdated(state, fps);
        }
    });
}

void CriticalFramerateEventSenderImpl::OnFpsUpdated(int fps) {
    OnFpsUpdated(_state, fps);
}

void CriticalFramerateEventSenderImpl::OnFpsUpdated(const std::shared_ptr<State>& state, int fps) {
    // A rate equal to the limit is not critical: with a limit of 20, 19 is sent and 20 is not.
    if (state->_eventManager == nullptr || fps >= state->_criticalFpsLimit ||
        !state->_canSendCriticalFpsEvent || engine::Time::TimeScale() > 1.f) {
        return;
    }
    if (!state->_release) {
        engine::Log::Warning("[Template] Critical fps reached: " + std::to_string(fps));
    }
    state->_eventManager->SendCriticalFramerateEvent(fps);
    state->_canSendCriticalFpsEvent = false;
    state->_routineLauncher->StartRoutineTask(AllowAgainRoutine(state));
}

// Takes the pointer by value because a coroutine copies its parameters into its frame; a reference
// could dangle by the time the wait ends.
engine::Routine CriticalFramerateEventSenderImpl::AllowAgainRoutine(std::weak_ptr<State> state) {
    co_await engine::WaitForSeconds{DelayBetweenEvents};
    // An Init during the wait has put a new state in place with its gate already open, so this
    // routine has nothing to do for it.
    if (const std::shared_ptr<State> alive = state.lock()) {
        alive->_canSendCriticalFpsEvent = true;
    }
}

} // namespace telemetry

/*
 * Turns gameplay, menu, currency and ad calls into backend events and, for some of them, matching
 * analytics calls. An event method that carries JSON first checks that Init has run, then takes
 * the one shared map, which GetDefaultEventDictionary has emptied and seeded with the app key. It
 * adds its own fields and ends in Send, which writes the map into a reused string and hands that
 * to the sender. Because map and string are members, one event must be finished before the next
 * begins. The sender has to be set before Init, by the constructor, the editor or Awake.
 */
#include "telemetry/EventManagerBehavior.h"

#include "telemetry/GameEventSender.h"
#include "telemetry/Precondition.h"

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"

#include "engine/object/GameObject.h"
#include "engine/sdk/Analytics.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace telemetry {

namespace {

int64_t RoundedDown(float value) {
    return static_cast<int64_t>(std::floor(value));
}

float Persistent(EnumGamestatTypeStd type) {
    return InfoGamestat::GetValueCurrentPersistent(type);
}

int64_t PlayedGames() {
    return RoundedDown(Persistent(EnumGamestatTypeStd::NbGames));
}
float AppTime() {
    return Persistent(EnumGamestatTypeStd::TimeSinceAppLaunchSecs);
}
float PlayedTime() {
    return Persistent(EnumGamestatTypeStd::TimePlayedSecs);
}
// Reads the current value of the same statistic whose persistent value PlayedTime reports, so the
// two must not be swapped.
float LevelTime() {
    return InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::TimePlayedSecs);
}

// `prefix` followed by `text`, for an analytics call: on the stack for the usual short names, so
// that the call costs no heap text of its own.
class Joined {
public:
    Joined(std::string_view prefix, std::string_view text) {
        // The limit applies to both parts together and includes an exact fit, since no terminator
        // is stored. With the 15 characters of "perfect_action:", an action of up to 81 characters
        // stays in the buffer and one of 82 goes to the string.
        if (prefix.size() + text.size() <= sizeof _buffer) {
            std::memcpy(_buffer, prefix.data(), prefix.size());
            std::memcpy(_buffer + prefix.size(), text.data(), text.size());
            _view = std::string_view(_buffer, prefix.size() + text.size());
        } else {
            _long.assign(prefix).append(text);
            _view = _long;
        }
    }
    // The view points into this object's own buffer or string, so a copied view would still refer
    // to the source object. The text is likewise valid only while the Joined lives; a temporary
    // passed as an argument lasts until the call returns.
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
    operator std::string_view() const { return _view; }

private:
    char _buffer[96];
    std::string _long;
    std::string_view _view;
};

// "level" followed by the number, as the analytics progression names a level.
class LevelName {
public:
    explicit LevelName(int64_t level) {
        std::memcpy(_buffer, "level", 5);
        // to_chars adds no terminator, so the end pointer it returns is the only record of the
        // length. Level 12 leaves the end seven characters in, giving "level12".
        _end = std::to_chars(_buffer + 5, _buffer + sizeof _buffer, level).ptr;
    }
    operator std::string_view() const {
        return std::string_view(_buffer, static_cast<std::size_t>(_end - _buffer));
    }

private:
    // Five characters for the word and 20 for the longest int64_t, a minus sign with 19 digits, so
    // the conversion cannot run out of room.
    char _buffer[5 + 20];
    char* _end;
};

} // namespace

EventManagerBehavior::EventManagerBehavior(GameEventSender* gameEventSender)
    : _gameEventSender(gameEventSender) {
    Precondition::CheckNotNull(_gameEventSender);
}

void EventManagerBehavior::Awake() {
    // A sender that is already wired is kept. Otherwise this must run before Init, which refuses a
    // null sender.
    if (_gameEventSender == nullptr) {
        engine::GameObject& owner = GetGameObject();
        _gameEventSender = owner.GetComponent<GameEventSender>();
        if (_gameEventSender == nullptr) {
            _gameEventSender = &owner.AddComponent<GameEventSender>();
        }
    }
    Precondition::CheckNotNull(_gameEventSender);
}

void EventManagerBehavior::Init(CoreGameManager* coreGameManager, bool isRelease) {
    Precondition::CheckNotNull(_gameEventSender);
    // Kept as a plain pointer without a check here. The events that report a level id dereference
    // it, so it must be valid whenever they are sent.
    _coreGameManager = coreGameManager;
    _isRelease = isRelease;
    _eventDictionary.Clear();
    _gameEventSender->Init(isRelease);
    // Set only after the sender has started, because CheckInit relies on this flag alone.
    _init = true;
}

const std::string& EventManagerBehavior::GetInstallationId() const {
    // Does not go through CheckInit, but dereferences the sender, which must therefore be set
    // already.
    return _gameEventSender->InstallationId();
}

void EventManagerBehavior::EnableTrackingTransparency(bool enable) {
    _gameEventSender->EnableTrackingTransparency(enable);
}

void EventManagerBehavior::CheckInit() const {
    if (!_init) {
        throw std::logic_error("You need to call init before calling any other method of the EventManager");
    }
}

ValueMap& EventManagerBehavior::GetDefaultEventDictionary() {
    // Clearing at the start rather than after sending means that fields left by an event that
    // threw halfway cannot leak into the next one.
    _eventDictionary.Clear();
    _eventDictionary.SetText("app_key", _gameEventSender->GetPrototypeKey());
    // This is the shared member and not a copy: Send serialises whatever callers put through this
    // reference, and asking for the dictionary again wipes it.
    return _eventDictionary;
}

void EventManagerBehavior::Send(const char* eventType) {
    // AppendJson adds to the end of the string, so the previous event's text has to be dropped
    // first.
    _json.clear();
    _eventDictionary.AppendJson(_json);
    _gameEventSender->SendEvent(eventType, _json);
}

void EventManagerBehavior::PutStatusKeys(ValueMap& map) {
    // The game count goes out as a rounded-down integer while both times stay floats. Statistics
    // are read at the moment of the call, so they reflect the state when the event is made.
    map.SetInt(ValueTotalPlayedGames, PlayedGames())
        .SetFloat(ValueTotalAppTime, AppTime())
        .SetFloat(ValueTotalPlayedTime, PlayedTime());
}

void EventManagerBehavior::SendApplicationStartEvent(int maxLevel) {
    CheckInit();
    ValueMap& map = GetDefaultEventDictionary();
    map.SetInt(ValueMaxLevelApp, maxLevel);
    PutStatusKeys(map);
    Send("application_start");
}

void EventManagerBehavior::SendUserStatusEvent(int maxLevel) {
    CheckInit();
    ValueMap& map = GetDefaultEventDictionary();
    map.SetInt(ValueMaxLevelApp, maxLevel);
    PutStatusKeys(map);
    map.SetInt(ValueSoftCurrency, RoundedDown(Persistent(EnumGamestatTypeStd::SoftCurrency)))
        .SetInt(ValueHardCurrency, RoundedDown(Persistent(EnumGamestatTypeStd::HardCurrency)));
    Send("current_user_status");
}

void EventManagerBehavior::SendStartLevelEvent() {
    CheckInit();
    // The level is read before the map is touched, and this id goes into the event value. The
    // analytics call below takes its level from the persistent Level statistic instead.
    const int levelId = _coreGameManager->RealLevel();
    ValueMap& map = GetDefaultEventDictionary();
    map.SetInt(ValueLevelId, levelId);
    PutStatusKeys(map);
    engine::sdk::GetAnalytics().ProgressionEvent(
        engine::sdk::ProgressionStatus::Start,
        LevelName(RoundedDown(Persistent(EnumGamestatTypeStd::Level))));
    Send("start_level");
}

void EventManagerBehavior::SendEndLevelEvent(bool win) {
    CheckInit();
    const int levelId = _coreGameManager->RealLevel();
    ValueMap& map = GetDefaultEventDictionary();
    map.SetInt(ValueLevelId, levelId).SetBool(ValueWin, win);
    PutStatusKeys(map);
    // Added after the status keys to keep level_time last in the value, as the catalogue lists it.
    map.SetFloat(ValueLevelTime, LevelTime());
    // A win is reported as Complete and a loss as Fail, under the same level id that the event
    // carries: level 7 becomes "level7".
    engine::sdk::GetAnalytics().ProgressionEvent(win ? engine::sdk::ProgressionStatus::Complete
                                                     : engine::sdk::ProgressionStatus::Fail,
                                                 LevelName(levelId));
    Send("end_level");
}

void EventManagerBehavior::SendFinishAllLevelsEvent() {
    CheckInit();
    PutStatusKeys(GetDefaultEventDictionary());
    engine::sdk::GetAnalytics().DesignEvent("finish_game");
    Send("finish_game");
}

void EventManagerBehavior::SendCriticalFramerateEvent(int fps) {
    CheckInit();
    ValueMap& map = GetDefaultEventDictionary();
    map.SetInt(ValueLevelId, _coreGameManager->RealLevel())
        .SetFloat(ValueLevelTime, LevelTime())
        .SetInt(ValueFps, fps);
    Send("critical_framerate");
}

void EventManagerBehavior::SendPerfectActionEvent(std::string_view action) {
    CheckInit();
    ValueMap& map = GetDefaultEventDictionary();
    map.SetInt(ValueLevelId, _coreGameManager->RealLevel())
        .SetText(ValueAction, action)
        .SetFloat(ValueLevelTime, LevelTime());
    // Analytics gets the action as part of the event name, while the backend gets it as a separate
    // field. The temporary Joined outlives the call that reads it.
    engine::sdk::GetAnalytics().DesignEvent(Joined("perfect_action:", action));
    Send("perfect_action");
}

void EventManagerBehavior::SendEnterMenuEvent(std::string_view menuName) {
    CheckInit();
    GetDefaultEventDictionary().SetText(ValueMenuName, menuName);
    engine::sdk::GetAnalytics().DesignEvent(Joined("enter_menu:", menuName));
    Send("enter_menu");
}

void EventManagerBehavior::SendExitMenuEvent(std::string_view menuName) {
    CheckInit();
    GetDefaultEventDictionary().SetText(ValueMenuName, menuName);
    engine::sdk::GetAnalytics().DesignEvent(Joined("exit_menu:", menuName));
    Send("exit_menu");
}

void EventManagerBehavior::SendUiButtonClicked(std::string_view menuName, std::string_view buttonName) {
    CheckInit();
    GetDefaultEventDictionary().SetText(ValueMenuName, menuName).SetText(ValueButtonName, buttonName);
    Send("ui_click_button");
}

void EventManagerBehavior::PutResourceKeys(ValueMap& map, EnumGamestatTypeStd type, int oldValue,
                                           int newValue, std::string_view reason) {
    // Checks the type before its name is looked up and before any resource field is written.
    CheckedIndex(type, "type");
    map.SetText(ValueResourceType, EnumName(type))
        .SetInt(ValueOldCurrencyValue, oldValue)
        .SetInt(ValueNewCurrencyValue, newValue)
        .SetText(ValueReason, reason);
}

void EventManagerBehavior::SendResourceSpentEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                                  std::string_view reason) {
    CheckInit();
    PutResourceKeys(GetDefaultEventDictionary(), type, oldValue, newValue, reason);
    Send("resource_spent");
    // The amount is old minus new, so a spend is reported as a positive number: going from 100 to
    // 70 gives 30. Here the backend event goes out before the analytics call.
    engine::sdk::GetAnalytics().ResourceEvent(engine::sdk::ResourceFlowType::Sink, EnumName(type),
                                              static_cast<float>(oldValue - newValue), "currency_spent",
                                              reason);
}

void EventManagerBehavior::SendResourceAcquiredEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                                     std::string_view reason) {
    CheckInit();
    PutResourceKeys(GetDefaultEventDictionary(), type, oldValue, newValue, reason);
    Send("resource_acquired");
    // An acquisition is a source of the currency, of the amount gained.
    engine::sdk::GetAnalytics().ResourceEvent(engine::sdk::ResourceFlowType::Source, EnumName(type),
                                              static_cast<float>(newValue - oldValue), "currency_acquired",
                                              reason);
}

void EventManagerBehavior::SendGenericActionEvent(std::string_view action,
                                                  std::shared_ptr<const ValueMap> value) {
    CheckInit();
    ValueMap& map = GetDefaultEventDictionary();
    // The caller's map is nested under its own key, so its names cannot collide with levelId or
    // action. The shared pointer is moved because this method has no further use for it.
    map.SetInt(ValueLevelId, _coreGameManager->RealLevel())
        .SetText(ValueAction, action)
        .SetFloat(ValueLevelTime, LevelTime())
        .SetMap(ValueGenericActionValue, std::move(value));
    engine::sdk::GetAnalytics().DesignEvent(Joined("generic_action:", action));
    Send("generic_action");
}

void EventManagerBehavior::SendAdCouldBeDisplayedEvent() {
    // Bypasses the shared map and Send, so not even the app key is included.
    _gameEventSender->SendEvent("simulate_ad_display", "");
}

} // namespace telemetry

#pragma once
// The event catalogue: a component of the game scene that turns each EventManager call into one
// telemetry event (type and value) for the sender (GameEventSender) and, for most calls, a call of
// the analytics SDK. A value is a compact JSON object that begins with the game's "app_key" and
// goes on with facts of the game statistics and the core game manager:
//
//   application_start    max_level_app, total_played_game, total_app_time, total_played_time
//   current_user_status  the same, then total_soft_currency, total_hard_currency
//   start_level          levelId, total_played_game, total_app_time, total_played_time
//   end_level            levelId, win, total_played_game, total_app_time, total_played_time, level_time
//   finish_game          total_played_game, total_app_time, total_played_time
//   critical_framerate   levelId, level_time, fps
//   perfect_action       levelId, action, level_time
//   enter_menu/exit_menu menu_name
//   ui_click_button      menu_name, button_name
//   resource_spent/_acquired  resource_type, old_value, new_value, reason
//   generic_action       levelId, action, level_time, value (the caller's map or null)
//   simulate_ad_display  no JSON: the empty text
//
// Integer readings are rounded down; times are floats in the backend's format (42 s is 42.0).
// Main thread only; calls must not interleave (one map is reused by every event).

#include "telemetry/EventManager.h"
#include "telemetry/Json.h"

#include "engine/object/Component.h"

namespace telemetry {

class GameEventSender;

class EventManagerBehavior : public engine::Component, public EventManager {
public:
    static constexpr const char* ValueLevelId = "levelId";
    static constexpr const char* ValueMaxLevelApp = "max_level_app";
    static constexpr const char* ValueTotalPlayedGames = "total_played_game";
    static constexpr const char* ValueTotalAppTime = "total_app_time";
    static constexpr const char* ValueTotalPlayedTime = "total_played_time";
    static constexpr const char* ValueLevelTime = "level_time";
    static constexpr const char* ValueWin = "win";
    static constexpr const char* ValueAction = "action";
    static constexpr const char* ValueGenericActionValue = "value";
    static constexpr const char* ValueSoftCurrency = "total_soft_currency";
    static constexpr const char* ValueHardCurrency = "total_hard_currency";
    static constexpr const char* ValueResourceType = "resource_type";
    static constexpr const char* ValueOldCurrencyValue = "old_value";
    static constexpr const char* ValueNewCurrencyValue = "new_value";
    static constexpr const char* ValueReason = "reason";
    static constexpr const char* ValueMenuName = "menu_name";
    static constexpr const char* ValueButtonName = "button_name";
    static constexpr const char* ValueFps = "fps";
    static constexpr const char* ValueAtt = "authorization_status";

    // The sender must be present ("Object is null").
    explicit EventManagerBehavior(GameEventSender* gameEventSender);
    // The sender is the GameEventSender of this component's object, added there at Awake when the
    // object has none (what a scene builder that does not wire one gets).
    EventManagerBehavior() = default;
    void Awake() override;

    GameEventSender* GetGameEventSender() const { return _gameEventSender; }

    // Stores the game and the flag, then starts the sender (GameEventSender::Init), whose failure
    // passes through and leaves the catalogue uninitialised.
    void Init(CoreGameManager* coreGameManager, bool isRelease) override;
    bool IsInit() const { return _init; }
    const std::string& GetInstallationId() const override;
    void EnableTrackingTransparency(bool enable) override;

    // Every event operation but SendAdCouldBeDisplayedEvent fails before Init with "You need to call
    // init before calling any other method of the EventManager".
    void SendApplicationStartEvent(int maxLevel) override;
    void SendUserStatusEvent(int maxLevel) override;
    void SendStartLevelEvent() override;
    void SendEndLevelEvent(bool win) override;
    void SendFinishAllLevelsEvent() override;
    void SendCriticalFramerateEvent(int fps) override;
    void SendPerfectActionEvent(std::string_view action) override;
    void SendEnterMenuEvent(std::string_view menuName) override;
    void SendExitMenuEvent(std::string_view menuName) override;
    void SendUiButtonClicked(std::string_view menuName, std::string_view buttonName) override;
    void SendResourceSpentEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                std::string_view reason) override;
    void SendResourceAcquiredEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                   std::string_view reason) override;
    void SendGenericActionEvent(std::string_view action, std::shared_ptr<const ValueMap> value) override;
    // Needs no Init of the catalogue (only of the sender): the event value is the empty text.
    void SendAdCouldBeDisplayedEvent() override;

private:
    void CheckInit() const;
    ValueMap& GetDefaultEventDictionary();
    void Send(const char* eventType);
    void PutStatusKeys(ValueMap& map);
    void PutResourceKeys(ValueMap& map, EnumGamestatTypeStd type, int oldValue, int newValue,
                         std::string_view reason);

    GameEventSender* _gameEventSender = nullptr; // editor-set
    CoreGameManager* _coreGameManager = nullptr;
    bool _isRelease = false;
    bool _init = false;
    ValueMap _eventDictionary; // cleared and refilled by every event
    std::string _json;         // its text, reused likewise
};

} // namespace telemetry

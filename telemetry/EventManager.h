#pragma once
// The one interface through which the game, its UI, currencies, frame rate and ads report
// telemetry. Each call becomes one event for the maker's backend (EventManagerBehavior) and, for
// most calls, also a call of the analytics SDK.

#include "core/data/DataEnums.h"

#include <memory>
#include <string>
#include <string_view>

class CoreGameManager;

namespace telemetry {

class ValueMap;

class EventManager {
public:
    virtual ~EventManager() = default;
    virtual void Init(CoreGameManager* coreGameManager, bool isRelease) = 0;
    virtual const std::string& GetInstallationId() const = 0;
    virtual void EnableTrackingTransparency(bool enable) = 0;
    virtual void SendApplicationStartEvent(int maxLevel) = 0;
    virtual void SendUserStatusEvent(int maxLevel) = 0;
    virtual void SendStartLevelEvent() = 0;
    virtual void SendEndLevelEvent(bool win) = 0;
    virtual void SendFinishAllLevelsEvent() = 0;
    virtual void SendCriticalFramerateEvent(int fps) = 0;
    virtual void SendPerfectActionEvent(std::string_view action) = 0;
    virtual void SendEnterMenuEvent(std::string_view menuName) = 0;
    virtual void SendExitMenuEvent(std::string_view menuName) = 0;
    virtual void SendUiButtonClicked(std::string_view menuName, std::string_view buttonName) = 0;
    virtual void SendResourceSpentEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                        std::string_view reason) = 0;
    virtual void SendResourceAcquiredEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                           std::string_view reason) = 0;
    // `value` may be absent (written as null).
    virtual void SendGenericActionEvent(std::string_view action, std::shared_ptr<const ValueMap> value) = 0;
    virtual void SendAdCouldBeDisplayedEvent() = 0;
};

} // namespace telemetry

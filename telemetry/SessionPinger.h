#pragma once
// The session pinger: tells the maker's session service, every few seconds of game time, that this
// installation is running. Each ping is a bodiless POST; the next one leaves `delayBetweenPing`
// seconds of game time after the previous one has completed (whatever its outcome), so the period
// is the request time plus the delay, and no ping leaves while the time scale is 0. Answers and
// failures are ignored; nothing is retried early.
//
// Ping headers, exactly these and in this order:
//   X-Installation-Id: <installation identifier>
//   X-Server-App-Key:  <xAppId>
//   X-Device-Type:     android | ios
//   X-App-Version:     <the application's version>
//   X-Sdk-Version:     <platform word>-1.00.00

#include "telemetry/DeviceManager.h"
#include "telemetry/TextArg.h"

#include "core/RoutineLauncher.h"
#include "engine/net/HttpClient.h"
#include "engine/routine/Routine.h"

#include <string>

namespace telemetry {

class SessionPinger {
public:
    virtual ~SessionPinger() = default;
    virtual void StartPing() = 0;
    virtual void StopPing() = 0;
};

class SessionPingerImpl final : public SessionPinger {
public:
    // The kit version in X-Sdk-Version, after the platform word.
    static constexpr const char* SdkKitVersion = "1.00.00";
    // The platform word when the deployment gives none (the settings file's sessionPing.sdkPlatform).
    static constexpr const char* DefaultSdkPlatform = "cpp";
    static constexpr int DefaultPingDelay = 10;

    // The launcher, identifier, URL and application key must be present ("Object is null"); the
    // launcher must outlive the pinger.
    SessionPingerImpl(RoutineLauncher* routineLauncher, TextArg installationId, TextArg serviceUrl,
                      TextArg xAppId, DeviceTarget deviceTarget, int delayBetweenPing,
                      std::string sdkPlatform = DefaultSdkPlatform);
    ~SessionPingerImpl() override;
    SessionPingerImpl(const SessionPingerImpl&) = delete;
    SessionPingerImpl& operator=(const SessionPingerImpl&) = delete;

    // Restarts the loop: its first ping leaves now.
    void StartPing() override;
    // Stops the loop (a ping in flight is abandoned).
    void StopPing() override;

    // A ready, unsent ping. Throws std::out_of_range for a device target without a device type.
    engine::net::HttpRequest CreatePingRequest() const;
    // "android" or "ios"; NotSupported (or a value outside the enumeration) throws std::out_of_range.
    std::string GetDeviceType() const;
    // The X-Sdk-Version text.
    std::string SdkVersion() const { return _sdkPlatform + "-" + SdkKitVersion; }

    // Pings sent since construction (for tools and tests).
    int PingsSent() const { return _pingsSent; }

private:
    engine::Routine PingRoutine();

    RoutineLauncher* _routineLauncher;
    std::string _installationId;
    std::string _serviceUrl;
    std::string _xAppId;
    DeviceTarget _deviceTarget;
    int _delayBetweenPing; // seconds of game time after each completed ping
    std::string _sdkPlatform;
    engine::RoutineHandle _pingRoutine; // the running loop, if any
    int _pingsSent = 0;
};

} // namespace telemetry

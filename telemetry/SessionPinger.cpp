/*
 * Posts a ping to the session service in an endless loop run by the routine launcher. StartPing
 * hands PingRoutine to the launcher and keeps the handle, through which StopPing and the
 * destructor end the loop. The loop builds a fresh request for each ping, so the fields set at
 * construction are read again every time.
 */
#include "telemetry/SessionPinger.h"

#include "telemetry/Precondition.h"
#include "telemetry/Query.h"

#include "engine/base/Application.h"

#include <stdexcept>

namespace telemetry {

SessionPingerImpl::SessionPingerImpl(RoutineLauncher* routineLauncher, TextArg installationId,
                                     TextArg serviceUrl, TextArg xAppId, DeviceTarget deviceTarget,
                                     int delayBetweenPing, std::string sdkPlatform)
    : _routineLauncher(routineLauncher), _deviceTarget(deviceTarget), _delayBetweenPing(delayBetweenPing),
      _sdkPlatform(std::move(sdkPlatform)) {
    // The checks come before the copies below. The copies are needed because a TextArg only views
    // the caller's text, while the loop reads these strings long after the constructor has
    // returned.
    Precondition::CheckNotNull(routineLauncher);
    Precondition::CheckNotNull(installationId);
    Precondition::CheckNotNull(serviceUrl);
    Precondition::CheckNotNull(xAppId);
    _installationId = std::string(installationId.View());
    _serviceUrl = std::string(serviceUrl.View());
    _xAppId = std::string(xAppId.View());
}

SessionPingerImpl::~SessionPingerImpl() {
    // The loop runs on the launcher and uses this pinger: it must not outlive it. Stopped directly,
    // as the launcher may already be going away itself.
    engine::StopRoutine(_pingRoutine);
}

void SessionPingerImpl::StartPing() {
    // Ends a loop that is already running, so a second call replaces it instead of adding another
    // that pings in parallel.
    StopPing();
    _pingRoutine = _routineLauncher->StartRoutineTask(PingRoutine());
}

void SessionPingerImpl::StopPing() {
    if (_pingRoutine.IsRunning()) {
        _routineLauncher->StopRoutineTask(_pingRoutine);
    }
}

std::string SessionPingerImpl::GetDeviceType() const {
    switch (_deviceTarget) {
    case DeviceTarget::Android:
        return "android";
    case DeviceTarget::Ios:
        return "ios";
    case DeviceTarget::NotSupported:
        break;
    }
    throw std::out_of_range("deviceTarget: " + std::to_string(static_cast<int>(_deviceTarget)) +
                            " has no device type");
}

engine::net::HttpRequest SessionPingerImpl::CreatePingRequest() const {
    engine::net::HttpRequest request;
    request.method = engine::net::HttpMethod::Post;
    request.url = _serviceUrl;
    request.headers = {
        {"X-Installation-Id", _installationId}, {"X-Server-App-Key", _xAppId},
        {"X-Device-Type", GetDeviceType()},     {"X-App-Version", engine::Application::Version()},
        {"X-Sdk-Version", SdkVersion()},
    };
    return request;
}

engine::Routine SessionPingerImpl::PingRoutine() {
    for (;;) {
        {
            // The inner block destroys the finished query before the delay starts. Building the
            // request can throw for an unsupported device target, in which case the counter below
            // is not raised.
            detail::QueryInFlight ping(CreatePingRequest());
            ++_pingsSent;
            co_await engine::WaitUntil([&ping] { return ping.IsDone(); });
        }
        co_await engine::WaitForSeconds{static_cast<float>(_delayBetweenPing)};
    }
}

} // namespace telemetry

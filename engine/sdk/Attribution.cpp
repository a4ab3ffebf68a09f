/*
 * Records each call with its full values while the log gets masked ones. InitSDK must come before
 * Start, because Start checks the flag it sets; only a successful Start makes GetDeviceIdentifier
 * return the identifier.
 */
#include "engine/sdk/Attribution.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/sdk/Mask.h"

#include <chrono>

namespace engine::sdk {

namespace {
Attribution* g_installed = nullptr;
} // namespace

DesktopAttribution::DesktopAttribution(std::string deviceIdentifier)
    : _deviceIdentifier(std::move(deviceIdentifier)) {}

void DesktopAttribution::SetIsDebug(bool isDebug) {
    _calls.push_back(std::string("SetIsDebug(") + (isDebug ? "true" : "false") + ")");
    Log::Info(std::string("[Attribution] debug ") + (isDebug ? "on" : "off"));
}

void DesktopAttribution::InitSDK(std::string_view devKey, std::string_view appId) {
    _devKey = std::string(devKey);
    _initialized = true;
    _calls.push_back("InitSDK(" + std::string(devKey) + ", " + std::string(appId) + ")");
    Log::Info("[Attribution] init with developer key " + Mask(devKey) + " and application id " + Mask(appId));
}

void DesktopAttribution::SetCustomerUserId(std::string_view userId) {
    _customerUserId = std::string(userId);
    _calls.push_back("SetCustomerUserId(" + std::string(userId) + ")");
    Log::Info("[Attribution] customer user id " + Mask(userId));
}

void DesktopAttribution::Start() {
    // Recorded before the check, so a refused start also appears in Calls().
    _calls.push_back("Start()");
    if (!_initialized) {
        Log::Warning("[Attribution] start before init: not started");
        // _started is left as it was, so calling InitSDK and then Start again still works.
        return;
    }
    // An identifier given to the constructor or made by an earlier start is kept, so repeated
    // starts do not change it.
    if (_deviceIdentifier.empty()) {
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        Random random = Random::FromTime();
        // The lower bound rules out numbers shorter than seven digits. A result could be
        // 1700000000000-4821937, which the log shows as ***1937.
        _deviceIdentifier = std::to_string(millis) + "-" + std::to_string(random.NextInt(1000000, 10000000));
    }
    _started = true;
    Log::Info("[Attribution] started; device identifier " + Mask(_deviceIdentifier));
}

Attribution& GetAttribution() {
    static DesktopAttribution desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void SetAttribution(Attribution* sdk) {
    g_installed = sdk;
}

} // namespace engine::sdk

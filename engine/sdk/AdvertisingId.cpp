/*
 * Queues identifier requests and answers them in a batch when DispatchAnswers runs, so a request
 * never calls back before it returns. Each callback receives the one answer built in the
 * constructor.
 */
#include "engine/sdk/AdvertisingId.h"

#include "engine/base/Log.h"
#include "engine/sdk/Mask.h"

namespace engine::sdk {

namespace {
AdvertisingIdSource* g_installed = nullptr;
} // namespace

DesktopAdvertisingId::DesktopAdvertisingId(std::optional<std::string> identifier, bool trackingEnabled) {
    _answer.identifier = std::move(identifier);
    _answer.trackingEnabled = trackingEnabled;
    // Only an absent identifier is an error; an empty string counts as present.
    if (!_answer.identifier) {
        _answer.error = "no advertising identifier on this device";
    }
}

void DesktopAdvertisingId::RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback) {
    ++_requests;
    Log::Info("[AdvertisingId] identifier requested");
    _waiting.push_back(std::move(callback));
}

void DesktopAdvertisingId::DispatchAnswers() {
    if (_waiting.empty()) {
        return;
    }
    // Callbacks may ask again; those requests are answered at the next dispatch.
    std::vector<AdvertisingIdCallback> answering;
    // Emptying the member first keeps the loop valid: a callback that asks again appends to
    // _waiting, not to the vector being walked.
    answering.swap(_waiting);
    for (AdvertisingIdCallback& callback : answering) {
        Log::Info("[AdvertisingId] answered " + (_answer.identifier ? Mask(*_answer.identifier) : "none"));
        // An empty std::function would throw when called, so it is skipped.
        if (callback) {
            callback(_answer);
        }
    }
}

AdvertisingIdSource& GetAdvertisingIdSource() {
    static DesktopAdvertisingId desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void SetAdvertisingIdSource(AdvertisingIdSource* source) {
    g_installed = source;
}

void DispatchCallbacks() {
    GetAdvertisingIdSource().DispatchAnswers();
}

} // namespace engine::sdk

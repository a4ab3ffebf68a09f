/*
 * Leaves the prompt request empty and hands a reported status to the stored completion callback at
 * most once.
 */
#include "telemetry/AppTrackingTransparency.h"

namespace telemetry {

void AppTrackingTransparency::RequestAppTransparencyTracking(RequestCallback /*requestSentCallback*/,
                                                             CompleteCallback /*requestCompleteCallback*/) {}

void AppTrackingTransparency::ATTrequestCallback(int result) {
    // Moved out and cleared before the call, so the callback can itself store a new one.
    CompleteCallback callback = std::move(_requestCompleteCallback);
    _requestCompleteCallback = nullptr;
    if (callback) {
        callback(static_cast<AuthorizationStatus>(result));
    }
}

} // namespace telemetry

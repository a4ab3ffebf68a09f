#pragma once
// The tracking-authorisation prompt of platforms that have one. This platform has none: nothing
// here does anything visible, and a stored completion callback is only called by
// ATTrequestCallback, the way the operating system would report back.

#include <functional>

namespace telemetry {

class AppTrackingTransparency {
public:
    enum class AuthorizationStatus { NOT_DETERMINED = 0, RESTRICTED = 1, DENIED = 2, AUTHORIZED = 3 };
    // What the operating system's prompt reports back through: the status as an integer.
    using AppTrackingTransparencyCallback = void (*)(int status);
    using RequestCallback = std::function<void()>;
    using CompleteCallback = std::function<void(AuthorizationStatus)>;

    static inline bool ForceRequestTracking = false;
    static constexpr const char* FirstSessionFlagName = "att_first_session";

    static void HandleAttributionStart() {}
    static bool ShouldWaitForATTAuthorization() { return false; }
    // Does nothing here; neither callback is called.
    static void RequestAppTransparencyTracking(RequestCallback requestSentCallback,
                                               CompleteCallback requestCompleteCallback);
    // Calls the stored completion callback, if any, with `result` as the status, then clears it.
    static void ATTrequestCallback(int result);
    static bool IsOsVersionAtLeast(int /*majorVersion*/, int /*minorVersion*/) { return false; }

    // Stores the completion callback that ATTrequestCallback reports to (platforms with a prompt).
    static void SetRequestCompleteCallback(CompleteCallback callback) {
        _requestCompleteCallback = std::move(callback);
    }

private:
    static inline CompleteCallback _requestCompleteCallback;
};

} // namespace telemetry

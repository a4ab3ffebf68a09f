#pragma once
// The advertising identifier of the device, asked of the platform once per process: the first
// answer is kept and handed at once to later callers. The answer arrives on the main thread,
// between frames. It is an identifier: never logged.

#include <functional>
#include <optional>
#include <string>

namespace telemetry {

class AdvertisingIdUtils {
public:
    using Callback = std::function<void(const std::optional<std::string>& advertisingId)>;

    // When an identifier is known, calls `callback` with it now. Otherwise starts the platform's
    // request; its answer (whatever it is, also empty or absent) is kept and given to `callback`.
    // Two calls made before the first answer each start a request.
    static void GetAsyncAdvertisingId(Callback callback);

    // The identifier kept from the platform's answer; absent before any answer (or when it had none).
    static const std::optional<std::string>& AdvertisingId() { return _advertisingId; }
    // Forgets the kept identifier, as a new process would (tests).
    static void ResetForTests() { _advertisingId.reset(); }

private:
    static inline std::optional<std::string> _advertisingId;
};

} // namespace telemetry

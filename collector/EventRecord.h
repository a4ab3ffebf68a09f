#pragma once
// One event as the kit posts it, and the facts of the request it came with. The kit writes every
// event as a flat JSON object: the texts "event_type", "value", "installation_id", "vendor_id" and
// "apps_flyer_id", the flag "online" and the integer "local_ts_millis"; hooks of a game may add
// more texts, flags or integers, which are kept as they came ("extra", a JSON object).

#include <cstdint>
#include <optional>
#include <string>

namespace collector {

struct EventRecord {
    std::string eventType;
    std::string value;
    std::string installationId;
    std::int64_t localTsMillis = 0;
    std::optional<std::string> vendorId;
    std::optional<std::string> appsFlyerId;
    std::optional<bool> online;
    std::string extra; // compact JSON object of the other fields; empty when there are none

    // Read from `value` when it is a JSON object (the catalogue's events); absent otherwise.
    std::optional<std::string> appKey;
    std::optional<std::int64_t> levelId;
    std::optional<bool> win;
    std::optional<double> levelTime;
    std::optional<std::int64_t> fps;

    // From the request.
    std::int64_t receivedMillis = 0;
    std::string appVersion;
    std::string deviceType;
};

// A session ping: a bodiless POST whose headers name the installation.
struct PingRecord {
    std::int64_t receivedMillis = 0;
    std::string installationId;
    std::string deviceType;
    std::string appVersion;
    std::string sdkVersion;
};

} // namespace collector

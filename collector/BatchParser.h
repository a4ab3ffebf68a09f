#pragma once
// Reads a posted batch, {"events":[{...},...]}, into records. A batch is taken whole or not at
// all: one malformed event makes the body one that can never be stored, and the kit is then told
// so (400) rather than asked to send it again.

#include "collector/EventRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace collector {

struct BatchParseResult {
    std::vector<EventRecord> events;
    std::string error; // empty when the batch is valid
};

// `receivedMillis`, `appVersion` and `deviceType` are copied into every record.
BatchParseResult ParseBatch(std::string_view body, std::int64_t receivedMillis, const std::string& appVersion,
                            const std::string& deviceType);

} // namespace collector

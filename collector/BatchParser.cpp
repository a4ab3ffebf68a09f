/*
 * Parses a posted JSON body into event records, one per element of its events list. ParseBatch
 * checks the outer shape, ReadEvent checks and copies each event's fields, and ReadValueFacts then
 * looks inside the value text for a few figures. Problems travel back as text, with an empty text
 * for success, and the first bad event empties the result.
 */
#include "collector/BatchParser.h"

#include <nlohmann/json.hpp>

namespace collector {

namespace {

using Json = nlohmann::json;

// The facts the dashboard reads out of a catalogue value such as
// {"app_key":"demo_prototype_app","levelId":3,"win":true,"level_time":42.0}.
void ReadValueFacts(EventRecord& record) {
    // Facts are optional: a value that is plain text or broken JSON, or has a field of another
    // type, does not fail the event; the fact is just left unset. So "levelId":"3" gives no level.
    if (record.value.empty() || record.value.front() != '{') {
        return;
    }
    const Json value = Json::parse(record.value, nullptr, false);
    if (!value.is_object()) {
        return;
    }
    if (auto it = value.find("app_key"); it != value.end() && it->is_string()) {
        record.appKey = it->get<std::string>();
    }
    if (auto it = value.find("levelId"); it != value.end() && it->is_number_integer()) {
        record.levelId = it->get<std::int64_t>();
    }
    if (auto it = value.find("win"); it != value.end() && it->is_boolean()) {
        record.win = it->get<bool>();
    }
    if (auto it = value.find("level_time"); it != value.end() && it->is_number()) {
        record.levelTime = it->get<double>();
    }
    if (auto it = value.find("fps"); it != value.end() && it->is_number_integer()) {
        record.fps = it->get<std::int64_t>();
    }
}

std::string ReadEvent(const Json& event, EventRecord& record) {
    if (!event.is_object()) {
        return "is not an object";
    }
    Json extra = Json::object();
    // These tell a missing field from an empty or zero one: an empty value and a time of 0 are
    // accepted.
    bool hasType = false, hasValue = false, hasInstallation = false, hasTime = false;
    for (const auto& [name, field] : event.items()) {
        const bool isText = field.is_string();
        if (name == "event_type" || name == "value" || name == "installation_id" || name == "vendor_id" ||
            name == "apps_flyer_id") {
            if (!isText) {
                return "\"" + name + "\" must be a text";
            }
            std::string text = field.get<std::string>();
            // JSON can carry this character as an escape, but a PostgreSQL text column cannot hold
            // it.
            if (text.find('\0') != std::string::npos) {
                return "\"" + name + "\" holds a NUL character";
            }
            if (name == "event_type") {
                record.eventType = std::move(text);
                hasType = true;
            } else if (name == "value") {
                record.value = std::move(text);
                hasValue = true;
            } else if (name == "installation_id") {
                record.installationId = std::move(text);
                hasInstallation = true;
            } else if (name == "vendor_id") {
                record.vendorId = std::move(text);
            } else {
                record.appsFlyerId = std::move(text);
            }
        } else if (name == "online") {
            if (!field.is_boolean()) {
                return "\"online\" must be true or false";
            }
            record.online = field.get<bool>();
        } else if (name == "local_ts_millis") {
            if (!field.is_number_integer()) {
                return "\"local_ts_millis\" must be an integer";
            }
            record.localTsMillis = field.get<std::int64_t>();
            // An unknown name is kept in extra, so a new field needs no change here; a null, a
            // fraction, a list or an object refuses the event.
            hasTime = true;
        } else if (field.is_string() || field.is_boolean() || field.is_number_integer()) {
            extra[name] = field;
        } else {
            return "field \"" + name + "\" must be a text, a flag or an integer";
        }
    }
    if (!hasType || record.eventType.empty()) {
        return "has no \"event_type\"";
    }
    if (!hasValue) {
        return "has no \"value\"";
    }
    if (!hasInstallation || record.installationId.empty()) {
        return "has no \"installation_id\"";
    }
    if (!hasTime) {
        return "has no \"local_ts_millis\"";
    }
    if (!extra.empty()) {
        record.extra = extra.dump();
    }
    // Runs after the loop because it reads record.value, which is filled wherever the field
    // happens to stand in the event.
    ReadValueFacts(record);
    return {};
}

} // namespace

BatchParseResult ParseBatch(std::string_view body, std::int64_t receivedMillis, const std::string& appVersion,
                            const std::string& deviceType) {
    BatchParseResult result;
    // With exceptions turned off, a syntax error comes back as a discarded value instead of a
    // throw.
    const Json root = Json::parse(body.begin(), body.end(), nullptr, false);
    if (root.is_discarded()) {
        result.error = "the body is not JSON";
        return result;
    }
    // An empty events list passes and gives no records and no error.
    if (!root.is_object() || !root.contains("events") || !root.at("events").is_array()) {
        result.error = "the body is not a batch ({\"events\":[...]})";
        return result;
    }
    const Json& events = root.at("events");
    result.events.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EventRecord record;
        record.receivedMillis = receivedMillis;
        record.appVersion = appVersion;
        record.deviceType = deviceType;
        // Positions count from 0, so a bad second event is reported as event 1. The records
        // already read are dropped, so a caller cannot store part of a batch.
        if (std::string problem = ReadEvent(events[i], record); !problem.empty()) {
            result.events.clear();
            result.error = "event " + std::to_string(i) + " " + problem;
            return result;
        }
        result.events.push_back(std::move(record));
    }
    return result;
}

} // namespace collector

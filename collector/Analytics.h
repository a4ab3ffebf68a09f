#pragma once
// The dashboard's figures, read from a store with portable SQL (the same statements run on SQLite
// and PostgreSQL): the level funnel, sessions from the pings, daily installs and retention, events
// per type over time, critical frame-rate reports, ad opportunities, the latest events, and the
// raw events for export. Days are UTC days of the device's time stamp (pings: of their arrival).

#include "collector/EventStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace collector {

struct Filter {
    std::optional<std::int64_t> fromMillis; // inclusive
    std::optional<std::int64_t> toMillis;   // exclusive
    std::optional<std::string> appVersion;
};

// Pings of one installation further apart than this start a new session.
constexpr std::int64_t kSessionGapMillis = 60'000;
constexpr std::int64_t kDayMillis = 86'400'000;

class Analytics {
public:
    explicit Analytics(EventStore& store) : _store(store) {}

    // [{level, started, completed, completion_rate, median_level_time_s, stopped}] by level; started
    // and completed count installations; stopped: installations whose furthest level is this one,
    // not completed.
    nlohmann::json Funnel(const Filter& filter);
    // {sessions, median_length_s, mean_length_s, installations, by_day:[{day, sessions,
    // median_length_s}], recent:[{installation_id, start_ms, length_s, pings, app_version}]}
    nlohmann::json Sessions(const Filter& filter);
    // [{day, installs, d1_retained, d1_rate, d7_retained, d7_rate}]; a rate is null until its day
    // has come (`nowMillis`).
    nlohmann::json Retention(const Filter& filter, std::int64_t nowMillis);
    // {bucket_ms, points:[{t_ms, event_type, count}]}: hours for a range of three days or less.
    nlohmann::json EventsByType(const Filter& filter, std::int64_t nowMillis);
    // [{level, reports, min_fps, mean_fps}]
    nlohmann::json Framerate(const Filter& filter);
    // [{day, opportunities, installations}]
    nlohmann::json Ads(const Filter& filter);
    // {events, installations, pings}
    nlohmann::json Totals(const Filter& filter);
    // The latest `limit` events, newest first, every field.
    nlohmann::json Recent(const Filter& filter, int limit);
    // The app versions seen, for the filter.
    nlohmann::json Versions();

    // The stored fields of the raw events, in the order of ExportColumns: the events after the one
    // whose id is `afterId`, oldest first, at most `limit`.
    static const std::vector<std::string>& ExportColumns();
    std::vector<SqlRow> ExportPage(const Filter& filter, std::int64_t afterId, std::int64_t limit);

private:
    EventStore& _store;
};

// "2027-01-02" for a day number (days since 1970-01-01).
std::string DayText(std::int64_t day);
// The day number of "YYYY-MM-DD"; nullopt when the text is not such a date.
std::optional<std::int64_t> ParseDay(const std::string& text);

} // namespace collector

/*
 * Turns stored events and pings into JSON figures for a dashboard, and into pages of raw rows for
 * an export. SQL does the filtering and counting; medians, sessions and cohorts are worked out
 * here from the rows it returns. Where turns a filter into conditions and appends their values to
 * the parameter list, so placeholders and parameters must stay in the same order. Nothing is kept
 * between calls except the reference to the store, which must outlive the object.
 */
#include "collector/Analytics.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace collector {

namespace {

using Json = nlohmann::json;

// " AND <time> >= ? AND <time> < ? AND app_version = ?", for each bound the filter has.
std::string Where(const Filter& filter, const char* timeColumn, std::vector<SqlValue>& params,
                  const char* table = "") {
    // The text opens with AND, so the statement must already have a condition, if only WHERE 1 =
    // 1. Filter values travel as parameters; timeColumn and table are pasted into the SQL and must
    // be fixed names.
    std::string sql;
    if (filter.fromMillis) {
        sql += std::string(" AND ") + table + timeColumn + " >= ?";
        params.emplace_back(*filter.fromMillis);
    }
    if (filter.toMillis) {
        sql += std::string(" AND ") + table + timeColumn + " < ?";
        params.emplace_back(*filter.toMillis);
    }
    if (filter.appVersion) {
        sql += std::string(" AND ") + table + "app_version = ?";
        params.emplace_back(*filter.appVersion);
    }
    return sql;
}

// Sorts the caller's list in place: 9, 1, 4, 2 becomes 1, 2, 4, 9 and gives (2 + 4) / 2 = 3. The
// list must not be empty, since n / 2 - 1 would wrap round and index far outside it.
double Median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

Json OrNull(const std::vector<double>& values, double value) {
    return values.empty() ? Json(nullptr) : Json(value);
}

// Floor division: days before 1970 are negative.
std::int64_t DayOf(std::int64_t millis) {
    // Plain division would put -1 ms on day 0; here it gives -((1 + 86399999) / 86400000) = -1,
    // and -86400001 gives -2.
    return millis >= 0 ? millis / kDayMillis : -((-millis + kDayMillis - 1) / kDayMillis);
}

} // namespace

std::string DayText(std::int64_t day) {
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::optional<std::int64_t> ParseDay(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    // tail catches leftovers: "2027-1-023" has ten characters too, but its final 3 lands in tail,
    // the count becomes 4 and the text is refused.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

// The first query decides which levels appear; the other two only add times and stops, so a level
// they lack still shows, with a null median or 0 stopped.
Json Analytics::Funnel(const Filter& filter) {
    std::vector<SqlValue> params;
    const std::string where = Where(filter, "local_ts_millis", params);
    // CASE gives null for the other rows and COUNT(DISTINCT) skips nulls, so an installation that
    // replays a level counts once.
    const auto counts = _store.Select(
        "SELECT level_id,"
        " COUNT(DISTINCT CASE WHEN event_type = 'start_level' THEN installation_id END),"
        " COUNT(DISTINCT CASE WHEN event_type = 'end_level' AND win = 1 THEN installation_id END)"
        " FROM events WHERE level_id IS NOT NULL AND event_type IN ('start_level', 'end_level')" +
            where + " GROUP BY level_id ORDER BY level_id",
        params);

    std::map<std::int64_t, std::vector<double>> times;
    // Takes every win that has a time, so a player who wins a level twice adds two times to its
    // median.
    for (const SqlRow& r :
         _store.Select("SELECT level_id, level_time FROM events WHERE event_type = 'end_level'"
                       " AND win = 1 AND level_id IS NOT NULL AND level_time IS NOT NULL" +
                           where,
                       params)) {
        times[AsInt(r[0])].push_back(AsDouble(r[1]));
    }

    // The furthest level each installation started, unless it completed that level too.
    std::vector<SqlValue> stoppedParams;
    // Both calls append to stoppedParams, which then holds the filter values twice; outer comes
    // first because its placeholders do.
    const std::string outer = Where(filter, "local_ts_millis", stoppedParams);
    const std::string inner = Where(filter, "local_ts_millis", stoppedParams, "e.");
    std::map<std::int64_t, std::int64_t> stopped;
    // An installation that started levels 3, 5 and 7 has top 7: it counts under 7 if it has no win
    // there, and nowhere if it has, whatever happened on 3 and 5.
    for (const SqlRow& r : _store.Select(
             "SELECT furthest.top, COUNT(*) FROM (SELECT installation_id, MAX(level_id) AS top FROM events"
             " WHERE event_type = 'start_level' AND level_id IS NOT NULL" +
                 outer +
                 " GROUP BY installation_id) furthest WHERE NOT EXISTS (SELECT 1 FROM events e"
                 " WHERE e.installation_id = furthest.installation_id AND e.event_type = 'end_level'"
                 " AND e.win = 1 AND e.level_id = furthest.top" +
                 inner + ") GROUP BY furthest.top",
             stoppedParams)) {
        stopped[AsInt(r[0])] = AsInt(r[1]);
    }

    Json out = Json::array();
    for (const SqlRow& r : counts) {
        const std::int64_t level = AsInt(r[0]);
        const std::int64_t started = AsInt(r[1]);
        const std::int64_t completed = AsInt(r[2]);
        std::vector<double>& levelTimes = times[level];
        const double median = levelTimes.empty() ? 0.0 : Median(levelTimes);
        out.push_back({{"level", level},
                       {"started", started},
                       {"completed", completed},
                       {"completion_rate",
                        started > 0 ? Json(static_cast<double>(completed) / static_cast<double>(started))
                                    : Json(nullptr)},
                       {"median_level_time_s", OrNull(levelTimes, median)},
                       {"stopped", stopped.count(level) ? stopped[level] : 0}});
    }
    return out;
}

// Only pings inside the filter are read, so a session that crosses the start of the range begins
// at its first ping within it.
Json Analytics::Sessions(const Filter& filter) {
    std::vector<SqlValue> params;
    // The order lets the loop below compare a ping with the last session only: pings of one
    // installation are adjacent and their times do not go back.
    const auto pings =
        _store.Select("SELECT installation_id, received_ms, app_version FROM pings WHERE 1 = 1" +
                          Where(filter, "received_ms", params) + " ORDER BY installation_id, received_ms",
                      params);
    struct Session {
        std::string installation;
        std::int64_t start = 0, end = 0, pings = 0;
        std::string appVersion;
    };
    std::vector<Session> sessions;
    for (const SqlRow& r : pings) {
        std::string installation = AsText(r[0]);
        const std::int64_t at = AsInt(r[1]);
        // The gap runs from the previous ping, not from the session's start. Pings at 0, 50 and
        // 110 s make one session, as a gap of exactly 60 s does not split; the next at 171 s opens
        // another.
        if (sessions.empty() || sessions.back().installation != installation ||
            at - sessions.back().end > kSessionGapMillis) {
            // Starts with 0 pings because the lines below count this one too. A session of one
            // ping has length 0.
            sessions.push_back({std::move(installation), at, at, 0, AsText(r[2])});
        }
        sessions.back().end = at;
        ++sessions.back().pings;
    }
    std::vector<double> lengths;
    std::map<std::int64_t, std::vector<double>> byDay;
    std::set<std::string> installations;
    for (const Session& s : sessions) {
        const double length = static_cast<double>(s.end - s.start) / 1000.0;
        lengths.push_back(length);
        byDay[DayOf(s.start)].push_back(length);
        installations.insert(s.installation);
    }
    Json days = Json::array();
    for (auto& [day, dayLengths] : byDay) {
        const std::size_t count = dayLengths.size();
        days.push_back({{"day", DayText(day)}, {"sessions", count}, {"median_length_s", Median(dayLengths)}});
    }
    std::sort(sessions.begin(), sessions.end(),
              [](const Session& a, const Session& b) { return a.start > b.start; });
    Json recent = Json::array();
    for (std::size_t i = 0; i < sessions.size() && i < 20; ++i) {
        const Session& s = sessions[i];
        recent.push_back({{"installation_id", s.installation},
                          {"start_ms", s.start},
                          {"length_s", static_cast<double>(s.end - s.start) / 1000.0},
                          {"pings", s.pings},
                          {"app_version", s.appVersion}});
    }
    double mean = 0.0;
    for (double l : lengths) {
        mean += l;
    }
    const std::size_t count = lengths.size();
    return {{"sessions", count},
            {"installations", installations.size()},
            {"median_length_s", lengths.empty() ? Json(nullptr) : Json(Median(lengths))},
            {"mean_length_s", lengths.empty() ? Json(nullptr) : Json(mean / static_cast<double>(count))},
            {"by_day", days},
            {"recent", recent}};
}

// The first day can only be found in the whole history, so the SQL gets the version but not the
// dates; with them, an old installation would look new at the start of the range.
Json Analytics::Retention(const Filter& filter, std::int64_t nowMillis) {
    // Cohorts by the first day an installation was seen at all; the date range picks cohorts.
    Filter versionOnly;
    versionOnly.appVersion = filter.appVersion;
    std::vector<SqlValue> params;
    const auto rows = _store.Select("SELECT DISTINCT installation_id, local_ts_millis / 86400000 FROM events"
                                    " WHERE local_ts_millis >= 0" +
                                        Where(versionOnly, "local_ts_millis", params),
                                    params);
    std::map<std::string, std::set<std::int64_t>> activeDays;
    for (const SqlRow& r : rows) {
        activeDays[AsText(r[0])].insert(AsInt(r[1]));
    }
    struct Cohort {
        std::int64_t installs = 0, d1 = 0, d7 = 0;
    };
    std::map<std::int64_t, Cohort> cohorts;
    for (const auto& [installation, days] : activeDays) {
        const std::int64_t first = *days.begin();
        Cohort& c = cohorts[first];
        ++c.installs;
        // Looks for activity on that exact day: days 100, 101 and 107 count for both figures,
        // while 100, 103 and 108 count for neither.
        c.d1 += days.count(first + 1) ? 1 : 0;
        c.d7 += days.count(first + 7) ? 1 : 0;
    }
    const std::int64_t today = DayOf(nowMillis);
    Json out = Json::array();
    for (const auto& [day, c] : cohorts) {
        if ((filter.fromMillis && day < DayOf(*filter.fromMillis)) ||
            (filter.toMillis && day * kDayMillis >= *filter.toMillis)) {
            continue;
        }
        // For the cohort of day 100 on day 105, d1 has a rate because 101 has come, and d7 is null
        // because 107 has not. installs is at least 1, as a cohort is created only when one is
        // counted.
        const auto rate = [&](std::int64_t retained, int after) {
            return day + after > today
                       ? Json(nullptr)
                       : Json(static_cast<double>(retained) / static_cast<double>(c.installs));
        };
        out.push_back({{"day", DayText(day)},
                       {"installs", c.installs},
                       {"d1_retained", c.d1},
                       {"d1_rate", rate(c.d1, 1)},
                       {"d7_retained", c.d7},
                       {"d7_rate", rate(c.d7, 7)}});
    }
    return out;
}

Json Analytics::EventsByType(const Filter& filter, std::int64_t nowMillis) {
    const std::int64_t from = filter.fromMillis.value_or(nowMillis - 3 * kDayMillis);
    const std::int64_t to = filter.toMillis.value_or(nowMillis);
    // Exactly three days still gives hours. The end used here only chooses the bucket: without a
    // toMillis the query has no upper bound, so events stamped later than nowMillis are included.
    const std::int64_t bucket = to - from <= 3 * kDayMillis ? 3'600'000 : kDayMillis;
    Filter bounded = filter;
    bounded.fromMillis = from;
    // Parameters follow the placeholders in the text: the bucket of the SELECT, the filter values,
    // then the bucket of the GROUP BY.
    std::vector<SqlValue> params{bucket};
    const std::string where = Where(bounded, "local_ts_millis", params);
    params.push_back(bucket);
    const auto rows = _store.Select("SELECT local_ts_millis / ?, event_type, COUNT(*) FROM events"
                                    " WHERE local_ts_millis >= 0" +
                                        where + " GROUP BY local_ts_millis / ?, event_type ORDER BY 1, 2",
                                    params);
    Json points = Json::array();
    for (const SqlRow& r : rows) {
        // Multiplying back gives the start of the bucket: with hours, a time of 7500000 has
        // quotient 2 and becomes 7200000.
        points.push_back(
            {{"t_ms", AsInt(r[0]) * bucket}, {"event_type", AsText(r[1])}, {"count", AsInt(r[2])}});
    }
    return {{"bucket_ms", bucket}, {"points", points}};
}

Json Analytics::Framerate(const Filter& filter) {
    std::vector<SqlValue> params;
    // Reports without a level form a group of their own. MIN and AVG skip null fps values and are
    // null when a group has no others.
    const auto rows =
        _store.Select("SELECT level_id, COUNT(*), MIN(fps), AVG(fps) FROM events"
                      " WHERE event_type = 'critical_framerate'" +
                          Where(filter, "local_ts_millis", params) + " GROUP BY level_id ORDER BY level_id",
                      params);
    Json out = Json::array();
    for (const SqlRow& r : rows) {
        out.push_back({{"level", IsNull(r[0]) ? Json(nullptr) : Json(AsInt(r[0]))},
                       {"reports", AsInt(r[1])},
                       {"min_fps", IsNull(r[2]) ? Json(nullptr) : Json(AsInt(r[2]))},
                       {"mean_fps", IsNull(r[3]) ? Json(nullptr) : Json(AsDouble(r[3]))}});
    }
    return out;
}

Json Analytics::Ads(const Filter& filter) {
    std::vector<SqlValue> params;
    const auto rows =
        _store.Select("SELECT local_ts_millis / 86400000, COUNT(*), COUNT(DISTINCT installation_id)"
                      " FROM events WHERE event_type = 'simulate_ad_display' AND local_ts_millis >= 0" +
                          Where(filter, "local_ts_millis", params) + " GROUP BY 1 ORDER BY 1",
                      params);
    Json out = Json::array();
    for (const SqlRow& r : rows) {
        out.push_back(
            {{"day", DayText(AsInt(r[0]))}, {"opportunities", AsInt(r[1])}, {"installations", AsInt(r[2])}});
    }
    return out;
}

Json Analytics::Totals(const Filter& filter) {
    std::vector<SqlValue> params;
    const auto events =
        _store.Select("SELECT COUNT(*), COUNT(DISTINCT installation_id) FROM events WHERE 1 = 1" +
                          Where(filter, "local_ts_millis", params),
                      params);
    std::vector<SqlValue> pingParams;
    const auto pings = _store.Select(
        "SELECT COUNT(*) FROM pings WHERE 1 = 1" + Where(filter, "received_ms", pingParams), pingParams);
    // An aggregate without GROUP BY returns one row even for an empty table, so at(0) finds it.
    // installations counts those seen in events, not those with pings alone.
    return {{"events", AsInt(events.at(0)[0])},
            {"installations", AsInt(events.at(0)[1])},
            {"pings", AsInt(pings.at(0)[0])}};
}

// The SELECT, the JSON names and the CSV header all come from this list, which keeps names and
// values aligned. id must stay first: the export reads column 0 of the last row to know where to
// go on.
const std::vector<std::string>& Analytics::ExportColumns() {
    static const std::vector<std::string> columns = {"id",
                                                     "received_ms",
                                                     "app_version",
                                                     "device_type",
                                                     "event_type",
                                                     "value",
                                                     "installation_id",
                                                     "vendor_id",
                                                     "apps_flyer_id",
                                                     "online",
                                                     "local_ts_millis",
                                                     "extra"};
    return columns;
}

namespace {
std::string ColumnList() {
    std::string list;
    for (const std::string& c : Analytics::ExportColumns()) {
        list += (list.empty() ? "" : ", ") + c;
    }
    return list;
}
} // namespace

Json Analytics::Recent(const Filter& filter, int limit) {
    std::vector<SqlValue> params;
    const std::string where = Where(filter, "local_ts_millis", params);
    params.emplace_back(static_cast<std::int64_t>(limit));
    const auto rows = _store.Select(
        "SELECT " + ColumnList() + " FROM events WHERE 1 = 1" + where + " ORDER BY id DESC LIMIT ?", params);
    Json out = Json::array();
    for (const SqlRow& r : rows) {
        Json event = Json::object();
        // Column c belongs to name c because the SELECT was built from the same list. Null and
        // integers keep their JSON type; other values become text.
        for (std::size_t c = 0; c < r.size(); ++c) {
            const SqlValue& v = r[c];
            if (IsNull(v)) {
                event[ExportColumns()[c]] = nullptr;
            } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
                event[ExportColumns()[c]] = *i;
            } else {
                event[ExportColumns()[c]] = AsText(v);
            }
        }
        out.push_back(std::move(event));
    }
    return out;
}

Json Analytics::Versions() {
    Json out = Json::array();
    for (const SqlRow& r :
         _store.Select("SELECT DISTINCT app_version FROM events ORDER BY app_version", {})) {
        out.push_back(AsText(r[0]));
    }
    return out;
}

// Pages by id, not by offset, so rows added during an export do not shift the pages. The id of a
// page's last row is the afterId of the next; a page shorter than limit is the last.
std::vector<SqlRow> Analytics::ExportPage(const Filter& filter, std::int64_t afterId, std::int64_t limit) {
    std::vector<SqlValue> params{afterId};
    const std::string where = Where(filter, "local_ts_millis", params);
    params.emplace_back(limit);
    return _store.Select(
        "SELECT " + ColumnList() + " FROM events WHERE id > ?" + where + " ORDER BY id LIMIT ?", params);
}

} // namespace collector

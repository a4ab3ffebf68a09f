/*
 * Runs the same GoogleTest cases on whatever store a StoreKind opens. SetUp opens one store for a
 * test, or skips the test when there is none to open. Data goes in by two ways: tests of delivery
 * post JSON through a RunningServer and its client, while tests of the figures build records with
 * Event and hand them to Append, past HTTP. Results are read back from the same store, by SQL or
 * through Analytics. A source file that includes this header has to instantiate the suite with its
 * kinds, and the exact counts need each opening to give an empty store.
 */
#pragma once
// What every store must do, run against each kind (SQLite in tests/collector/intake, PostgreSQL in
// tests/collector/postgres): the kit's batches stored field for field and once however often they
// come, and the dashboard's figures of known events.

#include "CollectorFixture.h"

#include "collector/Analytics.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace collector_test {

struct StoreKind {
    std::string name;
    // The null meant here is the returned pointer, not an empty function: SetUp calls open without
    // testing it, and an empty std::function throws std::bad_function_call.
    std::function<std::unique_ptr<collector::EventStore>()> open; // nullptr: none here
    // Called only after open gave null, so it can report what that attempt found. Thanks to the
    // default, a kind can be brace-initialised with its name and opener alone.
    std::function<std::string()> whyMissing = [] { return std::string("no store of this kind here"); };
};

// Gives the last part of the test's name, so GoogleTest needs it to be non-empty, unique within an
// instantiation and free of spaces and punctuation.
inline std::string PrintStoreKind(const testing::TestParamInfo<StoreKind>& info) {
    return info.param.name;
}

// GoogleTest builds a new fixture for each test and kind. Servers and Analytics objects are locals
// of the test bodies, so they are gone before the fixture releases the store they refer to.
class StoreContract : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        store = GetParam().open();
        if (!store) {
            // A skip in SetUp also keeps the test body from running, which is why the bodies use
            // store without a null check.
            GTEST_SKIP() << GetParam().whyMissing();
        }
    }

    // Events of the catalogue's shape, made directly (so that their times are known).
    static collector::EventRecord
    Event(const std::string& installation, const std::string& type, std::int64_t tsMillis,
          std::optional<std::int64_t> level = std::nullopt, std::optional<bool> win = std::nullopt,
          std::optional<double> levelTime = std::nullopt, const std::string& version = "1.0") {
        collector::EventRecord e;
        e.installationId = installation;
        e.eventType = type;
        e.localTsMillis = tsMillis;
        e.levelId = level;
        e.win = win;
        e.levelTime = levelTime;
        // The text carries level and time but neither win nor level time, so figures about those
        // two must come from the record's own fields. A missing level is written as 0 here, while
        // levelId stays empty. Level 3 at 1000 gives {"levelId":3,"t":1000}.
        e.value =
            "{\"levelId\":" + std::to_string(level.value_or(0)) + ",\"t\":" + std::to_string(tsMillis) + "}";
        e.appVersion = version;
        // Receipt and event time are equal, so a filter by day cuts at the same place whichever of
        // the two a query uses.
        e.receivedMillis = tsMillis;
        return e;
    }

    // Gives the store one batch directly, without a server or writer between. The pointer array
    // refers to the local batch, which lives until the store's Append returns. The outcomes are
    // dropped, so a lost event shows only in the figures a test reads later.
    void Append(std::vector<collector::EventRecord> events, std::vector<collector::PingRecord> pings = {}) {
        collector::IntakeBatch batch{std::move(events), std::move(pings)};
        const collector::IntakeBatch* batches[] = {&batch};
        store->Append(batches);
    }

    std::unique_ptr<collector::EventStore> store;
};

TEST_P(StoreContract, TheKitsBatchIsStoredFieldForField) {
    RunningServer server(*store);
    auto client = server.Client();
    const auto res = client.Post("/ev", KitHeaders(), kWireBatch, "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"stored", 2}, {"duplicates", 0}}));

    // The column numbers below follow this list: 5 is online, 6 the time stamp, 10 the app key, 11
    // the level and 12 win. SQL promises no order without ORDER BY; by id, row 0 has to be the
    // batch's first event.
    const auto rows = store->Select(
        "SELECT event_type, value, installation_id, vendor_id, apps_flyer_id, online, local_ts_millis, extra,"
        " app_version, device_type, app_key, level_id, win FROM events ORDER BY id",
        {});
    ASSERT_EQ(rows.size(), 2u);
    using collector::AsInt;
    using collector::AsText;
    EXPECT_EQ(AsText(rows[0][0]), "start_level");
    // Compared as text, not as parsed JSON, so a store that reorders the keys or writes 845.25 in
    // another form fails.
    EXPECT_EQ(AsText(rows[0][1]),
              "{\"app_key\":\"demo_prototype_app\",\"levelId\":3,\"total_played_game\":12,"
              "\"total_app_time\":845.25,\"total_played_time\":402.5}");
    EXPECT_EQ(AsText(rows[0][2]), "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35");
    EXPECT_EQ(AsText(rows[0][3]), "android-vendor-id");
    EXPECT_EQ(AsText(rows[0][4]), "1690000000000-1234567");
    EXPECT_EQ(AsInt(rows[0][5]), 1);
    EXPECT_EQ(AsInt(rows[0][6]), 1690000123456);
    EXPECT_EQ(AsText(rows[0][7]), "");
    EXPECT_EQ(AsText(rows[0][8]), "1.2.0");
    EXPECT_EQ(AsText(rows[0][9]), "android");
    // The app key and the level are also inside the value's JSON; here they must stand in columns
    // of their own, where SQL can group by them without parsing the text.
    EXPECT_EQ(AsText(rows[0][10]), "demo_prototype_app");
    EXPECT_EQ(AsInt(rows[0][11]), 3);
    // Starting a level has no result yet. A 0 here would read as a lost level, so the column has
    // to be NULL.
    EXPECT_TRUE(collector::IsNull(rows[0][12]));

    EXPECT_EQ(AsText(rows[1][0]), "simulate_ad_display");
    EXPECT_EQ(AsText(rows[1][1]), "");
    EXPECT_EQ(AsInt(rows[1][6]), 1690000124001);
    EXPECT_TRUE(collector::IsNull(rows[1][10])) << "an empty value has no app key";
}

// online and the texts with a column of their own go there; ab_group, beta and seed have none and
// must be gathered in extra instead of being dropped.
TEST_P(StoreContract, FieldsAddedByAHookAreKeptWithTheirTypes) {
    RunningServer server(*store);
    auto client = server.Client();
    const std::string batch =
        R"({"events":[{"event_type":"x","value":"v","installation_id":"i","vendor_id":"android-vendor-id",)"
        R"("apps_flyer_id":"","ab_group":"b","online":false,"beta":true,"local_ts_millis":5,"seed":-42}]})";
    const auto res = client.Post("/ev", KitHeaders(), batch, "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const auto rows = store->Select("SELECT online, extra, apps_flyer_id FROM events", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(collector::AsInt(rows[0][0]), 0);
    // Parsed before it is compared, so the order of the keys is free but their types are not:
    // "true" or "-42" as texts would fail.
    EXPECT_EQ(nlohmann::json::parse(collector::AsText(rows[0][1])),
              (nlohmann::json{{"ab_group", "b"}, {"beta", true}, {"seed", -42}}));
    EXPECT_EQ(collector::AsText(rows[0][2]), "") << "an empty text stays a text, not a missing field";
}

TEST_P(StoreContract, AnEventDeliveredAgainIsStoredOnce) {
    RunningServer server(*store);
    auto client = server.Client();
    ASSERT_EQ(client.Post("/ev", KitHeaders(), kWireBatch, "application/json")->status, 200);
    const auto again = client.Post("/ev", KitHeaders(), kWireBatch, "application/json");
    ASSERT_EQ(again->status, 200) << "a repeat is taken, or the kit would keep sending it";
    // Both events are known by now, so the answer moves the whole count from stored to duplicates
    // and the table keeps its 2 rows.
    EXPECT_EQ(nlohmann::json::parse(again->body), (nlohmann::json{{"stored", 0}, {"duplicates", 2}}));
    EXPECT_EQ(CountRows(*store, "events"), 2);

    // Twice in one batch; and events that differ in one part of their name are both kept.
    const std::string mixed =
        R"({"events":[{"event_type":"a","value":"1","installation_id":"i","local_ts_millis":7},)"
        R"({"event_type":"a","value":"1","installation_id":"i","local_ts_millis":7},)"
        R"({"event_type":"a","value":"2","installation_id":"i","local_ts_millis":7},)"
        R"({"event_type":"b","value":"1","installation_id":"i","local_ts_millis":7},)"
        R"({"event_type":"a","value":"1","installation_id":"j","local_ts_millis":7},)"
        R"({"event_type":"a","value":"1","installation_id":"i","local_ts_millis":8}]})";
    const auto res = client.Post("/ev", KitHeaders(), mixed, "application/json");
    ASSERT_EQ(res->status, 200);
    // Of the six events the second equals the first in type, value, installation and time, so it
    // is the one duplicate. The other four each change just one of these and are new. With the 2
    // rows from before, 5 more make 7.
    EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"stored", 5}, {"duplicates", 1}}));
    EXPECT_EQ(CountRows(*store, "events"), 7);
}

TEST_P(StoreContract, TheFunnelOfKnownEvents) {
    // level -> (installations that start it, of which complete it, their level times)
    struct Row {
        std::int64_t level;
        int started;
        int completed;
        std::vector<double> times;
    };
    const std::vector<Row> table = {
        {1, 10, 8, {30, 40, 50, 60, 10, 20, 70, 80}}, {2, 8, 4, {12, 11, 13, 14}}, {3, 4, 1, {99}}};
    std::vector<collector::EventRecord> events;
    // Raised before each event, so no two share a stamp and none is lost as a duplicate; each end
    // also comes after its start.
    std::int64_t t = 1'700'000'000'000;
    for (const Row& row : table) {
        // Numbering starts at 0 on every level, so the players who go on are those who completed
        // the level before: 0 to 7 complete level 1 and the same eight start level 2.
        for (int p = 0; p < row.started; ++p) {
            const std::string who = "player-" + std::to_string(p);
            events.push_back(Event(who, "start_level", ++t, row.level));
            if (p < row.completed) {
                events.push_back(
                    Event(who, "end_level", ++t, row.level, true, row.times[static_cast<std::size_t>(p)]));
            } else {
                // A lost run has a level time too, and the median must leave it out. Counting the
                // four losses of 5.0 at level 2 would turn its median of 12.5 into 8.
                events.push_back(Event(who, "end_level", ++t, row.level, false, 5.0));
                events.push_back(Event(who, "start_level", ++t, row.level)); // a retry counts once
            }
        }
    }
    Append(std::move(events));

    collector::Analytics analytics(*store);
    const nlohmann::json funnel = analytics.Funnel({});
    // Asserted before the loop, because indexing a const json array past its end is undefined
    // behaviour.
    ASSERT_EQ(funnel.size(), 3u) << funnel.dump();
    // Stopped: installations whose furthest level this is, not completed: 10-8 at level 1, 8-4 at
    // level 2, 4-1 at level 3 (the one that completed level 3 is not stuck there).
    const std::vector<std::tuple<int, int, int, double, double, int>> expected = {
        {1, 10, 8, 0.8, 45.0, 2}, {2, 8, 4, 0.5, 12.5, 4}, {3, 4, 1, 0.25, 99.0, 3}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [level, started, completed, rate, median, stopped] = expected[i];
        EXPECT_EQ(funnel[i]["level"], level);
        EXPECT_EQ(funnel[i]["started"], started) << "level " << level;
        EXPECT_EQ(funnel[i]["completed"], completed) << "level " << level;
        EXPECT_DOUBLE_EQ(funnel[i]["completion_rate"].get<double>(), rate) << "level " << level;
        // With an even number of times the two middle ones are averaged: 40 and 50 give 45 at
        // level 1, 12 and 13 give 12.5 at level 2. Level 3 has the single time 99. The times of
        // level 1 and 2 are listed unsorted, so a median without sorting fails.
        EXPECT_DOUBLE_EQ(funnel[i]["median_level_time_s"].get<double>(), median) << "level " << level;
        EXPECT_EQ(funnel[i]["stopped"], stopped) << "level " << level;
    }
}

TEST_P(StoreContract, FiltersByDayAndVersion) {
    const std::int64_t day = 19'700; // 2023-12-09
    const std::int64_t dayMs = day * collector::kDayMillis;
    // a and b fall on the first day, c 5 ms into the next; b and c share version 2.0. Each filter
    // alone therefore leaves two installations, and both together leave only b.
    Append(
        {Event("a", "start_level", dayMs + 1000, 1, std::nullopt, std::nullopt, "1.0"),
         Event("b", "start_level", dayMs + 2000, 1, std::nullopt, std::nullopt, "2.0"),
         Event("c", "start_level", dayMs + collector::kDayMillis + 5, 1, std::nullopt, std::nullopt, "2.0")});
    collector::Analytics analytics(*store);
    collector::Filter oneDay;
    oneDay.fromMillis = dayMs;
    // The end is the first millisecond of the next day, so the span covers one whole day and c
    // lies just past it.
    oneDay.toMillis = dayMs + collector::kDayMillis;
    EXPECT_EQ(analytics.Funnel(oneDay)[0]["started"], 2);
    collector::Filter version;
    version.appVersion = "2.0";
    EXPECT_EQ(analytics.Funnel(version)[0]["started"], 2);
    version.fromMillis = oneDay.fromMillis;
    version.toMillis = oneDay.toMillis;
    EXPECT_EQ(analytics.Funnel(version)[0]["started"], 1);
    // Two events carry 2.0, yet each version is listed once, in ascending order.
    EXPECT_EQ(analytics.Versions(), (nlohmann::json{"1.0", "2.0"}));
}

TEST_P(StoreContract, SessionsAreRunsOfPingsAndRetentionCountsReturningDays) {
    const std::int64_t day0 = 19'000 * collector::kDayMillis;
    std::vector<collector::PingRecord> pings;
    const auto ping = [&](const std::string& who, std::int64_t at) {
        pings.push_back({at, who, "android", "1.0", "cpp-1.00.00"});
    };
    // a: 0..30 s, then after a long pause 200..210 s: two sessions of 30 s and 10 s. b: one of 20 s.
    for (std::int64_t s : {0, 10, 20, 30, 200, 210}) {
        // Steps of 10 s stay in one session, while the 170 s between 30 and 200 end it. The exact
        // limit lies somewhere between and is not pinned down here.
        ping("a", day0 + s * 1000);
    }
    for (std::int64_t s : {5, 15, 25}) {
        ping("b", day0 + s * 1000);
    }
    // Retention: a is back on day 1 and day 7, b on day 7 only, c never; d starts on day 1.
    Append({Event("a", "application_start", day0 + 1),
            Event("a", "application_start", day0 + collector::kDayMillis + 1),
            Event("a", "application_start", day0 + 7 * collector::kDayMillis + 1),
            Event("b", "application_start", day0 + 2),
            Event("b", "application_start", day0 + 7 * collector::kDayMillis + 2),
            Event("c", "application_start", day0 + 3),
            Event("d", "application_start", day0 + collector::kDayMillis + 3)},
           pings);

    collector::Analytics analytics(*store);
    const nlohmann::json sessions = analytics.Sessions({});
    EXPECT_EQ(sessions["sessions"], 3);
    // Only a and b sent pings; c and d have events alone and do not count as having a session.
    EXPECT_EQ(sessions["installations"], 2);
    // The lengths are 30, 10 and 20 s: the middle one is 20, and so is the mean, 60 / 3.
    EXPECT_DOUBLE_EQ(sessions["median_length_s"].get<double>(), 20.0);
    EXPECT_DOUBLE_EQ(sessions["mean_length_s"].get<double>(), 20.0);

    // The second argument takes the place of the current time. Thirty days on, both cohorts are
    // old enough for their day 1 and day 7 figures.
    const nlohmann::json retention = analytics.Retention({}, day0 + 30 * collector::kDayMillis);
    ASSERT_EQ(retention.size(), 2u) << retention.dump();
    // An installation belongs to the day of its first event, so a, b and c form the first cohort.
    // On day 1 only a returns, on day 7 a and b do, which gives 2 of 3.
    EXPECT_EQ(retention[0]["installs"], 3);
    EXPECT_EQ(retention[0]["d1_retained"], 1);
    EXPECT_EQ(retention[0]["d7_retained"], 2);
    EXPECT_DOUBLE_EQ(retention[0]["d7_rate"].get<double>(), 2.0 / 3.0);
    EXPECT_EQ(retention[1]["installs"], 1);
    EXPECT_EQ(retention[1]["day"], collector::DayText(19'001));
    // Seen from day 3, day 1's cohort has its D1 answer but not yet its D7 one.
    const nlohmann::json early = analytics.Retention({}, day0 + 3 * collector::kDayMillis);
    EXPECT_TRUE(early[1]["d1_rate"].is_number());
    // d first came on day 1, so its seventh day is day 8, still ahead on day 3. The rate is null,
    // since 0 would claim that nobody returned.
    EXPECT_TRUE(early[1]["d7_rate"].is_null());
}

} // namespace collector_test

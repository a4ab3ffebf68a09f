// The collector's intake on its SQLite store: what every store must do, the answers the kit reads
// (status codes and Retry-After), and the writer's overload and store-failure paths.

#include "collector/CollectorFixture.h"
#include "collector/StoreContract.h"

#include "collector/BatchParser.h"
#include "collector/IntakeWriter.h"

#include <condition_variable>
#include <mutex>

using namespace collector_test;

namespace {

// Built at first use and kept until the process ends, so the stores of all contract tests can live
// in one place.
TempDir& SqliteDir() {
    static TempDir dir;
    return dir;
}

// The contract opens a store for each test; counting up gives the folders 0, 1, 2 and so on, so no
// test sees the rows of another.
int& SqliteCount() {
    static int n = 0;
    return n;
}

// Prefix, suite and kind make up the full names, such as
// Sqlite/StoreContract.TheFunnelOfKnownEvents/sqlite. The kind leaves out whyMissing and takes its
// default.
INSTANTIATE_TEST_SUITE_P(Sqlite, StoreContract,
                         testing::Values(StoreKind{"sqlite",
                                                   [] {
                                                       return collector::OpenSqliteStore(
                                                           SqliteDir().path() + "/" +
                                                           std::to_string(SqliteCount()++));
                                                   }}),
                         PrintStoreKind);

class Intake : public testing::Test {
protected:
    TempDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // uses dir's path. In reverse order the store is closed before the folder object goes.
    std::unique_ptr<collector::EventStore> store = collector::OpenSqliteStore(dir.path());
};

TEST_F(Intake, AnswersTheKitWithTheStatusItActsOn) {
    collector::ServerSettings settings = TestSettings();
    // Lowered to 64 KiB so that the last case, with a value of 70 KiB, goes over it with a small
    // request.
    settings.maxBodyBytes = 64 * 1024;
    RunningServer server(*store, settings);
    auto client = server.Client();
    const std::string oneEvent =
        R"({"events":[{"event_type":"a","value":"v","installation_id":"i","local_ts_millis":1}]})";
    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    // Each refused body spoils one thing in an otherwise good event, so a wrong status points to
    // one rule. The NUL is written as an escape, which is valid JSON, so it can be refused only
    // after decoding. The size case has its own status, 413, as its JSON is well formed.
    const std::vector<Case> cases = {
        {"a batch", KitHeaders(), oneEvent, 200},
        {"an empty batch", KitHeaders(), R"({"events":[]})", 200},
        {"another app key", KitHeaders("someone-else"), oneEvent, 401},
        {"no app key", {{"X-App-Version", "1.2.0"}}, oneEvent, 401},
        {"the ping's key on the event path", KitHeaders(kPingKey), oneEvent, 401},
        {"not JSON", KitHeaders(), "{\"events\":[", 400},
        {"JSON that is no batch", KitHeaders(), R"({"event":[]})", 400},
        {"an event without its installation", KitHeaders(),
         R"({"events":[{"event_type":"a","value":"v","local_ts_millis":1}]})", 400},
        {"a time stamp as text", KitHeaders(),
         R"({"events":[{"event_type":"a","value":"v","installation_id":"i","local_ts_millis":"1"}]})", 400},
        {"a field holding an object", KitHeaders(),
         R"({"events":[{"event_type":"a","value":"v","installation_id":"i","local_ts_millis":1,"x":{}}]})",
         400},
        {"a text with a NUL", KitHeaders(),
         R"({"events":[{"event_type":"a","value":"v\u0000","installation_id":"i","local_ts_millis":1}]})",
         400},
        {"a body over the cap", KitHeaders(),
         R"({"events":[{"event_type":"a","value":")" + std::string(70 * 1024, 'x') +
             R"(","installation_id":"i","local_ts_millis":1}]})",
         413},
    };
    for (const Case& c : cases) {
        const auto res = client.Post("/ev", c.headers, c.body, "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    }
    // All cases share one store, so this also shows that no refused batch left a row behind. The
    // empty batch is answered with 200 but adds nothing.
    EXPECT_EQ(CountRows(*store, "events"), 1) << "only the one good event is stored";

    const auto wrongMethod = client.Get("/ev");
    ASSERT_TRUE(wrongMethod);
    // Any client error will do; the test does not fix which one.
    EXPECT_GE(wrongMethod->status, 400);
    EXPECT_LT(wrongMethod->status, 500);
}

TEST_F(Intake, StoresPingsOfTheSessionKeyOnly) {
    RunningServer server(*store);
    auto client = server.Client();
    // A ping has no body; its data travels in the headers. The second request differs only in its
    // key and the third only in its empty installation, so one row in the end shows that both were
    // refused before storing.
    EXPECT_EQ(client.Post("/ping", PingHeaders("inst-1"), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Post("/ping", PingHeaders("inst-1", kEventKey), "", "text/plain")->status, 401);
    EXPECT_EQ(client.Post("/ping", PingHeaders(""), "", "text/plain")->status, 400);
    const auto rows =
        store->Select("SELECT installation_id, device_type, app_version, sdk_version FROM pings", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(collector::AsText(rows[0][0]), "inst-1");
    EXPECT_EQ(collector::AsText(rows[0][1]), "android");
    EXPECT_EQ(collector::AsText(rows[0][2]), "1.2.0");
    EXPECT_EQ(collector::AsText(rows[0][3]), "cpp-1.00.00");
}

// A store that fails every write, or holds each write until released.
class ControlledStore final : public collector::EventStore {
public:
    // Borrows the real store, which must outlive this object. Reads go straight through without
    // the mutex, so a test can count rows while a write is held.
    explicit ControlledStore(collector::EventStore& real) : _real(real) {}
    // Append reads this outside the mutex, so the tests change it only while no write is under
    // way: before the server starts, or after the answer to the failed write has come.
    bool failing = false;

    // Stops the next write that arrives; one that is already past the wait in Append goes on.
    void Hold() {
        std::lock_guard lock(_mutex);
        _held = true;
    }
    void Release() {
        {
            // The flag changes under the mutex, or a writer that had just tested it and was about
            // to sleep could miss the wake-up and stay asleep.
            std::lock_guard lock(_mutex);
            _held = false;
        }
        _changed.notify_all();
    }
    // Returns once a write is parked in Append. Call it only after Hold: without a hold, Append
    // sets and clears _writing under one lock, so a waiter would never see it true.
    void WaitUntilWriting() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _writing; });
    }

    std::vector<collector::AppendOutcome>
    Append(std::span<const collector::IntakeBatch* const> batches) override {
        {
            std::unique_lock lock(_mutex);
            _writing = true;
            // Wakes a test in WaitUntilWriting. The same condition variable serves both
            // directions, which is why each waiter tests its own flag and everyone is notified.
            _changed.notify_all();
            _changed.wait(lock, [this] { return !_held; });
            _writing = false;
        }
        // Tested after the wait and before the real store is touched, so a failed write leaves
        // nothing of its batches behind.
        if (failing) {
            throw collector::StoreError("disk full");
        }
        return _real.Append(batches);
    }
    std::vector<collector::SqlRow> Select(std::string_view sql,
                                          const std::vector<collector::SqlValue>& p) override {
        return _real.Select(sql, p);
    }
    const char* Kind() const override { return "controlled"; }

private:
    collector::EventStore& _real;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _held = false;
    bool _writing = false;
};

TEST_F(Intake, AStoreFailureAsksTheKitToComeBack) {
    ControlledStore failing(*store);
    failing.failing = true;
    RunningServer server(failing);
    auto client = server.Client();
    const auto res = client.Post("/ev", KitHeaders(), kWireBatch, "application/json");
    ASSERT_TRUE(res);
    // The kit's batch is good, so the failure must come back as a server error with a time to
    // wait, not as a 400 that blames the batch.
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->get_header_value("Retry-After"), "5");
    EXPECT_EQ(CountRows(*store, "events"), 0);

    failing.failing = false;
    // The failed attempt must not mark the events as seen, or this delivery would count them as
    // duplicates and the table would stay empty.
    EXPECT_EQ(client.Post("/ev", KitHeaders(), kWireBatch, "application/json")->status, 200)
        << "the same batch is taken once the store works again";
    EXPECT_EQ(CountRows(*store, "events"), 2);
}

TEST_F(Intake, AFullWriterTurnsBatchesAwayAtOnce) {
    ControlledStore held(*store);
    // The limit of 2 is filled by the second and third batches, with one event each, while the
    // first is already in the store's hands.
    collector::IntakeWriter writer(held, 2);
    const auto batchOf = [](const std::string& installation) {
        collector::IntakeBatch b;
        collector::EventRecord e;
        e.eventType = "a";
        e.installationId = installation;
        b.events.push_back(e);
        return b;
    };
    // Submit blocks until the batch is stored, so each call needs a thread of its own. The batch
    // is captured by value to outlive this call, and the lambda is mutable so that it can be moved
    // on.
    const auto submitStored = [&](const std::string& installation) {
        return std::thread([&writer, batch = batchOf(installation)]() mutable {
            EXPECT_EQ(writer.Submit(std::move(batch), std::chrono::seconds(60)).status,
                      collector::IntakeWriter::Status::Stored);
        });
    };
    held.Hold();
    std::thread first = submitStored("1");
    held.WaitUntilWriting(); // the writer holds the first batch
    // Started only once the first write is parked. Earlier, the writer could take these batches
    // along with the first or in its place, and the queue would not fill.
    std::thread second = submitStored("2");
    std::thread third = submitStored("3");
    // A started thread has not necessarily submitted yet; the fourth batch may come only when both
    // events are waiting, or it would find room.
    while (writer.WaitingEvents() < 2) {
        std::this_thread::yield();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(writer.Submit(batchOf("4"), std::chrono::seconds(60)).status,
              collector::IntakeWriter::Status::Overloaded);
    // With the store held, a batch that queued would wait out its full 60 s. The bound of 30 s
    // tells the two apart and still leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
        << "turned away without waiting";
    // Must come before the joins, since the three threads wait for their batches to be stored. The
    // batch turned away leaves no row, hence 3 below.
    held.Release();
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(CountRows(*store, "events"), 3);
}

TEST_F(Intake, ABatchNotCommittedInTimeGets503WithRetryAfterAndIsStoredOnce) {
    ControlledStore held(*store);
    collector::ServerSettings settings = TestSettings();
    // Short, so that the held write surely outlasts it and the answer comes while the first batch
    // is still with the writer.
    settings.commitTimeout = std::chrono::milliseconds(50);
    RunningServer server(held, settings);
    auto client = server.Client();
    held.Hold();
    const auto res = client.Post("/ev", KitHeaders(), kWireBatch, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    // One second here against 5 after a store failure: this batch is only late and may be
    // committed soon.
    EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    held.Release();
    // The kit sends the batch again until it is taken; the late commit of the first delivery and
    // the later ones leave one copy.
    int status = 0;
    // A retry may still get a 503 if the writer is slow to catch up. Whichever delivery commits
    // first stores the two events; the others find them there and count them as duplicates.
    for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
        const auto again = client.Post("/ev", KitHeaders(), kWireBatch, "application/json");
        ASSERT_TRUE(again);
        status = again->status;
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(CountRows(*store, "events"), 2);
}

TEST(CollectorListen, BeyondLoopbackNeedsAToken) {
    EXPECT_TRUE(collector::IsLoopback("127.0.0.1"));
    EXPECT_TRUE(collector::IsLoopback("127.1.2.3"));
    EXPECT_TRUE(collector::IsLoopback("::1"));
    EXPECT_FALSE(collector::IsLoopback("0.0.0.0"));
    EXPECT_FALSE(collector::IsLoopback("192.168.1.5"));
    EXPECT_FALSE(collector::IsLoopback("::"));

    TempDir dir;
    auto store = collector::OpenSqliteStore(dir.path());
    collector::ServerSettings settings = TestSettings();
    settings.listenAddress = "0.0.0.0";
    collector::CollectorServer open(settings, *store);
    std::string error;
    // Constructing the server with such settings is allowed; the refusal comes from Bind, which
    // returns false and puts the reason in error.
    EXPECT_FALSE(open.Bind(error));
    EXPECT_NE(error.find("token"), std::string::npos) << error;
}

TEST(CollectorListen, ASecondCollectorCannotTakeAPortInUse) {
    TempDir dir;
    auto store = collector::OpenSqliteStore(dir.path());
    RunningServer first(*store);
    collector::ServerSettings settings = TestSettings();
    settings.port = first.port();
    collector::CollectorServer second(settings, *store);
    std::string error;
    // Must fail even though both servers run in one process under one user, where sockets that
    // both set SO_REUSEPORT could share the port on Linux.
    EXPECT_FALSE(second.Bind(error)) << "two collectors would share the port's requests";
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

TEST(CollectorListen, TheDashboardsApiAsksForTheTokenWhenOneIsSet) {
    TempDir dir;
    auto store = collector::OpenSqliteStore(dir.path());
    collector::ServerSettings settings = TestSettings();
    settings.dashboardToken = "s3cret-token";
    RunningServer server(*store, settings);
    auto client = server.Client();
    EXPECT_EQ(client.Get("/api/funnel")->status, 401);
    EXPECT_EQ(client.Get("/api/funnel?token=wrong")->status, 401);
    EXPECT_EQ(client.Get("/api/events.csv")->status, 401);
    // The token is taken from the query or from a bearer header. A missing and a wrong one both
    // give 401, and the CSV export is covered as well as the figures.
    EXPECT_EQ(client.Get("/api/funnel?token=s3cret-token")->status, 200);
    EXPECT_EQ(client.Get("/api/funnel", {{"Authorization", "Bearer s3cret-token"}})->status, 200);
    EXPECT_EQ(client.Post("/ev", KitHeaders(), kWireBatch, "application/json")->status, 200)
        << "the kit's requests are checked by their app key, not the dashboard's token";
}

TEST_F(Intake, TheCsvExportQuotesWhatNeedsIt) {
    RunningServer server(*store);
    auto client = server.Client();
    const std::string batch =
        R"({"events":[{"event_type":"a","value":"one, \"two\"\nthree","installation_id":"i","local_ts_millis":1},)"
        R"({"event_type":"b","value":"plain","installation_id":"i","local_ts_millis":2}]})";
    // The first value holds a comma, quotes and a line break, the three things that force a CSV
    // field into quotes; the second holds none and must stay bare.
    ASSERT_EQ(client.Post("/ev", KitHeaders(), batch, "application/json")->status, 200);
    const auto res = client.Get("/api/events.csv");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    const std::string& csv = res->body;
    EXPECT_EQ(
        csv.substr(0, csv.find("\r\n")),
        "id,received_ms,app_version,device_type,event_type,value,installation_id,vendor_id,apps_flyer_id,"
        "online,local_ts_millis,extra");
    // Inner quotes are doubled and the line break stays a plain \n, while rows end in \r\n. The
    // match starts at the comma before the type, leaving out the id and receipt time, which the
    // test cannot know. After i come the empty vendor_id, apps_flyer_id and online, then the time
    // 1 and an empty extra.
    EXPECT_NE(csv.find(",a,\"one, \"\"two\"\"\nthree\",i,,,,1,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",b,plain,i,,,,2,\r\n"), std::string::npos) << csv;
    // There is no month 13. A bad date is refused, as dropping the filter would show figures for
    // all days as if they were the ones asked for.
    EXPECT_EQ(client.Get("/api/funnel?from=2027-13-01")->status, 400);
}

} // namespace

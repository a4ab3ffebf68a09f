// The collector's PostgreSQL store against a real server: a throwaway cluster of our own
// (scripts/pg_test_cluster), started by the first test of the process and stopped at its end.
// Skipped, with the reason, only when the server's programs are not installed.

#include "collector/CollectorFixture.h"
#include "collector/StoreContract.h"

using namespace collector_test;

namespace {

// Runs the shared store contract, and two cases of its own, on databases made in one PostgreSQL
// cluster. The cluster is a function-local static: the first call starts it and the end of the
// process destroys it. Both routes into it, the contract's store factory and the PostgresStore
// fixture, ask available() before FreshDatabase(), which needs a server to answer psql. The two
// cases post batches over HTTP to a RunningServer on each store and then count the rows.
PostgresCluster& Cluster() {
    static PostgresCluster cluster;
    return cluster;
}

// A fresh database of the cluster for each store, so that tests in one process never meet.
std::string FreshDatabase() {
    // With the process id, 4242 say, the names run collector_4242_0, collector_4242_1 and so on,
    // so they differ between processes too.
    static int n = 0;
    const std::string name = "collector_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    const std::string command = "psql '" + Cluster().connection() + "' -q -c 'CREATE DATABASE " + name + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("cannot create the database " + name);
    }
    std::string connection = Cluster().connection();
    // 15 is the length of "dbname=postgres". A connection string without it makes find return npos
    // and replace throw std::out_of_range.
    return connection.replace(connection.find("dbname=postgres"), 15, "dbname=" + name);
}

std::string WhyMissing() {
    return "PostgreSQL is not installed here (" + Cluster().whyMissing() + ")";
}

INSTANTIATE_TEST_SUITE_P(Postgres, StoreContract,
                         testing::Values(StoreKind{"postgres",
                                                   []() -> std::unique_ptr<collector::EventStore> {
                                                       if (!Cluster().available()) {
                                                           return nullptr;
                                                       }
                                                       return collector::OpenPostgresStore(FreshDatabase());
                                                   },
                                                   WhyMissing}),
                         PrintStoreKind);

class PostgresStore : public testing::Test {
protected:
    void SetUp() override {
        if (!Cluster().available()) {
            GTEST_SKIP() << WhyMissing();
        }
        connection = FreshDatabase();
    }
    std::string connection;
};

TEST_F(PostgresStore, TwoCollectorsOnOneDatabaseStoreARepeatOnce) {
    auto first = collector::OpenPostgresStore(connection);
    auto second = collector::OpenPostgresStore(connection); // finds the tables made by the first
    RunningServer a(*first);
    RunningServer b(*second);
    auto clientA = a.Client();
    auto clientB = b.Client();
    ASSERT_EQ(clientA.Post("/ev", KitHeaders(), kWireBatch, "application/json")->status, 200);
    const auto res = clientB.Post("/ev", KitHeaders(), kWireBatch, "application/json");
    ASSERT_EQ(res->status, 200);
    // The second store sees this batch for the first time, so the two duplicates can only be known
    // from the shared database.
    EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"stored", 0}, {"duplicates", 2}}));
    EXPECT_EQ(CountRows(*first, "events"), 2);
}

TEST_F(PostgresStore, ALostConnectionIs503AndTheNextBatchReconnects) {
    auto store = collector::OpenPostgresStore(connection);
    RunningServer server(*store);
    auto client = server.Client();
    ASSERT_EQ(client.Post("/ev", KitHeaders(), kWireBatch, "application/json")->status, 200);

    // 7 skips "dbname=" and the rest of the string is taken as the name, so dbname must be the
    // last setting in it.
    const std::string database = connection.substr(connection.find("dbname=") + 7);
    // Runs through the cluster's postgres database, so the session that asks is not among those it
    // ends.
    const std::string kill =
        "psql '" + Cluster().connection() +
        "' -q -t -c \"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database +
        "'\" >/dev/null";
    ASSERT_EQ(std::system(kill.c_str()), 0);

    const std::string other =
        R"({"events":[{"event_type":"a","value":"v","installation_id":"i","local_ts_millis":1}]})";
    const auto lost = client.Post("/ev", KitHeaders(), other, "application/json");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->status, 503);
    EXPECT_EQ(lost->get_header_value("Retry-After"), "5");
    const auto again = client.Post("/ev", KitHeaders(), other, "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    // Two rows from the first batch and one from the resent event: 3.
    EXPECT_EQ(CountRows(*store, "events"), 3);
}

} // namespace

// The collector under load, on loopback only and bounded in count: a load generator of simulated
// installations posts batches of the kit's shape from 200 concurrent clients (a tenth of them sent
// twice, as the kit's retries do), into SQLite and into PostgreSQL (a throwaway cluster of
// scripts/pg_test_cluster). Counters: stored events per second and the 99th percentile of request
// latency. BM_KilledCollector kills a collector process with -9 under load, starts it again and
// counts the events the clients' retries leave stored: none may be lost or doubled.

#include "collector/CollectorServer.h"
#include "collector/EventStore.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// Measures how a collector takes in events and whether it keeps them through a kill. Batch makes
// request bodies that are the same on every run, RunLoad posts them from one thread per client,
// and Report turns the timings and the store's row count into counters. The intake benchmarks run
// the server on a thread of this process, with the store opened here. The kill benchmarks fork the
// real binary instead, and open its store only after the last process has exited, to compare what
// was stored with what was sent.
constexpr const char* kKey = "bench-event-key";
// These three give 200 * 25 * 50 = 250,000 distinct events, the "expected" counter. Batches sent
// again do not raise that figure.
constexpr int kClients = 200;
constexpr int kBatchesPerClient = 25;
constexpr int kEventsPerBatch = 50;

using Clock = std::chrono::steady_clock;

// The body depends only on the two indexes, so sending a batch again repeats its events exactly.
// Within an installation every event has its own time, batch * 1000 + e with e below 50, which
// lets the kill benchmark tell a repeated event from a different one.
std::string Batch(int client, int batch) {
    std::string body = "{\"events\":[";
    const std::string installation = "inst-" + std::to_string(client);
    for (int e = 0; e < kEventsPerBatch; ++e) {
        // The level rises every 40 events across batches: batch 0 has level 1 up to e = 39 and
        // level 2 from e = 40, and the last event of batch 24 has 1 + 1249 / 40 = 32.
        const int level = 1 + (batch * kEventsPerBatch + e) / 40;
        const bool start = e % 2 == 0;
        nlohmann::json value = {{"app_key", "demo_prototype_app"},
                                {"levelId", level},
                                {"total_played_game", batch},
                                {"total_app_time", 845.25}};
        // Even events start a level and odd ones end it. Among the ends, e = 1 is a win, e = 3 a
        // loss, e = 5 a win again.
        if (!start) {
            value["win"] = (e % 4) == 1;
            value["level_time"] = 30.5 + e;
        }
        // The value is dumped to text first, so it travels as a string holding JSON, not as a
        // nested object.
        body +=
            (e == 0 ? "" : ",") + nlohmann::json{{"event_type", start ? "start_level" : "end_level"},
                                                 {"value", value.dump()},
                                                 {"installation_id", installation},
                                                 {"vendor_id", "android-vendor-id"},
                                                 {"apps_flyer_id", "1690000000000-1234567"},
                                                 {"online", true},
                                                 {"local_ts_millis", 1'798'000'000'000LL + batch * 1000 + e}}
                                      .dump();
    }
    return body + "]}";
}

// mkdtemp replaces the X characters in place and creates the directory, so it needs the string's
// own writable buffer, and the changed pattern is the path returned.
std::string TempDir(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return pattern;
}

struct LoadResult {
    double seconds = 0;
    std::vector<double> latenciesMs;
    long long retries = 0;
};

// Each client posts its batches (and every tenth one again), sending a batch again after a failure
// or a 503 until it is taken, as the kit does.
// `pace`: zero sends each batch as soon as the last was answered (the collector's throughput);
// otherwise each client sends one batch per `pace`, as kits that batch their events do.
LoadResult RunLoad(int port, std::chrono::seconds limit,
                   std::chrono::milliseconds pace = std::chrono::milliseconds(0)) {
    // All bodies are built before the clock starts, so the cost of making JSON is not counted as
    // load time.
    const auto batches = [] {
        std::vector<std::vector<std::string>> all(kClients);
        for (int c = 0; c < kClients; ++c) {
            for (int b = 0; b < kBatchesPerClient; ++b) {
                all[static_cast<std::size_t>(c)].push_back(Batch(c, b));
            }
        }
        return all;
    }();
    std::mutex mutex;
    LoadResult result;
    std::atomic<long long> retries = 0;
    const auto deadline = Clock::now() + limit;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop goes on changing c while the
        // threads run; the rest is shared by reference and outlives them thanks to the joins
        // below.
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true); // as libcurl, the kit's client, does
            client.set_connection_timeout(2, 0);
            client.set_read_timeout(15, 0);
            const httplib::Headers headers = {
                {"X-App-Key", kKey}, {"X-App-Version", "1.0.0"}, {"X-Device-Type", "android"}};
            std::vector<double> latencies;
            const auto& mine = batches[static_cast<std::size_t>(c)];
            // Clients start spread over one pace, as installations do.
            const auto first = Clock::now() + pace * c / kClients;
            // A tenth of 25 is 2 in whole numbers, so each client makes 27 sends. The extra ones,
            // b = 25 and 26, pick batches 175 % 25 = 0 and 182 % 25 = 7, which were already taken
            // earlier.
            for (int b = 0; b < kBatchesPerClient + kBatchesPerClient / 10 && Clock::now() < deadline; ++b) {
                const std::string& body =
                    mine[static_cast<std::size_t>(b < kBatchesPerClient ? b : b * 7 % kBatchesPerClient)];
                // Send times are counted from the client's first one, not from the last answer, so
                // slow answers do not stretch the schedule: a client that is late sends at once
                // until it has caught up. At 250 ms, 200 clients offer 800 batches a second.
                if (pace.count() > 0) {
                    std::this_thread::sleep_until(first + pace * b);
                }
                for (;;) {
                    const auto sent = Clock::now();
                    const auto res = client.Post("/ev", headers, body, "application/json");
                    // Every attempt is timed, failed ones too, so "requests" and the percentiles
                    // include retries.
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    if (res && res->status == 200) {
                        break;
                    }
                    // No response and any status but 200 are treated alike: wait 100 ms and send
                    // the same body again. The deadline is what keeps a client from retrying
                    // forever when the collector stays away.
                    ++retries;
                    if (Clock::now() > deadline) {
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            // Each thread gathers its latencies privately and takes the lock once at its end, so
            // clients do not hold each other up during the measurement.
            std::lock_guard lock(mutex);
            result.latenciesMs.insert(result.latenciesMs.end(), latencies.begin(), latencies.end());
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.retries = retries;
    return result;
}

// Takes a copy because it sorts. The index is p times the count, rounded down: for 5,400 values
// the 99th percentile is element 5,346. The min keeps p = 1 inside the array.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

std::int64_t Count(collector::EventStore& store) {
    return collector::AsInt(store.Select("SELECT COUNT(*) FROM events", {}).at(0).at(0));
}

// The rate uses rows found in the store, not requests answered, so a batch sent twice adds nothing
// unless its events were stored twice.
void Report(benchmark::State& state, const LoadResult& load, std::int64_t stored) {
    state.counters["events_per_s"] = static_cast<double>(stored) / load.seconds;
    state.counters["p50_ms"] = Percentile(load.latenciesMs, 0.50);
    state.counters["p99_ms"] = Percentile(load.latenciesMs, 0.99);
    state.counters["requests"] = static_cast<double>(load.latenciesMs.size());
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["expected"] = static_cast<double>(kClients * kBatchesPerClient * kEventsPerBatch);
}

void IntakeInto(benchmark::State& state, collector::EventStore& store, std::chrono::milliseconds pace) {
    collector::ServerSettings settings;
    settings.eventAppKeys = {kKey};
    settings.pingAppKey = "bench-ping-key";
    collector::CollectorServer server(settings, store);
    std::string error;
    // Binding comes before the thread starts: a failure can then return with no thread left to
    // join, and the port is known before the clients need it.
    if (!server.Bind(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::thread serving([&] { server.Serve(); });
    // Clients start only once the server reports that it runs; otherwise early refusals would show
    // up as retries and latency.
    while (!server.IsRunning()) {
        std::this_thread::yield();
    }
    for (auto _ : state) {
        const LoadResult load = RunLoad(server.Port(), std::chrono::seconds(60), pace);
        Report(state, load, Count(store));
    }
    // Serve has to return before the join can finish, and the join has to finish before the server
    // and the caller's store go away.
    server.Stop();
    serving.join();
}

// Argument: the pace of each client in milliseconds (0: as fast as answered).
void BM_IntakeSqlite(benchmark::State& state) {
    // The inner block closes the store before its directory is removed.
    const std::string dir = TempDir("collector-bench");
    {
        auto store = collector::OpenSqliteStore(dir);
        IntakeInto(state, *store, std::chrono::milliseconds(state.range(0)));
    }
    std::filesystem::remove_all(dir);
}
// One iteration, because the store is not emptied between passes and a second would count the
// first one's rows too. Real time is used because the work happens on other threads while this one
// waits.
BENCHMARK(BM_IntakeSqlite)->Arg(0)->Arg(250)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The connection text of a new cluster, or "" when PostgreSQL is not installed.
std::string StartCluster(const std::string& dir) {
    const std::string command =
        "bash '" + std::string(RACE_SOURCE_DIR) + "/scripts/pg_test_cluster' start '" + dir + "'";
    FILE* out = popen(command.c_str(), "r");
    std::array<char, 512> buffer{};
    std::string text;
    // Each read overwrites the last, so only the script's final line is kept as the connection
    // text.
    while (out && fgets(buffer.data(), buffer.size(), out)) {
        text = buffer.data();
    }
    // A pipe that cannot be opened and a script that exits with an error both give an empty text,
    // which the callers take as a reason to skip.
    if (!out || pclose(out) != 0) {
        return {};
    }
    // Cuts the trailing newline and spaces. If nothing else was printed, the search finds nothing,
    // its result plus one wraps to 0, and the whole text is erased.
    text.erase(text.find_last_not_of("\n ") + 1);
    return text;
}

void StopCluster(const std::string& dir) {
    const std::string command =
        "bash '" + std::string(RACE_SOURCE_DIR) + "/scripts/pg_test_cluster' stop '" + dir + "'";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
}

void BM_IntakePostgres(benchmark::State& state) {
    // The process id in the name keeps the clusters of two simultaneous runs apart.
    const std::string dir = "/tmp/collector-bench-pg-" + std::to_string(::getpid());
    const std::string connection = StartCluster(dir);
    if (connection.empty()) {
        state.SkipWithError("PostgreSQL is not installed");
        return;
    }
    {
        auto store = collector::OpenPostgresStore(connection);
        IntakeInto(state, *store, std::chrono::milliseconds(state.range(0)));
    }
    StopCluster(dir);
}
BENCHMARK(BM_IntakePostgres)->Arg(0)->Arg(250)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A collector process of our own, on a port of its own, killed with -9 while the clients post.
void KilledCollector(benchmark::State& state, const std::string& postgres) {
    const std::string dir = TempDir("collector-kill");
    const std::string publishing = dir + "/publishing.json";
    {
        nlohmann::json settings = {{"properties", nlohmann::json::array()},
                                   {"sessionPing", {{"appKey", "bench-ping-key"}}}};
        settings["properties"].push_back({{"name", "AndroidXAppKey"}, {"value", kKey}});
        settings["properties"].push_back({{"name", "EndPointDev"}, {"value", "http://127.0.0.1:18999/ev"}});
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any collector is started on it.
        std::ofstream(publishing) << settings.dump();
    }
    // Gives ports 18000 to 18899: process id 12345 leaves 645, hence 18645. The restarted
    // collector uses the same port, so the clients' retries reach it without being told.
    const int port = 18000 + static_cast<int>(::getpid() % 900);
    // Both starts use the same port, settings and storage, so the second process carries on with
    // what the first had stored.
    const auto start = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string portText = std::to_string(port);
            const std::string dataDir = dir + "/data";
            if (postgres.empty()) {
                execl(RACE_COLLECTOR_BINARY, RACE_COLLECTOR_BINARY, "--port", portText.c_str(),
                      "--publishing", publishing.c_str(), "--data-dir", dataDir.c_str(),
                      static_cast<char*>(nullptr));
            } else {
                execl(RACE_COLLECTOR_BINARY, RACE_COLLECTOR_BINARY, "--port", portText.c_str(),
                      "--publishing", publishing.c_str(), "--postgres", postgres.c_str(),
                      static_cast<char*>(nullptr));
            }
            // Reached only if execl failed. _exit ends the child without running the exit handlers
            // and buffered output it inherited from the benchmark.
            _exit(127);
        }
        return pid;
    };
    for (auto _ : state) {
        pid_t collectorPid = start();
        // The kill comes 1.5 s into the load and the new process 0.5 s after it, so clients meet a
        // closed port in between. waitpid reaps the killed process first, so its port is free for
        // the next one.
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            kill(collectorPid, SIGKILL);
            waitpid(collectorPid, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            collectorPid = start();
        });
        // Nothing waits for the new process to listen; connections refused at the start are
        // retried and counted like those during the outage.
        const LoadResult load = RunLoad(port, std::chrono::seconds(90));
        // The killer thread writes collectorPid, so it must be joined before the id is used to
        // stop the second process.
        killer.join();
        kill(collectorPid, SIGTERM);
        // Waiting for the exit means the store is opened below with no collector still writing to
        // it.
        waitpid(collectorPid, nullptr, 0);
        std::unique_ptr<collector::EventStore> store = postgres.empty()
                                                           ? collector::OpenSqliteStore(dir + "/data/")
                                                           : collector::OpenPostgresStore(postgres);
        const std::int64_t stored = Count(*store);
        // Rows equal in installation, time, type and value are one event. With 250,010 rows of
        // which 250,000 are distinct, nothing is lost and 10 are doubled; counting rows alone
        // could let a doubled event hide a lost one.
        const auto distinct =
            collector::AsInt(store
                                 ->Select("SELECT COUNT(*) FROM (SELECT DISTINCT installation_id, "
                                          "local_ts_millis, event_type, value "
                                          "FROM events) d",
                                          {})
                                 .at(0)
                                 .at(0));
        Report(state, load, stored);
        state.counters["retried_requests"] = static_cast<double>(load.retries);
        state.counters["lost"] =
            static_cast<double>(kClients * kBatchesPerClient * kEventsPerBatch - distinct);
        state.counters["doubled"] = static_cast<double>(stored - distinct);
    }
    std::filesystem::remove_all(dir);
}

void BM_KilledCollectorSqlite(benchmark::State& state) {
    KilledCollector(state, "");
}
// A second iteration would reuse the same data directory and find the first one's events in it.
BENCHMARK(BM_KilledCollectorSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_KilledCollectorPostgres(benchmark::State& state) {
    const std::string dir = "/tmp/collector-bench-pgk-" + std::to_string(::getpid());
    const std::string connection = StartCluster(dir);
    if (connection.empty()) {
        state.SkipWithError("PostgreSQL is not installed");
        return;
    }
    // The store opened inside is closed and the collector has exited by the time this returns, so
    // the cluster can then be stopped.
    KilledCollector(state, connection);
    StopCluster(dir);
}
BENCHMARK(BM_KilledCollectorPostgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

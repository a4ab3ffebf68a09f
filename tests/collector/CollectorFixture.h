/*
 * Gives a test a real collector to talk to over HTTP and a store to look into afterwards. A test
 * hands its store to RunningServer, which binds a port, serves from its own thread and then makes
 * clients aimed at that port. The settings and the header builders share the same keys, so a
 * request built with the defaults carries a key the server was given. Folder, server and cluster
 * are released by destructors; the store is only passed by reference, so declare it before the
 * server that uses it.
 */
#pragma once
// Helpers of the collector's tests: a temporary folder, a collector server on a free loopback
// port answering from a thread, a PostgreSQL cluster of our own, and the kit's wire examples.

#include "collector/CollectorServer.h"
#include "collector/EventStore.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace collector_test {

// The two keys differ, so a test can send one where the other belongs.
inline constexpr const char* kEventKey = "test-event-key";
inline constexpr const char* kPingKey = "test-ping-key";

// A batch exactly as the kit writes it: two events, the fields in the kit's order.
inline constexpr const char* kWireBatch =
    R"({"events":[{"event_type":"start_level","value":"{\"app_key\":\"demo_prototype_app\",\"levelId\":3,)"
    R"(\"total_played_game\":12,\"total_app_time\":845.25,\"total_played_time\":402.5}",)"
    R"("installation_id":"6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35","vendor_id":"android-vendor-id",)"
    R"("apps_flyer_id":"1690000000000-1234567","online":true,"local_ts_millis":1690000123456},)"
    R"({"event_type":"simulate_ad_display","value":"","installation_id":"6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35",)"
    R"("vendor_id":"android-vendor-id","apps_flyer_id":"1690000000000-1234567","online":true,)"
    R"("local_ts_millis":1690000124001}]})";

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen letters over the six X's in place, so it needs this writable
        // string, which afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "collector-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        _path = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw when a removal fails; an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

inline collector::ServerSettings TestSettings() {
    collector::ServerSettings s;
    // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
    // real number comes from the server's Port() after binding.
    s.port = 0;
    s.eventAppKeys = {kEventKey};
    s.pingAppKey = kPingKey;
    s.threads = 16;
    return s;
}

// A collector answering on 127.0.0.1 from a thread of its own until destroyed.
class RunningServer {
public:
    RunningServer(collector::EventStore& store, collector::ServerSettings settings = TestSettings())
        : _server(std::move(settings), store) {
        std::string error;
        // Binding happens before the thread exists, so a failure can simply throw: there is
        // nothing to stop or join yet.
        if (!_server.Bind(error)) {
            throw std::runtime_error(error);
        }
        _thread = std::thread([this] { _server.Serve(); });
        // Waits until the server reports that it runs, so a test can connect as soon as the
        // constructor returns.
        while (!_server.IsRunning()) {
            std::this_thread::yield();
        }
    }
    ~RunningServer() {
        // Serve must return before the join can finish, so Stop comes first. Without the join,
        // destroying a running std::thread would terminate the program.
        _server.Stop();
        _thread.join();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    int port() const { return _server.Port(); }
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", _server.Port());
        client.set_read_timeout(30, 0);
        return client;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_server.Port()); }

private:
    // Declared before the thread, so it is built first and destroyed last.
    collector::CollectorServer _server;
    std::thread _thread;
};

inline httplib::Headers KitHeaders(const std::string& appKey = kEventKey) {
    return {{"X-Device-Type", "android"},
            {"X-App-Version", "1.2.0"},
            {"X-App-Key", appKey},
            {"User-Agent", "com.kitestudio.racegame-android-1.2.0"}};
}

// The key travels in X-Server-App-Key here, not in X-App-Key as for events. The last value is what
// SessionPingerImpl builds by default: "cpp", a dash and "1.00.00".
inline httplib::Headers PingHeaders(const std::string& installation, const std::string& appKey = kPingKey) {
    return {{"X-Installation-Id", installation},
            {"X-Server-App-Key", appKey},
            {"X-Device-Type", "android"},
            {"X-App-Version", "1.2.0"},
            {"X-Sdk-Version", "cpp-1.00.00"}};
}

// A throwaway PostgreSQL cluster in a folder of its own (scripts/pg_test_cluster); `available`
// is false, with the reason, when the server's programs are not installed.
class PostgresCluster {
public:
    PostgresCluster() {
        _script = std::string(RACE_SOURCE_DIR) + "/scripts/pg_test_cluster";
        // The process id separates test programs running at once, the counter separates clusters
        // within one program.
        _dir = (std::filesystem::temp_directory_path() /
                ("collector-pg-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++)))
                   .string();
        const std::string command = "bash '" + _script + "' start '" + _dir + "' 2>&1";
        FILE* out = popen(command.c_str(), "r");
        std::array<char, 512> buffer{};
        std::string text;
        // Reads to the end before closing, so the script cannot stall on a full pipe or lose its
        // last lines.
        while (out && fgets(buffer.data(), buffer.size(), out)) {
            text += buffer.data();
        }
        const int status = out ? pclose(out) : -1;
        // When popen fails, the status -1 does not count as a normal exit, so the code stays -1
        // and the constructor throws below.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The trailing newline must go first, or the search for the last line would find that
        // newline and return an empty text.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        if (code == 0) {
            // The connection text is the script's last line: from "ready\nhost=x" the part
            // "host=x" is kept, and a single line is taken whole.
            _connection = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
            _started = true;
        } else if (code == 77) {
            _missing = text;
        } else {
            throw std::runtime_error("the PostgreSQL test cluster did not start: " + text);
        }
    }
    ~PostgresCluster() {
        if (_started) {
            const std::string command = "bash '" + _script + "' stop '" + _dir + "'";
            [[maybe_unused]] const int ignored = std::system(command.c_str());
        }
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool available() const { return _started; }
    const std::string& whyMissing() const { return _missing; }
    const std::string& connection() const { return _connection; }

private:
    static int& Counter() {
        static int n = 0;
        return n;
    }
    std::string _script, _dir, _connection, _missing;
    bool _started = false;
};

// The table name is pasted into the SQL, as a bound parameter cannot stand for a table, so pass
// only fixed names.
inline std::int64_t CountRows(collector::EventStore& store, const char* table) {
    return collector::AsInt(store.Select(std::string("SELECT COUNT(*) FROM ") + table, {}).at(0).at(0));
}

} // namespace collector_test

// racegame-collector: receives the telemetry kit's event batches and session pings, stores them
// (SQLite in a data folder, or a shared PostgreSQL database) and serves the dashboard.

#include "collector/CollectorServer.h"
#include "collector/PublishingKeys.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

constexpr const char* kUsage = R"(racegame-collector: the telemetry's receiving end and its dashboard.

  --port P          port to listen on (default: the port of the development endpoint of the
                    publishing settings)
  --listen ADDR     address to listen on (default 127.0.0.1); beyond loopback a token is needed
  --token T         token the dashboard's API asks for (or RACEGAME_COLLECTOR_TOKEN)
  --data-dir DIR    folder of the SQLite store (default: $XDG_DATA_HOME/racegame-collector/)
  --postgres URL    store in this PostgreSQL database instead (or RACEGAME_COLLECTOR_POSTGRES)
  --publishing FILE publishing settings whose app keys are taken (default content/publishing.json)
  --max-body BYTES  largest request body taken (default 4194304); larger ones get 413
  --web-dir DIR     folder of the dashboard's page (default: collector/web/ of the source tree)
  --help            this text
)";

// Empty strings and port 0 mean not given; main then falls back to the environment, the publishing
// settings or a default.
struct Flags {
    int port = 0;
    std::string listen = "127.0.0.1";
    std::string token;
    std::string dataDir;
    std::string postgres;
    std::string publishing;
    std::string webDir;
    // 4 times 1048576 is 4194304, the number typed out in the usage text.
    std::size_t maxBody = 4u << 20;
};

// Apart from --help, which prints and exits at once, every flag takes a value, so arguments are
// read in pairs. An unknown flag at the end of the line is caught by the missing value, one before
// that by the last else.
bool Parse(int argc, char** argv, Flags& flags, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc) {
            error = flag == "--help" ? "" : "unknown flag or missing value: " + flag;
            return false;
        }
        const std::string value = argv[++i];
        try {
            if (flag == "--port") {
                flags.port = std::stoi(value);
                if (flags.port <= 0 || flags.port > 65535) {
                    // Joins the exceptions of stoi and stoul in the catch below, which drops this
                    // text: 70000 gives "bad value for --port: 70000".
                    throw std::out_of_range("port");
                }
            } else if (flag == "--listen") {
                flags.listen = value;
            } else if (flag == "--token") {
                flags.token = value;
            } else if (flag == "--data-dir") {
                flags.dataDir = value;
            } else if (flag == "--postgres") {
                flags.postgres = value;
            } else if (flag == "--publishing") {
                flags.publishing = value;
            } else if (flag == "--web-dir") {
                // Adds the closing slash once: "web" becomes "web/" and "web/" stays. The empty
                // test comes first because back() needs a character.
                flags.webDir = value.empty() || value.back() == '/' ? value : value + "/";
            } else if (flag == "--max-body") {
                flags.maxBody = std::stoul(value);
            } else {
                error = "unknown flag: " + flag;
                return false;
            }
        } catch (const std::exception&) {
            error = "bad value for " + flag + ": " + value;
            return false;
        }
    }
    return true;
}

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A null pointer must not reach std::string, so an unset variable reads like an empty one.
    return value ? value : "";
}

} // namespace

// Returns 2 for bad flags, 1 when the set-up fails and 0 after a stop.
int main(int argc, char** argv) {
    engine::Log::AddSink(std::make_shared<engine::StderrSink>());
    Flags flags;
    std::string error;
    if (!Parse(argc, argv, flags, error)) {
        std::cerr << "racegame-collector: " << error << "\n\n" << kUsage;
        return 2;
    }
    if (flags.token.empty()) {
        flags.token = FromEnvironment("RACEGAME_COLLECTOR_TOKEN");
    }
    if (flags.postgres.empty()) {
        flags.postgres = FromEnvironment("RACEGAME_COLLECTOR_POSTGRES");
    }

    const std::string publishing =
        flags.publishing.empty() ? collector::DefaultPublishingPath() : flags.publishing;
    const auto keys = collector::ReadPublishingKeys(publishing, error);
    if (!keys) {
        std::cerr << "racegame-collector: " << error << "\n";
        return 1;
    }

    // The server's threads inherit this mask; one thread of our own waits for the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before any thread starts, since a mask is inherited only at creation. A signal
    // that arrives during the set-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared before the server that is handed a reference to it, so it is destroyed after the
    // server.
    std::unique_ptr<collector::EventStore> store;
    try {
        if (!flags.postgres.empty()) {
            store = collector::OpenPostgresStore(flags.postgres);
        } else {
            // Runs for SQLite only, so PersistentDataPath may be asked only in that case, as the
            // start message below does.
            if (!engine::Application::Init("racegame-collector", flags.dataDir)) {
                return 1;
            }
            store = collector::OpenSqliteStore(engine::Application::PersistentDataPath());
        }
    } catch (const collector::StoreError& e) {
        std::cerr << "racegame-collector: " << e.what() << "\n";
        return 1;
    }

    collector::ServerSettings settings;
    settings.listenAddress = flags.listen;
    settings.port = flags.port != 0 ? flags.port : keys->developmentPort;
    settings.eventAppKeys = keys->eventAppKeys;
    settings.pingAppKey = keys->pingAppKey;
    settings.dashboardToken = flags.token;
    settings.maxBodyBytes = flags.maxBody;
    if (!flags.webDir.empty()) {
        settings.webDir = flags.webDir;
    }
    collector::CollectorServer server(settings, *store);
    // Failing returns belong above the stopper thread: destroying a std::thread that was not
    // joined ends the program with terminate.
    if (!server.Bind(error)) {
        std::cerr << "racegame-collector: " << error << "\n";
        return 1;
    }

    std::atomic<bool> signalled = false;
    std::thread stopper([&server, &signalled, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Set before Stop, because Stop lets main go on to test it.
        signalled = true;
        server.Stop();
    });

    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" becomes
    // "[::1]".
    const std::string host =
        flags.listen.find(':') != std::string::npos ? "[" + flags.listen + "]" : flags.listen;
    const std::string where = flags.postgres.empty()
                                  ? engine::Application::PersistentDataPath() + "events.sqlite3"
                                  : std::string("PostgreSQL");
    std::cout << "[Collector] storing in " << where << "\n[Collector] dashboard: http://" << host << ":"
              << server.Port() << "/" << std::endl;
    server.Serve();
    // Serve returns after Stop: wake the signal thread when the server ended for another reason.
    if (!signalled) {
        // SIGTERM is blocked in that thread too, so it does not kill the process but makes sigwait
        // return. Without it join would wait for a signal from outside.
        pthread_kill(stopper.native_handle(), SIGTERM);
    }
    stopper.join();
    std::cout << "[Collector] stopped" << std::endl;
    return 0;
}

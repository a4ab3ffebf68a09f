#pragma once
// The collector's HTTP server: the kit's two requests (event batches on /ev, session pings on
// /ping) and the dashboard (its page at /, its figures under /api/, the raw events as CSV).
//
// Answers to the kit: 200 when the batch is stored (also when every event was a repeat); 401 when
// the app key header is not one of the settings; 413 for a body over the cap; 400 for a body that
// is not a batch (it would never be taken, so the kit drops it); 503 with Retry-After when the
// writer is overloaded or the store fails (the kit keeps the batch and sends it again).
//
// The dashboard listens on loopback unless told otherwise; beyond loopback it needs a token,
// given with each API request as "Authorization: Bearer <token>" or "?token=<token>".

#include "collector/EventStore.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace collector {

// collector/web/ of the source tree, and Debian's Chart.js (libjs-chart.js).
std::string DefaultWebDir();
std::string DefaultChartJsPath();

struct ServerSettings {
    std::string listenAddress = "127.0.0.1";
    int port = 0;                          // 0: a free port chosen by the system
    std::vector<std::string> eventAppKeys; // X-App-Key values taken on /ev
    std::string pingAppKey;                // the X-Server-App-Key value taken on /ping
    std::string dashboardToken;            // empty: no token (only allowed on loopback)
    std::size_t maxBodyBytes = 4u << 20;
    std::size_t maxWaitingEvents = 500'000;
    std::size_t threads = 256; // one per open connection; more connections wait for a thread
    std::chrono::milliseconds commitTimeout{10'000};
    std::string webDir = DefaultWebDir();           // the dashboard's page, script and style
    std::string chartJsPath = DefaultChartJsPath(); // Chart.js, from the system's package
};

// Whether `address` only reaches this machine (127.0.0.0/8, ::1, "localhost").
bool IsLoopback(const std::string& address);

class CollectorServer {
public:
    CollectorServer(ServerSettings settings, EventStore& store);
    ~CollectorServer();
    CollectorServer(const CollectorServer&) = delete;
    CollectorServer& operator=(const CollectorServer&) = delete;

    // Binds the address and port; false with `error` when it cannot, or when the address reaches
    // beyond this machine and no token is set.
    bool Bind(std::string& error);
    // The bound port (after Bind).
    int Port() const;
    // Answers requests until Stop (from another thread or a signal watcher).
    void Serve();
    // True once Serve is answering.
    bool IsRunning() const;
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace collector

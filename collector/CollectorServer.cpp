/*
 * Serves the collector over HTTP: clients post event batches and pings, and a browser reads a
 * dashboard, its JSON figures and a CSV export. Posts are checked against an app key, turned into
 * an IntakeBatch and handed to the IntakeWriter, whose status decides the reply; figures go
 * through a token check and a date filter to Analytics. Both sides work on the same store, which
 * must outlive the server. The constructor registers the routes, then Bind must succeed before
 * Serve, which blocks until Stop is called.
 */
#include "collector/CollectorServer.h"

#include "collector/Analytics.h"
#include "collector/BatchParser.h"
#include "collector/IntakeWriter.h"

#include "engine/base/Log.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

namespace collector {

namespace {

using Json = nlohmann::json;

constexpr int kRetryAfterOverloadSeconds = 1;
constexpr int kListenBacklog = 1024;
constexpr int kRetryAfterStoreFailureSeconds = 5;

std::int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool SameText(const std::string& a, const std::string& b) {
    // Compares every byte whatever the first difference, so timing tells nothing about a token.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    }
    return diff == 0;
}

void Plain(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void Unavailable(httplib::Response& res, int retryAfterSeconds, const std::string& text) {
    res.set_header("Retry-After", std::to_string(retryAfterSeconds));
    Plain(res, 503, text);
}

// Nothing of the page runs but its own files; nothing it shows is taken for markup by the browser.
void DashboardHeaders(httplib::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                   "connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

// Quotes a field only when a comma, quote or line break would split it, and doubles the quotes
// inside: a"b,c becomes "a""b,c". Null and empty text both give an empty field.
std::string CsvField(const SqlValue& value) {
    if (IsNull(value)) {
        return {};
    }
    const std::string text = AsText(value);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string DefaultWebDir() {
    return RACE_COLLECTOR_WEB_DIR;
}
std::string DefaultChartJsPath() {
    return "/usr/share/javascript/chart.js/chart.min.js";
}

bool IsLoopback(const std::string& address) {
    if (address == "localhost" || address == "::1") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    return false;
}

// Lives on the heap behind _impl, so the handlers can hold its this pointer for as long as the
// server exists.
struct CollectorServer::Impl {
    Impl(ServerSettings s, EventStore& store)
        : settings(std::move(s)), writer(store, settings.maxWaitingEvents), analytics(store) {}

    // Must stay before writer: members are built in this order, and writer's initialiser reads
    // settings, not the moved-from s.
    ServerSettings settings;
    IntakeWriter writer;
    Analytics analytics;
    httplib::Server server;
    // 0 until Bind gets as far as binding, -1 when that failed.
    int port = 0;
    int listeningSocket = -1;

    // Skips blank keys, since a request without the header yields an empty text that would match
    // one. Goes through the whole list even after a match.
    bool KnownEventKey(const std::string& key) const {
        bool known = false;
        for (const std::string& k : settings.eventAppKeys) {
            known |= !k.empty() && SameText(key, k);
        }
        return known;
    }

    // Duplicates are counted in a 200 reply, not refused. Both 503 replies ask for the data again,
    // after 1 second when overloaded and after 5 when the store failed.
    void Answer(const IntakeWriter::Answer& answer, httplib::Response& res) {
        switch (answer.status) {
        case IntakeWriter::Status::Stored:
            res.status = 200;
            res.set_content(
                Json{{"stored", answer.outcome.stored}, {"duplicates", answer.outcome.duplicates}}.dump(),
                "application/json");
            return;
        case IntakeWriter::Status::Overloaded:
            Unavailable(res, kRetryAfterOverloadSeconds, "busy: send again later");
            return;
        case IntakeWriter::Status::StoreFailed:
            Unavailable(res, kRetryAfterStoreFailureSeconds, "the store failed: send again later");
            return;
        }
    }

    // The key is checked before the body is parsed. All events of a batch share one arrival time,
    // and a missing version or device header is passed on as empty text. A 400 marks a body that
    // would fail again, unlike the 503 from Answer.
    void Events(const httplib::Request& req, httplib::Response& res) {
        if (!KnownEventKey(req.get_header_value("X-App-Key"))) {
            Plain(res, 401, "unknown app key");
            return;
        }
        BatchParseResult parsed = ParseBatch(req.body, NowMillis(), req.get_header_value("X-App-Version"),
                                             req.get_header_value("X-Device-Type"));
        if (!parsed.error.empty()) {
            Plain(res, 400, "not a batch: " + parsed.error);
            return;
        }
        IntakeBatch batch;
        batch.events = std::move(parsed.events);
        Answer(writer.Submit(std::move(batch), settings.commitTimeout), res);
    }

    // Everything comes from the headers; the body is not used. With no pingAppKey configured every
    // ping is refused, because the empty setting would otherwise match a missing header.
    void Ping(const httplib::Request& req, httplib::Response& res) {
        const std::string key = req.get_header_value("X-Server-App-Key");
        if (settings.pingAppKey.empty() || !SameText(key, settings.pingAppKey)) {
            Plain(res, 401, "unknown app key");
            return;
        }
        PingRecord ping;
        ping.receivedMillis = NowMillis();
        ping.installationId = req.get_header_value("X-Installation-Id");
        ping.deviceType = req.get_header_value("X-Device-Type");
        ping.appVersion = req.get_header_value("X-App-Version");
        ping.sdkVersion = req.get_header_value("X-Sdk-Version");
        if (ping.installationId.empty()) {
            Plain(res, 400, "a ping needs X-Installation-Id");
            return;
        }
        IntakeBatch batch;
        batch.pings.push_back(std::move(ping));
        Answer(writer.Submit(std::move(batch), settings.commitTimeout), res);
    }

    // Without a configured token every request passes, which Bind allows on a loopback address
    // only. A Bearer header replaces the token parameter even when the parameter is the right one;
    // 7 is the length of "Bearer " with its space.
    bool Authorised(const httplib::Request& req) const {
        if (settings.dashboardToken.empty()) {
            return true;
        }
        std::string given = req.get_param_value("token");
        const std::string authorization = req.get_header_value("Authorization");
        if (authorization.rfind("Bearer ", 0) == 0) {
            given = authorization.substr(7);
        }
        return SameText(given, settings.dashboardToken);
    }

    // The filter of the query: from and to are days ("2027-01-02", both included), version an app
    // version. False (and a 400) for a date that is not one.
    bool ReadFilter(const httplib::Request& req, httplib::Response& res, Filter& filter) {
        // A blank parameter counts as absent, so a form may send its empty fields.
        if (req.has_param("from") && !req.get_param_value("from").empty()) {
            const auto day = ParseDay(req.get_param_value("from"));
            if (!day) {
                Plain(res, 400, "from must be a date (YYYY-MM-DD)");
                return false;
            }
            filter.fromMillis = *day * kDayMillis;
        }
        if (req.has_param("to") && !req.get_param_value("to").empty()) {
            const auto day = ParseDay(req.get_param_value("to"));
            if (!day) {
                Plain(res, 400, "to must be a date (YYYY-MM-DD)");
                return false;
            }
            // The start of the next day is the exclusive end: from and to both 2027-01-02, day
            // 20820, give 1798848000000 up to but not including 1798934400000, one full day.
            filter.toMillis = (*day + 1) * kDayMillis;
        }
        if (req.has_param("version") && !req.get_param_value("version").empty()) {
            filter.appVersion = req.get_param_value("version");
        }
        return true;
    }

    // figure is a callable that takes a Filter and returns JSON; it is copied into the handler,
    // which outlives this call. The headers go first so that the 401, 400 and 503 replies carry
    // them as well. Exceptions other than StoreError reach the handler set in Routes.
    template <typename Figure> void Api(const char* path, Figure figure) {
        server.Get(path, [this, figure](const httplib::Request& req, httplib::Response& res) {
            DashboardHeaders(res);
            if (!Authorised(req)) {
                Plain(res, 401, "a token is needed");
                return;
            }
            Filter filter;
            if (!ReadFilter(req, res, filter)) {
                return;
            }
            try {
                res.set_content(figure(filter).dump(), "application/json");
            } catch (const StoreError& e) {
                engine::Log::Error(std::string("[Collector] a dashboard query failed: ") + e.what());
                Unavailable(res, kRetryAfterStoreFailureSeconds, "the store failed");
            }
        });
    }

    // There is no token check here, so the page loads before a token is given. type is kept as a
    // bare pointer and must be a string literal or live as long as the server.
    void StaticFile(const char* path, std::string file, const char* type) {
        server.Get(path, [file = std::move(file), type](const httplib::Request&, httplib::Response& res) {
            DashboardHeaders(res);
            const auto text = ReadFile(file);
            if (!text) {
                Plain(res, 404, "not found");
                return;
            }
            res.set_content(*text, type);
        });
    }

    void Routes() {
        server.Post("/ev", [this](const httplib::Request& req, httplib::Response& res) { Events(req, res); });
        server.Post("/ping", [this](const httplib::Request& req, httplib::Response& res) { Ping(req, res); });

        // The names are joined without a separator, so webDir must end with a slash.
        StaticFile("/", settings.webDir + "index.html", "text/html; charset=utf-8");
        StaticFile("/dashboard.js", settings.webDir + "dashboard.js", "text/javascript; charset=utf-8");
        StaticFile("/dashboard.css", settings.webDir + "dashboard.css", "text/css; charset=utf-8");
        StaticFile("/chart.js", settings.chartJsPath, "text/javascript; charset=utf-8");

        Api("/api/funnel", [this](const Filter& f) { return analytics.Funnel(f); });
        Api("/api/sessions", [this](const Filter& f) { return analytics.Sessions(f); });
        Api("/api/retention", [this](const Filter& f) { return analytics.Retention(f, NowMillis()); });
        Api("/api/events_by_type",
            [this](const Filter& f) { return analytics.EventsByType(f, NowMillis()); });
        Api("/api/framerate", [this](const Filter& f) { return analytics.Framerate(f); });
        Api("/api/ads", [this](const Filter& f) { return analytics.Ads(f); });
        Api("/api/totals", [this](const Filter& f) { return analytics.Totals(f); });
        Api("/api/recent", [this](const Filter& f) { return analytics.Recent(f, 50); });
        // Ignores the filter, though a malformed date in the query is still answered with 400.
        Api("/api/versions", [this](const Filter&) { return analytics.Versions(); });

        server.Get("/api/events.csv", [this](const httplib::Request& req, httplib::Response& res) {
            DashboardHeaders(res);
            if (!Authorised(req)) {
                Plain(res, 401, "a token is needed");
                return;
            }
            Filter filter;
            if (!ReadFilter(req, res, filter)) {
                return;
            }
            res.set_header("Content-Disposition", "attachment; filename=\"events.csv\"");
            // The id of the last row sent; -1 means the header line is still due. It is shared
            // because the provider runs once per chunk, after this handler has returned, and may
            // be copied.
            auto after = std::make_shared<std::int64_t>(-1);
            // Streams page by page, so the export need not fit in memory. filter is captured by
            // copy, since the handler's own is gone when the provider runs.
            res.set_chunked_content_provider(
                "text/csv; charset=utf-8", [this, filter, after](std::size_t, httplib::DataSink& sink) {
                    std::string chunk;
                    if (*after < 0) {
                        for (const std::string& c : Analytics::ExportColumns()) {
                            chunk += (chunk.empty() ? "" : ",") + c;
                        }
                        chunk += "\r\n";
                        *after = 0;
                    }
                    // 4500 rows go out as 2000, 2000 and 500. With exactly 4000 the third page is
                    // empty and ends the stream.
                    constexpr std::int64_t kPage = 2000;
                    std::vector<SqlRow> rows;
                    // The status and headers have already been sent, so an error status is no
                    // longer possible.
                    try {
                        rows = analytics.ExportPage(filter, *after, kPage);
                    } catch (const StoreError& e) {
                        engine::Log::Error(std::string("[Collector] the export failed: ") + e.what());
                        return false; // the connection is closed: the file is visibly cut short
                    }
                    for (const SqlRow& r : rows) {
                        for (std::size_t c = 0; c < r.size(); ++c) {
                            chunk += (c == 0 ? "" : ",") + CsvField(r[c]);
                        }
                        chunk += "\r\n";
                    }
                    if (!rows.empty()) {
                        *after = AsInt(rows.back()[0]);
                    }
                    if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) {
                        return false;
                    }
                    if (rows.size() < static_cast<std::size_t>(kPage)) {
                        sink.done();
                    }
                    return true;
                });
        });

        // Takes what a handler lets through: the detail goes to the log and the client gets a bare
        // 500.
        server.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
                std::string what = "unknown";
                try {
                    std::rethrow_exception(ep);
                } catch (const std::exception& e) {
                    what = e.what();
                } catch (...) {
                }
                engine::Log::Error("[Collector] a request failed: " + what);
                Plain(res, 500, "internal error");
            });
    }
};

// Takes no port yet; Bind does that. The options must be in place before it, since the library
// applies them when it creates the socket.
CollectorServer::CollectorServer(ServerSettings settings, EventStore& store)
    : _impl(std::make_unique<Impl>(std::move(settings), store)) {
    Impl& impl = *_impl;
    const std::size_t threads = impl.settings.threads;
    // The library owns the pool and deletes it; threads is copied so that the callback does not
    // depend on this scope.
    impl.server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    impl.server.set_payload_max_length(impl.settings.maxBodyBytes);
    impl.server.set_keep_alive_max_count(10'000);
    impl.server.set_tcp_nodelay(true);
    // Address reuse only: the library's default also shares the port (SO_REUSEPORT), which would let
    // a second collector bind a port already taken and silently receive half of its requests.
    impl.server.set_socket_options([&impl](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        impl.listeningSocket = sock;
    });
    impl.Routes();
}

// The thread that runs Serve uses _impl, so it must have returned from Serve before the members
// go.
CollectorServer::~CollectorServer() {
    Stop();
}

// Refuses a dashboard without a token on an outside address before it opens a socket. error is
// written only when the result is false.
bool CollectorServer::Bind(std::string& error) {
    Impl& impl = *_impl;
    if (!IsLoopback(impl.settings.listenAddress) && impl.settings.dashboardToken.empty()) {
        error = "listening on " + impl.settings.listenAddress +
                " reaches other machines: a dashboard token is needed (--token or RACEGAME_COLLECTOR_TOKEN)";
        return false;
    }
    // Port 0 asks the system for a free one; the caller then learns the number from Port.
    if (impl.settings.port == 0) {
        impl.port = impl.server.bind_to_any_port(impl.settings.listenAddress);
    } else if (impl.server.bind_to_port(impl.settings.listenAddress, impl.settings.port)) {
        impl.port = impl.settings.port;
    } else {
        impl.port = -1;
    }
    if (impl.port > 0 && impl.listeningSocket >= 0) {
        // The library listens with a backlog of 5: many clients connecting at once would see
        // refused connections and wait a second for their retry. Listening again raises it.
        ::listen(impl.listeningSocket, kListenBacklog);
    }
    if (impl.port <= 0) {
        error = "cannot listen on " + impl.settings.listenAddress + ":" + std::to_string(impl.settings.port) +
                " (in use, or not an address of this machine)";
        return false;
    }
    return true;
}

int CollectorServer::Port() const {
    return _impl->port;
}

// Blocks its thread until Stop, which therefore has to come from another one. Needs a Bind that
// returned true.
void CollectorServer::Serve() {
    _impl->server.listen_after_bind();
}

bool CollectorServer::IsRunning() const {
    return _impl->server.is_running();
}

void CollectorServer::Stop() {
    _impl->server.stop();
}

} // namespace collector

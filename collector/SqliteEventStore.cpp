// The SQLite store: one file in WAL mode, a writing connection used by the intake's writer and a
// reading connection shared (under a lock) by the dashboard's requests, so reads never wait for a
// write to commit. Every statement is prepared once and kept.

#include "collector/EventStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace collector {

namespace {

// Run at every opening, so each statement has to tolerate what already exists. The events_once
// index defines a duplicate event: same installation, local time, type and value. Pings have no
// such rule.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS events(
    id INTEGER PRIMARY KEY,
    received_ms INTEGER NOT NULL,
    app_version TEXT NOT NULL,
    device_type TEXT NOT NULL,
    event_type TEXT NOT NULL,
    value TEXT NOT NULL,
    installation_id TEXT NOT NULL,
    vendor_id TEXT,
    apps_flyer_id TEXT,
    online INTEGER,
    local_ts_millis INTEGER NOT NULL,
    extra TEXT NOT NULL DEFAULT '',
    app_key TEXT,
    level_id INTEGER,
    win INTEGER,
    level_time REAL,
    fps INTEGER);
CREATE UNIQUE INDEX IF NOT EXISTS events_once ON events(installation_id, local_ts_millis, event_type, value);
CREATE INDEX IF NOT EXISTS events_by_type ON events(event_type, level_id);
CREATE INDEX IF NOT EXISTS events_by_time ON events(local_ts_millis);
CREATE TABLE IF NOT EXISTS pings(
    id INTEGER PRIMARY KEY,
    received_ms INTEGER NOT NULL,
    installation_id TEXT NOT NULL,
    device_type TEXT NOT NULL,
    app_version TEXT NOT NULL,
    sdk_version TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS pings_by_installation ON pings(installation_id, received_ms);
)sql";

// The placeholders are filled by position in InsertEvent, so a change to the column list must be
// made there too. A row that collides with events_once is skipped without an error, which lets a
// resent batch go through.
constexpr const char* kInsertEvent =
    "INSERT INTO events(received_ms, app_version, device_type, event_type, value, installation_id, "
    "vendor_id, "
    "apps_flyer_id, online, local_ts_millis, extra, app_key, level_id, win, level_time, fps) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING";
// There is no conflict clause, so a repeated ping adds another row.
constexpr const char* kInsertPing = "INSERT INTO pings(received_ms, installation_id, device_type, "
                                    "app_version, sdk_version) VALUES(?,?,?,?,?)";

// Owns one prepared statement and finalizes it exactly once, hence no copying.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) {
        // The length is passed because a string_view need not end in a zero byte. On failure
        // SQLite leaves the statement pointer null, so throwing from the constructor leaks
        // nothing.
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &_stmt, nullptr) != SQLITE_OK) {
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
};

// One database handle with its cache of prepared statements. The handle is opened without SQLite's
// own mutex, so a connection must be used by one thread at a time; the owner has to see to that.
class Connection {
public:
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and must be
            // closed. The message is copied first because closing frees it.
            const std::string error = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            throw StoreError("SQLite: " + path + ": " + error);
        }
        // Waits up to 5 seconds for another connection's lock before a call fails as busy.
        sqlite3_busy_timeout(_db, 5000);
    }
    ~Connection() {
        // Statements must go before the handle: sqlite3_close refuses to close while any is
        // unfinalized, and the map itself would be destroyed only after this body.
        _statements.clear();
        sqlite3_close(_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return _db; }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before sqlite3_free releases the text.
            std::string message = error ? error : sqlite3_errmsg(_db);
            sqlite3_free(error);
            throw StoreError("SQLite: " + message);
        }
    }

    // The prepared statement of `sql`, made on first use and reset before it is handed out.
    sqlite3_stmt* Prepared(std::string_view sql) {
        // std::less<> lets the map search by string_view without building a string. The key is the
        // exact SQL text and entries stay until the connection closes, so changing values belong
        // in parameters, not in the text.
        auto it = _statements.find(sql);
        if (it == _statements.end()) {
            it = _statements.emplace(std::string(sql), std::make_unique<Statement>(_db, sql)).first;
        }
        sqlite3_stmt* stmt = it->second->get();
        // Resetting here also covers a previous use that ended in an exception. Clearing the
        // bindings makes any parameter left unbound NULL instead of the last caller's value.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }

    // Reads the connection's latest error, so call it before anything else uses the connection.
    [[noreturn]] void Fail() const { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(_db)); }

private:
    sqlite3* _db = nullptr;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> _statements;
};

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
// unchanged until the statement has been stepped.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindOptionalText(sqlite3_stmt* stmt, int index, const std::optional<std::string>& text) {
    if (text) {
        BindText(stmt, index, *text);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

template <typename T> void BindOptionalInt(sqlite3_stmt* stmt, int index, const std::optional<T>& value) {
    if (value) {
        sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(*value));
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

class SqliteEventStore final : public EventStore {
public:
    explicit SqliteEventStore(const std::string& path) : _writer(path) {
        // WAL mode and the tables must be in place before the reader opens below, as it may not
        // create them itself.
        _writer.Exec("PRAGMA journal_mode=WAL");
        // A commit reaches the disk before the kit is told its batch was taken.
        _writer.Exec("PRAGMA synchronous=FULL");
        _writer.Exec(kSchema);
        _reader = std::make_unique<Connection>(path);
        // Makes any writing statement passed to Select fail.
        _reader->Exec("PRAGMA query_only=1");
    }

    // Stores all batches in one transaction and returns one outcome per batch, in the same order.
    // A failure in any batch undoes them all and throws, so no outcome is returned for work that
    // was rolled back. No lock is taken here, so calls must not overlap.
    std::vector<AppendOutcome> Append(std::span<const IntakeBatch* const> batches) override {
        std::vector<AppendOutcome> outcomes(batches.size());
        // IMMEDIATE takes the write lock now, so waiting for another writer happens before any row
        // is inserted.
        _writer.Exec("BEGIN IMMEDIATE");
        try {
            for (std::size_t b = 0; b < batches.size(); ++b) {
                for (const EventRecord& e : batches[b]->events) {
                    if (InsertEvent(e)) {
                        ++outcomes[b].stored;
                    } else {
                        // Three events of which one is already stored give stored 2 and duplicates
                        // 1; pings are not counted.
                        ++outcomes[b].duplicates;
                    }
                }
                for (const PingRecord& p : batches[b]->pings) {
                    InsertPing(p);
                }
            }
            _writer.Exec("COMMIT");
        } catch (...) {
            // Called directly because Exec could throw and replace the original exception. The
            // result is ignored, since SQLite may already have rolled back by itself.
            sqlite3_exec(_writer.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return outcomes;
    }

    std::vector<SqlRow> Select(std::string_view sql, const std::vector<SqlValue>& params) override {
        // Held until the rows are copied out, because the cached statement and the texts it points
        // to are shared by all callers.
        std::lock_guard lock(_readerMutex);
        sqlite3_stmt* stmt = _reader->Prepared(sql);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] goes to the first placeholder.
            const int index = static_cast<int>(i) + 1;
            const SqlValue& p = params[i];
            if (const auto* n = std::get_if<std::int64_t>(&p)) {
                sqlite3_bind_int64(stmt, index, *n);
            } else if (const auto* d = std::get_if<double>(&p)) {
                sqlite3_bind_double(stmt, index, *d);
            } else if (const auto* s = std::get_if<std::string>(&p)) {
                BindText(stmt, index, *s);
            } else {
                sqlite3_bind_null(stmt, index);
            }
        }
        std::vector<SqlRow> rows;
        const int columns = sqlite3_column_count(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            SqlRow& row = rows.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // SQLite types belong to the value, not the column, so each cell is examined; one
                // column may give a number in one row and null in the next.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back(std::monostate{});
                    break;
                default:
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                    break;
                }
            }
        }
        if (rc != SQLITE_DONE) {
            // Copied before the reset, which may change the connection's error.
            const std::string error = sqlite3_errmsg(_reader->db());
            sqlite3_reset(stmt);
            throw StoreError("SQLite: " + error);
        }
        // The bindings still point at the caller's texts after this, but Prepared clears them
        // before the statement runs again.
        sqlite3_reset(stmt);
        return rows;
    }

    const char* Kind() const override { return "sqlite"; }

private:
    // Returns true when a row was added and false when the event was already stored.
    bool InsertEvent(const EventRecord& e) {
        sqlite3_stmt* stmt = _writer.Prepared(kInsertEvent);
        sqlite3_bind_int64(stmt, 1, e.receivedMillis);
        BindText(stmt, 2, e.appVersion);
        BindText(stmt, 3, e.deviceType);
        BindText(stmt, 4, e.eventType);
        BindText(stmt, 5, e.value);
        BindText(stmt, 6, e.installationId);
        BindOptionalText(stmt, 7, e.vendorId);
        BindOptionalText(stmt, 8, e.appsFlyerId);
        BindOptionalInt(stmt, 9, e.online);
        sqlite3_bind_int64(stmt, 10, e.localTsMillis);
        BindText(stmt, 11, e.extra);
        BindOptionalText(stmt, 12, e.appKey);
        BindOptionalInt(stmt, 13, e.levelId);
        BindOptionalInt(stmt, 14, e.win);
        // Bound as a double because BindOptionalInt would cut 12.5 down to 12.
        if (e.levelTime) {
            sqlite3_bind_double(stmt, 15, *e.levelTime);
        } else {
            sqlite3_bind_null(stmt, 15);
        }
        BindOptionalInt(stmt, 16, e.fps);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            _writer.Fail();
        }
        // A skipped conflict changes 0 rows. The count belongs to the latest insert on this
        // connection, so it is read before the next one.
        return sqlite3_changes(_writer.db()) > 0;
    }

    void InsertPing(const PingRecord& p) {
        sqlite3_stmt* stmt = _writer.Prepared(kInsertPing);
        sqlite3_bind_int64(stmt, 1, p.receivedMillis);
        BindText(stmt, 2, p.installationId);
        BindText(stmt, 3, p.deviceType);
        BindText(stmt, 4, p.appVersion);
        BindText(stmt, 5, p.sdkVersion);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            _writer.Fail();
        }
    }

    // Declared before the reader so that it opens first and closes last.
    Connection _writer;
    std::unique_ptr<Connection> _reader;
    std::mutex _readerMutex;
};

} // namespace

std::unique_ptr<EventStore> OpenSqliteStore(const std::string& dataDir) {
    // An existing folder leaves the code clear; a real failure is turned into a StoreError like
    // the store's other errors.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        throw StoreError("cannot create the data folder " + dataDir + ": " + ec.message());
    }
    return std::make_unique<SqliteEventStore>((std::filesystem::path(dataDir) / "events.sqlite3").string());
}

} // namespace collector

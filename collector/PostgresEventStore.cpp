// The PostgreSQL store, for a studio whose events outgrow one machine: several collectors write to
// one database; the unique index makes a repeated event a no-op whichever collector receives it.
// One connection writes (the intake's writer), one reads (the dashboard's requests, under a lock);
// each statement is prepared once per connection, and every received text travels as a bound
// value. A batch is one statement: its columns go as arrays and are unnested by the server.

#include "collector/EventStore.h"

#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace collector {

namespace {

// The unique index holds md5(value) rather than the value, because a long text would not fit in a
// B-tree entry. The flags online and win are INTEGER columns holding 0 or 1. PQexec runs the whole
// text as one implicit transaction, so a failing statement leaves none of the schema behind.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS events(
    id BIGSERIAL PRIMARY KEY,
    received_ms BIGINT NOT NULL,
    app_version TEXT NOT NULL,
    device_type TEXT NOT NULL,
    event_type TEXT NOT NULL,
    value TEXT NOT NULL,
    installation_id TEXT NOT NULL,
    vendor_id TEXT,
    apps_flyer_id TEXT,
    online INTEGER,
    local_ts_millis BIGINT NOT NULL,
    extra TEXT NOT NULL DEFAULT '',
    app_key TEXT,
    level_id BIGINT,
    win INTEGER,
    level_time DOUBLE PRECISION,
    fps BIGINT);
CREATE UNIQUE INDEX IF NOT EXISTS events_once ON events(installation_id, local_ts_millis, event_type, md5(value));
CREATE INDEX IF NOT EXISTS events_by_type ON events(event_type, level_id);
CREATE INDEX IF NOT EXISTS events_by_time ON events(local_ts_millis);
CREATE TABLE IF NOT EXISTS pings(
    id BIGSERIAL PRIMARY KEY,
    received_ms BIGINT NOT NULL,
    installation_id TEXT NOT NULL,
    device_type TEXT NOT NULL,
    app_version TEXT NOT NULL,
    sdk_version TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS pings_by_installation ON pings(installation_id, received_ms);
)sql";

// The order of the columns, of the casts and of the arrays filled in InsertEvents must agree,
// since SELECT * matches them by position only. The casts also tell the server the parameter
// types, which the client does not declare. ON CONFLICT DO NOTHING skips repeats of stored rows as
// well as repeats inside the same arrays.
constexpr const char* kInsertEvents =
    "INSERT INTO events(received_ms, app_version, device_type, event_type, value, installation_id, "
    "vendor_id, "
    "apps_flyer_id, online, local_ts_millis, extra, app_key, level_id, win, level_time, fps) "
    "SELECT * FROM unnest(?::bigint[], ?::text[], ?::text[], ?::text[], ?::text[], ?::text[], ?::text[], "
    "?::text[], ?::integer[], ?::bigint[], ?::text[], ?::text[], ?::bigint[], ?::integer[], "
    "?::double precision[], ?::bigint[]) ON CONFLICT DO NOTHING";
constexpr const char* kInsertPings =
    "INSERT INTO pings(received_ms, installation_id, device_type, app_version, sdk_version) "
    "SELECT * FROM unnest(?::bigint[], ?::text[], ?::text[], ?::text[], ?::text[])";

// Builds one array value in PostgreSQL's text form: {"a","b",NULL}.
class ArrayText {
public:
    // Every text is quoted, so commas, braces, an empty text and the word NULL stay plain content.
    // Inside the quotes only the quote and the backslash need a backslash before them: a"b becomes
    // "a\"b".
    void Text(const std::string& text) {
        Separator();
        _text += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') {
                _text += '\\';
            }
            _text += c;
        }
        _text += '"';
    }
    // Without quotes the server reads this as a missing value; with quotes it would be a
    // four-letter text.
    void Null() {
        Separator();
        _text += "NULL";
    }
    void Int(std::int64_t value) {
        Separator();
        _text += std::to_string(value);
    }
    // Seventeen significant digits bring a double back unchanged. The longest such text, with sign
    // and exponent, is 24 characters and fits the buffer.
    void Double(double value) {
        Separator();
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        _text += buffer;
    }
    // Also serves the optional flags: true is written as 1 and false as 0, while an absent value
    // becomes NULL rather than 0.
    template <typename T> void OptionalInt(const std::optional<T>& value) {
        if (value) {
            Int(static_cast<std::int64_t>(*value));
        } else {
            Null();
        }
    }
    void OptionalText(const std::optional<std::string>& value) {
        if (value) {
            Text(*value);
        } else {
            Null();
        }
    }
    // With no elements this gives {}, a valid empty array; otherwise the opening brace is already
    // in the text.
    std::string Finish() { return (_text.empty() ? "{" : _text) + "}"; }

private:
    // The first element opens the brace and later ones add a comma, so each element must call this
    // exactly once before writing itself.
    void Separator() { _text += _text.empty() ? '{' : ','; }
    std::string _text;
};

// "?" marks become "$1", "$2", ... (the statements of this program hold no "?" in a literal).
std::string Numbered(std::string_view sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Frees a result on every way out, including the throws that follow a failed status check.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Owns one libpq connection together with the names of the statements prepared on it. It has no
// lock of its own, so its user must keep to one thread at a time.
class Connection {
public:
    explicit Connection(const std::string& connection) : _connection(connection) { Connect(); }
    ~Connection() { PQfinish(_conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // After a lost connection, connects again (the prepared statements are then made again).
    void EnsureConnected() {
        // The status shows only what the last use of the connection found, so a link that broke
        // while idle still looks fine here and fails at the next statement.
        if (PQstatus(_conn) != CONNECTION_OK) {
            PQreset(_conn);
            // Prepared statements live in the server's session and are gone with the old one;
            // keeping their names would make Run execute statements that no longer exist.
            _prepared.clear();
            if (PQstatus(_conn) != CONNECTION_OK) {
                throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(_conn));
            }
        }
    }

    void Exec(const char* sql) {
        Result r(PQexec(_conn, sql));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw StoreError(std::string("PostgreSQL: ") + PQresultErrorMessage(r.get()));
        }
    }

    // Runs the prepared form of `sql` with text values (nullptr: NULL).
    Result Run(std::string_view sql, const std::vector<const char*>& values) {
        auto it = _prepared.find(sql);
        if (it == _prepared.end()) {
            // The size of the map gives a fresh name, s0, then s1 and so on, because entries are
            // never removed singly. A failed prepare adds no entry, and its name is used again.
            std::string name = "s" + std::to_string(_prepared.size());
            Result prepared(PQprepare(_conn, name.c_str(), Numbered(sql).c_str(), 0, nullptr));
            if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
                throw StoreError(std::string("PostgreSQL: ") + PQresultErrorMessage(prepared.get()));
            }
            // A prepared statement outlives a rollback, so this entry stays right even when the
            // surrounding transaction fails.
            it = _prepared.emplace(std::string(sql), std::move(name)).first;
        }
        Result r(PQexecPrepared(_conn, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw StoreError(std::string("PostgreSQL: ") + PQresultErrorMessage(r.get()));
        }
        return r;
    }

    PGconn* get() const { return _conn; }

private:
    void Connect() {
        _conn = PQconnectdb(_connection.c_str());
        if (PQstatus(_conn) != CONNECTION_OK) {
            // The message belongs to the connection and must be copied before PQfinish. The
            // connection is released by hand because the destructor does not run when the
            // constructor throws.
            const std::string error = PQerrorMessage(_conn);
            PQfinish(_conn);
            _conn = nullptr;
            throw StoreError("PostgreSQL: cannot connect: " + error);
        }
        // Only our own messages in the log, never the server's notices.
        PQsetNoticeProcessor(
            _conn, [](void*, const char*) {}, nullptr);
    }

    std::string _connection;
    PGconn* _conn = nullptr;
    std::map<std::string, std::string, std::less<>> _prepared;
};

SqlValue ReadValue(const PGresult* r, int row, int column) {
    // Must come first: for a NULL, PQgetvalue returns an empty text that looks like a real one.
    if (PQgetisnull(r, row, column)) {
        return std::monostate{};
    }
    const char* text = PQgetvalue(r, row, column);
    switch (PQftype(r, column)) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
    case 16: // bool
        return static_cast<std::int64_t>(text[0] == 't' ? 1 : 0);
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        // Sums of BIGINT columns arrive as numeric and so become doubles; AsInt rounds them back
        // to whole numbers.
        return std::strtod(text, nullptr);
    default:
        return std::string(text, static_cast<std::size_t>(PQgetlength(r, row, column)));
    }
}

class PostgresEventStore final : public EventStore {
public:
    // The advisory lock belongs to the session, not to a transaction, so a failed schema does not
    // release it; hence the unlock on both paths.
    explicit PostgresEventStore(const std::string& connection) : _writer(connection), _reader(connection) {
        // Several collectors may start at once against a new database: one creates the tables.
        _writer.Exec("SELECT pg_advisory_lock(8787)");
        try {
            _writer.Exec(kSchema);
        } catch (...) {
            _writer.Exec("SELECT pg_advisory_unlock(8787)");
            throw;
        }
        _writer.Exec("SELECT pg_advisory_unlock(8787)");
    }

    // Each batch runs its own statement inside the shared transaction, which gives it its own
    // count: 50 events with 47 new rows answer 47 stored and 3 duplicates. An event already
    // inserted by an earlier batch of the same call counts as a duplicate. Pings are not counted,
    // so a batch of pings alone answers zeros.
    std::vector<AppendOutcome> Append(std::span<const IntakeBatch* const> batches) override {
        _writer.EnsureConnected();
        std::vector<AppendOutcome> outcomes(batches.size());
        _writer.Exec("BEGIN");
        try {
            for (std::size_t b = 0; b < batches.size(); ++b) {
                if (!batches[b]->events.empty()) {
                    const std::size_t stored = InsertEvents(batches[b]->events);
                    outcomes[b].stored = stored;
                    outcomes[b].duplicates = batches[b]->events.size() - stored;
                }
                if (!batches[b]->pings.empty()) {
                    InsertPings(batches[b]->pings);
                }
            }
            _writer.Exec("COMMIT");
        } catch (...) {
            // Sent directly rather than through Exec, so that a failing ROLLBACK on a lost
            // connection cannot replace the error being passed on.
            PQclear(PQexec(_writer.get(), "ROLLBACK"));
            throw;
        }
        return outcomes;
    }

    std::vector<SqlRow> Select(std::string_view sql, const std::vector<SqlValue>& params) override {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(params.size());
        for (const SqlValue& p : params) {
            if (IsNull(p)) {
                // A placeholder that keeps texts and parameters at the same index; the loop below
                // passes nullptr for it.
                texts.emplace_back();
            } else if (const auto* d = std::get_if<double>(&p)) {
                char buffer[32];
                // AsText would keep only six decimals and turn 0.0000001 into 0.000000.
                std::snprintf(buffer, sizeof buffer, "%.17g", *d);
                texts.emplace_back(buffer);
            } else {
                texts.push_back(AsText(p));
            }
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            values.push_back(IsNull(params[i]) ? nullptr : texts[i].c_str());
        }
        // Guards the reading connection and its map of prepared statements, and is held until the
        // rows are copied out.
        std::lock_guard lock(_readerMutex);
        _reader.EnsureConnected();
        Result r;
        try {
            r = _reader.Run(sql, values);
        } catch (const StoreError&) {
            // A read may be asked again: once more on a new connection when the old one was lost.
            if (PQstatus(_reader.get()) != CONNECTION_BAD) {
                // The connection still stands, so the statement itself was refused and would fail
                // again.
                throw;
            }
            _reader.EnsureConnected();
            r = _reader.Run(sql, values);
        }
        std::vector<SqlRow> rows;
        const int n = PQntuples(r.get());
        const int columns = PQnfields(r.get());
        rows.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            SqlRow& row = rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                row.push_back(ReadValue(r.get(), i, c));
            }
        }
        return rows;
    }

    const char* Kind() const override { return "postgres"; }

private:
    std::size_t InsertEvents(const std::vector<EventRecord>& events) {
        // Each event must add exactly one entry to each of the 16 columns. One entry missed would
        // shift the later values of that column onto the wrong events, and unnest would fill the
        // short end with NULL.
        std::vector<ArrayText> columns(16);
        for (const EventRecord& e : events) {
            columns[0].Int(e.receivedMillis);
            columns[1].Text(e.appVersion);
            columns[2].Text(e.deviceType);
            columns[3].Text(e.eventType);
            columns[4].Text(e.value);
            columns[5].Text(e.installationId);
            columns[6].OptionalText(e.vendorId);
            columns[7].OptionalText(e.appsFlyerId);
            columns[8].OptionalInt(e.online);
            columns[9].Int(e.localTsMillis);
            columns[10].Text(e.extra);
            columns[11].OptionalText(e.appKey);
            columns[12].OptionalInt(e.levelId);
            columns[13].OptionalInt(e.win);
            // Written apart from OptionalInt, which would cut the fraction off.
            if (e.levelTime) {
                columns[14].Double(*e.levelTime);
            } else {
                columns[14].Null();
            }
            columns[15].OptionalInt(e.fps);
        }
        const Result r = RunWithColumns(kInsertEvents, columns);
        // The server reports only rows really inserted, as a decimal text, so skipped repeats are
        // not in the number.
        return static_cast<std::size_t>(std::strtoull(PQcmdTuples(r.get()), nullptr, 10));
    }

    void InsertPings(const std::vector<PingRecord>& pings) {
        std::vector<ArrayText> columns(5);
        for (const PingRecord& p : pings) {
            columns[0].Int(p.receivedMillis);
            columns[1].Text(p.installationId);
            columns[2].Text(p.deviceType);
            columns[3].Text(p.appVersion);
            columns[4].Text(p.sdkVersion);
        }
        RunWithColumns(kInsertPings, columns);
    }

    // One array parameter per column: the rows go in a single statement.
    Result RunWithColumns(const char* sql, std::vector<ArrayText>& columns) {
        std::vector<std::string> texts;
        for (ArrayText& c : columns) {
            texts.push_back(c.Finish());
        }
        std::vector<const char*> values;
        // Pointers are taken only once all texts are in place, since a growing vector may move its
        // strings.
        for (const std::string& t : texts) {
            values.push_back(t.c_str());
        }
        return _writer.Run(sql, values);
    }

    Connection _writer;
    Connection _reader;
    std::mutex _readerMutex;
};

} // namespace

std::unique_ptr<EventStore> OpenPostgresStore(const std::string& connection) {
    return std::make_unique<PostgresEventStore>(connection);
}

} // namespace collector

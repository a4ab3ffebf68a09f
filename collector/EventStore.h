#pragma once
// Where the collector keeps what it received: one interface, two stores (SQLite for one machine,
// PostgreSQL for several collectors sharing one database). An event is stored once however often
// it is delivered: its installation, local time stamp, type and value name it. All SQL runs as
// prepared statements with bound values; no received text is ever written into a statement.

#include "collector/EventRecord.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace collector {

// A store that cannot do what was asked (a closed database, a full disk, a lost connection).
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// What one request delivers: the events of a batch, or a ping.
struct IntakeBatch {
    std::vector<EventRecord> events;
    std::vector<PingRecord> pings;
};

struct AppendOutcome {
    std::size_t stored = 0;
    std::size_t duplicates = 0;
};

class EventStore {
public:
    virtual ~EventStore() = default;

    // Stores the batches in one transaction and answers, batch by batch, how many events were new.
    // Throws StoreError when the transaction could not be committed: then nothing of it is kept.
    // Called from one thread at a time (the intake's writer).
    virtual std::vector<AppendOutcome> Append(std::span<const IntakeBatch* const> batches) = 0;

    // Runs a read of the dashboard: `?` marks each bound value, in order. Safe from any thread.
    // Throws StoreError.
    virtual std::vector<SqlRow> Select(std::string_view sql, const std::vector<SqlValue>& params) = 0;

    // "sqlite" or "postgres".
    virtual const char* Kind() const = 0;
};

// The file events.sqlite3 in `dataDir` (created when missing), in WAL mode. Throws StoreError.
std::unique_ptr<EventStore> OpenSqliteStore(const std::string& dataDir);
// A PostgreSQL database named by a connection URL or "key=value" text; the tables are created when
// missing. Throws StoreError.
std::unique_ptr<EventStore> OpenPostgresStore(const std::string& connection);

// Values of a row, with a clear error when a column has another type than expected.
std::int64_t AsInt(const SqlValue& value);
double AsDouble(const SqlValue& value);
std::string AsText(const SqlValue& value);
bool IsNull(const SqlValue& value);

} // namespace collector

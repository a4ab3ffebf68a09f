// The key-value store on SQLite.
//
// File layout: one table kv(key, type, value) without rowid. The header's application id marks
// the file as one of our stores and user_version carries the schema version, so a foreign
// database is recognised and refused rather than written into. Journal mode WAL with
// synchronous=FULL: a commit is one synced append to the log, durable when COMMIT returns, and a
// kill during it leaves the previous commit whole.
#include "engine/store/KeyValueStore.h"

#include "engine/base/Log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

// Both numbers also stand, as literals, in kCreateSchema below.
constexpr int kApplicationId = 0x4B565354; // "KVST"
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateSchema = "BEGIN IMMEDIATE;"
                                      "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL,"
                                      " type INTEGER NOT NULL, value) WITHOUT ROWID;"
                                      "PRAGMA application_id = 1263948628;"
                                      "PRAGMA user_version = 1;"
                                      "COMMIT;";
static_assert(kApplicationId == 1263948628 && kSchemaVersion == 1, "keep kCreateSchema in step");

// Another process holding the write lock (a second copy of the game, a backup tool) gets this long
// before a flush gives up and keeps its changes for the next one.
constexpr int kBusyTimeoutMs = 250;

// Values of the type column. Stored in files: never renumber.
enum class StoredType : int { Int = 0, Float = 1, String = 2 };

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

bool Prepare(sqlite3* db, const char* sql, Statement& out) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc == SQLITE_OK;
}

// Runs a fixed query that yields one integer (a pragma, a count).
bool QueryInt(sqlite3* db, const char* sql, int& out, std::string& reason) {
    Statement statement;
    if (!Prepare(db, sql, statement)) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    out = sqlite3_column_int(statement.get(), 0);
    return true;
}

// The reason an open failed, with the system's word for it when there is one ("unable to open
// database file: Not a directory").
std::string OpenFailure(sqlite3* db, int rc) {
    std::string reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    if (systemError != 0) {
        reason += ": ";
        reason += std::strerror(systemError);
    }
    return reason;
}

template <class T> bool SameValue(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) {
        // Bitwise, so that -0 replaces 0 and a NaN is not rewritten on every set.
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    } else {
        return a == b;
    }
}

// Puts a number under the key; false when the key already held exactly that value.
template <class Map, class T> bool Assign(Map& values, std::string_view key, T value) {
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(std::string(key), value);
        return true;
    }
    if (const T* held = std::get_if<T>(&it->second); held != nullptr && SameValue(*held, value)) {
        return false;
    }
    it->second = value;
    return true;
}

// Syncs a file's data; false when it could not be opened or synced.
bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    return synced;
}

// Makes a new store at `path` (which does not exist) whole or not at all: the schema is written to
// a file beside it without a journal or syncs, in WAL mode already, and renamed over. A kill at any
// moment leaves either no store (a leftover beside it is made again next time) or a whole empty
// one. For a power cut the writer thread syncs the file before its first commit (RunWriter), and
// SQLite syncs the folder's entry when that commit makes the write-ahead log, so nothing saved is
// durable before the file it belongs to: one sync, off the game's thread, instead of the eight of
// a first commit in rollback mode followed by the switch to WAL.
bool CreateStoreFile(const std::string& path, std::string& reason) {
    const std::string fresh = path + ".new";
    std::error_code ignored;
    for (const std::string& leftover : {fresh, fresh + "-journal", fresh + "-wal", fresh + "-shm"}) {
        std::filesystem::remove(leftover, ignored);
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        reason = OpenFailure(db, rc);
        sqlite3_close_v2(db);
        std::filesystem::remove(fresh, ignored);
        return false;
    }
    sqlite3_close_v2(db);
    // Journals of an earlier store of this name, deleted without them, must not be read into the
    // new one.
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path + journal, ignored);
    }
    std::error_code ec;
    std::filesystem::rename(fresh, path, ec);
    if (ec) {
        reason = "the new store could not be written: " + ec.message();
        std::filesystem::remove(fresh, ignored);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection: the open file, checked, with the statements a flush needs.

struct KeyValueStore::Connection {
    sqlite3* db = nullptr;
    bool isNew = false; // made by Open: its file is synced before the first commit
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement put;
    Statement remove;
    Statement removeAll;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // close_v2 waits for the statements, which are finalised right after this body.
    ~Connection() { sqlite3_close_v2(db); }

    // Opens the file and checks that it is a store, creating the schema in a new file.
    bool Open(const std::string& path, std::string& reason);
    // Reads every row; rows of an unknown type or with a value that does not fit it are counted
    // in `skipped` and left out.
    bool Load(ValueMap& values, int& skipped, std::string& reason);
    // Sets the journal and sync modes and prepares the flush statements.
    bool Configure(std::string& reason);

    bool IsReadOnly() const { return sqlite3_db_readonly(db, "main") == 1; }
    // The last failure came from the file's bytes: not a database at all, or a damaged one.
    bool IsDamaged() const {
        const int code = db != nullptr ? sqlite3_extended_errcode(db) & 0xff : SQLITE_OK;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    }

private:
    bool CreateSchema(std::string& reason);
};

bool KeyValueStore::Connection::Open(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "the path is empty";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        reason = "it is a directory";
        return false;
    }
    if (!std::filesystem::exists(path, ec) && !ec) {
        if (!CreateStoreFile(path, reason)) {
            return false;
        }
        isNew = true;
    }
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = OpenFailure(db, rc);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The first read of the header is where garbage shows ("file is not a database").
    int applicationId = 0;
    int version = 0;
    int objects = 0;
    if (!QueryInt(db, "PRAGMA application_id", applicationId, reason) ||
        !QueryInt(db, "PRAGMA user_version", version, reason) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master", objects, reason)) {
        // A WAL file in a read-only folder cannot even be read: SQLite must create its index file.
        if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_READONLY) {
            reason = "the file or its folder is read-only (" + reason + ")";
        }
        return false;
    }
    if (applicationId == 0 && version == 0 && objects == 0) {
        return CreateSchema(reason);
    }
    if (applicationId != kApplicationId) {
        reason = "it is a database of another kind, not a key-value store";
        return false;
    }
    if (version != kSchemaVersion) {
        reason = "its store version " + std::to_string(version) + " is not this build's " +
                 std::to_string(kSchemaVersion);
        return false;
    }
    return true;
}

bool KeyValueStore::Connection::CreateSchema(std::string& reason) {
    if (IsReadOnly()) {
        reason = "the file is read-only";
        return false;
    }
    if (sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        reason = sqlite3_errmsg(db);
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return false;
    }
    return true;
}

bool KeyValueStore::Connection::Load(ValueMap& values, int& skipped, std::string& reason) {
    Statement select;
    if (!Prepare(db, "SELECT key, type, value FROM kv", select)) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    sqlite3_stmt* s = select.get();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // Storage classes are checked before any column is read, since reading converts.
        const int valueClass = sqlite3_column_type(s, 2);
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_INTEGER) {
            ++skipped;
            continue;
        }
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        const sqlite3_int64 type = sqlite3_column_int64(s, 1);

        if (type == static_cast<int>(StoredType::Int) && valueClass == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(s, 2);
            if (number < INT_MIN || number > INT_MAX) {
                ++skipped;
                continue;
            }
            values.insert_or_assign(std::move(key), static_cast<int>(number));
        } else if (type == static_cast<int>(StoredType::Float) &&
                   (valueClass == SQLITE_FLOAT || valueClass == SQLITE_INTEGER)) {
            values.insert_or_assign(std::move(key), static_cast<float>(sqlite3_column_double(s, 2)));
        } else if (type == static_cast<int>(StoredType::Float) && valueClass == SQLITE_NULL) {
            // SQLite stores a NaN as NULL; the type column says it was a float.
            values.insert_or_assign(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else if (type == static_cast<int>(StoredType::String) && valueClass == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            values.insert_or_assign(std::move(key),
                                    std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, 2))));
        } else {
            ++skipped;
        }
    }
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

bool KeyValueStore::Connection::Configure(std::string& reason) {
    // journal_mode answers with the mode it kept; a file system without WAL support keeps the
    // rollback journal, which with synchronous=FULL gives the same guarantee, more slowly.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    // Closing leaves the log as it is rather than copying it into the file (two more syncs at every
    // exit): the next open reads it, and SQLite copies it over on its own once it has grown. The
    // file always holds its schema (a new store is made whole), so the log is never taken for an
    // orphan of an empty file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (!Prepare(db, "BEGIN IMMEDIATE", begin) || !Prepare(db, "COMMIT", commit) ||
        !Prepare(db, "ROLLBACK", rollback) ||
        !Prepare(db, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)", put) ||
        !Prepare(db, "DELETE FROM kv WHERE key = ?1", remove) || !Prepare(db, "DELETE FROM kv", removeAll)) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Changes and Writer: what a flush hands over, and the thread that commits it.

struct KeyValueStore::Changes {
    bool deleteAll = false; // the table is emptied before the values are written
    // A key with a value is written, one without is deleted.
    std::unordered_map<std::string, std::optional<Value>, KeyHash, std::equal_to<>> values;

    bool Empty() const { return !deleteAll && values.empty(); }

    // Adds the changes of a later flush: they win over these.
    void Append(Changes&& later) {
        if (later.deleteAll) {
            deleteAll = true;
            values.clear();
        }
        if (values.empty()) {
            values = std::move(later.values);
            return;
        }
        for (auto& [key, value] : later.values) {
            values.insert_or_assign(key, std::move(value));
        }
    }

    bool Commit(Connection& c, std::string& error) const;
};

struct KeyValueStore::Writer {
    std::mutex mutex;
    std::condition_variable wake; // something was handed over, or the writer is to stop
    std::condition_variable done; // an attempt ended
    std::vector<Changes> handed;  // oldest first, not yet taken
    uint64_t handedTicket = 0;    // the ticket of the newest hand-over
    Changes failed;               // of an attempt that failed: committed with the next hand-over
    uint64_t attemptedTicket = 0; // the newest ticket an attempt ended for
    bool syncFileFirst = false;   // a new store's file, synced before anything is committed in it
    bool stop = false;
    std::thread thread;
};

bool KeyValueStore::Changes::Commit(Connection& c, std::string& error) const {
    // Runs a bound statement and makes it ready for its next use; the first failure's text is kept.
    auto run = [&](const Statement& statement) {
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_DONE && error.empty()) {
            error = sqlite3_errmsg(c.db);
        }
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
        return rc == SQLITE_DONE;
    };

    bool ok = run(c.begin);
    if (ok && deleteAll) {
        ok = run(c.removeAll);
    }
    for (auto change = values.begin(); ok && change != values.end(); ++change) {
        // SQLITE_STATIC: the key and value outlive the step, and the bindings are cleared after it.
        const std::string& key = change->first;
        if (!change->second) {
            sqlite3_bind_text64(c.remove.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            ok = run(c.remove);
            continue;
        }
        sqlite3_stmt* put = c.put.get();
        sqlite3_bind_text64(put, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (const int* i = std::get_if<int>(&*change->second)) {
            sqlite3_bind_int(put, 2, static_cast<int>(StoredType::Int));
            sqlite3_bind_int(put, 3, *i);
        } else if (const float* f = std::get_if<float>(&*change->second)) {
            sqlite3_bind_int(put, 2, static_cast<int>(StoredType::Float));
            sqlite3_bind_double(put, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(*change->second);
            sqlite3_bind_int(put, 2, static_cast<int>(StoredType::String));
            sqlite3_bind_text64(put, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        ok = run(c.put);
    }
    if (ok) {
        ok = run(c.commit);
    }
    if (!ok && sqlite3_get_autocommit(c.db) == 0) {
        run(c.rollback);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// KeyValueStore

KeyValueStore::KeyValueStore() = default;

KeyValueStore::~KeyValueStore() {
    Close();
}

KeyValueStore& KeyValueStore::Main() {
    // Never destroyed: a destructor at exit could run after the log's sinks are gone.
    static KeyValueStore* const store = new KeyValueStore();
    return *store;
}

void KeyValueStore::StopMainWriterAtExit() {
    Main().StopWriter();
}

namespace {

// A file of no bytes: SQLite would take it for a new store, but a store is never left empty (its
// schema is written when it is made), so something cut it short and the progress is gone.
bool IsEmptyFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

// Moves an unreadable store and its journals out of the way, kept for a look; returns the new
// name of the store file, or empty when it could not be moved.
std::string MoveAside(const std::string& path) {
    const std::string aside = path + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        return {};
    }
    for (const char* journal : {"-wal", "-journal"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + journal, ignored)) {
            std::filesystem::rename(path + journal, aside + journal, ignored);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(path + "-shm", ignored); // an index of the journal, nothing more
    return aside;
}

} // namespace

bool KeyValueStore::Open(const std::string& path) {
    if (_db != nullptr) {
        Close();
    }
    auto connection = std::make_unique<Connection>();
    ValueMap loaded;
    int skipped = 0;
    std::string reason;
    bool hasRows = false;
    bool damaged = IsEmptyFile(path);
    bool usable = false;
    if (damaged) {
        reason = "the file is empty";
    } else {
        usable = connection->Open(path, reason);
        if (usable) {
            usable = hasRows = connection->Load(loaded, skipped, reason);
        }
        damaged = !usable && connection->IsDamaged();
    }
    if (damaged) {
        // A save that cannot be read is no reason to never save again: it is kept aside and a
        // new store starts in its place.
        connection = std::make_unique<Connection>();
        loaded.clear();
        skipped = 0;
        hasRows = false;
        const std::string aside = MoveAside(path);
        if (aside.empty()) {
            reason += "; it could not be moved aside";
            usable = false;
        } else {
            Log::Warning("[KeyValueStore] '" + path + "' cannot be read (" + reason +
                         "): the saved progress starts over; the file is kept as '" + aside + "'");
            usable = connection->Open(path, reason);
            if (usable) {
                usable = hasRows = connection->Load(loaded, skipped, reason);
            }
        }
    }
    if (usable && connection->IsReadOnly()) {
        // Keep what could be read so the session starts from the saved state.
        reason = "the file is read-only";
        usable = false;
    }
    if (usable) {
        usable = connection->Configure(reason);
    }

    if (hasRows) {
        ApplyPendingTo(loaded);
        _values = std::move(loaded);
        if (skipped > 0) {
            Log::Error("[KeyValueStore] '" + path + "': " + std::to_string(skipped) +
                       " entries with an unknown type or a value that does not fit it were left out");
        }
    }
    if (!usable) {
        Log::Error("[KeyValueStore] Cannot use '" + path + "' as the store: " + reason +
                   "; values are kept in memory only");
        return false;
    }
    _db = std::move(connection);
    _path = path;
    _writer = std::make_unique<Writer>();
    _writer->handedTicket = _writer->attemptedTicket = _lastTicket;
    _writer->syncFileFirst = _db->isNew;
    _writer->thread = std::thread([this] { RunWriter(); });
    if (this == &Main()) {
        // A process that ends without closing the store still lets the writer finish what it was
        // handed, before the log's sinks and SQLite go.
        static std::once_flag exitHandler;
        std::call_once(exitHandler, [] { std::atexit(StopMainWriterAtExit); });
    }
    Log::Info("[KeyValueStore] Opened '" + path + "' with " + std::to_string(_values.size()) + " keys");
    return true;
}

void KeyValueStore::ApplyPendingTo(ValueMap& values) const {
    if (_deleteAllPending) {
        values.clear();
    }
    for (const std::string& key : _dirty) {
        if (auto it = _values.find(key); it != _values.end()) {
            values.insert_or_assign(key, it->second);
        } else {
            values.erase(key);
        }
    }
}

void KeyValueStore::Close() {
    if (_db != nullptr && HasPendingChanges() && !Flush()) {
        std::size_t lost = 0;
        {
            std::lock_guard lock(_writer->mutex);
            lost = _writer->failed.values.size();
        }
        Log::Error("[KeyValueStore] Closing '" + _path + "': " + std::to_string(lost) +
                   " unsaved changes are lost");
    }
    StopWriter();
    _db.reset();
    _path.clear();
    _values.clear();
    _dirty.clear();
    _deleteAllPending = false;
}

template <class T> const T* KeyValueStore::Find(std::string_view key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : std::get_if<T>(&it->second);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    const int* value = Find<int>(key);
    return value != nullptr ? *value : defaultValue;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = Find<float>(key);
    return value != nullptr ? *value : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, const std::string& defaultValue) const {
    const std::string* value = Find<std::string>(key);
    return value != nullptr ? *value : defaultValue;
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    if (Assign(_values, key, value)) {
        MarkDirty(key);
    }
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
    if (Assign(_values, key, value)) {
        MarkDirty(key);
    }
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), std::string(value));
    } else if (auto* held = std::get_if<std::string>(&it->second); held != nullptr) {
        if (*held == value) {
            return;
        }
        held->assign(value); // reuses the text's buffer
    } else {
        it->second.emplace<std::string>(value);
    }
    MarkDirty(key);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        return;
    }
    _values.erase(it);
    MarkDirty(key);
}

void KeyValueStore::DeleteAll() {
    // Always marked, even when memory is empty: the file may hold rows that were left out at Open.
    _values.clear();
    _dirty.clear();
    _deleteAllPending = true;
}

void KeyValueStore::MarkDirty(std::string_view key) {
    if (_dirty.find(key) == _dirty.end()) {
        _dirty.emplace(key);
    }
}

bool KeyValueStore::HasPendingChanges() const {
    if (_deleteAllPending || !_dirty.empty()) {
        return true;
    }
    if (_writer == nullptr) {
        return false;
    }
    std::lock_guard lock(_writer->mutex);
    return !_writer->failed.Empty();
}

bool KeyValueStore::Flush() {
    if (!HasPendingChanges()) {
        // Earlier flushes still on their way are waited for: the state is durable on return.
        return _writer == nullptr || WaitUntilDurable(_lastTicket);
    }
    if (_db == nullptr) {
        return false;
    }
    return WaitUntilDurable(HandOver());
}

uint64_t KeyValueStore::FlushInBackground() {
    if (_db == nullptr) {
        return 0;
    }
    return HasPendingChanges() ? HandOver() : _lastTicket;
}

uint64_t KeyValueStore::HandOver() {
    Changes changes;
    changes.deleteAll = _deleteAllPending;
    changes.values.reserve(_dirty.size());
    for (const std::string& key : _dirty) {
        auto it = _values.find(key);
        changes.values.emplace(key, it != _values.end() ? std::optional<Value>(it->second) : std::nullopt);
    }
    _dirty.clear();
    _deleteAllPending = false;
    {
        std::lock_guard lock(_writer->mutex);
        _writer->handed.push_back(std::move(changes));
        _writer->handedTicket = ++_lastTicket;
    }
    _writer->wake.notify_one();
    return _lastTicket;
}

bool KeyValueStore::WaitUntilDurable(uint64_t ticket) {
    if (_writer == nullptr) {
        return IsDurable(ticket);
    }
    std::unique_lock lock(_writer->mutex);
    _writer->done.wait(lock, [&] { return _writer->attemptedTicket >= ticket; });
    return IsDurable(ticket);
}

void KeyValueStore::StopWriter() {
    if (_writer == nullptr) {
        return;
    }
    {
        std::lock_guard lock(_writer->mutex);
        _writer->stop = true;
    }
    _writer->wake.notify_one();
    if (_writer->thread.joinable()) {
        _writer->thread.join();
    }
    _writer.reset();
}

// The writer's loop: every hand-over waiting is committed in one transaction, after the changes of
// a failed attempt. It stops once told to and nothing waits.
void KeyValueStore::RunWriter() {
    Writer& w = *_writer;
    if (w.syncFileFirst && !SyncFile(_path)) {
        Log::Warning("[KeyValueStore] the new store '" + _path +
                     "' could not be synced: " + std::strerror(errno));
    }
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&] { return w.stop || !w.handed.empty(); });
        if (w.handed.empty()) {
            return;
        }
        Changes changes = std::move(w.failed);
        w.failed = Changes{};
        for (Changes& later : w.handed) {
            changes.Append(std::move(later));
        }
        w.handed.clear();
        const uint64_t ticket = w.handedTicket;
        lock.unlock();

        std::string error;
        const bool ok = changes.Empty() || changes.Commit(*_db, error);
        if (ok) {
            _durableTicket.store(ticket, std::memory_order_release);
        } else {
            Log::Error("[KeyValueStore] Flush of '" + _path + "' failed: " + error + "; " +
                       std::to_string(changes.values.size()) + " changed keys stay pending");
        }

        lock.lock();
        if (!ok) {
            // Older than anything handed over meanwhile, which is applied after it.
            w.failed = std::move(changes);
        }
        w.attemptedTicket = ticket;
        w.done.notify_all();
    }
}

} // namespace engine

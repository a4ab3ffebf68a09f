#pragma once
// The engine's key-value store: integers, floats and texts under text keys, kept in an SQLite file
// in the persistent data folder.
//
// The whole table is read into memory at Open and every read is served from memory. Writes change
// memory at once and are remembered as pending (a set of changed keys plus a delete-all mark); a
// flush hands a copy of those changes to the store's writer thread, which commits them in one
// transaction with full sync (several flushes that wait for it go in one transaction, in order), so
// a kill at any moment leaves the state of some flush whole. Flush waits for its commit;
// FlushInBackground does not, and its ticket tells when the commit is on disk. A file that cannot
// be read at all (empty, not a database, damaged) is moved aside as <file>.corrupt with a warning
// that the saved progress starts over, and a new store takes its place. Any other file that cannot
// be opened or is not our store (a database of another kind or a newer version, a read-only file)
// is never touched: the refusal is logged once and the store keeps its values in memory only.
//
// Main thread only (the writer thread is the store's own).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace engine {

class KeyValueStore {
public:
    KeyValueStore();
    ~KeyValueStore(); // closes, which flushes
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens or creates the store file. A file already open is closed first (and so flushed). Changes
    // made while the store was in memory only are kept and stay pending over the file's contents.
    // Returns false, after one Log::Error naming the path and the reason, when the file cannot be
    // opened, is not a store (another SQLite schema, a directory, a newer store version) or is
    // read-only; the store then works in memory only. The values of a readable store whose file is
    // read-only are still loaded. An unreadable file (empty, garbage, damaged) is moved aside with
    // one Log::Warning and a new store is made in its place.
    bool Open(const std::string& path);
    // Flushes, closes the file and empties the store, which is then in memory only.
    void Close();
    // True while a store file is open: Flush can make changes durable.
    bool IsPersistent() const { return _db != nullptr; }
    // The path given to the successful Open; empty when in memory only.
    const std::string& Path() const { return _path; }

    bool HasKey(std::string_view key) const;
    // A missing key, or a key holding a value of another type, gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string GetString(std::string_view key, const std::string& defaultValue = "") const;

    // Setting a key that holds a value of another type replaces it. Setting the value a key
    // already holds changes nothing and leaves nothing to flush.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits the pending changes in one transaction and waits until they, and those of every
    // earlier flush, are on disk. Nothing pending: true, without I/O. A failed commit is logged and
    // rolled back and returns false; the changes stay pending for the next flush. In memory only,
    // pending changes cannot be made durable: false, without a log line (the reason was logged when
    // the store was refused).
    bool Flush();
    // Hands the pending changes to the writer thread and returns at once, with the ticket of the
    // state as it is now: IsDurable(ticket) becomes true once every change made so far is on disk.
    // A failed commit is logged by the writer; its changes stay pending and go with the next flush.
    // In memory only: 0, for which there is nothing to wait.
    uint64_t FlushInBackground();
    // True once the changes of the flush that gave `ticket` (and of every flush before it) are
    // committed to the file. Ticket 0: true. Tickets count on over Close and Open.
    bool IsDurable(uint64_t ticket) const { return ticket <= _durableTicket.load(std::memory_order_acquire); }
    // Blocks until the writer's attempt at the ticket's changes has ended; whether it is durable.
    bool WaitUntilDurable(uint64_t ticket);
    // Changes not yet handed to the writer, or whose commit failed.
    bool HasPendingChanges() const;

    // The process-wide store the framework uses; the runtime opens it in the data folder and
    // closes it at shutdown. It is never destroyed, so it is safe to use during static teardown.
    static KeyValueStore& Main();

private:
    struct Connection; // the SQLite handle and its prepared statements
    struct Writer;     // the thread that commits, and what it is handed
    struct Changes;    // a flush's copy of the changed keys and their values

    // Transparent hashing lets string_view keys find entries without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Value = std::variant<int, float, std::string>;
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    template <class T> const T* Find(std::string_view key) const;
    void MarkDirty(std::string_view key);
    void ApplyPendingTo(ValueMap& values) const;
    // Hands the pending changes (possibly none, to retry a failed commit) to the writer; the ticket.
    uint64_t HandOver();
    // Commits what the writer was handed, stops and joins it. Pending changes are not handed over.
    void StopWriter();
    void RunWriter();
    static void StopMainWriterAtExit();

    std::unique_ptr<Connection> _db;                                  // null: in memory only
    std::unique_ptr<Writer> _writer;                                  // set while _db is
    std::string _path;                                                // file of _db, for log lines
    ValueMap _values;                                                 // the store as callers see it
    std::unordered_set<std::string, KeyHash, std::equal_to<>> _dirty; // keys set or deleted since the
                                                                      // last flush (after the mark)
    bool _deleteAllPending = false;          // the next flush empties the table before writing _dirty
    uint64_t _lastTicket = 0;                // of the newest hand-over
    std::atomic<uint64_t> _durableTicket{0}; // the newest ticket committed; set by the writer
};

} // namespace engine

#pragma once
// The offline event store: events made while the device reports no network, kept in memory
// (oldest first) and mirrored in the file event-storage-path-3.dat of the persistent data folder,
// so that they survive a restart and leave with the next batch. Also where the events of a batch
// whose request failed come back to.
//
// The same file also keeps the sender's unsent events: those waiting for the next batch and those
// of batches whose request has not answered yet. They are not part of the store's list (the
// sender holds them), but a kill must not lose them, so every change to them is written too; the
// next start (GetSavedEvents) takes whatever a previous run left unsent into the list, by age.
//
// At most MaximumNumberOfEventsPersisted events are kept in the list; past the cap the oldest give
// way. A full list is a ring, so keeping one more event costs the same whatever the list holds: the
// newest takes the oldest's slot, and the writer is told the change rather than handed the list.
// Every change rewrites the whole file, on the store's own writer thread, never the caller's:
// the bytes go to a temporary file that is synced and renamed over the old one, so a kill at any
// moment leaves either the old file or the new one whole. A file that is missing gives an empty
// store; one that cannot be read or is damaged is reported in the log, kept aside as
// <file>.corrupt, and also gives an empty store, and start-up goes on. The writer never makes a
// file the reader would refuse: an event larger than MaximumEventBytes is not kept, and a file
// past MaximumFileBytes is not written. A folder that cannot be written is reported once, not at
// every event, until a write succeeds again.
//
// File format (all integers little-endian):
//   "RGEV"  u32 version (2)  u32 event count  u32 CRC-32 of the payload  u64 payload bytes  payload
// payload: the list's events, then u32 unsent count and the unsent events (version 1 files end
// after the list). Each event: its strings, booleans and integers, each as u32 count then per
// field u32 name bytes, name, and the value (u32 bytes + bytes / one byte 0 or 1 / 8 bytes).
//
// Main thread only, apart from the writer it owns.

#include "telemetry/Event.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace telemetry {

class GameEventStorage {
public:
    static constexpr std::size_t MaximumNumberOfEventsPersisted = 500;
    static constexpr const char* kFileName = "event-storage-path-3.dat";
    // The largest file the store reads back; it never writes a larger one (the file is then left
    // as it was, and the change stays in memory).
    static constexpr std::size_t MaximumFileBytes = 256u << 20;
    // The largest encoded event the store keeps, far above any event of the game: 500 of them and a
    // backlog of unsent ones stay well under MaximumFileBytes.
    static constexpr std::size_t MaximumEventBytes = 64u << 10;

    // Bytes of the event's encoding in the file.
    static std::size_t EncodedSize(const Event& event);
    // The store keeps it: EncodedSize within MaximumEventBytes. Persist, KeepUnsent, ReturnEvents
    // and SaveEvents refuse (with a warning) any other.
    static bool CanKeep(const Event& event) { return EncodedSize(event) <= MaximumEventBytes; }

    // The persistent data folder followed by kFileName.
    static std::string EventStorageFilePath();

    explicit GameEventStorage(std::string filePath = EventStorageFilePath());
    // Waits for the last write to reach the disk.
    ~GameEventStorage();
    GameEventStorage(const GameEventStorage&) = delete;
    GameEventStorage& operator=(const GameEventStorage&) = delete;

    // Reads the file into the store, replacing what it held, and returns the stored events; events a
    // previous run left unsent join them by age (under the cap). Meant for start-up; the list it
    // returns is read before the next change.
    const std::vector<Event>& GetSavedEvents();
    // A copy of the stored events, oldest first.
    std::vector<Event> Events() const;
    std::size_t Count() const { return _events.size(); }

    // Keeps an event made offline; at the cap the oldest stored event is dropped.
    void Persist(Event event);
    // Hands every stored event to a batch, oldest first; the store is then empty.
    std::vector<Event> TakeAll();
    // Takes back the events of a batch that could not be delivered. They are merged with what was
    // stored meanwhile in the order they were made (their local_ts_millis; the order given for
    // equal stamps); past the cap the oldest are dropped, with a warning.
    void ReturnEvents(std::vector<Event> events);
    // Replaces the whole store (the newest MaximumNumberOfEventsPersisted when given more).
    void SaveEvents(std::vector<Event> events);

    // --- Unsent events (see the top of this file) ---
    using UnsentId = uint64_t;
    // Writes down an event the caller keeps unsent; the id names it for ForgetUnsent.
    UnsentId KeepUnsent(const Event& event);
    // The named unsent events were delivered (or given up): they leave the file.
    void ForgetUnsent(std::span<const UnsentId> ids);
    // TakeAll for a batch that goes out now: the events also stay in the file, as unsent, until
    // the batch is answered (one write). Their ids are appended to `ids`, in the same order.
    std::vector<Event> TakeAllAsUnsent(std::vector<UnsentId>& ids);
    // ReturnEvents for a batch whose events were unsent under `ids`: they move back into the list
    // in one write.
    void ReturnEvents(std::vector<Event> events, std::span<const UnsentId> ids);
    std::size_t UnsentCount() const { return _unsent.size(); }

    // Blocks until every change so far is on disk or has failed; returns whether the last write
    // succeeded. For shutdown and tests.
    bool Flush();

    const std::string& FilePath() const { return _filePath; }

private:
    // One encoded event. Shared with the writer, which joins the records into the file on its own
    // thread: the caller's share of a change is then a copy of a pointer, not of bytes.
    using Record = std::shared_ptr<const std::string>;
    // One change to the file's contents, handed to the writer, which keeps its own copy of the
    // list and of the unsent events: the caller's share of a change is then a few words, not a
    // copy of every record.
    struct Change {
        enum class Kind {
            ListAppend,     // the record at the newest end of the list
            ListDropOldest, // `size` records off the oldest end
            ListClear,
            UnsentAdd, // `record`, or the bytes at `offset` in the change buffer
            UnsentRemove,
            UnsentClear,
        } kind;
        UnsentId id = 0;
        Record record;
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    void DropOldestOverCap(const char* why);
    // Removes, with one warning, the events the store cannot keep (CanKeep).
    static void DropTooLarge(std::vector<Event>& events);
    static void WarnNotKept(const Event& event);
    // Writes the file from its pieces, or reports why not (once for a stretch of failures).
    bool WriteFile(std::initializer_list<std::string_view> pieces);
    void MergeByAge(std::vector<Event> events, const char* why);
    // Makes the list run oldest first from index 0 (a full ring may start anywhere).
    void Straighten();
    // Encodes every event of the list again and tells the writer the list was replaced.
    void RebuildRecords();
    void RemoveUnsent(std::span<const UnsentId> ids);
    // Under the lock: counts a change to write, waking the writer if asleep.
    void HandOver(std::unique_lock<std::mutex>& lock);
    void ScheduleWrite();
    void WriterLoop();

    std::string _filePath;
    // The list: oldest first from _oldest, wrapping round; _oldest is 0 unless the list is full.
    std::vector<Event> _events;
    std::vector<Record> _records; // the encoded form of each event of _events, same slots
    std::size_t _oldest = 0;
    std::vector<UnsentId> _unsent; // ids of the unsent events, in the order they were kept
    UnsentId _nextUnsentId = 1;
    bool _capWarned = false; // the cap warning of Persist is given once per fill-up

    // Shared with the writer thread, under _mutex.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _written;
    std::vector<Change> _pendingChanges; // in the order they were made
    std::string _pendingBytes;           // encodings of the UnsentAdd changes
    uint64_t _requested = 0;             // changes handed to the writer
    uint64_t _completed = 0;             // changes written (or failed)
    bool _lastWriteOk = true;
    bool _failureReported = false; // writer thread only: a failing stretch of writes is told once
    bool _stopping = false;
    bool _writerWaiting = false; // asleep on _wake: only then does a change need to wake it
    std::thread _writer;
};

} // namespace telemetry

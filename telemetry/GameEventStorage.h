#pragma once
// The offline event store: events made while the device reports no network, kept in memory
// (oldest first) and mirrored in the file event-storage-path-3.dat of the persistent data folder,
// so that they survive a restart and leave with the next batch. Also where the events of a batch
// whose request failed come back to.
//
// At most MaximumNumberOfEventsPersisted events are kept; past the cap the oldest give way.
// Every change rewrites the whole file, on the store's own writer thread, never the caller's: the
// bytes go to a temporary file that is synced and renamed over the old one, so a kill at any
// moment leaves either the old file or the new one whole. A file that is missing gives an empty
// store; one that cannot be read or is damaged is reported in the log and also gives an empty
// store, and start-up goes on.
//
// File format (all integers little-endian):
//   "RGEV"  u32 version (1)  u32 event count  u32 CRC-32 of the payload  u64 payload bytes  payload
// payload: per event, its strings, booleans and integers, each as u32 count then per field
//   u32 name bytes, name, and the value (u32 bytes + bytes / one byte 0 or 1 / 8 bytes).
//
// Main thread only, apart from the writer it owns.

#include "telemetry/Event.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace telemetry {

class GameEventStorage {
public:
    static constexpr std::size_t MaximumNumberOfEventsPersisted = 500;
    static constexpr const char* kFileName = "event-storage-path-3.dat";

    // The persistent data folder followed by kFileName.
    static std::string EventStorageFilePath();

    explicit GameEventStorage(std::string filePath = EventStorageFilePath());
    // Waits for the last write to reach the disk.
    ~GameEventStorage();
    GameEventStorage(const GameEventStorage&) = delete;
    GameEventStorage& operator=(const GameEventStorage&) = delete;

    // Reads the file into the store, replacing what it held, and returns the stored events. Meant
    // for start-up.
    const std::vector<Event>& GetSavedEvents();
    // The stored events, oldest first.
    const std::vector<Event>& Events() const { return _events; }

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

    // Blocks until every change so far is on disk or has failed; returns whether the last write
    // succeeded. For shutdown and tests.
    bool Flush();

    const std::string& FilePath() const { return _filePath; }

private:
    void DropOldestOverCap(const char* why);
    void ScheduleWrite();
    void WriterLoop();

    std::string _filePath;
    std::vector<Event> _events;
    std::vector<std::string> _records; // the encoded form of each event of _events, same order
    bool _capWarned = false;           // the cap warning of Persist is given once per fill-up

    // Shared with the writer thread, under _mutex.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _written;
    std::string _pendingPayload;
    uint32_t _pendingCount = 0;
    uint64_t _requested = 0; // changes handed to the writer
    uint64_t _completed = 0; // changes written (or failed)
    bool _lastWriteOk = true;
    bool _stopping = false;
    std::thread _writer;
};

} // namespace telemetry

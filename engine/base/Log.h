#pragma once
// The engine's log: three levels, any number of sinks. Framework messages carry their area in
// square brackets at the front ("[Pool] ..."); the log itself adds nothing to the text.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* ToString(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

// Writes "I message" / "W message" / "E message" lines to stderr.
class StderrSink final : public LogSink {
public:
    explicit StderrSink(LogLevel minimum = LogLevel::Info) : _minimum(minimum) {}
    void Write(LogLevel level, std::string_view message) override;

private:
    LogLevel _minimum; // lower levels are not printed
};

// Appends every line to a file. The file is written by a thread of the sink's own, so that no
// line costs the game's frame a write to disk: lines wait in memory for a moment (the writer takes
// them at once and writes them in order). Flush() waits until every line so far is in the file;
// destruction writes what is left.
//
// The file is rotated so that a long-lived game's log stays small: once it would pass maxBytes,
// it becomes <path>.1 (the older ones moving on to <path>.2 ... <path>.keptFiles, the oldest
// dropped) and a new file is begun. Lines are never split between files; a single line longer
// than maxBytes gets a file of its own. maxBytes 0 never rotates.
class FileSink final : public LogSink {
public:
    static constexpr std::size_t kDefaultMaxBytes = 4u << 20;
    static constexpr int kDefaultKeptFiles = 3;

    explicit FileSink(const std::string& path, std::size_t maxBytes = kDefaultMaxBytes,
                      int keptFiles = kDefaultKeptFiles);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    bool IsOpen() const { return _isOpen; }
    void Write(LogLevel level, std::string_view message) override;
    void Flush();

private:
    void WriterLoop();
    // Writer thread only.
    void WriteRotating(std::string_view data);
    void Rotate();

    const std::string _path;
    const std::size_t _maxBytes;
    const int _keptFiles;
    std::FILE* _file = nullptr; // the writer's once it runs
    std::size_t _size = 0;      // bytes in the current file; the writer's
    bool _isOpen = false;       // the file could be opened at construction
    std::mutex _mutex;
    std::condition_variable _wake;    // lines are waiting, or the sink stops
    std::condition_variable _written; // the writer finished a batch
    std::string _pending;             // lines not yet taken by the writer
    uint64_t _linesQueued = 0;
    uint64_t _linesWritten = 0;
    bool _stop = false;
    std::thread _writer;
};

// Keeps every line in memory; tests assert on what was logged.
class CaptureSink final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        std::string message;
    };
    void Write(LogLevel level, std::string_view message) override;
    const std::vector<Entry>& Entries() const { return _entries; }
    // Number of lines of that level (any level when omitted) that contain the text.
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    // Messages in order, for comparing sequences.
    std::vector<std::string> Messages() const;
    void Clear() { _entries.clear(); }

private:
    std::vector<Entry> _entries;
};

class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Sinks are shared so that a test can keep the capture it added. Adding the same sink twice
    // has no effect.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();

private:
    // Sinks may be written from the HTTP thread too; the lock keeps a line whole.
    static std::mutex& Mutex();
    static std::vector<std::shared_ptr<LogSink>>& Sinks();
};

// Adds a capture sink for its lifetime; the usual way for a test to look at the log.
class ScopedLogCapture {
public:
    ScopedLogCapture() : _sink(std::make_shared<CaptureSink>()) {
        Log::AddSink(_sink);
        ++ActiveCount();
    }
    ~ScopedLogCapture() {
        --ActiveCount();
        Log::RemoveSink(_sink);
    }
    // Captures alive now: a test's console sink stays quiet while a test looks at the log itself.
    static bool AnyActive() { return ActiveCount() > 0; }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureSink& operator*() { return *_sink; }
    CaptureSink* operator->() { return _sink.get(); }

private:
    static std::atomic<int>& ActiveCount() {
        static std::atomic<int> count{0};
        return count;
    }
    std::shared_ptr<CaptureSink> _sink;
};

} // namespace engine

/*
 * Hands each message to the registered sinks in the order they were added, under one lock shared
 * by all threads. The file sink only queues its line there; its own thread swaps the queue out,
 * writes it without holding the sink's mutex and rotates files by size. Counters of queued and
 * written lines tell Flush when the thread has caught up.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

const char* ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "I";
    case LogLevel::Warning:
        return "W";
    case LogLevel::Error:
        return "E";
    }
    return "?";
}

void StderrSink::Write(LogLevel level, std::string_view message) {
    if (level < _minimum) {
        return;
    }
    // A string_view need not end in a null byte, so the precision sets where printing stops.
    std::fprintf(stderr, "%s %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
}

FileSink::FileSink(const std::string& path, std::size_t maxBytes, int keptFiles)
    : _path(path), _maxBytes(maxBytes), _keptFiles(std::max(keptFiles, 0)),
      _file(std::fopen(path.c_str(), "a")) {
    if (_file == nullptr) {
        return;
    }
    _isOpen = true;
    // Lines of an earlier run stay in the file, so their bytes count towards the first rotation.
    if (std::fseek(_file, 0, SEEK_END) == 0) {
        const long size = std::ftell(_file);
        _size = size > 0 ? static_cast<std::size_t>(size) : 0;
    }
    // Started last because the thread uses _file and _size without a lock from here on.
    _writer = std::thread([this] { WriterLoop(); });
}

FileSink::~FileSink() {
    if (!_isOpen) {
        return;
    }
    {
        // Setting _stop under the mutex keeps the writer from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    _writer.join();
    // Safe to read here since the thread has ended; it is null if Rotate could not reopen the
    // file.
    if (_file != nullptr) {
        std::fclose(_file);
    }
}

void FileSink::Rotate() {
    std::fclose(_file);
    if (_keptFiles == 0) {
        std::remove(_path.c_str());
    } else {
        // The oldest is replaced by the one before it, and so on down to the current file.
        for (int k = _keptFiles; k >= 2; --k) {
            // With three kept files, .2 becomes .3, then .1 becomes .2; the opposite order would
            // overwrite .2 before it had moved.
            std::rename((_path + "." + std::to_string(k - 1)).c_str(),
                        (_path + "." + std::to_string(k)).c_str());
        }
        std::rename(_path.c_str(), (_path + ".1").c_str());
    }
    // If this fails, _file stays null and WriteRotating drops its data, but the writer still
    // counts the lines, so Flush returns.
    _file = std::fopen(_path.c_str(), "w");
    _size = 0;
}

void FileSink::WriteRotating(std::string_view data) {
    while (!data.empty() && _file != nullptr) {
        std::size_t take = data.size();
        if (_maxBytes > 0 && _size + take > _maxBytes) {
            // With a limit of 100, 90 bytes used and lines of 4 and 20 bytes waiting, room is 10:
            // the first line is written, then the second finds no newline within 6 bytes and
            // causes a rotation. The inner min stops the subtraction wrapping when the file is
            // already over the limit.
            const std::size_t room = _maxBytes - std::min(_size, _maxBytes);
            const std::size_t cut = room == 0 ? std::string_view::npos : data.rfind('\n', room - 1);
            if (cut != std::string_view::npos) {
                take = cut + 1; // the whole lines that still fit
            } else if (_size > 0) {
                Rotate();
                continue;
            } else {
                const std::size_t end = data.find('\n'); // a line longer than a whole file
                take = end == std::string_view::npos ? data.size() : end + 1;
            }
        }
        std::fwrite(data.data(), 1, take, _file);
        _size += take;
        data.remove_prefix(take);
    }
    if (_file != nullptr) {
        std::fflush(_file);
    }
}

void FileSink::Write(LogLevel level, std::string_view message) {
    if (!_isOpen) {
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _pending += ToString(level);
        _pending += ' ';
        _pending += message;
        _pending += '\n';
        ++_linesQueued;
    }
    // Notified after the lock is released, so the woken writer need not wait for this thread.
    _wake.notify_one();
}

void FileSink::Flush() {
    if (!_isOpen) {
        return;
    }
    std::unique_lock lock(_mutex);
    // Fixed once, so lines queued during the wait do not prolong it.
    const uint64_t target = _linesQueued;
    _written.wait(lock, [&] { return _linesWritten >= target; });
}

void FileSink::WriterLoop() {
    // Two buffers swapped under the lock: both keep their capacity, so a steady stream of lines
    // allocates nothing.
    std::string batch;
    std::unique_lock lock(_mutex);
    while (true) {
        _wake.wait(lock, [&] { return _stop || !_pending.empty(); });
        // Stopping waits for an empty queue, so lines left at destruction are still written.
        if (_pending.empty() && _stop) {
            return;
        }
        batch.swap(_pending);
        // Read under the same lock as the swap, so it covers exactly the lines taken so far and
        // none queued during the write.
        const uint64_t lines = _linesQueued;
        lock.unlock();
        WriteRotating(batch);
        batch.clear();
        lock.lock();
        _linesWritten = lines;
        _written.notify_all();
    }
}

void CaptureSink::Write(LogLevel level, std::string_view message) {
    _entries.push_back({level, std::string(message)});
}

// Counts entries, not occurrences; an empty text matches every entry.
int CaptureSink::Count(std::string_view text) const {
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) {
        return e.message.find(text) != std::string::npos;
    }));
}

int CaptureSink::Count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    }));
}

std::vector<std::string> CaptureSink::Messages() const {
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const Entry& e : _entries) {
        out.push_back(e.message);
    }
    return out;
}

std::mutex& Log::Mutex() {
    // Built on first use, so code running during static initialisation can already log.
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<LogSink>>& Log::Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}

// The mutex is held while sinks run and is not recursive, so a sink's Write must not call Log.
void Log::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(Mutex());
    for (const auto& sink : Sinks()) {
        sink->Write(level, message);
    }
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(Mutex());
    auto& sinks = Sinks();
    if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) {
        sinks.push_back(std::move(sink));
    }
}

// Matches by pointer; an unknown sink changes nothing. Once this returns, no Log::Write is still
// using the sink.
void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(Mutex());
    auto& sinks = Sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::ClearSinks() {
    std::lock_guard lock(Mutex());
    // Dropping the last reference to a FileSink joins its thread here, with the log's lock held
    // until its lines are written.
    Sinks().clear();
}

} // namespace engine

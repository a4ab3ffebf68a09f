/*
 * Passes each message, under one global lock, to the registered sinks in the order they were
 * added. The file sink only appends to a buffer there, and its own thread moves the text to disk.
 * As that global lock is not recursive and is held during the sinks' Write, a sink must not log
 * from inside it.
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
    // The length is passed explicitly because a string_view need not end in a null character.
    std::fprintf(stderr, "%s %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
}

FileSink::FileSink(const std::string& path) : _file(std::fopen(path.c_str(), "a")) {
    if (_file != nullptr) {
        // Started only once the file is open; otherwise there is no thread, and Write, Flush and
        // the destructor return at once.
        _writer = std::thread([this] { WriterLoop(); });
    }
}

FileSink::~FileSink() {
    if (_file == nullptr) {
        return;
    }
    {
        std::lock_guard lock(_mutex);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep. The join must come before fclose, as the writer still uses the file.
        _stop = true;
    }
    _wake.notify_one();
    _writer.join();
    std::fclose(_file);
}

void FileSink::Write(LogLevel level, std::string_view message) {
    if (_file == nullptr) {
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
    _wake.notify_one();
}

void FileSink::Flush() {
    if (_file == nullptr) {
        return;
    }
    std::unique_lock lock(_mutex);
    // Fixes the goal at the call: with 5 lines queued and 3 written it waits for 5, and lines
    // added later do not prolong the wait.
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
        // Stopping alone does not end the loop; text still pending is written first.
        if (_pending.empty() && _stop) {
            return;
        }
        batch.swap(_pending);
        // Read under the same lock as the swap, so the count covers exactly the lines taken so
        // far, not those queued during the disk write.
        const uint64_t lines = _linesQueued;
        lock.unlock();
        std::fwrite(batch.data(), 1, batch.size(), _file);
        std::fflush(_file);
        batch.clear();
        lock.lock();
        _linesWritten = lines;
        _written.notify_all();
    }
}

void CaptureSink::Write(LogLevel level, std::string_view message) {
    _entries.push_back({level, std::string(message)});
}

// An empty text is found in every message, so it counts all entries.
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

// Created on first use, so logging also works while other static objects are still being
// constructed.
std::mutex& Log::Mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<LogSink>>& Log::Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}

void Log::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(Mutex());
    for (const auto& sink : Sinks()) {
        sink->Write(level, message);
    }
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(Mutex());
    auto& sinks = Sinks();
    // Compares pointers, so two separate sinks of the same kind are both kept.
    if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) {
        sinks.push_back(std::move(sink));
    }
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(Mutex());
    auto& sinks = Sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::ClearSinks() {
    std::lock_guard lock(Mutex());
    Sinks().clear();
}

} // namespace engine

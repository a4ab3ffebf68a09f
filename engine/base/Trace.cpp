/*
 * Collects timed events in memory while a flag is raised and turns them into one JSON text when
 * recording stops. Start sets the path, the clock origin and an empty list before it raises the
 * flag; the inline functions of the header test that flag and hand their spans to AddComplete.
 * Stop lowers the flag, formats the list in recording order and writes it in one go. Nothing here
 * takes a lock, so recording, Start and Stop belong on one thread.
 */
#include "engine/base/Trace.h"

#include "engine/base/Log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace engine::trace {

namespace {

struct Event {
    // The name is an owned copy, as it may be built at run time. The category is only a pointer
    // and must stay valid until Stop has read it.
    std::string name;
    const char* category;
    char phase; // 'X' span, 'i' instant
    double ts;  // microseconds since Start
    double dur;
};

struct State {
    std::string path;
    std::chrono::steady_clock::time_point origin;
    std::vector<Event> events;
};

State& S() {
    static State state;
    return state;
}

void AppendEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", static_cast<unsigned>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
}

} // namespace

namespace detail {

bool enabled = false;

double NowMicros() {
    const auto elapsed = std::chrono::steady_clock::now() - S().origin;
    return std::chrono::duration<double, std::micro>(elapsed).count();
}

void AddComplete(std::string name, const char* category, double startMicros, double endMicros) {
    S().events.push_back({std::move(name), category, 'X', startMicros, endMicros - startMicros});
}

} // namespace detail

bool Start(const std::string& path) {
    if (detail::enabled) {
        return true;
    }
    // Refused now rather than after a whole run: the file is created (empty) at once.
    std::ofstream probe(path, std::ios::trunc);
    if (!probe) {
        Log::Error("[Trace] cannot write the trace file " + path);
        return false;
    }
    State& s = S();
    s.path = path;
    s.origin = std::chrono::steady_clock::now();
    s.events.clear();
    // A minute of windowed play records some 20 000 events: reserved once, so that recording does
    // not reallocate while frames are being measured.
    s.events.reserve(1 << 15);
    detail::enabled = true;
    return true;
}

void Instant(const char* name, const char* category) {
    if (detail::enabled) {
        S().events.push_back({name, category, 'i', detail::NowMicros(), 0.0});
    }
}

bool Stop() {
    if (!detail::enabled) {
        return true;
    }
    detail::enabled = false;
    State& s = S();
    std::string json;
    json.reserve(s.events.size() * 96 + 64);
    json += "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
    // This first entry is written without a comma, so each event can put one in front of itself
    // and the list never ends in a stray comma.
    json += "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,\"args\":{\"name\":\"racegame\"}}";
    for (const Event& e : s.events) {
        char numbers[96];
        json += ",\n{\"name\":\"";
        AppendEscaped(json, e.name);
        json += "\",\"cat\":\"";
        json += e.category;
        json += "\",\"ph\":\"";
        json += e.phase;
        if (e.phase == 'X') {
            // The leading quote closes the phase value opened above. A span at 1500 lasting 250.5
            // microseconds adds "ts":1500.000,"dur":250.500.
            std::snprintf(numbers, sizeof(numbers), "\",\"ts\":%.3f,\"dur\":%.3f", e.ts, e.dur);
        } else {
            std::snprintf(numbers, sizeof(numbers), "\",\"s\":\"g\",\"ts\":%.3f", e.ts);
        }
        json += numbers;
        json += ",\"pid\":1,\"tid\":1}";
    }
    json += "\n]}\n";
    s.events.clear();
    s.events.shrink_to_fit();
    std::ofstream out(s.path, std::ios::trunc | std::ios::binary);
    out << json;
    // Closing flushes what is still buffered, so a write that fails only at the end also shows in
    // the test below.
    out.close();
    if (!out) {
        Log::Error("[Trace] could not write the trace file " + s.path);
        return false;
    }
    return true;
}

} // namespace engine::trace

#pragma once
// A timeline of where a run spends its wall-clock time, written as a Chrome trace-event JSON file
// (opens in Perfetto or chrome://tracing): spans ("X" events with a start and a duration) and
// instants ("i" events), in microseconds since the trace started, all on the main thread.
//
//   engine::trace::Start("run.trace.json");    // first thing in main(): times count from here
//   { engine::trace::Span span("logic", "frame"); ... }
//   const double t0 = engine::trace::Now();     // a span that crosses frames (a staged routine)
//   ... engine::trace::Complete("stage 1", "start-up", t0);
//   engine::trace::Instant("race started");
//   engine::trace::Stop();                      // writes the file
//
// Without Start every call is one test of a flag: no clock read, no allocation, no file. Events are
// kept in memory and written at Stop, so tracing itself adds no I/O to the frames it measures.

#include <string>

namespace engine::trace {

namespace detail {
extern bool enabled;
double NowMicros();
void AddComplete(std::string name, const char* category, double startMicros, double endMicros);
} // namespace detail

// True between Start and Stop.
inline bool Enabled() { return detail::enabled; }

// Starts recording; the file is written at Stop. False (and nothing recorded) when the path cannot
// be written; a second Start while recording changes nothing and returns true.
bool Start(const std::string& path);
// Writes the file and stops recording. False when the file could not be written whole. Harmless
// when not recording.
bool Stop();

// Microseconds since Start (0 when not recording), for spans that cross frames.
inline double Now() { return detail::enabled ? detail::NowMicros() : 0.0; }
// A span from `startMicros` (a Now() taken earlier) to now. A name built at run time is best built
// under `if (Enabled())`, so that an untraced run does not pay for the text.
inline void Complete(const char* name, const char* category, double startMicros) {
    if (detail::enabled) {
        detail::AddComplete(name, category, startMicros, detail::NowMicros());
    }
}
inline void Complete(std::string&& name, const char* category, double startMicros) {
    if (detail::enabled) {
        detail::AddComplete(std::move(name), category, startMicros, detail::NowMicros());
    }
}
// A moment on the timeline, shown across the whole trace.
void Instant(const char* name, const char* category = "mark");

// A span over a scope. The name and category must outlive the span (string literals).
class Span {
public:
    Span(const char* name, const char* category) {
        if (detail::enabled) {
            _name = name;
            _category = category;
            _start = detail::NowMicros();
        }
    }
    ~Span() {
        if (_name != nullptr && detail::enabled) {
            detail::AddComplete(_name, _category, _start, detail::NowMicros());
        }
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    const char* _name = nullptr;
    const char* _category = nullptr;
    double _start = 0.0;
};

} // namespace engine::trace

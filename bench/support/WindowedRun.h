#pragma once
// What the benchmarks of the game in a window share: the display they need, and a data folder of
// their own for each run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench {

// True when an X display is set; otherwise the benchmark is marked skipped (run it under xvfb-run).
inline bool DisplayOrSkip(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return true;
    }
    state.SkipWithError("no display: run under xvfb-run");
    for (auto _ : state) {
    }
    return false;
}

// An empty folder for one run's store and files, named after the benchmark and this process.
inline std::filesystem::path FreshRunDirectory(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace bench

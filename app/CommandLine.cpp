#include "CommandLine.h"

#include <charconv>
#include <string_view>

namespace {
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}
} // namespace

const char* CommandLineUsage() {
    return "usage: racegame [--headless] [--frames N] [--seed S] [--data-dir DIR] [--help]\n"
           "  --headless     no window and no audio device; runs on a virtual clock\n"
           "  --frames N     quit after N frames\n"
           "  --seed S       seed of the shared random generator\n"
           "  --data-dir DIR where the store and other files are kept\n";
}

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.showHelp = true;
        } else if (arg == "--frames") {
            if (!value(v) || !ParseNumber(v, cl.frames) || cl.frames < 0) {
                error = error.empty() ? "--frames needs a whole number >= 0, got '" + std::string(v) + "'" : error;
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            unsigned long long seed = 0;
            if (!value(v) || !ParseNumber(v, seed)) {
                error = error.empty() ? "--seed needs a whole number >= 0, got '" + std::string(v) + "'" : error;
                return std::nullopt;
            }
            cl.seed = seed;
        } else if (arg == "--data-dir") {
            if (!value(v)) {
                return std::nullopt;
            }
            cl.dataDir = std::string(v);
        } else {
            error = "unknown flag '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    return cl;
}

/*
 * Turns the command line into a settings struct, or into one error message. Arguments are read
 * from left to right and the first bad one ends the parse, so a caller never receives half-filled
 * settings. Sample names are looked up while parsing, which means the samples must have registered
 * before this runs. Conflicts between flags are judged after the last argument, so their order
 * does not matter.
 */
#include "samples/SamplesCommandLine.h"

#include "samples/SampleRegistry.h"

#include <charconv>
#include <string_view>

namespace {
template <class T> bool ParseNumber(std::string_view text, T& out) {
    // The whole text must be used up: "12x" stops at the x, and "1.5" read as an int stops at the
    // point, so both are refused, as are empty text and numbers out of range. A refused text may
    // already have changed `out`; the callers here then drop the struct.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

std::string KnownNames() {
    std::string names;
    for (const SampleEntry& s : SampleRegistry::All()) {
        names += names.empty() ? "" : ", ";
        names += s.name;
    }
    return names;
}
} // namespace

const char* SamplesCommandLineUsage() {
    // The 600 in the last line repeats kSamplesHeadlessDefaultFrames and must be changed along
    // with it.
    return "usage: racegame-samples [--sample NAME] [--list] [--frames N] [--screenshot FILE] [--frame-time "
           "S]\n"
           "                        [--headless] [--help]\n"
           "  (no flag: a window with the list of samples; click one to open it, its back button or\n"
           "   Escape returns to the list, Escape on the list quits)\n"
           "  --sample NAME      open that sample directly\n"
           "  --list             print the names of the samples, one a line, and quit\n"
           "  --frames N         quit after N frames\n"
           "  --screenshot FILE  write a PNG of the window when the run stops (after --frames N)\n"
           "  --frame-time S     each frame lasts exactly S seconds of game and real time\n"
           "  --headless         no window: the scene runs on a virtual clock and nothing is drawn\n"
           "                     (600 frames unless --frames says otherwise)\n";
}

std::optional<SamplesCommandLine> ParseSamplesCommandLine(int argc, const char* const* argv,
                                                          std::string& error) {
    SamplesCommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view v;
        auto value = [&]() {
            // Takes the next argument whatever it looks like, and moves the loop past it so that
            // it is not read again as a flag. "--frames --list" therefore complains about the
            // number '--list'.
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--list") {
            cl.list = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.showHelp = true;
        } else if (arg == "--sample") {
            if (!value()) {
                return std::nullopt;
            }
            if (SampleRegistry::Find(std::string(v)) == nullptr) {
                error = "no sample is named '" + std::string(v) + "' (samples: " + KnownNames() + ")";
                return std::nullopt;
            }
            cl.sample = v;
        } else if (arg == "--frames") {
            if (!value()) {
                return std::nullopt;
            }
            // Negative numbers parse well, so they are refused here; -1 stays reserved for "no
            // --frames given". 0 is accepted.
            if (!ParseNumber(v, cl.frames) || cl.frames < 0) {
                error = "--frames needs a whole number >= 0, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (arg == "--screenshot") {
            if (!value()) {
                return std::nullopt;
            }
            if (v.empty()) {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
            cl.screenshot = v;
        } else if (arg == "--frame-time") {
            if (!value()) {
                return std::nullopt;
            }
            // The negated comparison also refuses "nan", which from_chars accepts and for which
            // every ordering test is false. "inf" falls to the upper bound.
            if (!ParseNumber(v, cl.frameTime) || !(cl.frameTime > 0.f) || cl.frameTime > 1.f) {
                error = "--frame-time needs seconds above 0 and at most 1, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown flag '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    if (cl.headless && !cl.screenshot.empty()) {
        error = "--screenshot needs the window: nothing is drawn with --headless";
        return std::nullopt;
    }
    return cl;
}

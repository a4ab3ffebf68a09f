/*
 * Turns racegame's arguments into one filled CommandLine, or into a one-line error at the first
 * argument that does not fit. ParseCommandLine walks argv once, takes values through a small
 * lambda and passes numbers to ParseNumber. The limits of a single value are checked in its own
 * branch, while a rule that joins two flags waits until the walk is over. EffectiveBot is asked
 * afterwards and works out the bot from the finished record, so the stored field still tells
 * whether --bot was given.
 */
#include "CommandLine.h"

#include "core/CoreGameManager.h"

#include <charconv>
#include <string_view>

namespace {
// from_chars stops at the first character that does not fit, so success takes two tests: no error,
// and a stop at the very end. "12x" gives 12 without an error but stops at the x, and is refused,
// though out already holds 12 by then. Empty text, a leading space or plus sign and a number too
// large for T are errors.
template <class T> bool ParseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}
} // namespace

// Nothing ties this text to the parser: a new flag, default or limit has to be written here by
// hand as well. It ends in a line break because main prints it as it is.
const char* CommandLineUsage() {
    return "usage: racegame [--headless] [--bot terrain|human|none|random] [--level N] [--races K]\n"
           "                [--report FILE] [--cap SECONDS] [--frames N] [--seed S] [--data-dir DIR]\n"
           "                [--content DIR] [--publishing FILE] [--offline] [--screenshot FILE]\n"
           "                [--frame-time S] [--notch] [--gles] [--trace FILE] [--balance [--seeds N]]\n"
           "                [--audio-out FILE] [--help]\n"
           "  (no --bot, in a window: you play with the mouse: PLAY, a click to start the race, the\n"
           "   form buttons at the bottom, CONTINUE; the gear opens the settings (sound); Escape quits)\n"
           "  (the forms: of the seven, the levels offer five, those with a way of moving of their\n"
           "   own: PUNCH breaks walls, FLY crosses walls and gaps, RUN is fastest on ground, SKATE on\n"
           "   ice, SWIM in water; climb and luge do not move by themselves, so no level offers them)\n"
           "  --headless     no window and no audio device; runs on a virtual clock; without --data-dir\n"
           "                 it plays in a fresh temporary folder, never in your saved progress\n"
           "  --bot KIND     who plays, through the player's inputs (play, touch, switch buttons):\n"
           "                 terrain looks ahead and switches as a quick human would (the default\n"
           "                 of --headless), human as well but with a reaction time drawn for each switch\n"
           "                 and now and then a wrong form first (content/bots.json), none never\n"
           "                 switches, random presses random switch buttons\n"
           "  --level N      start at real level N (1 to 16777216) instead of the saved level\n"
           "  --races K      play K races in a row through the end screens (default 1)\n"
           "  --report FILE  write one JSON object per race (JSON Lines): level, winner, player_time,\n"
           "                 rival_time (simulated seconds from the touch to the finish, null when not\n"
           "                 reached), margin (units the first finisher led by), switches,\n"
           "                 perfect_switches, coins, frames, timed_out\n"
           "  --cap SECONDS  a race still running this long after the touch is lost, in the window too\n"
           "                 (default 180); a player not at the finish 5 s after the rival loses too\n"
           "  --frames N     quit after N frames\n"
           "  --seed S       seed of the shared random generator (and of the random bot)\n"
           "  --data-dir DIR where the store and other files are kept\n"
           "  --content DIR  read the game's content (levels, tuning, texts, ...) from DIR instead of\n"
           "                 the built-in content folder\n"
           "  --publishing FILE  publishing settings (endpoints, keys) instead of content/publishing.json\n"
           "  --offline      the network is reported unreachable: telemetry keeps its events for later\n"
           "  --screenshot FILE  write a PNG of the window when the run stops (after --frames N); not\n"
           "                 with --headless, which draws no pixels\n"
           "  --frame-time S     each frame, in the window or headless, lasts exactly S seconds of game\n"
           "                     and real time (headless default 1/60)\n"
           "  --notch        the window's top and bottom are covered as by a phone's notch and home bar\n"
           "  --gles         draw through an OpenGL ES 3.0 context (as phones have) instead of OpenGL 3.3\n"
           "  --trace FILE   write a Chrome trace (JSON; open in Perfetto or chrome://tracing) of the\n"
           "                 start-up stages, scene loads and each frame's logic, physics and drawing\n"
           "  --balance      headless, plays every level once per seed (1..N) with the bot and prints per\n"
           "                 level: win rate, median margin (the player's lead at the first finish,\n"
           "                 negative when the rival led), median finish time of the player\n"
           "  --seeds N      seeds a level for --balance (default 20)\n"
           "  --audio-out FILE   write what the game sounds like (the mixer's output, music and effects)\n"
           "                 to a WAV file, headless too: a headless run mixes on its virtual clock\n";
}

// Only an empty name is replaced, so an explicit "none" stays. A headless run must never get an
// empty name: main creates its RaceSession only for a non-empty one, and its headless loop uses
// that session without a null test.
std::string EffectiveBot(const CommandLine& cl) {
    if (cl.bot.empty() && (cl.headless || cl.balance)) {
        return "terrain";
    }
    return cl.bot;
}

// A flag given twice keeps its later value. The caller must pass error in empty, because the
// branches take any text already in it for the message of the value lambda and keep it.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i onto the value, so that the loop does not read it as a flag next. The argument
        // is taken whatever it looks like: "--frames -5" hands over "-5", which the range test
        // then refuses with its own message.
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
            // Parsing goes on, so a bad flag after --help is still an error; main looks at
            // showHelp only once the whole line is accepted.
            cl.showHelp = true;
        } else if (arg == "--frames") {
            // Negative numbers are refused because -1 in the field means no limit. Zero passes,
            // and a headless run then steps no frame.
            if (!value(v) || !ParseNumber(v, cl.frames) || cl.frames < 0) {
                // The error is already filled when the value was missing; that message is kept, as
                // there is no text to quote.
                error = error.empty() ? "--frames needs a whole number >= 0, got '" + std::string(v) + "'"
                                      : error;
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            // Read into a plain number first because the field is optional: no value means no seed
            // was given, while 0 is a seed like any other.
            unsigned long long seed = 0;
            if (!value(v) || !ParseNumber(v, seed)) {
                error =
                    error.empty() ? "--seed needs a whole number >= 0, got '" + std::string(v) + "'" : error;
                return std::nullopt;
            }
            cl.seed = seed;
        } else if (arg == "--data-dir") {
            // An empty name is refused because an empty field stands for a flag not given, and the
            // default folder would be used without a word. The other file and folder flags keep
            // the same rule.
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--data-dir needs a folder name" : error;
                return std::nullopt;
            }
            cl.dataDir = std::string(v);
        } else if (arg == "--bot") {
            // main dereferences the result of ParseBotKind untested, so a word let in here has to
            // be one that function knows.
            if (!value(v) || (v != "terrain" && v != "human" && v != "none" && v != "random")) {
                error = error.empty()
                            ? "--bot needs terrain, human, none or random, got '" + std::string(v) + "'"
                            : error;
                return std::nullopt;
            }
            cl.bot = std::string(v);
        } else if (arg == "--level") {
            // Past the largest level the save holds exactly, later wins would not count.
            if (!value(v) || !ParseNumber(v, cl.level) || cl.level < 1 ||
                cl.level > CoreGameManager::MaxRealLevel) {
                // Zero is refused too, since in the field it means the saved level. The limit in
                // this message follows the constant; the one in the usage text is typed out and
                // has to be changed with it.
                error = error.empty() ? "--level needs a whole number from 1 to " +
                                            std::to_string(CoreGameManager::MaxRealLevel) + ", got '" +
                                            std::string(v) + "'"
                                      : error;
                return std::nullopt;
            }
        } else if (arg == "--races") {
            if (!value(v) || !ParseNumber(v, cl.races) || cl.races < 1) {
                error =
                    error.empty() ? "--races needs a whole number >= 1, got '" + std::string(v) + "'" : error;
                return std::nullopt;
            }
        } else if (arg == "--report") {
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--report needs a file name" : error;
                return std::nullopt;
            }
            cl.report = std::string(v);
        } else if (arg == "--cap") {
            // The negated comparison also refuses "nan", which from_chars reads as a valid float;
            // a test for cap <= 0 would be false for it and let it through.
            if (!value(v) || !ParseNumber(v, cl.cap) || !(cl.cap > 0.f)) {
                error = error.empty() ? "--cap needs a number of seconds > 0, got '" + std::string(v) + "'"
                                      : error;
                return std::nullopt;
            }
        } else if (arg == "--publishing") {
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--publishing needs a file name" : error;
                return std::nullopt;
            }
            cl.publishing = std::string(v);
        } else if (arg == "--content") {
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--content needs a folder name" : error;
                return std::nullopt;
            }
            cl.content = std::string(v);
        } else if (arg == "--balance") {
            cl.balance = true;
        } else if (arg == "--seeds") {
            // main plays 10 levels for --balance, so the default of 20 seeds makes 200 races.
            // Without --balance the number is accepted but not used.
            if (!value(v) || !ParseNumber(v, cl.seeds) || cl.seeds < 1) {
                error =
                    error.empty() ? "--seeds needs a whole number >= 1, got '" + std::string(v) + "'" : error;
                return std::nullopt;
            }
        } else if (arg == "--notch") {
            cl.notch = true;
        } else if (arg == "--gles") {
            cl.gles = true;
        } else if (arg == "--offline") {
            cl.offline = true;
        } else if (arg == "--frame-time") {
            // "nan" fails the negated test and "inf" the upper limit. Zero is refused because it
            // marks a frame time not given, for which a headless run takes 1/60 s.
            if (!value(v) || !ParseNumber(v, cl.frameTime) || !(cl.frameTime > 0.f) || cl.frameTime > 1.f) {
                error = error.empty() ? "--frame-time needs seconds in (0, 1], got '" + std::string(v) + "'"
                                      : error;
                return std::nullopt;
            }
        } else if (arg == "--trace") {
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--trace needs a file name" : error;
                return std::nullopt;
            }
            cl.trace = std::string(v);
        } else if (arg == "--audio-out") {
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--audio-out needs a file name" : error;
                return std::nullopt;
            }
            cl.audioOut = std::string(v);
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) {
                error = error.empty() ? "--screenshot needs a file name" : error;
                return std::nullopt;
            }
            cl.screenshot = std::string(v);
        } else {
            error = "unknown flag '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    // Checked after the loop because the two flags may come in either order, and a branch sees
    // only the flags read so far.
    if (cl.headless && !cl.screenshot.empty()) {
        error = "--screenshot needs a window: a --headless run draws no pixels";
        return std::nullopt;
    }
    return cl;
}

// racegame-music: the music level tool on the command line.
//   racegame-music import FILE.json           the MIDI-JSON document as a GameTrack (JSON)
//   racegame-music play FILE.json --at T...   for each position, the markers the level player
//                                             delivers there, one JSON line per position
// Errors (unreadable file, not MIDI-JSON, an unknown note) go to stderr with exit status 1;
// a wrong command line gives the usage and exit status 2.
#include "music/MidiJson.h"
#include "music/MusicLevelPlayer.h"

#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns a MIDI-JSON file into a game track and either prints the track or replays it through a
// level player. The command line is checked in full before the file is opened, so a usage error
// never depends on the file's contents. Loading and conversion are the same for both commands;
// only then does "import" print the track, while Play hands it to a player in a small scene and
// feeds it the positions one by one. The markers come back through a delegate, whose subscriber
// writes the JSON lines.
constexpr const char* kUsage =
    "usage: racegame-music import FILE.json\n"
    "       racegame-music play FILE.json --at T1 [T2 ...]\n"
    "\n"
    "import  reads a MIDI-JSON document and prints the game track made from it as JSON\n"
    "play    prints, for each play position T (seconds, in the order given), the markers the\n"
    "        music level player delivers when that position is reported: one JSON line per\n"
    "        position, {\"at\":T,\"markers\":[...]}\n";

// A null problem means help was asked for: the text goes to stdout with status 0. With a problem,
// message and usage both go to stderr with status 2, keeping stdout free for JSON.
int Usage(const char* problem) {
    if (problem != nullptr) {
        std::fprintf(stderr, "racegame-music: %s\n", problem);
    }
    std::fputs(kUsage, problem != nullptr ? stderr : stdout);
    return problem != nullptr ? 2 : 0;
}

// The whole text must be a number: "12s" fails because strtod stops at the "s". Empty text needs
// its own test, since there the end pointer equals the start. Infinity, NaN and overflow such as
// "1e999" are refused; negative values pass.
bool ParseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

// to_chars gives the shortest text that reads back as the same double, 0.5 as "0.5", and writes no
// terminator, so the string's length comes from the returned pointer.
std::string Number(double value) {
    char buffer[40];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

int Play(const music::GameTrack& track, const std::vector<double>& positions) {
    // The player is a scene component: give it a scene of its own.
    engine::SceneManager::Register(0, {"Music", {}});
    engine::Scene& scene = engine::SceneManager::LoadSceneNow(0);
    auto& player = scene.CreateGameObject("MusicLevelPlayer").AddComponent<music::MusicLevelPlayer>();
    player.Init();
    music::MarkerEventDelegate receiver;
    double at = 0.0;
    // The delegate passes markers without a position, so the callback reads `at` by reference; the
    // loop below sets it before each report.
    receiver.Subscribe([&at](const std::vector<const music::TrackMarkerData*>& markers) {
        std::string line = "{\"at\":" + Number(at) + ",\"markers\":[";
        for (size_t i = 0; i < markers.size(); ++i) {
            line += (i > 0 ? "," : "") + music::ToJsonText(*markers[i]);
        }
        std::printf("%s]}\n", line.c_str());
    });
    player.PrepareEvents(track, &receiver);
    for (double t : positions) {
        at = t;
        player.SetTimePosition(t);
    }
    // The world is cleared while the track and the receiver given to the player still exist.
    engine::Runtime::Instance().ResetWorld();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Usage("a command is needed");
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        return Usage(nullptr);
    }
    const std::string& command = args[0];
    if (command != "import" && command != "play") {
        return Usage(("unknown command \"" + command + "\"").c_str());
    }
    if (args.size() < 2) {
        return Usage(("\"" + command + "\" needs a FILE.json").c_str());
    }
    std::vector<double> positions;
    if (command == "import" && args.size() > 2) {
        return Usage(("unexpected argument \"" + args[2] + "\"").c_str());
    }
    if (command == "play") {
        // Four arguments are the least that work: the command, the file, --at and one position.
        if (args.size() < 4 || args[2] != "--at") {
            return Usage("\"play\" needs --at followed by one or more positions in seconds");
        }
        for (size_t i = 3; i < args.size(); ++i) {
            double t = 0.0;
            if (!ParseSeconds(args[i], t)) {
                return Usage(("\"" + args[i] + "\" is not a position in seconds").c_str());
            }
            positions.push_back(t);
        }
    }
    try {
        const music::GameTrack track = music::MidiJson::Load(args[1]).ToGameTrack();
        if (command == "import") {
            std::printf("%s\n", music::ToJsonText(track).c_str());
            return 0;
        }
        return Play(track, positions);
    } catch (const music::MidiJsonError& e) {
        std::fprintf(stderr, "racegame-music: %s\n", e.what());
    } catch (const music::UnknownNoteError& e) {
        std::fprintf(stderr, "racegame-music: %s: %s\n", args[1].c_str(), e.what());
    }
    return 1;
}

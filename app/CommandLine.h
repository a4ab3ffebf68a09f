#pragma once
// The flags of racegame. Unknown flags and bad values are refused with a message.

#include <optional>
#include <string>

struct CommandLine {
    bool headless = false;
    int frames = -1; // frames to run before quitting; -1: until the game ends
    std::optional<unsigned long long> seed;
    std::string dataDir; // empty: the platform's data folder
    bool showHelp = false;
    // The race bot: "terrain", "human", "none" or "random" (plays through the player's inputs). Empty: a
    // person plays in the window with the mouse; a headless run without a bot uses "terrain".
    std::string bot;
    int level = 0;          // the real level the first race is played at; 0: the saved level
    int races = 1;          // races played in a row through the end screens
    std::string report;     // JSON Lines file, one object per race; empty: none
    float cap = 180.f;      // simulated seconds after the touch past which a race is lost
    std::string publishing; // publishing settings file to use instead of content/publishing.json
    bool offline = false;   // the device reports no network: telemetry keeps its events offline
    std::string screenshot; // PNG of the window written when the run stops; empty: none
    float frameTime = 0.f;  // above 0: each frame (window or headless) lasts exactly this long
    bool notch = false;     // the screen's top and bottom are covered as on a phone with a notch
    std::string content;    // folder read instead of the built-in content/ folder; empty: that one
    std::string trace;      // Chrome trace-event JSON file of where the run's time went; empty: none
    bool gles = false;      // the window draws through an OpenGL ES 3.0 context, as on a phone
    bool balance = false;   // plays every level with seeds 1..seeds headless and prints the table
    int seeds = 20;         // races a level for --balance
    std::string audioOut;   // WAV file of everything the mixer outputs during the run; empty: none
};

// Who plays: the bot named by --bot, or "terrain" for a headless run without one; empty when a
// person plays in the window.
std::string EffectiveBot(const CommandLine& cl);

// Parses argv; on error returns nullopt and fills `error` (one line, without the usage). Flags that
// cannot go together are refused here too (--screenshot with --headless).
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error);
const char* CommandLineUsage();

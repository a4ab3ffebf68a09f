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
};

// Parses argv; on error returns nullopt and fills `error`.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error);
const char* CommandLineUsage();

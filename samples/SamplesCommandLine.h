#pragma once
// The flags of racegame-samples. Unknown flags, bad values and unknown sample names are refused
// with a message.

#include <optional>
#include <string>

struct SamplesCommandLine {
    bool headless = false; // no window: the scene runs on the virtual clock and nothing is drawn
    bool list = false;     // print the sample names, one a line, and quit
    bool showHelp = false;
    std::string sample;     // open this sample directly; empty: the list
    int frames = -1;        // frames to run before quitting; -1: until the window closes
    std::string screenshot; // PNG of the window written when the run stops; empty: none
    float frameTime = 0.f;  // above 0: each frame lasts exactly this long
};

// A headless run without --frames stops after this many frames (10 s on the virtual clock).
inline constexpr int kSamplesHeadlessDefaultFrames = 600;

// Parses argv (sample names are checked against the registry); on error returns nullopt and fills
// `error`.
std::optional<SamplesCommandLine> ParseSamplesCommandLine(int argc, const char* const* argv,
                                                          std::string& error);
const char* SamplesCommandLineUsage();

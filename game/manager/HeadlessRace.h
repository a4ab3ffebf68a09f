#pragma once
// Whole races played headless in this process, one at a time on a fresh world: the game scene as
// racegame builds it, a bot through the player's inputs, a virtual clock of fixed-length frames.
// For tools and tests that play many races (the balance table, frame-rate and course checks), so
// that they need no game binary.
//
// Contents: HeadlessRaceSettings, PlayHeadlessRace, LevelBalance, MeasureBalance,
// FormatBalanceTable.

#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct HeadlessRaceSettings {
    int level = 1;                 // the real level played
    uint64_t seed = 0;             // the shared generator's seed and the bot's
    BotKind bot = BotKind::Terrain;
    HumanBotTuning human;          // for BotKind::Human
    float frameTime = 1.f / 60.f;  // length of each virtual frame, seconds
    float capSeconds = 180.f;      // the game's race time cap
    // Where the store and the other files go; empty: a fresh folder under the temporary folder,
    // removed afterwards.
    std::string dataDir;
    // Nothing draws these races, so the racers' hair holds still unless this asks it to move.
    bool hairMoves = false;
    // Called after every frame while the race runs (from the touch to the end screen).
    std::function<void(const RaceScene&)> afterRaceFrame;
};

// The race's report, or the reason there is none in `error` (content that could not be read, a
// screen that waited for the bot in vain).
struct HeadlessRaceOutcome {
    std::optional<RaceReport> report;
    std::string error;
};

// Plays one race. The world must not be in use by anything else; it is reset before and after.
// Telemetry is kept offline meanwhile.
HeadlessRaceOutcome PlayHeadlessRace(const HeadlessRaceSettings& settings);

// One level's figures over many races.
struct LevelBalance {
    int level = 0;
    std::string difficulty; // "Easy", "Medium", "Hard" (the level table's)
    int races = 0;
    int wins = 0;
    double medianMargin = 0.0;     // the player's lead when the first racer finished (negative: the rival's)
    std::optional<double> medianTime; // the player's finish time, over the races it finished
    int failures = 0;              // races without a report
    double WinRate() const { return races > 0 ? static_cast<double>(wins) / races : 0.0; }
};

// Plays every level from 1 to `levels` with seeds 1 to `seeds`; `progress` (may be empty) hears
// each level's figures as they are complete.
std::vector<LevelBalance> MeasureBalance(BotKind bot, const HumanBotTuning& human, int levels, int seeds,
                                         float frameTime,
                                         const std::function<void(const LevelBalance&)>& progress);

// A text table, one line a level: level, difficulty, races, win rate, median margin, median time.
std::string FormatBalanceHeader();
std::string FormatBalanceRow(const LevelBalance& level);

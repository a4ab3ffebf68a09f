#pragma once
// Races played by a bot through the same inputs a player gives: the play button of the start
// screen, a touch of the screen, the switch buttons that are shown and interactable, and the
// continue button of the end screen. The session watches the game after every frame, acts for the
// next one and writes one report per race.
//
// Bots:
//   terrain  looks ahead of the player's racer along the course, picks the form that crosses the
//            coming stretch soonest (among the level's forms) and presses its button about
//            reactionSeconds later, as a quick human would; it keeps the flyer until it has
//            cleared a wall or an air gap, and the breaker until it is through its wall
//   human    sees the course as the terrain bot does, but reacts as a quick human: a reaction time
//            drawn anew for every switch from a range, and now and then a wrong form pressed first
//            (then the mistake is seen and put right, with a reaction time of its own); both from
//            content/bots.json
//   none     never switches
//   random   presses a random shown and interactable switch button every 0.5 to 2 s
// In a race the bot plays on the physics steps (where the racers move), so that a race with a seed
// is the same at any frame rate; its waits count the race's scaled time, and real time while the
// first level's tutorial freeze stops the steps (it acts then between frames, as a player would).
// The screens' buttons are pressed between frames, after waits in real time.
//
// A race ended by the game's time cap (RaceSceneOptions::raceTimeCap) is reported as timed out.
// Race times are the game's own race clock (physics steps since the touch).

#include "game/levels/LevelEstimate.h"
#include "game/manager/BotTuning.h"

#include "engine/base/Random.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct RaceScene;
class EndLevel;
namespace engine {
class Button;
} // namespace engine

enum class BotKind { Terrain, Human, None, Random };

// The platform's frame hooks of a headless run (input state from queued events, UI buttons under
// the pointer, the null renderer and mixer): bots and tests that inject touches need the input.
// Calling it again changes nothing.
void InstallBotInput();
// "terrain", "human", "none", "random"; none for anything else.
std::optional<BotKind> ParseBotKind(const std::string& name);
const char* BotKindName(BotKind kind);

struct RaceSessionSettings {
    BotKind bot = BotKind::Terrain;
    int races = 1;        // races to play; the session is done once the last one's result is saved
    uint64_t botSeed = 0; // the random bot's draws
    float reactionSeconds = 0.25f; // the terrain bot's, and the wait before any screen's button
    HumanBotTuning human;          // the human bot's reaction range and wrong picks
    float stuckSeconds = 60.f; // real seconds any screen may wait for the bot before the session gives up
};

struct RaceReport {
    int race = 0;  // 1-based, in the session
    int level = 0; // the framework's level number it was played at
    bool playerWon = false;
    bool timedOut = false; // ended by the cap
    // Scaled seconds from the touch to the racer entering the finish; none when it did not.
    std::optional<double> playerTime;
    std::optional<double> rivalTime;
    // World units by which the first racer to finish led the other when it crossed; none when no
    // racer finished.
    std::optional<double> margin;
    int switches = 0;        // the player's form switches
    int perfectSwitches = 0; // of which perfect
    int coins = 0;           // hard currency gained
    int64_t frames = 0;      // from the touch to the end screen

    // One JSON object (no line end): level, winner ("player" or "rival"), player_time, rival_time,
    // margin, switches, perfect_switches, coins, frames, timed_out, race.
    std::string ToJson() const;
};

class RaceSession {
public:
    RaceSession(RaceScene& scene, const RaceSessionSettings& settings);
    ~RaceSession();
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;

    // Call after every frame: watches what the frame did and queues the bot's inputs for the next.
    void AfterFrame();
    // Every race played and the last one's result handed to the store (SavedReportCount() may
    // still wait for it to reach the disk), or the session gave up.
    bool Done() const { return _done; }
    // The session gave up (a screen waited longer than stuckSeconds); Error() says why.
    bool Failed() const { return !_error.empty(); }
    const std::string& Error() const { return _error; }
    const std::vector<RaceReport>& Reports() const { return _reports; }
    // The first SavedReportCount() reports are of races whose result the framework has saved (the
    // frame after their end screen showed) and the store has committed to disk: a report written
    // out before that could claim a result that a kill then loses. Asks the store each call, so it
    // also answers after the world and the store are gone (Main's tickets outlive Close).
    std::size_t SavedReportCount() const;

private:
    enum class Phase { Loading, StartScreen, Touch, Racing, EndScreen };

    void Fail(const std::string& why);
    bool Press(engine::Button* button);
    void StartRace();
    void UpdateRace();
    void AfterStep();
    void DriveBot();
    void EndRace();
    void DriveTerrainBot();
    // A new decision for `wanted`: when the press comes, and which form it presses.
    void PlanSwitch(int wanted, int current, double now);
    void DriveRandomBot();
    void PressSwitch(int form);
    bool IsSwitchUsable(int form) const;
    const LevelEstimate* EstimateOfCurrentLevel();
    double Now() const;

    RaceScene& _scene;
    RaceSessionSettings _settings;
    engine::Random _random;
    Phase _phase = Phase::Loading;
    bool _done = false;
    // The framework's statistics saves done when the race being played started; one more means
    // its result is saved (no statistic is saved during a race).
    int SavesDone() const;
    int _savesAtRaceStart = 0;
    // The store's ticket of each reported race's save, once handed over (engine::KeyValueStore).
    std::vector<uint64_t> _saveTickets;
    mutable std::size_t _savedReports = 0; // of _saveTickets, the prefix known durable
    std::string _error;
    std::vector<RaceReport> _reports;
    std::map<int, LevelEstimate> _estimates; // by level index

    double _phaseStart = 0.0; // real time the phase began
    double _actAt = -1.0;     // real time of the bot's next press; -1: none planned
    int _plannedForm = -1;    // the form the planned press is for
    int _pressForm = -1;      // the form the planned press presses (another one for a wrong pick)
    bool _touchDown = false;

    // The race being played.
    RaceReport _current;
    EndLevel* _finish = nullptr;
    int _finishSubscription = 0;
    double _touchRealTime = 0.0;
    int64_t _touchFrame = 0;
    float _coinsAtStart = 0.f;
    int _badgesAtStart = 0;
    bool _playerFinishedFirst = false;
    float _lastPlayerX = 0.f;
    double _lastPlayerXRaceTime = 0.0;
    float _playerSpeed = 0.f;
    double _botClock = 0.0; // the bot's seconds in this race: steps' scaled time, real time frozen
    int _stepHook = 0;
};

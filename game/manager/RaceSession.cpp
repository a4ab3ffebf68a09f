/*
 * Plays a number of races unattended and records a report for each. AfterFrame is the frame-side
 * state machine: it waits for loading, presses play, touches the screen, watches the race, then
 * presses continue, and stops once the last result has been saved. During a race the switching bot
 * runs from AfterStep on physics steps, or from UpdateRace while time is frozen, and both paths
 * share _botClock and end in DriveBot. _actAt holds the time of the next planned action for menus
 * and bots alike, with a negative value meaning that none is planned. StartRace opens a report and
 * subscribes to the finish, and EndRace closes both.
 */
#include "game/manager/RaceSession.h"

#include "game/manager/EndLevel.h"
#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"
#include "game/manager/PerfectTrigger.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/UIManager.h"

#include "game/race/AiController.h"
#include "game/race/BehaviourBase.h"
#include "game/race/Controller.h"

#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/InfoGamestat.h"
#include "core/ui/CoreUIManager.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiElements.h"

#include <cmath>
#include <cstdio>

namespace {

// The touch down and the touch up must carry the same finger id, so that the release ends the
// touch that was begun.
constexpr int64_t kBotFinger = 1;

// Where the bot touches to start a race: the middle of the screen, clear of the HUD's buttons.
engine::Vector2 ScreenCentre() {
    return {static_cast<float>(engine::Camera::ScreenWidth()) * 0.5f,
            static_cast<float>(engine::Camera::ScreenHeight()) * 0.5f};
}
// How far beyond the point the racer reaches in one reaction time the terrain bot looks, and how
// far past a committed stretch (wall, breakable wall, air gap) it keeps that stretch's form.
constexpr float kLookBeyond = 1.f;
constexpr float kCommitPast = 0.3f;
// Bounds, in seconds of the bot clock, of the random bot's wait between two presses.
constexpr float kRandomIntervalMin = 0.5f;
constexpr float kRandomIntervalMax = 2.f;

// Stretches on which the terrain bot does not look ahead: it keeps their best form until it is
// kCommitPast beyond their end.
bool IsCommitted(TrackPieceKind terrain) {
    return terrain == TrackPieceKind::Wall || terrain == TrackPieceKind::BreakableWall ||
           terrain == TrackPieceKind::AirGap;
}

// An empty optional is written as null, so a racer that never crossed the finish has no time
// rather than a zero. Values are rounded to four decimals: 12.34567 becomes 12.3457.
void AppendNumber(std::string& out, const std::optional<double>& value) {
    if (!value) {
        out += "null";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.4f", *value);
    out += buffer;
}

float HardCurrency() {
    return InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency);
}

} // namespace

void InstallBotInput() {
    engine::Platform::Install();
}

// The match is exact and case-sensitive; other names give nullopt, leaving the caller to decide.
// The names must stay in step with BotKindName.
std::optional<BotKind> ParseBotKind(const std::string& name) {
    if (name == "terrain") {
        return BotKind::Terrain;
    }
    if (name == "human") {
        return BotKind::Human;
    }
    if (name == "none") {
        return BotKind::None;
    }
    if (name == "random") {
        return BotKind::Random;
    }
    return std::nullopt;
}

const char* BotKindName(BotKind kind) {
    switch (kind) {
    case BotKind::Terrain:
        return "terrain";
    case BotKind::Human:
        return "human";
    case BotKind::None:
        return "none";
    case BotKind::Random:
        return "random";
    }
    return "?";
}

// Assembled by hand without escaping, which holds as long as the values are numbers, booleans and
// fixed words. A timed-out race names the rival as winner, because EndRace leaves playerWon false.
std::string RaceReport::ToJson() const {
    std::string out = "{\"race\":" + std::to_string(race) + ",\"level\":" + std::to_string(level) +
                      ",\"winner\":\"" + (playerWon ? "player" : "rival") + "\",\"player_time\":";
    AppendNumber(out, playerTime);
    out += ",\"rival_time\":";
    AppendNumber(out, rivalTime);
    out += ",\"margin\":";
    AppendNumber(out, margin);
    out += ",\"switches\":" + std::to_string(switches) +
           ",\"perfect_switches\":" + std::to_string(perfectSwitches) +
           ",\"coins\":" + std::to_string(coins) + ",\"frames\":" + std::to_string(frames) +
           ",\"timed_out\":" + (timedOut ? "true" : "false") + "}";
    return out;
}

RaceSession::RaceSession(RaceScene& scene, const RaceSessionSettings& settings)
    : _scene(scene), _settings(settings), _random(settings.botSeed) {
    InstallBotInput();
    _phaseStart = Now();
    // The hook captures this, so the destructor has to remove it before the session goes away.
    _stepHook = engine::Runtime::Instance().AddHook(engine::FramePhase::PhysicsStep, [this] { AfterStep(); });
}

RaceSession::~RaceSession() {
    engine::Runtime::Instance().RemoveHook(_stepHook);
    // The finish is a scene object, so it is touched only while a game manager still exists.
    // _finish is set only between StartRace and EndRace, which covers a session destroyed in
    // mid-race.
    if (_finish != nullptr && CustomGame::GameManager::Instance() != nullptr) {
        _finish->RacerCrossed.Unsubscribe(_finishSubscription);
    }
}

double RaceSession::Now() const {
    return engine::Time::UnscaledTime();
}

// Failing also ends the session: with _done set, AfterFrame and AfterStep return at once. The
// reports gathered so far are kept.
void RaceSession::Fail(const std::string& why) {
    _error = why;
    _done = true;
    engine::Log::Error("[RaceSession] " + why);
}

// Counts the leading reports whose save is durable. Tickets are in report order and the count
// resumes where it stopped, so a ticket that is not yet durable holds back those after it.
std::size_t RaceSession::SavedReportCount() const {
    const engine::KeyValueStore& store = engine::KeyValueStore::Main();
    while (_savedReports < _saveTickets.size() && store.IsDurable(_saveTickets[_savedReports])) {
        ++_savedReports;
    }
    return _savedReports;
}

bool RaceSession::Press(engine::Button* button) {
    return button != nullptr && button->Click();
}

// Returns 0 while the core or its data is missing, so a count above an earlier one also proves
// that both exist; AfterFrame relies on this when it takes a ticket.
int RaceSession::SavesDone() const {
    const CoreGameManager* core = CoreGameManager::Instance();
    return core != nullptr && core->CoreData != nullptr ? core->CoreData->StatisticsSavesDone() : 0;
}

void RaceSession::AfterFrame() {
    if (_done) {
        return;
    }
    // A report gets its ticket only once a save has completed since its race started. With 3 saves
    // at the start, the ticket is taken when the count reaches 4. The resize gives the same ticket
    // to each report still without one.
    if (_saveTickets.size() < _reports.size() && SavesDone() > _savesAtRaceStart) {
        _saveTickets.resize(_reports.size(), CoreGameManager::Instance()->CoreData->StatisticsSaveTicket());
    }
    if (static_cast<int>(_reports.size()) >= _settings.races) {
        // Every race played: the session is done once the last result is saved, and plays no more.
        if (_saveTickets.size() == _reports.size()) {
            _done = true;
        } else if (Now() - _phaseStart > _settings.stuckSeconds) {
            Fail("the last race's result was not saved within " +
                 std::to_string(static_cast<int>(_settings.stuckSeconds)) + " s of its end screen");
        }
        return;
    }
    CoreGameManager* core = CoreGameManager::Instance();
    CoreUIManager* ui = core != nullptr ? core->UIManager : nullptr;
    const double now = Now();
    // The race itself is exempt, since it may rightly last longer than stuckSeconds; its time
    // limit belongs to the game and comes back through RaceTimedOut.
    if (_phase != Phase::Racing && now - _phaseStart > _settings.stuckSeconds) {
        // Indexed by the value of Phase, so the texts must follow the order of the enum.
        static const char* const names[] = {"loading", "start screen", "touch", "race", "end screen"};
        Fail(std::string("nothing happened for ") + std::to_string(static_cast<int>(_settings.stuckSeconds)) +
             " s at the " + names[static_cast<int>(_phase)]);
        return;
    }
    // Restarts the stuck timer and clears the planned action, so that a wait begun on one screen
    // never triggers a press on the next.
    auto next = [&](Phase phase) {
        _phase = phase;
        _phaseStart = now;
        _actAt = -1.0;
    };
    switch (_phase) {
    case Phase::Loading:
        // The later phases use _scene.game without a null check, relying on this condition to hold
        // them back until it is set.
        if (core != nullptr && core->HasGameLoaded() && _scene.game != nullptr) {
            next(Phase::StartScreen);
        }
        break;
    case Phase::StartScreen:
        if (ui != nullptr && ui->IsShowingStartScreen() && _scene.playButton != nullptr &&
            _scene.playButton->IsInteractableInHierarchy()) {
            // The first frame on which the button can be pressed only plans the press; a later one
            // carries it out. A refused click leaves _actAt in the past, so it is tried again on
            // the next frame.
            if (_actAt < 0.0) {
                _actAt = now + _settings.reactionSeconds;
            } else if (now >= _actAt && Press(_scene.playButton)) {
                next(Phase::Touch);
            }
        }
        break;
    case Phase::Touch:
        // The release comes on the call after the touch down, and before the check below, so the
        // finger is up by the time the race phase begins.
        if (_touchDown) {
            engine::Input::InjectTouchUp(kBotFinger, ScreenCentre().x, ScreenCentre().y);
            _touchDown = false;
        }
        if (_scene.game->hasTouchScreen) {
            StartRace();
            next(Phase::Racing);
        } else if (_scene.tutoButton != nullptr && _scene.tutoButton->IsInteractableInHierarchy()) {
            // The first level's tutorial screen: read, then closed with its button.
            if (_actAt < 0.0) {
                _actAt = now + _settings.reactionSeconds;
            } else if (now >= _actAt && Press(_scene.tutoButton)) {
                _actAt = -1.0;
            }
        } else if (core->IsGameRunning()) {
            if (_actAt < 0.0) {
                _actAt = now + _settings.reactionSeconds;
            } else if (now >= _actAt) {
                engine::Input::InjectTouchDown(kBotFinger, ScreenCentre().x, ScreenCentre().y);
                _touchDown = true;
                // Plans another touch: if the game has not taken this one by then, the bot touches
                // again instead of waiting until it counts as stuck.
                _actAt = now + _settings.reactionSeconds;
            }
        }
        break;
    case Phase::Racing:
        UpdateRace();
        if (ui != nullptr && ui->IsShowingDeathScreen()) {
            // Must run before the phase changes and while the race's finish is still held, as it
            // reads the result and drops the subscription.
            EndRace();
            next(Phase::EndScreen);
        }
        break;
    case Phase::EndScreen:
        if (ui != nullptr && ui->IsShowingDeathScreen() && _scene.continueButton != nullptr &&
            _scene.continueButton->IsInteractableInHierarchy()) {
            if (_actAt < 0.0) {
                _actAt = now + _settings.reactionSeconds;
            } else if (now >= _actAt && Press(_scene.continueButton)) {
                next(Phase::StartScreen);
            }
        }
        break;
    }
}

// Takes the starting values of the counters that run across races (coins, badges, frames, saves),
// so that EndRace can report differences. It also resets the bot, whose clock starts at zero for
// each race.
void RaceSession::StartRace() {
    CoreGameManager* core = CoreGameManager::Instance();
    _current = RaceReport{};
    _current.race = static_cast<int>(_reports.size()) + 1;
    _current.level = core->RealLevel();
    _playerFinishedFirst = false;
    _savesAtRaceStart = SavesDone();
    _touchRealTime = Now();
    _touchFrame = engine::Time::FrameCount();
    _coinsAtStart = HardCurrency();
    _badgesAtStart = _scene.ui->PerfectBadgesShown();
    _lastPlayerX = _scene.player->GetTransform().Position().x;
    _lastPlayerXRaceTime = 0.0;
    _botClock = 0.0;
    _playerSpeed = 0.f;
    _plannedForm = -1;
    _actAt = -1.0;
    _finish = _scene.game->CurrentEndLevel();
    if (_finish != nullptr) {
        _finishSubscription = _finish->RacerCrossed.Subscribe([this](bool isPlayer) {
            const double t = _scene.game->RaceTime();
            (isPlayer ? _current.playerTime : _current.rivalTime) = t;
            // The margin doubles as the mark that someone has already crossed: the second racer
            // only adds its time. It is the winner's lead in x, so a player at 100 with the rival
            // at 97.5 gives 2.5.
            if (!_current.margin) {
                // The first racer in the finish wins, as the finish line decides.
                _playerFinishedFirst = isPlayer;
                const float player = _scene.player->GetTransform().Position().x;
                const float rival = _scene.rival->GetTransform().Position().x;
                _current.margin = isPlayer ? player - rival : rival - player;
            }
        });
    }
}

void RaceSession::AfterStep() {
    // The bot plays on the physics steps, where the racers move: its reactions then fall on the
    // same steps at any frame rate, as the race itself does.
    CoreGameManager* core = CoreGameManager::Instance();
    if (_done || _phase != Phase::Racing || core == nullptr || !core->IsGameRunning() ||
        !_scene.game->hasTouchScreen) {
        return;
    }
    _botClock += engine::Time::DeltaTime();
    // The speed over the race clock between two moves.
    const double raceTime = _scene.game->RaceTime();
    const float x = _scene.player->GetTransform().Position().x;
    // When the race clock has not advanced, the last speed is kept, which also avoids dividing by
    // zero. A move of 0.1 in 0.02 s gives a speed of 5.
    if (raceTime > _lastPlayerXRaceTime) {
        _playerSpeed = static_cast<float>(std::fabs(x - _lastPlayerX) / (raceTime - _lastPlayerXRaceTime));
        _lastPlayerX = x;
        _lastPlayerXRaceTime = raceTime;
    }
    DriveBot();
}

void RaceSession::UpdateRace() {
    // Frozen (the first level's tutorial), no step runs: the bot acts between frames, on real time.
    if (engine::Time::TimeScale() == 0.f) {
        _botClock += engine::Time::UnscaledDeltaTime();
        DriveBot();
    }
}

void RaceSession::DriveBot() {
    // Once the player has finished or is out of the race, further switches would only inflate the
    // report's count.
    if (_finish != nullptr && (_finish->playerHasReachEnd || _finish->PlayerOutOfRace())) {
        return;
    }
    switch (_settings.bot) {
    case BotKind::Terrain:
    case BotKind::Human:
        DriveTerrainBot();
        break;
    case BotKind::Random:
        DriveRandomBot();
        break;
    case BotKind::None:
        break;
    }
}

void RaceSession::EndRace() {
    // From the finish, not from the level: at the last level the save can hold, a win leaves the
    // level where it is.
    _current.timedOut = _scene.game->RaceTimedOut();
    // A timeout is a loss even if the player crossed first; if nobody crossed,
    // _playerFinishedFirst is still false from StartRace.
    _current.playerWon = !_current.timedOut && _playerFinishedFirst;
    _current.coins = static_cast<int>(std::lround(HardCurrency() - _coinsAtStart));
    _current.perfectSwitches = _scene.ui->PerfectBadgesShown() - _badgesAtStart;
    _current.frames = engine::Time::FrameCount() - _touchFrame;
    if (_finish != nullptr) {
        _finish->RacerCrossed.Unsubscribe(_finishSubscription);
        // Cleared so that the destructor does not unsubscribe a second time.
        _finish = nullptr;
    }
    _reports.push_back(_current);
}

// Whether a person could press this form's button now: the form is in range, the button exists and
// is interactable, and it is visible. The nearest CanvasGroup going up from the button settles
// visibility through its hierarchy alpha; with no group the button counts as shown.
bool RaceSession::IsSwitchUsable(int form) const {
    if (form < 0 || form >= static_cast<int>(_scene.switchButtons.size())) {
        return false;
    }
    const engine::Button* button = _scene.switchButtons[static_cast<size_t>(form)];
    if (button == nullptr || !button->IsInteractableInHierarchy()) {
        return false;
    }
    // Shown: a panel faded out cannot be seen, so it is not pressed.
    for (const engine::Transform* t = &button->GetTransform(); t != nullptr; t = t->Parent()) {
        if (const auto* group = t->GetGameObject().GetComponent<engine::CanvasGroup>(); group != nullptr) {
            return group->AlphaInHierarchy() > 0.f;
        }
    }
    return true;
}

// Counts only clicks the button accepted, so the report's switches are presses that went through.
void RaceSession::PressSwitch(int form) {
    if (IsSwitchUsable(form) && Press(_scene.switchButtons[static_cast<size_t>(form)])) {
        ++_current.switches;
    }
}

// Estimates are computed on first use and kept by level index, since the bot asks on each drive.
// Returns null when there is no current level or its index lies outside the content read, and the
// terrain bot then does nothing.
const LevelEstimate* RaceSession::EstimateOfCurrentLevel() {
    const LevelManager* levels = _scene.levels;
    const Level* level = levels != nullptr ? levels->CurrentLevelRecord() : nullptr;
    const int index = levels != nullptr ? levels->currentLvl : -1;
    if (level == nullptr || index < 0 || index >= static_cast<int>(_scene.content.levels.size())) {
        return nullptr;
    }
    auto it = _estimates.find(index);
    if (it == _estimates.end()) {
        it = _estimates
                 .emplace(index, EstimateLevel(_scene.content.levels[static_cast<size_t>(index)],
                                               _scene.content.tuning, level->characterTypes))
                 .first;
    }
    return &it->second;
}

void RaceSession::DriveTerrainBot() {
    const LevelEstimate* estimate = EstimateOfCurrentLevel();
    if (estimate == nullptr) {
        return;
    }
    const float x = _scene.player->GetTransform().Position().x;
    const int current = static_cast<int>(_scene.player->currentCharacterType);
    int wanted = current;
    // Looking slightly behind delays the change until the racer is clear. For a wall ending at x =
    // 50, its form is kept until x passes 50.3.
    const StretchEstimate* behind = estimate->StretchAt(x - kCommitPast);
    if (behind != nullptr && IsCommitted(behind->terrain) && std::isfinite(behind->bestSeconds)) {
        wanted = static_cast<int>(behind->bestForm);
    } else {
        // It looks as far ahead as it takes to react at its slowest.
        const float reaction =
            _settings.bot == BotKind::Human ? _settings.human.reactionTo : _settings.reactionSeconds;
        // At speed 6 with a reaction of 0.3 s, the bot looks 6 * 0.3 + 1 = 2.8 ahead, so the press
        // falls before the new stretch is reached. Where no stretch lies that far ahead, the one
        // under the racer is used.
        const float ahead = x + _playerSpeed * reaction + kLookBeyond;
        const StretchEstimate* coming = estimate->StretchAt(ahead);
        if (coming == nullptr) {
            coming = estimate->StretchAt(x);
        }
        // A best time that is not finite offers no form worth choosing, so the current one stays
        // wanted.
        if (coming != nullptr && std::isfinite(coming->bestSeconds)) {
            wanted = static_cast<int>(coming->bestForm);
        }
    }
    // Frozen by the first level's tutorial, the racer stands before the stretch ahead: the hand
    // points at the zone's form.
    if (engine::Time::TimeScale() == 0.f && _scene.player->CurrentPerfectTrigger != nullptr) {
        wanted = static_cast<int>(_scene.player->CurrentPerfectTrigger->wantedType);
    }
    const double now = _botClock;
    // The racer already has the right form, so a pending plan is dropped, including one made for a
    // stretch no longer ahead.
    if (wanted == current) {
        _plannedForm = -1;
        _actAt = -1.0;
        return;
    }
    if (wanted != _plannedForm) {
        PlanSwitch(wanted, current, now);
        return;
    }
    // If the button is not usable when the time comes, the plan stays and is tried again on the
    // next drive. After a press the plan is cleared, so a wrong pick is noticed as a new decision
    // and corrected after another reaction time.
    if (now >= _actAt && IsSwitchUsable(_pressForm)) {
        PressSwitch(_pressForm);
        _plannedForm = -1;
        _actAt = -1.0;
    }
}

// _plannedForm records the decision and _pressForm the button to be pressed; they differ only when
// the human bot errs. Keeping the decision apart stops DriveTerrainBot from planning anew on each
// step after a wrong pick.
void RaceSession::PlanSwitch(int wanted, int current, double now) {
    // A new decision: the reaction time starts again.
    _plannedForm = wanted;
    _pressForm = wanted;
    if (_settings.bot != BotKind::Human) {
        _actAt = now + _settings.reactionSeconds;
        return;
    }
    _actAt = now + _random.NextFloat(_settings.human.reactionFrom, _settings.human.reactionTo);
    // With a wrongPickRate of 0.1, a draw of 0.1 or more keeps the right form, so about one
    // decision in ten goes astray. The draws come from the seeded generator: changing their number
    // or order changes how a given seed plays.
    if (_random.NextFloat(0.f, 1.f) >= _settings.human.wrongPickRate) {
        return;
    }
    int wrong[7];
    int count = 0;
    for (int form = 0; form < 7; ++form) {
        // The current form is left out because pressing it would be no visible mistake. If no
        // other button is usable, the right form is pressed after all.
        if (form != wanted && form != current && IsSwitchUsable(form)) {
            wrong[count++] = form;
        }
    }
    if (count > 0) {
        _pressForm = wrong[_random.NextInt(0, count)];
    }
}

// Alternates between drawing a wait and, once it is over, pressing one usable switch at random.
// With none usable, the turn passes and the next call draws a new wait.
void RaceSession::DriveRandomBot() {
    const double now = _botClock;
    if (_actAt < 0.0) {
        _actAt = now + _random.NextFloat(kRandomIntervalMin, kRandomIntervalMax);
        return;
    }
    if (now < _actAt) {
        return;
    }
    _actAt = -1.0;
    int usable[7];
    int count = 0;
    for (int form = 0; form < 7; ++form) {
        if (IsSwitchUsable(form)) {
            usable[count++] = form;
        }
    }
    if (count > 0) {
        PressSwitch(usable[_random.NextInt(0, count)]);
    }
}

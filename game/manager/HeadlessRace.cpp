/*
 * Plays complete races inside the calling process and boils many of them down to one row of
 * figures a level. A race borrows state the whole process shares (the runtime's world, the scene
 * registry, the data path, the key-value store, the reachability setting), so races have to follow
 * one another, never overlap. PlayHeadlessRace sets that state up, steps frames until the session
 * is done, then closes the store and clears the world for the next race. MeasureBalance runs it
 * for each pair of level and seed and keeps medians, which the format functions turn into aligned
 * text.
 */
#include "game/manager/HeadlessRace.h"

#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"

#include "core/CoreGameManager.h"

#include "engine/base/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/KeyValueStore.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Works on its own copy, so sorting leaves the caller's order alone. An even count averages the
// two middle values: 1, 2, 4, 9 gives (2 + 4) * 0.5 = 3. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5;
}

// The process id keeps parallel processes apart and the counter keeps the races of one process
// apart. Process ids come round again, so whatever an earlier run left under the same name is
// deleted first.
std::string FreshDataDir() {
    static std::atomic<int> counter{0};
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("racegame_headless_" + std::to_string(getpid()) + "_" +
                                       std::to_string(counter.fetch_add(1)));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace

HeadlessRaceOutcome PlayHeadlessRace(const HeadlessRaceSettings& settings) {
    HeadlessRaceOutcome outcome;
    const bool ownDir = settings.dataDir.empty();
    const std::string dataDir = ownDir ? FreshDataDir() : settings.dataDir;
    // Remembered before it is overridden, so that the caller's setting can be put back at the end.
    const engine::NetworkReachability reachability = engine::Application::InternetReachability();
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::Application::SetPersistentDataPath(dataDir);
    engine::KeyValueStore::Main().Open(dataDir + "/store.db");
    {
        // This inner block ends the lives of the scene record, the session and the driver before
        // the world they work on is reset below.
        RaceSceneOptions options;
        options.startAtLevel = settings.level;
        options.seed = settings.seed;
        options.firstLevelTutorialScreen = true;
        options.raceTimeCap = settings.capSeconds;
        options.hairMoves = settings.hairMoves;
        RaceScene scene;
        RegisterRaceScenes(options, scene);
        engine::SceneManager::LoadSceneNow(0);
        RaceSessionSettings sessionSettings;
        sessionSettings.bot = settings.bot;
        sessionSettings.botSeed = settings.seed;
        sessionSettings.human = settings.human;
        RaceSession session(scene, sessionSettings);
        engine::HeadlessDriver driver(settings.frameTime);
        bool contentChecked = false;
        while (!session.Done()) {
            driver.Step();
            // The content can be judged only once the scene has its game, so the check waits for
            // that frame and is made once.
            if (!contentChecked && scene.game != nullptr) {
                contentChecked = true;
                if (!scene.contentComplete) {
                    outcome.error = "the game's content could not be read whole (see the log)";
                    break;
                }
            }
            session.AfterFrame();
            // The first report ends the calls, although the session may go on for more frames
            // before it is done.
            if (settings.afterRaceFrame && scene.game != nullptr && scene.game->hasTouchScreen &&
                session.Reports().empty()) {
                settings.afterRaceFrame(scene);
            }
        }
        // A content error set in the loop stands; the session's own error or report counts only
        // without one.
        if (outcome.error.empty()) {
            if (session.Failed()) {
                outcome.error = session.Error();
            } else if (!session.Reports().empty()) {
                outcome.report = session.Reports().front();
            }
        }
    }
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::KeyValueStore::Main().Close();
    engine::Application::SetInternetReachability(reachability);
    // Only a folder made here is deleted; one named by the caller stays. The error code overload
    // keeps a failed deletion from throwing away the finished outcome.
    if (ownDir) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
    return outcome;
}

std::vector<LevelBalance> MeasureBalance(BotKind bot, const HumanBotTuning& human, int levels, int seeds,
                                         float frameTime,
                                         const std::function<void(const LevelBalance&)>& progress) {
    std::vector<LevelBalance> table;
    for (int level = 1; level <= levels; ++level) {
        LevelBalance figures;
        figures.level = level;
        std::vector<double> margins;
        std::vector<double> times;
        for (int seed = 1; seed <= seeds; ++seed) {
            HeadlessRaceSettings settings;
            settings.level = level;
            settings.seed = static_cast<uint64_t>(seed);
            settings.bot = bot;
            settings.human = human;
            settings.frameTime = frameTime;
            // Holding figures by reference is sound because the callback runs only inside the
            // PlayHeadlessRace call below. The first frame with a level record fills the
            // difficulty, and later frames and seeds find it set.
            settings.afterRaceFrame = [&figures](const RaceScene& scene) {
                if (figures.difficulty.empty() && scene.levels != nullptr) {
                    if (const Level* record = scene.levels->CurrentLevelRecord()) {
                        figures.difficulty = AiDifficultyName(record->aiDifficulty);
                    }
                }
            };
            const HeadlessRaceOutcome outcome = PlayHeadlessRace(settings);
            // A race without a report stays out of races, so it does not lower the win rate: 5
            // seeds with 1 failure and 3 wins give 3 / 4.
            if (!outcome.report) {
                ++figures.failures;
                continue;
            }
            const RaceReport& r = *outcome.report;
            ++figures.races;
            figures.wins += r.playerWon ? 1 : 0;
            if (r.margin) {
                // The report's margin is the first finisher's lead: from the player's side, a lead
                // of the rival is negative.
                const bool playerFirst = r.playerTime && (!r.rivalTime || *r.playerTime <= *r.rivalTime);
                margins.push_back(playerFirst ? *r.margin : -*r.margin);
            }
            if (r.playerTime) {
                times.push_back(*r.playerTime);
            }
        }
        figures.medianMargin = Median(margins);
        // Stays unset when the player finished no race, so the table can show a dash instead of a
        // time of 0.
        if (!times.empty()) {
            figures.medianTime = Median(times);
        }
        // Calling an empty std::function would throw.
        if (progress) {
            progress(figures);
        }
        table.push_back(figures);
    }
    return table;
}

std::string FormatBalanceHeader() {
    return "level  difficulty  races  win rate  median margin  median time";
}

std::string FormatBalanceRow(const LevelBalance& l) {
    // Both branches fill ten characters (eight for the number plus " s", or a padded dash), so the
    // column lines up.
    char time[32];
    if (l.medianTime) {
        std::snprintf(time, sizeof(time), "%8.2f s", *l.medianTime);
    } else {
        std::snprintf(time, sizeof(time), "%10s", "-");
    }
    char line[160];
    // The failure note's temporary string lives until the call has ended, so its c_str() is valid
    // throughout. A level whose difficulty was never seen shows "?".
    std::snprintf(line, sizeof(line), "%5d  %-10s  %5d  %6.0f %%  %13.1f  %s%s", l.level,
                  l.difficulty.empty() ? "?" : l.difficulty.c_str(), l.races, l.WinRate() * 100.0,
                  l.medianMargin, time,
                  l.failures > 0 ? ("  (" + std::to_string(l.failures) + " without a report)").c_str() : "");
    return line;
}

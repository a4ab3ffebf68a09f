// racegame: starts the engine and runs the game scenes: the loading scene, then the game scene.
// In a window without --bot a person plays with the mouse until the window is closed (or Escape);
// with --bot the races are played by a bot through the player's inputs: in a window on the real
// clock, or with --headless on the virtual clock.
#include "CommandLine.h"

#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/PublishingContent.h"
#include "core/data/SaveManager.h"
#include "game/manager/BotTuning.h"
#include "game/manager/HeadlessRace.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"

#include "engine/audio/AudioMixer.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/Input.h"
#include "engine/ui/UiElements.h"
#include "engine/net/HttpClient.h"
#include "engine/object/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/store/KeyValueStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The levels of the level table.
constexpr int kBalanceLevels = 10;

void PrintRace(const RaceReport& r) {
    auto seconds = [](const std::optional<double>& t) {
        char buffer[32];
        if (t) {
            std::snprintf(buffer, sizeof(buffer), "%.2f s", *t);
        } else {
            std::snprintf(buffer, sizeof(buffer), "did not finish");
        }
        return std::string(buffer);
    };
    std::printf(
        "race %d: level %d, %s%s; player %s, rival %s; %d switches (%d perfect), %d coins, %lld frames\n",
        r.race, r.level, r.playerWon ? "player won" : "rival won", r.timedOut ? " (time cap)" : "",
        seconds(r.playerTime).c_str(), seconds(r.rivalTime).c_str(), r.switches, r.perfectSwitches, r.coins,
        static_cast<long long>(r.frames));
}

// --balance: every level once per seed, headless, and the table per level.
int RunBalance(const CommandLine& cl, const HumanBotTuning& human) {
    const BotKind bot = *ParseBotKind(EffectiveBot(cl));
    const float frameTime = cl.frameTime > 0.f ? cl.frameTime : 1.f / 60.f;
    std::printf("racegame: balance of the %s bot, %d seed(s) a level\n%s\n", BotKindName(bot), cl.seeds,
                FormatBalanceHeader().c_str());
    std::fflush(stdout);
    int failures = 0;
    MeasureBalance(bot, human, kBalanceLevels, cl.seeds, frameTime, [&](const LevelBalance& level) {
        failures += level.failures;
        std::printf("%s\n", FormatBalanceRow(level).c_str());
        std::fflush(stdout);
    });
    if (failures > 0) {
        std::fprintf(stderr, "racegame: %d race(s) gave no report (see the log)\n", failures);
        return 1;
    }
    return 0;
}

// A new, empty folder under the system's temporary folder ("/tmp/racegame-Ab12Cd/"); empty when
// none could be made.
std::string FreshTemporaryFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (ec ? std::filesystem::path("/tmp") : base) / "racegame-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// A phone's notch and home bar over the window's top and bottom: the HUD keeps out of them.
void SimulateNotch(const engine::WindowDriver& window) {
    const auto h = static_cast<float>(window.DrawableHeight());
    engine::Screen::SimulateNotch(h * 0.06f, h * 0.03f);
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto cl = ParseCommandLine(argc, argv, error);
    if (!cl) {
        std::fprintf(stderr, "racegame: %s\n%s", error.c_str(), CommandLineUsage());
        return 2;
    }
    if (cl->showHelp) {
        std::fputs(CommandLineUsage(), stdout);
        return 0;
    }
    if (!cl->content.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(cl->content, ec)) {
            std::fprintf(stderr, "racegame: --content %s: no such folder\n", cl->content.c_str());
            return 2;
        }
        // Every reader names its file inside this folder in its errors.
        SetContentDir(cl->content);
    }
    // A bot's headless run keeps out of the player's own saved progress.
    std::string dataDir = cl->dataDir;
    if (cl->headless && dataDir.empty()) {
        dataDir = FreshTemporaryFolder();
        if (dataDir.empty()) {
            std::fprintf(stderr,
                         "racegame: no temporary folder could be made; give one with --data-dir DIR\n");
            return 1;
        }
        std::printf("racegame: headless without --data-dir: the store and log go to the fresh folder %s, "
                    "not to your saved progress\n",
                    dataDir.c_str());
        std::fflush(stdout);
    }
    // Times count from here; the set-up until the first frame is the "process start" span.
    if (!cl->trace.empty() && !engine::trace::Start(cl->trace)) {
        std::fprintf(stderr, "racegame: cannot write the trace %s\n", cl->trace.c_str());
        return 1;
    }
    const double processStart = engine::trace::Now();
    bool startScreenInteractive = false;
    // The game's own chatter goes to the log file; warnings and errors to the terminal as well.
    engine::Log::AddSink(std::make_shared<engine::StderrSink>(engine::LogLevel::Warning));
    HumanBotTuning human;
    if (EffectiveBot(*cl) == "human") {
        std::string botError;
        if (!ReadBotTuning(ContentPath("bots.json"), human, botError)) {
            std::fprintf(stderr, "racegame: %s\n", botError.c_str());
            return 1;
        }
    }
    engine::Application::SetHeadless(cl->headless || cl->balance);
    if (cl->balance) {
        // Each race on a world and in a data folder of its own; nothing of the player's is touched.
        if (!engine::Application::Init("racegame", dataDir)) {
            return 1;
        }
        const int status = RunBalance(*cl, human);
        engine::net::Shutdown();
        return status;
    }
    if (!engine::Application::Init("racegame", dataDir)) {
        return 1;
    }
    // Before the window, so that what the window and the renderer found is in the file too.
    auto fileLog =
        std::make_shared<engine::FileSink>(engine::Application::PersistentDataPath() + "racegame.log");
    if (fileLog->IsOpen()) {
        engine::Log::AddSink(fileLog);
    }
    // Opened before any scene so that the renderer draws with OpenGL from the first frame.
    engine::WindowDriver window;
    engine::WindowOptions windowOptions;
    windowOptions.fixedFrameTime = cl->frameTime;
    windowOptions.gles = cl->gles;
    if (!cl->headless && !window.Open(windowOptions)) {
        return 1;
    }
    if (cl->notch && window.IsOpen()) {
        SimulateNotch(window);
    }
    // A store that cannot be opened is reported and the game goes on in memory.
    engine::KeyValueStore::Main().Open(engine::Application::PersistentDataPath() + "store.db");
    if (cl->offline) {
        engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    }
    if (!cl->publishing.empty()) {
        // Read when the game scene is built; a file it refuses stops the run like any bad content.
        SetPublishingSettingsPath(cl->publishing);
    }

    std::ofstream report;
    if (!cl->report.empty()) {
        report.open(cl->report, std::ios::trunc);
        if (!report) {
            std::fprintf(stderr, "racegame: cannot write the report %s\n", cl->report.c_str());
            engine::KeyValueStore::Main().Close();
            return 1;
        }
    }

    // Started before the scenes, so that the recording holds the run from its first sound.
    if (!cl->audioOut.empty() && !engine::AudioMixer::Instance().StartCapture(cl->audioOut)) {
        std::fprintf(stderr, "racegame: cannot write the audio file %s\n", cl->audioOut.c_str());
        engine::KeyValueStore::Main().Close();
        return 1;
    }

    RaceSceneOptions options;
    options.startAtLevel = cl->level;
    options.seed = cl->seed;
    options.firstLevelTutorialScreen = true;
    options.raceTimeCap = cl->cap; // a person's race in the window has the same limit as a bot's
    options.hairMoves = !cl->headless; // a headless run draws nothing
    RaceScene scene;
    RegisterRaceScenes(options, scene);
    engine::SceneManager::LoadSceneNow(0);

    // Without a bot a person plays: nothing drives the inputs and the run lasts until the window
    // closes.
    const std::string bot = EffectiveBot(*cl);
    std::unique_ptr<RaceSession> session;
    if (!bot.empty()) {
        RaceSessionSettings settings;
        settings.bot = *ParseBotKind(bot);
        settings.races = cl->races;
        settings.botSeed = cl->seed.value_or(0);
        settings.human = human;
        session = std::make_unique<RaceSession>(scene, settings);
    } else {
        std::printf("racegame: you play: press PLAY, click to start, pick forms with the buttons at the "
                    "bottom; the gear opens the settings; Escape or closing the window quits\n");
    }

    int frames = 0;
    size_t written = 0;
    // A race's line is written once its result is on disk: a kill can never leave a report that
    // the saved progress contradicts.
    auto writeSavedReports = [&]() {
        for (; session != nullptr && written < session->SavedReportCount(); ++written) {
            const RaceReport& r = session->Reports()[written];
            PrintRace(r);
            if (report.is_open()) {
                report << r.ToJson() << '\n';
                report.flush();
            }
        }
    };
    bool contentChecked = false;
    int status = 0;
    // After each frame; false once the run should stop.
    auto afterFrame = [&]() {
        ++frames;
        if (engine::trace::Enabled() && !startScreenInteractive && scene.playButton != nullptr &&
            scene.playButton->IsInteractableInHierarchy()) {
            startScreenInteractive = true;
            engine::trace::Instant("start screen interactive");
        }
        if (!contentChecked && scene.game != nullptr) {
            contentChecked = true;
            if (!scene.contentComplete) {
                std::fprintf(stderr, "racegame: the game's content could not be read whole (see the log)\n");
                status = 1;
                return false;
            }
        }
        if (session == nullptr) {
            if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
                return false;
            }
            return cl->frames < 0 || frames < cl->frames;
        }
        session->AfterFrame();
        writeSavedReports();
        return !session->Done() && (cl->frames < 0 || frames < cl->frames);
    };
    engine::trace::Complete("process start", "start-up", processStart);
    if (window.IsOpen()) {
        window.Run(afterFrame);
    } else {
        engine::HeadlessDriver driver(cl->frameTime > 0.f ? cl->frameTime : 1.f / 60.f);
        while (!session->Done() && (cl->frames < 0 || frames < cl->frames)) {
            driver.Step();
            if (!afterFrame()) {
                break;
            }
        }
    }
    if (!cl->audioOut.empty() && !engine::AudioMixer::Instance().StopCapture()) {
        std::fprintf(stderr, "racegame: the audio file %s could not be written whole\n",
                     cl->audioOut.c_str());
        status = 1;
    }
    // The renderer logs why a screenshot could not be written (on the terminal too): said once.
    if (!cl->screenshot.empty() && !engine::RenderSystem::Instance().Screenshot(cl->screenshot)) {
        status = 1;
    }
    if (session != nullptr && session->Failed()) {
        std::fprintf(stderr, "racegame: %s\n", session->Error().c_str());
        status = 1;
    }
    // The telemetry's batch on the wire gets its answer first (briefly), so that the next start
    // does not send it again; then what the player changed since the last save (sound, the
    // statistics of a finished race) is made durable before the world goes.
    const double shutdownStart = engine::trace::Now();
    if (scene.core.core != nullptr) {
        engine::trace::Span span("telemetry batch on the wire", "shutdown");
        scene.core.core->OnApplicationQuit();
    }
    if (scene.core.save != nullptr) {
        engine::trace::Span span("save", "shutdown");
        scene.core.save->ForceSave();
    }
    {
        engine::trace::Span span("world reset", "shutdown");
        engine::Runtime::Instance().ResetWorld();
        window.Close();
    }
    {
        // After the world: the telemetry routines are gone, so no request is waited for any more;
        // what was not delivered is in the offline store's file for the next launch.
        engine::trace::Span span("network and store closed", "shutdown");
        engine::net::Shutdown();
        engine::KeyValueStore::Main().Close();
    }
    // The last race's save was still on its way to the disk when the session ended; Close waited.
    writeSavedReports();
    if (session != nullptr && session->Done() && !session->Failed() && written < session->Reports().size()) {
        std::fprintf(stderr, "racegame: the result of race %zu could not be saved (see the log)\n",
                     written + 1);
        status = 1;
    }
    engine::trace::Complete("shutdown", "shutdown", shutdownStart);
    if (!engine::trace::Stop()) {
        status = 1;
    }
    engine::Log::RemoveSink(fileLog);
    return status;
}

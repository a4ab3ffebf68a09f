// racegame: starts the engine and runs the game scenes: the loading scene, then the game scene,
// with races played by a bot through the player's inputs: in a window on the real clock, or with
// --headless on the virtual clock.
#include "CommandLine.h"

#include "core/PublishingContent.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/object/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/store/KeyValueStore.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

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
    // The game's own chatter goes to the log file; warnings and errors to the terminal as well.
    engine::Log::AddSink(std::make_shared<engine::StderrSink>(engine::LogLevel::Warning));
    engine::Application::SetHeadless(cl->headless);
    if (!engine::Application::Init("racegame", cl->dataDir)) {
        return 1;
    }
    // Opened before any scene so that the renderer draws with OpenGL from the first frame.
    engine::WindowDriver window;
    engine::WindowOptions windowOptions;
    windowOptions.fixedFrameTime = cl->frameTime;
    if (!cl->headless && !window.Open(windowOptions)) {
        return 1;
    }
    auto fileLog =
        std::make_shared<engine::FileSink>(engine::Application::PersistentDataPath() + "racegame.log");
    if (fileLog->IsOpen()) {
        engine::Log::AddSink(fileLog);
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

    RaceSceneOptions options;
    options.startAtLevel = cl->level;
    options.seed = cl->seed;
    RaceScene scene;
    RegisterRaceScenes(options, scene);
    engine::SceneManager::LoadSceneNow(0);

    RaceSessionSettings settings;
    settings.bot = *ParseBotKind(cl->bot);
    settings.races = cl->races;
    settings.botSeed = cl->seed.value_or(0);
    settings.capSeconds = cl->cap;
    RaceSession session(scene, settings);

    int frames = 0;
    size_t written = 0;
    bool contentChecked = false;
    int status = 0;
    // After each frame; false once the run should stop.
    auto afterFrame = [&]() {
        ++frames;
        if (!contentChecked && scene.game != nullptr) {
            contentChecked = true;
            if (!scene.contentComplete) {
                std::fprintf(stderr, "racegame: the game's content could not be read whole (see the log)\n");
                status = 1;
                return false;
            }
        }
        session.AfterFrame();
        for (; written < session.Reports().size(); ++written) {
            const RaceReport& r = session.Reports()[written];
            PrintRace(r);
            if (report.is_open()) {
                report << r.ToJson() << '\n';
                report.flush();
            }
        }
        return !session.Done() && (cl->frames < 0 || frames < cl->frames);
    };
    if (window.IsOpen()) {
        window.Run(afterFrame);
    } else {
        engine::HeadlessDriver driver;
        while (!session.Done() && (cl->frames < 0 || frames < cl->frames)) {
            driver.Step();
            if (!afterFrame()) {
                break;
            }
        }
    }
    if (!cl->screenshot.empty() && !engine::RenderSystem::Instance().Screenshot(cl->screenshot)) {
        std::fprintf(stderr, "racegame: could not write the screenshot %s\n", cl->screenshot.c_str());
        status = 1;
    }
    if (session.Failed()) {
        std::fprintf(stderr, "racegame: %s\n", session.Error().c_str());
        status = 1;
    }
    engine::Runtime::Instance().ResetWorld();
    window.Close();
    // After the world: the telemetry routines are gone, so no request is waited for any more; what
    // was not delivered is in the offline store's file for the next launch.
    engine::net::Shutdown();
    engine::KeyValueStore::Main().Close();
    engine::Log::RemoveSink(fileLog);
    return status;
}

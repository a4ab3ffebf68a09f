// The game's screens in a window (run under Xvfb: xvfb-run -a -s "-screen 0 1080x1920x24"
// bench_ScreensBench): the loading and game scenes as racegame builds them, the terrain bot pressing
// the HUD's buttons through the first race and on to the next level's start screen, each frame
// lasting exactly 1/60 s of game time. Reports
//   window_open_ms          process start to the window opened
//   game_loaded_ms / _frame process start (and frames) to the game's start-up done
//   start_screen_drawn_ms   process start to the end of the first frame that drew the start screen
//   start_screen_shown_ms   process start to the end of the frame in which its show animation ended
//   longest_frame_ms        the longest frame (wall time of one window frame) from the first frame
//                           to the next level's start screen: loading, start screen, race, end
//                           screen, continue and the level change
//   longest_after_load_ms   the same once the game scene had loaded
//   end_to_next_ms          the longest frame from the end screen to the next start screen (the
//                           level change)
// Without a display it reports an error and measures nothing.
#include "game/manager/CanvasManager.h"
#include "game/manager/HudBindings.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"

#include "core/CoreGameManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/base/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/store/KeyValueStore.h"

#include "support/ProcessClock.h"
#include "support/WindowedRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

using bench::SecondsSinceProcessStart;

void BM_ScreensThroughTheFirstRace(benchmark::State& state) {
    if (!bench::DisplayOrSkip(state)) {
        return;
    }
    const std::filesystem::path dir = bench::FreshRunDirectory("screens_bench");
    engine::Application::SetHeadless(false);
    engine::Application::Init("racegame-screensbench", dir.string());

    double windowSeconds = -1.0;
    double loadedSeconds = -1.0;
    int loadedFrame = -1;
    double drawnSeconds = -1.0;
    double shownSeconds = -1.0;
    double longest = 0.0;
    double longestAfterLoad = 0.0;
    double longestLevelChange = 0.0;
    for (auto _ : state) {
        engine::WindowDriver window;
        engine::WindowOptions options;
        options.vsync = false;
        options.openAudio = false;
        options.fixedFrameTime = 1.f / 60.f;
        if (!window.Open(options)) {
            state.SkipWithError("no window");
            break;
        }
        windowSeconds = SecondsSinceProcessStart();
        engine::KeyValueStore::Main().Open((dir / "store.db").string());
        RaceSceneOptions sceneOptions;
        sceneOptions.startAtLevel = 1;
        sceneOptions.seed = 3;
        sceneOptions.firstLevelTutorialScreen = true;
        RaceScene scene;
        RegisterRaceScenes(sceneOptions, scene);
        engine::SceneManager::LoadSceneNow(0);
        RaceSessionSettings settings;
        settings.bot = BotKind::Terrain;
        settings.races = 2; // the second race's start screen ends the measure
        RaceSession session(scene, settings);

        bool ended = false;
        for (int frame = 0; frame < 20000 && !session.Failed(); ++frame) {
            const auto begin = std::chrono::steady_clock::now();
            if (!window.Frame()) {
                break;
            }
            session.AfterFrame();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            longest = std::max(longest, seconds);
            CoreGameManager* core = CoreGameManager::Instance();
            const bool loaded = core != nullptr && core->HasGameLoaded();
            if (loaded && loadedSeconds < 0.0) {
                loadedSeconds = SecondsSinceProcessStart();
                loadedFrame = frame;
            }
            if (loaded) {
                longestAfterLoad = std::max(longestAfterLoad, seconds);
            }
            if (ended) {
                longestLevelChange = std::max(longestLevelChange, seconds);
            }
            if (scene.hud == nullptr || !loaded) {
                continue;
            }
            const auto* animations =
                scene.hud->CanvasObject->GetGameObject().GetComponent<HudScreenAnimations>();
            const bool startShown = scene.hud->StartObjectSpawned->ActiveInHierarchy();
            if (drawnSeconds < 0.0 && startShown) {
                drawnSeconds = SecondsSinceProcessStart();
            }
            if (shownSeconds < 0.0 && startShown && animations->PlayShown() >= 1.f) {
                shownSeconds = SecondsSinceProcessStart();
            }
            if (!session.Reports().empty()) {
                ended = true;
            }
            if (ended && core->UIManager->IsShowingStartScreen() && animations->PlayShown() >= 1.f) {
                break;
            }
        }
        if (session.Failed()) {
            state.SkipWithError(session.Error().c_str());
        }
        engine::Runtime::Instance().ResetWorld();
        window.Close();
        engine::KeyValueStore::Main().Close();
    }
    state.counters["window_open_ms"] = windowSeconds * 1000.0;
    state.counters["game_loaded_ms"] = loadedSeconds * 1000.0;
    state.counters["game_loaded_frame"] = loadedFrame;
    state.counters["start_screen_drawn_ms"] = drawnSeconds * 1000.0;
    state.counters["start_screen_shown_ms"] = shownSeconds * 1000.0;
    state.counters["longest_frame_ms"] = longest * 1000.0;
    state.counters["longest_after_load_ms"] = longestAfterLoad * 1000.0;
    state.counters["end_to_next_ms"] = longestLevelChange * 1000.0;
    std::filesystem::remove_all(dir);
}

} // namespace

BENCHMARK(BM_ScreensThroughTheFirstRace)->Iterations(1)->Unit(benchmark::kMillisecond);

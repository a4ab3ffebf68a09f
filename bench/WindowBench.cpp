// The game in a window (run under Xvfb: xvfb-run -a -s "-screen 0 1080x1920x24" bench_WindowBench):
// the loading and game scenes as racegame builds them, the terrain bot playing levels 1 to 3
// through the player's inputs, each frame lasting exactly 1/60 s of game time. Reports
//   start_first_frame_ms   process start to the end of the first frame that drew something
//   start_game_ms          process start to the first frame of the loaded game scene
//   cpu_ms_p50 / _p99      main-thread CPU time of a frame while racing: events, logic, physics,
//                          draw submission and the buffer swap
//   logic_ms_*, draw_ms_*  the same split: the frame loop up to the late updates and tweens
//                          (logic and physics), then the render phase (gathering and submitting)
//   draw_calls_p50 / _max  draw calls of a racing frame
//   allocs_*               heap allocations of a racing frame (all threads; the goal is 0 for a
//                          steady frame), with their mean split by phase (events and input, logic
//                          and physics, render, swap and between frames)
// Without a display it reports an error and measures nothing.
#include "game/manager/GameManager.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"

#include "core/CoreGameManager.h"

#include "engine/base/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/store/KeyValueStore.h"

#include "support/AllocationCounter.h"
#include "support/ProcessClock.h"
#include "support/WindowedRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::SecondsSinceProcessStart;
using bench::ThreadCpuSeconds;

bool RaceRunning() {
    const CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    return game != nullptr && core != nullptr && game->hasTouchScreen && core->IsGameRunning();
}

// Marks taken by frame hooks: allocation count and thread CPU time at a point of the frame.
struct Mark {
    uint64_t allocations = 0;
    double cpu = 0.0;
    void Take() {
        allocations = bench::AllocationCount();
        cpu = ThreadCpuSeconds();
    }
};

struct RacingFrame {
    double cpu = 0.0;   // whole frame
    double logic = 0.0; // input hook to the end of the late updates and tweens
    double draw = 0.0;  // the render phase
    int drawCalls = 0;
    uint64_t allocations = 0;
    uint64_t allocationsInput = 0; // events and input
    uint64_t allocationsLogic = 0;
    uint64_t allocationsDraw = 0;
    uint64_t allocationsRest = 0; // swap and between frames
};

template <class T> T At(std::vector<T> values, double fraction) {
    if (values.empty()) {
        return T{};
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void BM_WindowedRacesLevels1To3(benchmark::State& state) {
    if (!bench::DisplayOrSkip(state)) {
        return;
    }
    const std::filesystem::path dir = bench::FreshRunDirectory("window_bench");
    engine::Application::SetHeadless(false);
    engine::Application::Init("racegame-windowbench", dir.string());

    std::vector<RacingFrame> frames;
    frames.reserve(20000);
    double firstFrameSeconds = -1.0;
    double gameSeconds = -1.0;
    int races = 0;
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
        engine::KeyValueStore::Main().Open((dir / "store.db").string());
        Mark input;
        Mark afterLogic;
        Mark afterDraw;
        engine::Runtime& runtime = engine::Runtime::Instance();
        // The window's render hook was added when it opened: this one runs after it.
        const int hooks[] = {runtime.AddHook(engine::FramePhase::Input, [&] { input.Take(); }),
                             runtime.AddHook(engine::FramePhase::AfterLateUpdate, [&] { afterLogic.Take(); }),
                             runtime.AddHook(engine::FramePhase::Render, [&] { afterDraw.Take(); })};

        RaceSceneOptions sceneOptions;
        sceneOptions.startAtLevel = 1;
        sceneOptions.seed = 1;
        RaceScene scene;
        RegisterRaceScenes(sceneOptions, scene);
        engine::SceneManager::LoadSceneNow(0);
        RaceSessionSettings settings;
        settings.bot = BotKind::Terrain;
        settings.races = 3;
        RaceSession session(scene, settings);

        while (!session.Done()) {
            const bool racing = RaceRunning();
            Mark start;
            start.Take();
            if (!window.Frame()) {
                break;
            }
            Mark end;
            end.Take();
            session.AfterFrame();
            if (firstFrameSeconds < 0.0 && engine::RenderSystem::Instance().Stats().drawCalls > 0) {
                firstFrameSeconds = SecondsSinceProcessStart();
            }
            if (gameSeconds < 0.0 && CoreGameManager::Instance() != nullptr &&
                CoreGameManager::Instance()->HasGameLoaded()) {
                gameSeconds = SecondsSinceProcessStart();
            }
            if (racing && RaceRunning()) {
                RacingFrame f;
                f.cpu = end.cpu - start.cpu;
                f.logic = afterLogic.cpu - input.cpu;
                f.draw = afterDraw.cpu - afterLogic.cpu;
                f.drawCalls = engine::RenderSystem::Instance().Stats().drawCalls;
                f.allocations = end.allocations - start.allocations;
                f.allocationsInput = input.allocations - start.allocations;
                f.allocationsLogic = afterLogic.allocations - input.allocations;
                f.allocationsDraw = afterDraw.allocations - afterLogic.allocations;
                f.allocationsRest = end.allocations - afterDraw.allocations;
                frames.push_back(f);
            }
        }
        races = static_cast<int>(session.Reports().size());
        for (int id : hooks) {
            runtime.RemoveHook(id);
        }
        engine::Runtime::Instance().ResetWorld();
        engine::SceneManager::ClearRegistry();
        window.Close();
        engine::KeyValueStore::Main().Close();
    }
    std::filesystem::remove_all(dir);

    auto column = [&](auto member) {
        std::vector<double> values;
        values.reserve(frames.size());
        for (const RacingFrame& f : frames) {
            values.push_back(static_cast<double>(f.*member));
        }
        return values;
    };
    auto mean = [](const std::vector<double>& values) {
        double total = 0.0;
        for (double v : values) {
            total += v;
        }
        return values.empty() ? 0.0 : total / static_cast<double>(values.size());
    };
    const auto cpu = column(&RacingFrame::cpu);
    const auto logic = column(&RacingFrame::logic);
    const auto draw = column(&RacingFrame::draw);
    const auto calls = column(&RacingFrame::drawCalls);
    const auto allocations = column(&RacingFrame::allocations);
    size_t zero = 0;
    for (double a : allocations) {
        zero += a == 0.0 ? 1 : 0;
    }
    auto& c = state.counters;
    c["start_first_frame_ms"] = firstFrameSeconds * 1e3;
    c["start_game_ms"] = gameSeconds * 1e3;
    c["racing_frames"] = static_cast<double>(frames.size());
    c["races"] = races;
    c["cpu_ms_p50"] = At(cpu, 0.5) * 1e3;
    c["cpu_ms_p99"] = At(cpu, 0.99) * 1e3;
    c["logic_ms_p50"] = At(logic, 0.5) * 1e3;
    c["logic_ms_p99"] = At(logic, 0.99) * 1e3;
    c["draw_ms_p50"] = At(draw, 0.5) * 1e3;
    c["draw_ms_p99"] = At(draw, 0.99) * 1e3;
    c["draw_calls_p50"] = At(calls, 0.5);
    c["draw_calls_max"] = At(calls, 1.0);
    c["allocs_p50"] = At(allocations, 0.5);
    c["allocs_mean"] = mean(allocations);
    c["allocs_max"] = At(allocations, 1.0);
    c["zero_alloc_share"] =
        frames.empty() ? 0.0 : static_cast<double>(zero) / static_cast<double>(frames.size());
    c["allocs_mean_input"] = mean(column(&RacingFrame::allocationsInput));
    c["allocs_mean_logic"] = mean(column(&RacingFrame::allocationsLogic));
    c["allocs_mean_draw"] = mean(column(&RacingFrame::allocationsDraw));
    c["allocs_mean_rest"] = mean(column(&RacingFrame::allocationsRest));
}
BENCHMARK(BM_WindowedRacesLevels1To3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

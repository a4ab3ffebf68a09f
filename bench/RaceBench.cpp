// Whole headless races: the game scene as racegame builds it, the terrain bot playing level 1 to 10
// once each through the player's inputs, start and end screens included. Reports how many times
// faster than real time the races run (simulated seconds over wall seconds; the goal is 1000 or
// more) and the heap allocations of the frames of a running race (the goal is 0 for a steady
// frame: the median shows the steady frames, the mean and maximum what switches, spawns and
// explosions cost).
#include "game/manager/GameManager.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"

#include "core/CoreGameManager.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/KeyValueStore.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

struct RunFigures {
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;
    std::vector<uint64_t> raceFrameAllocations;
    int races = 0;
    int wins = 0;
};

bool RaceRunning() {
    const CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    return game != nullptr && core != nullptr && game->hasTouchScreen && core->IsGameRunning();
}

RunFigures PlayLevelsOnce(const std::string& dataDir) {
    RunFigures figures;
    engine::Application::SetPersistentDataPath(dataDir);
    engine::KeyValueStore::Main().Open(dataDir + "/store.db");
    RaceSceneOptions options;
    options.startAtLevel = 1;
    options.seed = 1;
    RaceScene scene;
    RegisterRaceScenes(options, scene);
    engine::SceneManager::LoadSceneNow(0);
    RaceSessionSettings settings;
    settings.bot = BotKind::Terrain;
    settings.races = 10;
    RaceSession session(scene, settings);
    engine::HeadlessDriver driver;
    // Loading is not part of a race.
    while (!session.Done() &&
           (CoreGameManager::Instance() == nullptr || !CoreGameManager::Instance()->HasGameLoaded())) {
        driver.Step();
        session.AfterFrame();
    }
    figures.raceFrameAllocations.reserve(40000);
    const double simulatedStart = driver.VirtualTime();
    const auto wallStart = std::chrono::steady_clock::now();
    while (!session.Done()) {
        const bool racing = RaceRunning();
        const uint64_t before = bench::AllocationCount();
        driver.Step();
        session.AfterFrame();
        const uint64_t made = bench::AllocationCount() - before;
        if (racing && RaceRunning()) {
            figures.raceFrameAllocations.push_back(made);
        }
    }
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    figures.simulatedSeconds = driver.VirtualTime() - simulatedStart;
    figures.races = static_cast<int>(session.Reports().size());
    for (const RaceReport& r : session.Reports()) {
        figures.wins += r.playerWon ? 1 : 0;
    }
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::KeyValueStore::Main().Close();
    return figures;
}

void BM_WholeRacesLevels1To10(benchmark::State& state) {
    engine::Application::SetHeadless(true);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("race_bench_" + std::to_string(getpid()));
    engine::Application::Init("racegame-bench", dir.string());
    RunFigures last;
    double simulated = 0.0;
    double wall = 0.0;
    std::vector<uint64_t> allocations;
    int run = 0;
    for (auto _ : state) {
        const std::filesystem::path runDir = dir / std::to_string(run++);
        std::filesystem::remove_all(runDir);
        std::filesystem::create_directories(runDir);
        last = PlayLevelsOnce(runDir.string());
        simulated += last.simulatedSeconds;
        wall += last.wallSeconds;
        allocations.insert(allocations.end(), last.raceFrameAllocations.begin(),
                           last.raceFrameAllocations.end());
    }
    std::filesystem::remove_all(dir);
    std::sort(allocations.begin(), allocations.end());
    const double count = static_cast<double>(allocations.size());
    double total = 0.0;
    size_t zero = 0;
    for (uint64_t a : allocations) {
        total += static_cast<double>(a);
        zero += a == 0 ? 1 : 0;
    }
    state.counters["sim_over_wall"] = benchmark::Counter(wall > 0.0 ? simulated / wall : 0.0);
    state.counters["sim_seconds"] = benchmark::Counter(simulated / static_cast<double>(run));
    state.counters["race_frames"] = benchmark::Counter(count / static_cast<double>(run));
    state.counters["allocs_median"] = benchmark::Counter(
        allocations.empty() ? 0.0 : static_cast<double>(allocations[allocations.size() / 2]));
    state.counters["allocs_mean"] = benchmark::Counter(count > 0.0 ? total / count : 0.0);
    state.counters["allocs_max"] =
        benchmark::Counter(allocations.empty() ? 0.0 : static_cast<double>(allocations.back()));
    state.counters["zero_alloc_share"] =
        benchmark::Counter(count > 0.0 ? static_cast<double>(zero) / count : 0.0);
    state.counters["wins"] = benchmark::Counter(last.wins);
}
BENCHMARK(BM_WholeRacesLevels1To10)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

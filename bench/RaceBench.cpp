// Whole headless races: the game scene as racegame builds it, the terrain bot playing level 1 to 10
// once each through the player's inputs, start and end screens included. Reports how many times
// faster than real time the races run (simulated seconds over wall seconds; the goal is 1000 or
// more) and the heap allocations of the frames of a running race (the goal is 0 for a steady
// frame: the median shows the steady frames, the mean and maximum what switches, spawns and
// explosions cost), for the whole run and for each level (counters L<n>_...: the race of level n
// from the frame after the previous race's end to its own end).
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Totals of one race slot. PlayLevelsOnce fills one per race, and the benchmark reuses the type to
// add the same slot up over its runs.
struct LevelFigures {
    int level = 0;
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;
    // One entry per counted frame instead of a running sum, because Summarise has to sort them to
    // find the median.
    std::vector<uint64_t> raceFrameAllocations;
};

// The wall time here spans the whole measured loop, bookkeeping between frames included, so it is
// a little more than the sum over the levels.
struct RunFigures {
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;
    std::vector<uint64_t> raceFrameAllocations;
    std::vector<LevelFigures> levels; // one per race, in order
    int races = 0;
    int wins = 0;
};

using Clock = std::chrono::steady_clock;

// Both singletons are tested for null first, so the answer is plain false while either of them
// does not exist.
bool RaceRunning() {
    const CustomGame::GameManager* game = CustomGame::GameManager::Instance();
    CoreGameManager* core = CoreGameManager::Instance();
    return game != nullptr && core != nullptr && game->hasTouchScreen && core->IsGameRunning();
}

// Works on process-wide state (data path, main store, scene registry, world), so calls must not
// overlap. Each call clears that state at its end, ready for the next one.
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
    // Room is made before the clock starts, so that growing these lists does not add to the run's
    // wall time. A longer race still works, the list just grows.
    figures.raceFrameAllocations.reserve(40000);
    figures.levels.resize(static_cast<size_t>(settings.races));
    for (LevelFigures& level : figures.levels) {
        level.raceFrameAllocations.reserve(8000);
    }
    const double simulatedStart = driver.VirtualTime();
    const auto wallStart = Clock::now();
    while (!session.Done()) {
        // The number of finished races picks the slot: 0 reports give slot 0, 3 give slot 3, and
        // 10 would be held at slot 9. It is picked before the step, so the frame that ends a race
        // still counts towards that race.
        LevelFigures& level = figures.levels[std::min(session.Reports().size(), figures.levels.size() - 1)];
        const bool racing = RaceRunning();
        const double simulatedBefore = driver.VirtualTime();
        const auto wallBefore = Clock::now();
        // Read last before the step and first after it, so the count covers the frame and the
        // session's work, not the bookkeeping below.
        const uint64_t before = bench::AllocationCount();
        driver.Step();
        session.AfterFrame();
        const uint64_t made = bench::AllocationCount() - before;
        level.wallSeconds += std::chrono::duration<double>(Clock::now() - wallBefore).count();
        level.simulatedSeconds += driver.VirtualTime() - simulatedBefore;
        // The race must be running both before and after the step. The frames in which it starts
        // or ends are left out of the allocation figures, though their time is counted.
        if (racing && RaceRunning()) {
            figures.raceFrameAllocations.push_back(made);
            level.raceFrameAllocations.push_back(made);
        }
    }
    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    figures.simulatedSeconds = driver.VirtualTime() - simulatedStart;
    figures.races = static_cast<int>(session.Reports().size());
    // The level number is known only from the report, so a slot whose race gave none keeps level
    // 0.
    for (size_t i = 0; i < session.Reports().size() && i < figures.levels.size(); ++i) {
        figures.levels[i].level = session.Reports()[i].level;
    }
    for (const RaceReport& r : session.Reports()) {
        figures.wins += r.playerWon ? 1 : 0;
    }
    // The world is torn down while the store is still open. The registry is then emptied and the
    // store closed, so the next run can register and open its own.
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::KeyValueStore::Main().Close();
    return figures;
}

// With no frames every field stays 0. The share of zero frames tells this from a perfect run,
// where it is 1.
struct AllocationFigures {
    double median = 0.0;
    double mean = 0.0;
    double max = 0.0;
    double zeroShare = 0.0;
};

// Takes its own copy because it sorts, which leaves the caller's list in frame order.
AllocationFigures Summarise(std::vector<uint64_t> allocations) {
    AllocationFigures out;
    if (allocations.empty()) {
        return out;
    }
    std::sort(allocations.begin(), allocations.end());
    double total = 0.0;
    size_t zero = 0;
    for (uint64_t a : allocations) {
        total += static_cast<double>(a);
        zero += a == 0 ? 1 : 0;
    }
    const double count = static_cast<double>(allocations.size());
    // For an even count this is the upper of the two middle values: 0, 0, 3, 9 gives median 3,
    // mean 3, maximum 9 and zero share 0.5.
    out.median = static_cast<double>(allocations[allocations.size() / 2]);
    out.mean = total / count;
    out.max = static_cast<double>(allocations.back());
    out.zeroShare = static_cast<double>(zero) / count;
    return out;
}

void BM_WholeRacesLevels1To10(benchmark::State& state) {
    engine::Application::SetHeadless(true);
    // The process id keeps benchmarks running at the same time out of each other's directories.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("race_bench_" + std::to_string(getpid()));
    engine::Application::Init("racegame-bench", dir.string());
    RunFigures last;
    double simulated = 0.0;
    double wall = 0.0;
    std::vector<uint64_t> allocations;
    std::vector<LevelFigures> levels;
    int run = 0;
    for (auto _ : state) {
        // A new directory per run means each starts with an empty store, not the previous run's
        // progress.
        const std::filesystem::path runDir = dir / std::to_string(run++);
        std::filesystem::remove_all(runDir);
        std::filesystem::create_directories(runDir);
        last = PlayLevelsOnce(runDir.string());
        simulated += last.simulatedSeconds;
        wall += last.wallSeconds;
        allocations.insert(allocations.end(), last.raceFrameAllocations.begin(),
                           last.raceFrameAllocations.end());
        // Only ever grows, so the sums of earlier runs are kept.
        levels.resize(std::max(levels.size(), last.levels.size()));
        for (size_t i = 0; i < last.levels.size(); ++i) {
            levels[i].level = last.levels[i].level;
            levels[i].simulatedSeconds += last.levels[i].simulatedSeconds;
            levels[i].wallSeconds += last.levels[i].wallSeconds;
            levels[i].raceFrameAllocations.insert(levels[i].raceFrameAllocations.end(),
                                                  last.levels[i].raceFrameAllocations.begin(),
                                                  last.levels[i].raceFrameAllocations.end());
        }
    }
    for (const LevelFigures& level : levels) {
        const std::string prefix = "L" + std::to_string(level.level) + "_";
        const AllocationFigures a = Summarise(level.raceFrameAllocations);
        // Summed time over summed time, so long runs weigh more than short ones: 60 simulated
        // seconds in 0.05 wall seconds give 1200.
        state.counters[prefix + "sim_over_wall"] =
            benchmark::Counter(level.wallSeconds > 0.0 ? level.simulatedSeconds / level.wallSeconds : 0.0);
        state.counters[prefix + "allocs_median"] = benchmark::Counter(a.median);
        state.counters[prefix + "allocs_max"] = benchmark::Counter(a.max);
        state.counters[prefix + "zero_alloc_share"] = benchmark::Counter(a.zeroShare);
    }
    std::filesystem::remove_all(dir);
    const AllocationFigures all = Summarise(allocations);
    const double count = static_cast<double>(allocations.size());
    state.counters["sim_over_wall"] = benchmark::Counter(wall > 0.0 ? simulated / wall : 0.0);
    // An average per run, as is the frame count below, whereas the allocation figures pool the
    // frames of all runs.
    state.counters["sim_seconds"] = benchmark::Counter(simulated / static_cast<double>(run));
    state.counters["race_frames"] = benchmark::Counter(count / static_cast<double>(run));
    state.counters["allocs_median"] = benchmark::Counter(all.median);
    state.counters["allocs_mean"] = benchmark::Counter(all.mean);
    state.counters["allocs_max"] = benchmark::Counter(all.max);
    state.counters["zero_alloc_share"] = benchmark::Counter(all.zeroShare);
    // Wins of the last run only, not a sum over the runs.
    state.counters["wins"] = benchmark::Counter(last.wins);
}
// The fixed count stops the library from choosing its own and guarantees that the divisions by the
// run count never meet zero.
BENCHMARK(BM_WholeRacesLevels1To10)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// What the admin screen costs a frame: the game's frames on its start screen with the window closed
// (the figure every other frame pays), then open on each of its tabs, gathering and laying out the
// UI as a window would draw it (headless, with drawing counted). Reports CPU microseconds and heap
// allocations per frame as counters.
#include "game/manager/RaceSceneBuilder.h"

#include "core/CoreGameManager.h"
#include "core/tools/AdminScreenManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/base/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/store/KeyValueStore.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

struct Figures {
    double microsPerFrame = 0.;
    double allocationsPerFrame = 0.;
};

// -1: the window closed; else the tab shown.
Figures Measure(int tab, int frames) {
    const std::string dir = (std::filesystem::temp_directory_path() / "admin_bench").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir);
    engine::KeyValueStore::Main().Open(dir + "/store.db");
    engine::Platform::Install();
    engine::RenderSystem::Instance().SetDrawHeadless(true);
    RaceSceneOptions options;
    options.seed = 1;
    RaceScene scene;
    engine::SceneManager::Register(1, {"Game", {[&](engine::Scene& s) { BuildGameScene(s, options, scene); }}});
    engine::SceneManager::LoadSceneNow(1);
    engine::HeadlessDriver driver;
    while (CoreGameManager::Instance() == nullptr || !CoreGameManager::Instance()->HasGameLoaded()) {
        driver.Step();
    }
    driver.Step(30);
    AdminScreenManager& admin = *CoreGameManager::Instance()->UIManager->AdminPanel;
    if (tab >= 0) {
        admin.ShowAdminWindow();
        admin.ShowTab(static_cast<AdminScreenManager::TabType>(tab));
    }
    driver.Step(30); // settled: rows made, layouts done
    const uint64_t allocationsBefore = bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    driver.Step(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Figures f;
    f.allocationsPerFrame = static_cast<double>(bench::AllocationCount() - allocationsBefore) / frames;
    f.microsPerFrame = seconds * 1e6 / frames;
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::KeyValueStore::Main().Close();
    engine::RenderSystem::Instance().SetDrawHeadless(false);
    return f;
}

void BM_AdminScreenFrame(benchmark::State& state) {
    const int tab = static_cast<int>(state.range(0));
    Figures f;
    for (auto _ : state) {
        f = Measure(tab, 600);
    }
    state.counters["us_per_frame"] = f.microsPerFrame;
    state.counters["allocs_per_frame"] = f.allocationsPerFrame;
    state.SetLabel(tab < 0 ? "closed" : tab == 0 ? "info" : tab == 1 ? "logs" : tab == 2 ? "game" : tab == 3 ? "tweakables" : "stats");
}

} // namespace

BENCHMARK(BM_AdminScreenFrame)->DenseRange(-1, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

// One headless frame with 1,000 components updated and 1,000 routines each waiting a frame:
// time per frame, and heap allocations per steady frame (must be 0).
#include "AllocationCounter.h"

#include "engine/object/SceneManager.h"
#include "engine/routine/Routine.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public engine::Component {
public:
    void Update() override { _angle += 0.5f; }
    float _angle = 0.f;
};

engine::Routine Forever(int& ticks) {
    while (true) {
        co_await engine::NextFrame{};
        ++ticks;
    }
}

void BM_HeadlessFrame(benchmark::State& state) {
    using namespace engine;
    Runtime::Instance().ResetWorld();
    SceneManager::ClearRegistry();
    SceneManager::Register(0, {"Bench", {}});
    Scene& scene = SceneManager::LoadSceneNow(0);
    int ticks = 0;
    for (int i = 0; i < 1000; ++i) {
        Spinner& s = scene.CreateGameObject("o").AddComponent<Spinner>();
        StartRoutine(s, Forever(ticks));
    }
    HeadlessDriver driver;
    driver.Step(10); // warm up: starts run, lists settle

    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        driver.Step(1);
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["routine_ticks"] = ticks;
    Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

} // namespace

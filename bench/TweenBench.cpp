// The tween pass of a frame: cost of advancing running tweens and sequences, and the heap
// allocations a steady frame makes (reported as a counter; it should stay 0).
#include "engine/tween/TweenManager.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void ReportAllocations(benchmark::State& state, uint64_t before) {
    const uint64_t made = bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}

// Endless yoyo float tweens, half of them on the unscaled clock.
void BM_TweenUpdate(benchmark::State& state) {
    engine::TweenManager tweens;
    const int count = static_cast<int>(state.range(0));
    std::vector<float> values(static_cast<size_t>(count), 0.f);
    for (int i = 0; i < count; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f + 0.001f * static_cast<float>(i))
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetEase(engine::Ease::InOutSine)
            .SetUpdate(i % 2 == 0)
            .OnUpdate([] {});
    }
    tweens.Update(1.f / 60.f, 1.f / 60.f); // start them all
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        tweens.Update(1.f / 60.f, 1.f / 60.f);
        benchmark::DoNotOptimize(values.data());
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenUpdate)->Arg(16)->Arg(256)->Arg(4096);

// Endless sequences of two tweens, an interval and a callback.
void BM_SequenceUpdate(benchmark::State& state) {
    engine::TweenManager tweens;
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::Vector3> values(static_cast<size_t>(count), engine::Vector3(0.f));
    int calls = 0;
    for (int i = 0; i < count; ++i) {
        engine::Vector3* v = &values[static_cast<size_t>(i)];
        const auto get = [v] { return *v; };
        const auto set = [v](const engine::Vector3& x) { *v = x; };
        engine::Sequence s = tweens.NewSequence();
        s.Append(tweens.ToVector3(get, set, engine::Vector3(1.f), 0.3f).SetEase(engine::Ease::OutBounce))
            .AppendInterval(0.1f)
            .AppendCallback([&calls] { ++calls; })
            .Append(tweens.ToVector3(get, set, engine::Vector3(0.f), 0.2f))
            .SetLoops(-1, engine::LoopType::Restart);
    }
    tweens.Update(1.f / 60.f, 1.f / 60.f);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        tweens.Update(1.f / 60.f, 1.f / 60.f);
        benchmark::DoNotOptimize(values.data());
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * count);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SequenceUpdate)->Arg(16)->Arg(256);

// Creating and finishing tweens once the pool has grown: slots come from the free list.
void BM_TweenCreateAndComplete(benchmark::State& state) {
    engine::TweenManager tweens;
    float value = 0.f;
    for (auto _ : state) {
        tweens.To([&value] { return value; }, [&value](float x) { value = x; }, 1.f, 0.f);
        tweens.Update(0.f, 0.f);
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_TweenCreateAndComplete);

} // namespace

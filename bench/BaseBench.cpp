// The shared random generator: cost of one draw.
#include "engine/base/Random.h"

#include <benchmark/benchmark.h>

static void BM_RandomNextDouble(benchmark::State& state) {
    engine::Random r(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.NextDouble());
    }
}
BENCHMARK(BM_RandomNextDouble);

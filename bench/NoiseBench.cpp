// Noise samples per second: the framework's gradient (Perlin) and simplex noise in 2D and 3D with
// 4 fractal layers (lacunarity 2, gain 0.5), side by side with Debian's libnoise computing 4-octave
// gradient noise over the same points (libnoise has no simplex noise, and its 2D samples are its 3D
// noise on a plane, as ours are for Perlin). The ratio of the rates is the comparison. And the wind
// field pushing 1,000 particles per frame, with its heap allocations per frame (must be 0).
#include "AllocationCounter.h"

#include "core/geometry/Noise.h"
#include "core/geometry/WindManager.h"

#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>
#include <noise.h>

#include <vector>

namespace {

using engine::Vector3;

// 4,096 points over a 64 x 64 patch, off the lattice; `planar` keeps z (y for simplex 2D) at 0.
std::vector<Vector3> Points(bool planar) {
    std::vector<Vector3> points;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const float a = 0.173f * static_cast<float>(i) + 0.05f,
                        b = 0.131f * static_cast<float>(j) + 0.07f;
            points.emplace_back(a, planar ? b : b * 0.7f, planar ? 0.f : 0.091f * static_cast<float>(i + j));
        }
    }
    return points;
}

float RunOurs(const Noise& noise, const std::vector<Vector3>& points) {
    float sum = 0.f;
    for (const Vector3& p : points) {
        sum += noise.getRawNoise(p, 0);
    }
    return sum;
}

void Ours(benchmark::State& state, Algorithm algorithm, bool planar) {
    Noise noise(7);
    // Scale 1 (1/1.7 and 1/1.5 for simplex) so the points sample the same range of features.
    noise.addChannel(Channel("bench", algorithm, 1.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth)
                         .setFractal(4, 2.f, 0.5f));
    std::vector<Vector3> points = Points(planar);
    if (algorithm == Algorithm::Simplex2d) {
        for (Vector3& p : points) {
            p = Vector3(p.x, 0.f, p.y); // simplex 2D samples the x-z plane
        }
    }
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunOurs(noise, points));
    }
    state.counters["allocs_per_sample"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) /
                           static_cast<double>(state.iterations() * 4096));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void LibNoise(benchmark::State& state, bool planar) {
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(4);
    perlin.SetFrequency(1.0);
    perlin.SetLacunarity(2.0);
    perlin.SetPersistence(0.5);
    perlin.SetNoiseQuality(noise::QUALITY_STD);
    perlin.SetSeed(7);
    const std::vector<Vector3> points = Points(planar);
    for (auto _ : state) {
        double sum = 0.0;
        for (const Vector3& p : points) {
            sum += perlin.GetValue(p.x, p.y, p.z);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_Perlin2D_Ours(benchmark::State& state) {
    Ours(state, Algorithm::Perlin3d, true);
}
void BM_Perlin2D_LibNoise(benchmark::State& state) {
    LibNoise(state, true);
}
void BM_Perlin3D_Ours(benchmark::State& state) {
    Ours(state, Algorithm::Perlin3d, false);
}
void BM_Perlin3D_LibNoise(benchmark::State& state) {
    LibNoise(state, false);
}
void BM_Simplex2D_Ours(benchmark::State& state) {
    Ours(state, Algorithm::Simplex2d, true);
}
void BM_Simplex3D_Ours(benchmark::State& state) {
    Ours(state, Algorithm::Simplex3d, false);
}
BENCHMARK(BM_Perlin2D_Ours);
BENCHMARK(BM_Perlin2D_LibNoise);
BENCHMARK(BM_Perlin3D_Ours);
BENCHMARK(BM_Perlin3D_LibNoise);
BENCHMARK(BM_Simplex2D_Ours);
BENCHMARK(BM_Simplex3D_Ours);

// One frame of the wind on 1,000 live particles.
void BM_WindFrame(benchmark::State& state) {
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::SceneManager::Register(0, {"Wind", {}});
    engine::Scene& scene = engine::SceneManager::LoadSceneNow(0);
    auto& object = scene.CreateGameObject("Wind");
    auto& particles = object.AddComponent<engine::ParticleSystem>();
    particles.main.maxParticles = 1000;
    particles.main.startLifetime = 1e6f;
    particles.main.simulationSpace = engine::SimulationSpace::World;
    particles.emission.enabled = false;
    particles.Emit(1000);
    auto& wind = object.AddComponent<WindManager>();
    wind.PartSystemWind = &particles;
    wind.Init(nullptr, 3);
    wind.DoUpdate();
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        wind.DoUpdate();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    state.counters["particles"] = wind.LiveParticles();
    engine::Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_WindFrame);

} // namespace

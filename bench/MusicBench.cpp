// The music level player on a 10,000-marker track (ten lines of 1,000 markers, 10 ms apart on
// average): the cost of one reported play position at 60 frames per second, with the markers due
// in that frame delivered, and the heap allocations per report (must be 0). The queue is refilled
// (outside the timing) when the music ends.
#include "AllocationCounter.h"

#include "music/MusicLevelPlayer.h"

#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>

namespace {

music::GameTrack TenThousandMarkers() {
    music::GameTrack track;
    track.duration = 100.0;
    track.groups.push_back(music::TrackGroup{"Drums", {}});
    for (int line = 0; line < 10; ++line) {
        music::TrackLine l{"Drums_" + std::to_string(line), "Drums", {}};
        for (int k = 0; k < 1000; ++k) {
            music::TrackMarkerData m;
            m.position = 0.1 * k + 0.0097 * line;
            m.midi = 36 + line;
            l.markers.push_back(m);
        }
        track.groups[0].trackList.push_back(l);
    }
    return track;
}

void BM_MusicPlayerReportPosition(benchmark::State& state) {
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::SceneManager::Register(0, {"Music", {}});
    engine::Scene& scene = engine::SceneManager::LoadSceneNow(0);
    auto& player = scene.CreateGameObject("Player").AddComponent<music::MusicLevelPlayer>();
    const music::GameTrack track = TenThousandMarkers();
    music::MarkerEventDelegate receiver;
    size_t delivered = 0;
    receiver.Subscribe([&delivered](const std::vector<const music::TrackMarkerData*>& markers) {
        delivered += markers.size();
    });
    player.PrepareEvents(track, &receiver);
    double t = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        t += 1.0 / 60.0;
        if (t > track.duration) {
            state.PauseTiming();
            player.PrepareEvents(track, &receiver);
            t = 0.0;
            state.ResumeTiming();
        }
        const uint64_t before = bench::AllocationCount();
        player.SetTimePosition(t);
        allocations += bench::AllocationCount() - before;
    }
    state.counters["allocs_per_report"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["markers_per_report"] =
        benchmark::Counter(static_cast<double>(delivered) / static_cast<double>(state.iterations()));
    engine::Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_MusicPlayerReportPosition);

} // namespace

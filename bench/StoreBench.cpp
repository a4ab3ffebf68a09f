// The key-value store: what a save costs (a flush of 100 changed keys, as after an end screen,
// with the full sync a flush promises), what opening a store of statistics costs, and the
// in-memory reads and writes the framework makes every frame or every save.
//
// The store file goes to $TMPDIR (else /tmp): run it on the file system whose sync you want to
// measure. Flush times are wall-clock (a sync waits on the disk, not the processor).
#include "engine/store/KeyValueStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fresh store file per benchmark, removed when it is done.
class BenchFile {
public:
    explicit BenchFile(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        _dir = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
               ("storebench_" + std::to_string(getpid()));
        std::filesystem::create_directories(_dir);
        _path = (_dir / name).string();
        Remove();
    }
    ~BenchFile() { Remove(); }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
    const std::string& Path() const { return _path; }

private:
    void Remove() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(_path + suffix, ec);
        }
    }
    std::filesystem::path _dir;
    std::string _path;
};

// Keys shaped like the statistics' ("iGamestat_[Gamestat-Std] Level_ValueMax").
std::vector<std::string> StatKeys(int count) {
    static const char* const suffixes[] = {"_ValueMax", "_ValueMin", "_ValueCumulated",
                                           "_ValueCurrentPersistent"};
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; keys.size() < static_cast<size_t>(count); ++i) {
        for (const char* suffix : suffixes) {
            keys.push_back("iGamestat_[Gamestat-Std] Stat" + std::to_string(i) + suffix);
        }
    }
    keys.resize(static_cast<size_t>(count));
    return keys;
}

// Flush of 100 changed float keys in a store holding range(0) keys in all.
void BM_FlushHundredChangedKeys(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    BenchFile file("flush.db");
    engine::KeyValueStore store;
    if (!store.Open(file.Path())) {
        state.SkipWithError("cannot open the store file");
        return;
    }
    const std::vector<std::string> keys = StatKeys(total);
    for (const std::string& key : keys) {
        store.SetFloat(key, 0.f);
    }
    store.Flush();

    float value = 1.f;
    for (auto _ : state) {
        for (int k = 0; k < 100; ++k) {
            store.SetFloat(keys[static_cast<size_t>(k)], value);
        }
        if (!store.Flush()) {
            state.SkipWithError("flush failed");
            break;
        }
        value += 1.f;
    }
    state.counters["keys_per_flush"] = 100;
}
BENCHMARK(BM_FlushHundredChangedKeys)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A save at which nothing changed: the statistics write the values they already hold.
void BM_FlushUnchangedValues(benchmark::State& state) {
    BenchFile file("unchanged.db");
    engine::KeyValueStore store;
    store.Open(file.Path());
    const std::vector<std::string> keys = StatKeys(100);
    for (const std::string& key : keys) {
        store.SetFloat(key, 2.f);
    }
    store.Flush();
    for (auto _ : state) {
        for (const std::string& key : keys) {
            store.SetFloat(key, 2.f);
        }
        benchmark::DoNotOptimize(store.Flush());
    }
}
BENCHMARK(BM_FlushUnchangedValues);

// Start-up: opening a store of range(0) keys reads the whole table.
void BM_OpenStore(benchmark::State& state) {
    BenchFile file("open.db");
    {
        engine::KeyValueStore seed;
        seed.Open(file.Path());
        for (const std::string& key : StatKeys(static_cast<int>(state.range(0)))) {
            seed.SetFloat(key, 1.5f);
        }
    }
    for (auto _ : state) {
        engine::KeyValueStore store;
        benchmark::DoNotOptimize(store.Open(file.Path()));
    }
}
BENCHMARK(BM_OpenStore)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Reads come from memory: a float, a text (a copy), a missing key.
void BM_GetFloat(benchmark::State& state) {
    engine::KeyValueStore store;
    const std::vector<std::string> keys = StatKeys(400);
    for (const std::string& key : keys) {
        store.SetFloat(key, 3.f);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetFloat(keys[i], 0.f));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_GetFloat);

void BM_GetString(benchmark::State& state) {
    engine::KeyValueStore store;
    store.SetString("installation_id", "0f8e2c4a-9d1b-4c3e-8f7a-6b5d4c3b2a19");
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetString("installation_id"));
    }
}
BENCHMARK(BM_GetString);

void BM_GetIntMissing(benchmark::State& state) {
    engine::KeyValueStore store;
    for (const std::string& key : StatKeys(400)) {
        store.SetFloat(key, 3.f);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt("General_HasRatedApp", 0));
    }
}
BENCHMARK(BM_GetIntMissing);

// A changed value of a key already pending: the memory side of a save, per key.
void BM_SetFloatChanged(benchmark::State& state) {
    engine::KeyValueStore store;
    float value = 0.f;
    for (auto _ : state) {
        store.SetFloat("Volume_SFX", value);
        value += 1.f;
    }
}
BENCHMARK(BM_SetFloatChanged);

} // namespace

// The key-value store: what a save costs (a flush of 100 changed keys, as after an end screen,
// with the full sync a flush promises), what a save costs the game's thread now that the commit is
// the writer thread's (side by side: waiting for the commit, as every save did before, and
// handing it over), what making a new store and opening a store of statistics cost, and the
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

// The game thread's part of a save of range(0) changed keys (the statistics after a race are about
// 60): 0 waits for the commit and its sync (Flush, as before), 1 hands it to the writer thread
// (FlushInBackground, what the framework's saves do); the wait for the disk is left out of the
// time there.
void BM_SaveOnTheGameThread(benchmark::State& state) {
    const int changed = static_cast<int>(state.range(0));
    const bool background = state.range(1) != 0;
    BenchFile file("save.db");
    engine::KeyValueStore store;
    if (!store.Open(file.Path())) {
        state.SkipWithError("cannot open the store file");
        return;
    }
    const std::vector<std::string> keys = StatKeys(changed);
    float value = 1.f;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            store.SetFloat(key, value);
        }
        if (background) {
            benchmark::DoNotOptimize(store.FlushInBackground());
            state.PauseTiming();
            store.Flush(); // every commit on its own, as saves a race apart are
            state.ResumeTiming();
        } else if (!store.Flush()) {
            state.SkipWithError("flush failed");
            break;
        }
        value += 1.f;
    }
    state.SetLabel(background ? "handed to the writer" : "waits for the commit");
}
BENCHMARK(BM_SaveOnTheGameThread)
    ->Args({60, 0})
    ->Args({60, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A first start: a new store made (and its first value saved) in an empty folder.
void BM_MakeNewStore(benchmark::State& state) {
    BenchFile file("new.db");
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(file.Path() + suffix, ec);
        }
        state.ResumeTiming();
        engine::KeyValueStore store;
        benchmark::DoNotOptimize(store.Open(file.Path()));
        store.SetString("installation_id", "0f8e2c4a-9d1b-4c3e-8f7a-6b5d4c3b2a19");
        benchmark::DoNotOptimize(store.FlushInBackground());
        state.PauseTiming();
        store.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeNewStore)->UseRealTime()->Unit(benchmark::kMicrosecond);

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

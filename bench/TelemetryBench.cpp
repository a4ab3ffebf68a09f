// Telemetry hot paths: encoding a batch of 500 events (against nlohmann::json writing the same
// bytes) and rewriting the offline store with 500 events.
#include "telemetry/Event.h"
#include "telemetry/GameEventStorage.h"
#include "telemetry/Json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using telemetry::Event;

namespace {

constexpr int kBatch = 500;

// Events as the sender makes them: a catalogue value (JSON, so full of quotes), identifiers, time.
std::vector<Event> MakeBatch() {
    std::vector<Event> events;
    for (int i = 0; i < kBatch; ++i) {
        telemetry::ValueMap value;
        value.SetText("app_key", "demo_prototype_app")
            .SetInt("levelId", i % 40)
            .SetInt("total_played_game", 12 + i)
            .SetFloat("total_app_time", 845.25f + static_cast<float>(i))
            .SetFloat("total_played_time", 402.5f);
        events.push_back(Event::Builder(i % 2 == 0 ? "start_level" : "end_level", value.ToJson())
                             .Put("installation_id", "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35")
                             .Put("local_ts_millis", int64_t{1690000123456} + i)
                             .Put("online", true)
                             .Put("vendor_id", "android-vendor-id")
                             .Put("apps_flyer_id", "1690000000000-1234567")
                             .Build());
    }
    return events;
}

nlohmann::ordered_json ToNlohmann(const std::vector<Event>& events) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Event& e : events) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto& [name, value] : e.StringFields()) {
            object[name] = value;
        }
        for (const auto& [name, value] : e.BooleanFields()) {
            object[name] = value;
        }
        for (const auto& [name, value] : e.LongFields()) {
            object[name] = value;
        }
        list.push_back(std::move(object));
    }
    nlohmann::ordered_json batch = nlohmann::ordered_json::object();
    batch["events"] = std::move(list);
    return batch;
}

const std::vector<Event>& Batch() {
    static const std::vector<Event> events = MakeBatch();
    return events;
}

bool SameBytes(benchmark::State& state) {
    if (Event::ToJson(Batch()) != ToNlohmann(Batch()).dump()) {
        state.SkipWithError("the two encoders disagree");
        return false;
    }
    return true;
}

void BM_EncodeBatch(benchmark::State& state) {
    if (!SameBytes(state)) {
        return;
    }
    std::string out;
    for (auto _ : state) {
        out.clear();
        Event::AppendJson(out, Batch());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_EncodeBatch);

void BM_EncodeBatchFreshString(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = Event::ToJson(Batch());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeBatchFreshString);

void BM_NlohmannDumpBatch(benchmark::State& state) {
    if (!SameBytes(state)) {
        return;
    }
    const nlohmann::ordered_json batch = ToNlohmann(Batch());
    std::size_t size = 0;
    for (auto _ : state) {
        std::string out = batch.dump();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_NlohmannDumpBatch);

void BM_NlohmannBuildAndDumpBatch(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = ToNlohmann(Batch()).dump();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_NlohmannBuildAndDumpBatch);

std::string StorePath() {
    const auto dir = std::filesystem::temp_directory_path() / "race_telemetry_bench";
    std::filesystem::create_directories(dir);
    return (dir / telemetry::GameEventStorage::kFileName).string();
}

// The whole rewrite as it reaches the disk: encoding, temporary file, fsync, rename.
void BM_StoreWrite500(benchmark::State& state) {
    telemetry::GameEventStorage storage(StorePath());
    for (auto _ : state) {
        storage.SaveEvents(Batch());
        storage.Flush();
    }
}
BENCHMARK(BM_StoreWrite500)->Unit(benchmark::kMillisecond);

// What the caller's thread pays to persist one more event into a store of 500 (the disk work runs
// on the store's writer; later changes replace a write not yet started).
void BM_StorePersistCallerShare(benchmark::State& state) {
    telemetry::GameEventStorage storage(StorePath());
    storage.SaveEvents(Batch());
    int i = 0;
    for (auto _ : state) {
        storage.Persist(Batch()[static_cast<std::size_t>(i++ % kBatch)]);
    }
    storage.Flush();
}
BENCHMARK(BM_StorePersistCallerShare)->Unit(benchmark::kMicrosecond);

} // namespace

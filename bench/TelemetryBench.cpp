// Telemetry hot paths: the main thread's share of one event, from the catalogue call to the
// sender's queue; encoding a batch of 500 events (against nlohmann::json writing the same bytes);
// rewriting the offline store with 500 events, keeping one more event in a full store.
#include "AllocationCounter.h"
#include "tests/engine/net/LocalHttpServer.h"

#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/DataContent.h"
#include "telemetry/Event.h"
#include "telemetry/EventManagerBehavior.h"
#include "telemetry/GameEventSender.h"
#include "telemetry/GameEventStorage.h"
#include "telemetry/Json.h"
#include "telemetry/KovPublishingConfig.h"

#include "engine/base/Application.h"
#include "engine/net/HttpClient.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"
#include "engine/sdk/AdvertisingId.h"
#include "engine/sdk/Analytics.h"
#include "engine/store/KeyValueStore.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>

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

// A game world with the event catalogue on a real sender, posting to a loopback server: the
// core game manager (its start-up never runs) and the statistics of content/.
class CatalogueWorld {
public:
    CatalogueWorld() {
        const auto dir = std::filesystem::temp_directory_path() / "race_telemetry_bench_world";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::KeyValueStore::Main().Open((dir / "store.db").string());
        engine::Runtime::Instance().ResetWorld();
        engine::SceneManager::ClearRegistry();
        engine::SceneManager::Register(0, {"Bench", {}});
        engine::Scene& scene = engine::SceneManager::LoadSceneNow(0);
        _hook = engine::Runtime::Instance().AddHook(engine::FramePhase::BetweenFrames, [] {
            engine::net::DispatchCompletions();
            engine::sdk::DispatchCallbacks();
        });
        _config = *telemetry::KovPublishingConfig::LoadFromFile(ContentPath("publishing.json"));
        _config.SetSetting(telemetry::KovPublishingConfig::PropertiesEnum::EndPointDev, _server.Url("/ev"));

        engine::GameObject& game = scene.CreateGameObject("Game");
        core = &game.AddComponent<CoreGameManager>();
        core->SetEnabled(false);
        CoreData& data = game.AddComponent<CoreData>();
        core->CoreData = &data;
        std::string error;
        ReadGamestatCatalogue(ContentPath("gamestats.json"), data.allInfosGamestat, error);
        sender = &scene.CreateGameObject("EventManager").AddComponent<telemetry::GameEventSender>();
        sender->SetConfig(&_config);
        catalogue = &sender->GetGameObject().AddComponent<telemetry::EventManagerBehavior>(sender);
        catalogue->Init(core, false);
        Drain();
    }
    ~CatalogueWorld() {
        engine::Runtime::Instance().ResetWorld();
        engine::net::Shutdown();
        engine::Runtime::Instance().RemoveHook(_hook);
        engine::KeyValueStore::Main().Close();
    }
    // Frames until every queued event has been posted and answered.
    void Drain() {
        for (int i = 0; i < 10000 && (sender->IsSendJobWaiting() || sender->BatchesInFlight() > 0); ++i) {
            _driver.Step();
            if (sender->BatchesInFlight() > 0) {
                engine::net::WaitForCompletion(std::chrono::milliseconds(20));
            }
        }
    }

    CoreGameManager* core = nullptr;
    telemetry::GameEventSender* sender = nullptr;
    telemetry::EventManagerBehavior* catalogue = nullptr;

private:
    testsupport::LocalHttpServer _server;
    telemetry::KovPublishingConfig _config;
    engine::HeadlessDriver _driver;
    int _hook = 0;
};

// An analytics SDK that does nothing, to tell the kit's own cost from the SDK's: the desktop
// stand-in formats, logs and keeps a record of every call.
class NoAnalytics final : public engine::sdk::Analytics {
public:
    void Configure(const engine::sdk::AnalyticsSettings&) override {}
    void Initialize() override {}
    bool IsInitialized() const override { return true; }
    void ProgressionEvent(engine::sdk::ProgressionStatus, std::string_view) override {}
    void DesignEvent(std::string_view) override {}
    void ResourceEvent(engine::sdk::ResourceFlowType, std::string_view, float, std::string_view,
                       std::string_view) override {}
    void AdImpressionEvent(const engine::sdk::AdImpression&) override {}
};

// One level's worth of catalogue calls, as the game cycle makes them: each goes through the
// statistics, the value's JSON, the builder and the sender's fields to the queue, the unsent
// record for the store's writer and the send job. The queue is emptied between bursts (not
// timed), so it stays as short as in play. Argument 0: with the desktop analytics stand-in,
// 1: with an analytics SDK that does nothing.
void BM_CatalogueEventToQueue(benchmark::State& state) {
    NoAnalytics none;
    if (state.range(0) == 1) {
        engine::sdk::SetAnalytics(&none);
    }
    CatalogueWorld world;
    constexpr int kBurst = 8;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        world.catalogue->SendEndLevelEvent(true);
        world.catalogue->SendUserStatusEvent(5);
        world.catalogue->SendEnterMenuEvent("core_end_screen");
        world.catalogue->SendExitMenuEvent("core_end_screen");
        world.catalogue->SendStartLevelEvent();
        world.catalogue->SendUserStatusEvent(5);
        world.catalogue->SendPerfectActionEvent("switch");
        world.catalogue->SendAdCouldBeDisplayedEvent();
        allocations += bench::AllocationCount() - before;
        state.PauseTiming();
        world.Drain();
        state.ResumeTiming();
    }
    // Seconds per event, shown in the counter's units (u: microseconds).
    state.counters["per_event"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBurst),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_event"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kBurst);
    engine::sdk::SetAnalytics(nullptr);
}
BENCHMARK(BM_CatalogueEventToQueue)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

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

// What the caller's thread pays to keep one more event in a full store of 500 (the disk work runs
// on the store's writer, which takes the changes in bursts). The events are copied beforehand, so
// the figure is the store's own share: the oldest event's slot taken, the encoding, the hand-over.
void BM_StorePersistIntoFullStore(benchmark::State& state) {
    constexpr int kPersists = 4000;
    std::vector<Event> events;
    events.reserve(kPersists);
    for (int i = 0; i < kPersists; ++i) {
        events.push_back(Batch()[static_cast<std::size_t>(i % kBatch)]);
    }
    telemetry::GameEventStorage storage(StorePath());
    storage.SaveEvents(Batch());
    storage.Flush();
    std::size_t i = 0;
    for (auto _ : state) {
        storage.Persist(std::move(events[i++]));
    }
    storage.Flush();
}
BENCHMARK(BM_StorePersistIntoFullStore)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4000)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

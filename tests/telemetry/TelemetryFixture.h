#pragma once
// A fresh engine world for the telemetry kit: the persistent data folder and the key-value store in
// a folder of the test's own, the publishing settings of content/ with both development endpoints
// pointed at a loopback server whose answers a test can script, and the between-frames hook that
// hands HTTP and SDK answers to the game. Frames step on the virtual clock; HTTP runs in real time,
// so the helpers below let answers arrive between frames.

#include "EngineFixture.h"
#include "engine/net/LocalHttpServer.h"

#include "core/ContentPath.h"
#include "telemetry/AdvertisingIdUtils.h"
#include "telemetry/Event.h"
#include "telemetry/GameEventSender.h"
#include "telemetry/KovPublishingConfig.h"

#include "engine/base/Application.h"
#include "engine/net/HttpClient.h"
#include "engine/object/GameObject.h"
#include "engine/sdk/AdvertisingId.h"
#include "engine/sdk/Attribution.h"
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telemetrytest {

using testsupport::ReceivedRequest;
using testsupport::Reply;

// A loopback server that answers its next requests as scripted, then with 200.
class ScriptedServer {
public:
    ScriptedServer() : _server([this](const ReceivedRequest& request) { return Answer(request); }) {}

    void Script(std::vector<Reply> replies) {
        std::lock_guard lock(_mutex);
        _script.assign(replies.begin(), replies.end());
    }
    // Every answer leaves this long after its request arrived (a slow collector).
    void SetAnswerDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(_mutex);
        _delay = delay;
    }
    // While held, requests are taken in but not answered; Release lets every held one answer.
    void Hold() {
        std::lock_guard lock(_mutex);
        _held = true;
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _held = false;
        }
        _released.notify_all();
    }
    std::string Url(const std::string& path) const { return _server.Url(path); }
    // Requests to `path`, in the order they arrived.
    std::vector<ReceivedRequest> Requests(const std::string& path) const {
        std::vector<ReceivedRequest> out;
        for (ReceivedRequest& r : _server.Requests()) {
            if (r.target == path) {
                out.push_back(std::move(r));
            }
        }
        return out;
    }
    void Stop() {
        Release();
        _server.Stop();
    }
    // Held answers are let go, so that the server's threads can end.
    ~ScriptedServer() { Release(); }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

private:
    // On the connection's own thread, so a wait here holds up no other request.
    Reply Answer(const ReceivedRequest&) {
        std::unique_lock lock(_mutex);
        _released.wait(lock, [this] { return !_held; });
        const std::chrono::milliseconds delay = _delay;
        Reply reply;
        if (!_script.empty()) {
            reply = _script.front();
            _script.pop_front();
        }
        lock.unlock();
        std::this_thread::sleep_for(delay);
        return reply;
    }

    std::mutex _mutex;
    std::condition_variable _released;
    bool _held = false;
    std::chrono::milliseconds _delay{0};
    std::deque<Reply> _script;
    testsupport::LocalHttpServer _server; // last: its thread uses the members above
};

// The event types of a posted batch, in order.
inline std::vector<std::string> Types(const ReceivedRequest& request) {
    std::vector<std::string> types;
    const nlohmann::json batch = nlohmann::json::parse(request.body);
    for (const auto& event : batch.at("events")) {
        types.push_back(event.at("event_type").get<std::string>());
    }
    return types;
}

// Every event type posted to /ev so far, batch after batch, without the sender's identification.
inline std::vector<std::string> PostedTypes(const ScriptedServer& server) {
    std::vector<std::string> all;
    for (const ReceivedRequest& r : server.Requests("/ev")) {
        for (std::string& t : Types(r)) {
            if (t != "app_ids" && t != "advertising_id") {
                all.push_back(std::move(t));
            }
        }
    }
    return all;
}

inline std::vector<std::string> TypesOf(const std::vector<telemetry::Event>& events) {
    std::vector<std::string> types;
    for (const telemetry::Event& e : events) {
        types.push_back(*e.GetString("event_type"));
    }
    return types;
}

class TelemetryFixture : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        dir = std::filesystem::path(::testing::TempDir()) /
              ("telemetry_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        ASSERT_TRUE(engine::KeyValueStore::Main().Open((dir / "store.db").string()));
        engine::Application::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        _hook = engine::Runtime::Instance().AddHook(engine::FramePhase::BetweenFrames, [] {
            engine::net::DispatchCompletions();
            engine::sdk::DispatchCallbacks();
        });
        telemetry::AdvertisingIdUtils::ResetForTests();
        auto loaded = telemetry::KovPublishingConfig::LoadFromFile(ContentPath("publishing.json"));
        ASSERT_TRUE(loaded.has_value());
        config = std::move(*loaded);
        config.SetSetting(telemetry::KovPublishingConfig::PropertiesEnum::EndPointDev, server.Url("/ev"));
    }

    void TearDown() override {
        test::EngineFixture::TearDown();
        engine::net::Shutdown();
        engine::Runtime::Instance().RemoveHook(_hook);
        engine::KeyValueStore::Main().Close();
        engine::Application::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine::sdk::SetAttribution(nullptr);
        engine::sdk::SetAdvertisingIdSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A sender on an object of the test scene, configured with `config`, quick to retry.
    telemetry::GameEventSender& MakeSender() {
        auto& sender = scene->CreateGameObject("EventManager").AddComponent<telemetry::GameEventSender>();
        sender.SetConfig(&config);
        sender.connectTimeoutSeconds = 2.f;
        sender.requestTimeoutSeconds = 2.f;
        _watched = &sender;
        return sender;
    }
    // MakeSender, Init, and the identification batch delivered, so that later batches are the test's.
    telemetry::GameEventSender& StartedSender() {
        telemetry::GameEventSender& sender = MakeSender();
        sender.Init(false);
        EXPECT_TRUE(StepUntil([&] { return Idle(sender) && !server.Requests("/ev").empty(); }));
        return sender;
    }

    static bool Idle(const telemetry::GameEventSender& sender) {
        return sender.BatchesInFlight() == 0 && !sender.IsSendJobWaiting();
    }

    // Steps frames until `done` holds (checked before each frame), waiting between frames for HTTP
    // answers while the last made sender has a batch out. Gives up after `maxFrames`.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            StepFrames(1);
            if (_watched != nullptr && _watched->BatchesInFlight() > 0) {
                engine::net::WaitForCompletion(std::chrono::milliseconds(20));
            }
        }
        return done();
    }

    std::string StorePath() const { return (dir / telemetry::GameEventStorage::kFileName).string(); }

    std::filesystem::path dir;
    ScriptedServer server;
    telemetry::KovPublishingConfig config;

private:
    int _hook = 0;
    const telemetry::GameEventSender* _watched = nullptr;
};

} // namespace telemetrytest

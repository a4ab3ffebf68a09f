// The simulated rewarded ad in the real game scene: the clip's countdown, the close button offered a
// second after it, the store button, a second request while one is shown, and the three events of
// one watched ad on the wire, posted to a local cpp-httplib server on 127.0.0.1 that the publishing
// settings of this test binary point at.
#include "game/manager/RaceFixture.h"

#include "core/ContentPath.h"
#include "core/PublishingContent.h"
#include "core/tools/FakeAdManager.h"

#include "engine/base/Application.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace racetest {
namespace {

// The events posted to /ev, as (event_type, action) in arrival order.
class EventServer {
public:
    EventServer() {
        _server.Post("/ev", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(_mutex);
            _bodies.push_back(request.body);
            response.status = 200;
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~EventServer() {
        _server.stop();
        _thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/ev"; }
    std::vector<std::pair<std::string, std::string>> Events() {
        std::lock_guard lock(_mutex);
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& body : _bodies) {
            const auto json = nlohmann::json::parse(body, nullptr, false);
            const auto visit = [&out](const nlohmann::json& e) {
                if (!e.is_object() || !e.contains("event_type")) {
                    return;
                }
                std::string action;
                if (e.contains("value") && e["value"].is_string()) {
                    const auto value = nlohmann::json::parse(e["value"].get<std::string>(), nullptr, false);
                    if (value.is_object() && value.contains("action") && value["action"].is_string()) {
                        action = value["action"].get<std::string>();
                    }
                }
                out.emplace_back(e["event_type"].get<std::string>(), action);
            };
            // A batch: {"events": [event, ...]}.
            if (json.is_object() && json.contains("events") && json["events"].is_array()) {
                for (const auto& e : json["events"]) {
                    visit(e);
                }
            }
        }
        return out;
    }

    std::string RawForTests() {
        std::lock_guard lock(_mutex);
        return _bodies.empty() ? "none" : _bodies.back().substr(0, 600);
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::vector<std::string> _bodies;
};

EventServer& Server() {
    static EventServer server;
    static const bool configured = [] {
        EventServer* s = &server;
        // The game's publishing settings with the development endpoint on this server.
        std::ifstream in(ContentPath("publishing.json"));
        std::stringstream text;
        text << in.rdbuf();
        std::string settings = text.str();
        const std::string old = "http://127.0.0.1:8787/ev";
        settings.replace(settings.find(old), old.size(), s->Url());
        const std::string path = ::testing::TempDir() + "ads_publishing.json";
        std::ofstream(path) << settings;
        SetPublishingSettingsPath(path);
        return true;
    }();
    (void)configured;
    return server;
}

class FakeAd : public RaceFixture {
protected:
    void SetUp() override {
        Server();
        RaceFixture::SetUp();
        StartGame();
        ads = FakeAdManager::Instance();
        ASSERT_NE(ads, nullptr);
    }
    // Frames, with real time for the HTTP worker in between, until the predicate holds.
    bool FramesUntil(const std::function<bool()>& done, double realSeconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) {
                return true;
            }
            StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    FakeAdManager* ads = nullptr;
};

TEST_F(FakeAd, CountsDownThenOffersTheCloseButtonAndReportsTheWatchedAd) {
    int called = 0;
    ads->ShowAd([&called] { ++called; });
    ASSERT_TRUE(ads->IsWatching());
    FakeAdWindow* window = ads->fakeAdInstance;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Countdown(), 5); // a 5.7 s clip starts at 5
    EXPECT_EQ(window->timerText->text, "5");
    EXPECT_FALSE(window->IsCloseOffered());
    EXPECT_FALSE(window->closeButton->Click()); // hidden: cannot be pressed

    int second = 0;
    ads->ShowAd([&second] { ++second; }); // ignored while the first is shown
    EXPECT_EQ(ads->fakeAdInstance, window);

    ASSERT_TRUE(window->redirectionButton->Click()); // the store, any time; the ad stays
    EXPECT_EQ(engine::Application::LastOpenedURL(), window->storePageUrl);
    EXPECT_TRUE(ads->IsWatching());

    StepFrames(60);
    EXPECT_EQ(window->Countdown(), 4);
    ASSERT_TRUE(FramesUntil([window] { return window->Countdown() == 0; }, 10.0));
    EXPECT_FALSE(window->IsCloseOffered());
    StepFrames(55); // under a second after the countdown ended
    EXPECT_FALSE(window->IsCloseOffered());
    StepFrames(10);
    ASSERT_TRUE(window->IsCloseOffered());
    EXPECT_FALSE(window->timerText->GetGameObject().ActiveSelf());

    ASSERT_TRUE(window->closeButton->Click());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(ads->IsWatching());
    StepFrames(1);
    EXPECT_EQ(ads->fakeAdInstance, nullptr);

    const auto adEvents = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : Server().Events()) {
            if (e.first == "simulate_ad_display" || e.second.rfind("rewarded_ad", 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    };
    ASSERT_TRUE(FramesUntil([&] { return adEvents().size() >= 3; }, 20.0)) << [] {
        std::string seen;
        for (const auto& e : Server().Events()) {
            seen += e.first + "(" + e.second + ") ";
        }
        return seen + " raw: " + Server().RawForTests();
    }();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"generic_action", "rewarded_ad_request"}, {"simulate_ad_display", ""}, {"generic_action", "rewarded_ad_seen"}};
    EXPECT_EQ(adEvents(), expected);

    // A new ad is accepted once the window is gone, and one without a callback completes quietly.
    ads->ShowAd(nullptr);
    ASSERT_NE(ads->fakeAdInstance, nullptr);
    ASSERT_TRUE(FramesUntil([this] { return ads->fakeAdInstance->IsCloseOffered(); }, 15.0));
    ads->fakeAdInstance->closeButton->Click();
    EXPECT_FALSE(ads->IsWatching());
    EXPECT_EQ(called, 1);
}

} // namespace
} // namespace racetest

/*
 * Drives the session pinger against a local test server and checks when pings leave, what they
 * carry and how the loop ends. The pinger runs its loop as a routine on a launcher component, so
 * it advances only while the tests step frames. Network answers arrive in real time, so Run pauses
 * after a frame that sent a ping and lets the answer come in before stepping on. This keeps the
 * measured game times almost independent of the machine's speed.
 */
#include "TelemetryFixture.h"

#include "core/RoutineLauncher.h"
#include "telemetry/SessionPinger.h"

#include "engine/base/Time.h"

using namespace telemetrytest;
using telemetry::DeviceTarget;
using telemetry::SessionPingerImpl;

namespace {

// Routines run on this component, so it has to sit on an object in the scene before a pinger uses
// it.
class Launcher : public engine::Component, public RoutineLauncher {
public:
    engine::RoutineHandle StartRoutineTask(engine::Routine routine) override {
        return engine::StartRoutine(*this, std::move(routine));
    }
    void StopRoutineTask(engine::RoutineHandle handle) override { engine::StopRoutine(handle); }
};

constexpr const char* kInstallation = "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35";

class SessionPingerTest : public TelemetryFixture {
protected:
    Launcher& MakeLauncher() { return scene->CreateGameObject("Core").AddComponent<Launcher>(); }

    // Steps `frames` frames; after a frame in which a ping left, gives its answer time to arrive (if
    // it has not been handed over within that frame already), so that an answer that comes at once
    // reaches the game by the next frame. Returns the game time of each ping that left.
    std::vector<double> Run(const SessionPingerImpl& pinger, int frames) {
        std::vector<double> sentAt;
        // Starts from the present count, so pings sent before the call are not reported.
        int seen = pinger.PingsSent();
        for (int i = 0; i < frames; ++i) {
            StepFrames(1);
            if (pinger.PingsSent() > seen) {
                seen = pinger.PingsSent();
                // Read before the wait, in the same frame in which the ping left.
                sentAt.push_back(engine::Time::ScaledTime());
                engine::net::WaitForCompletion(std::chrono::milliseconds(200));
            }
        }
        return sentAt;
    }
};

} // namespace

TEST_F(SessionPingerTest, PingsLeaveTenSecondsOfGameTimeAfterEachAnswerWithFiveHeadersAndNoBody) {
    // Nothing listens on this port, so connections to it fail.
    testsupport::RefusedPort down;
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {{"answered at once", server.Url("/ping")},
                          {"refused: the failure changes nothing", down.Url("/ping")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in a fresh world, with game time counted from 0. The scene pointer must
        // be renewed before MakeLauncher, which creates its object through it.
        engine::Runtime::Instance().ResetWorld();
        scene = &engine::SceneManager::LoadSceneNow(0);
        Launcher& launcher = MakeLauncher();
        SessionPingerImpl pinger(&launcher, kInstallation, c.url, "plays_kitestudio", DeviceTarget::Android,
                                 10, "cpp");
        pinger.StartPing();
        ASSERT_EQ(pinger.PingsSent(), 1) << "the first ping leaves at once";
        engine::net::WaitForCompletion(std::chrono::milliseconds(200));
        // 21 s at 60 frames a second: long enough for the pings near 10 s and 20 s, too short for
        // one near 30 s.
        std::vector<double> sentAt = Run(pinger, 21 * 60);
        // The first ping left inside StartPing, before Run began counting, so its time is added by
        // hand.
        sentAt.insert(sentAt.begin(), 0.0);
        ASSERT_EQ(sentAt.size(), 3u);
        // Each period is the delay plus the two frames an instant answer takes to reach the routine.
        EXPECT_NEAR(sentAt[1], 10.0, 3.0 / 60.0);
        // The extra frames add up: two periods bring about 4/60 s, and the tolerance is 6/60 s.
        EXPECT_NEAR(sentAt[2], 20.0, 6.0 / 60.0);
    }
    const std::vector<ReceivedRequest> pings = server.Requests("/ping");
    // Both cases sent three pings, but those of the refused case did not reach this server.
    ASSERT_EQ(pings.size(), 3u);
    for (const ReceivedRequest& ping : pings) {
        EXPECT_EQ(ping.method, "POST");
        EXPECT_EQ(ping.body, "");
        // Compared as a list, so the order of the headers counts as well as their content.
        EXPECT_EQ(ping.CallerHeaders(), (std::vector<std::pair<std::string, std::string>>{
                                            {"X-Installation-Id", kInstallation},
                                            {"X-Server-App-Key", "plays_kitestudio"},
                                            {"X-Device-Type", "android"},
                                            {"X-App-Version", engine::Application::Version()},
                                            {"X-Sdk-Version", "cpp-1.00.00"}}));
    }
}

TEST_F(SessionPingerTest, StartRestartsTheLoopAndStopEndsIt) {
    Launcher& launcher = MakeLauncher();
    // The last argument is left out here, and the SDK version below still reads "cpp-1.00.00".
    SessionPingerImpl pinger(&launcher, kInstallation, server.Url("/ping"), "plays_kitestudio",
                             DeviceTarget::Ios, 10);
    pinger.StartPing();
    engine::net::WaitForCompletion(std::chrono::milliseconds(200));
    // 2 s is well within the 10 s delay, so no second ping leaves before the restart.
    Run(pinger, 120);
    pinger.StartPing(); // the new loop pings at once
    // The count runs on across restarts: one ping from the first loop and one from the second.
    EXPECT_EQ(pinger.PingsSent(), 2);
    engine::net::WaitForCompletion(std::chrono::milliseconds(200));
    pinger.StopPing();
    // 30 s would be enough for further pings if either the old loop or the new one were still
    // running.
    EXPECT_TRUE(Run(pinger, 30 * 60).empty());
    EXPECT_EQ(pinger.SdkVersion(), "cpp-1.00.00");
    EXPECT_EQ(pinger.GetDeviceType(), "ios");
}

TEST_F(SessionPingerTest, AnUnsupportedDeviceEndsTheLoopAndAbsentArgumentsAreRefused) {
    Launcher& launcher = MakeLauncher();
    engine::ScopedLogCapture log;
    SessionPingerImpl pinger(&launcher, kInstallation, server.Url("/ping"), "k", DeviceTarget::NotSupported,
                             10);
    // Called directly, the request throws to its caller. Inside the routine the same failure does
    // not escape StartPing; it ends the loop and is logged.
    EXPECT_THROW(pinger.CreatePingRequest(), std::out_of_range);
    pinger.StartPing();
    // The failure comes while the request is being built, before a ping is counted.
    EXPECT_EQ(pinger.PingsSent(), 0);
    EXPECT_GE(log->Count(engine::LogLevel::Error, "deviceTarget: 2"), 1)
        << "the routine's failure is reported";

    // Returns the exception's message, or a marker text when nothing was thrown, so a missing
    // check shows up as a plain mismatch. Each call below passes null for one argument and leaves
    // the others valid.
    const auto refused = [&](const std::function<void()>& make) {
        try {
            make();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("(nothing thrown)");
    };
    EXPECT_EQ(refused([&] { SessionPingerImpl(nullptr, "i", "u", "k", DeviceTarget::Android, 10); }),
              "Object is null");
    EXPECT_EQ(refused([&] { SessionPingerImpl(&launcher, nullptr, "u", "k", DeviceTarget::Android, 10); }),
              "Object is null");
    EXPECT_EQ(refused([&] { SessionPingerImpl(&launcher, "i", nullptr, "k", DeviceTarget::Android, 10); }),
              "Object is null");
    EXPECT_EQ(refused([&] { SessionPingerImpl(&launcher, "i", "u", nullptr, DeviceTarget::Android, 10); }),
              "Object is null");
}

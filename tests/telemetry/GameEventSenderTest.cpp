/*
 * Drives the event sender against a scripted local server and checks what is posted, when, and
 * what stays in the store file. An online event waits in the pending list until a debounced job
 * posts the list as one batch. Offline events and those of a failed batch wait in the persisted
 * list and go with a later batch. Time is stepped frame by frame, so a test has to step until the
 * sender is idle before it reads the server's requests, and flush the storage before it opens the
 * same file itself.
 */
#include "TelemetryFixture.h"

#include "telemetry/GameEventStorage.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

using namespace telemetrytest;
using telemetry::Event;
using telemetry::GameEventSender;
using Property = telemetry::KovPublishingConfig::PropertiesEnum;

namespace {

using GameEventSenderTest = TelemetryFixture;

// Changes only what the engine reports about the network. The test server keeps running, so a lost
// network and a failing server can be tested apart.
void SetOnline(bool online) {
    engine::Application::SetInternetReachability(
        online ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
               : engine::NetworkReachability::NotReachable);
}

// Reads the file byte for byte; binary mode keeps line ends as they are. The empty second iterator
// stands for the end of the stream, and a file that can't be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An attribution SDK that never gives out a device identifier (not started, as far as it says).
class SilentAttribution final : public engine::sdk::Attribution {
public:
    void SetIsDebug(bool) override {}
    void InitSDK(std::string_view, std::string_view) override {}
    void SetCustomerUserId(std::string_view) override {}
    void Start() override {}
    // The empty identifier is what a release build refuses and a development build sends as it is.
    std::string GetDeviceIdentifier() const override { return ""; }
};

} // namespace

TEST_F(GameEventSenderTest, ABurstLeavesInOneRequestHalfASecondAndASecondAfterItsLastEvent) {
    GameEventSender& sender = StartedSender();
    // Start-up has already posted the identification events, so the tests count from here and not
    // from zero.
    const std::size_t before = server.Requests("/ev").size();
    engine::ScopedLogCapture log;
    sender.SendEvent("first", "1");
    StepFrames(30);
    sender.SendEvent("second", "2");
    // 30 + 29 frames are 59, just under one second since the first event.
    StepFrames(29);
    sender.SendEvent("third", "3"); // three events within one second
    const double third = engine::Time::ScaledTime();

    // 89 frames are 1.483 s. The first event is 148 frames old by now, about 2.5 s, so an empty
    // log shows that each new event starts the wait again.
    StepFrames(89); // not quite 1.5 s after the third
    EXPECT_EQ(log->Count("[GameEventSender] send batch of: "), 0);
    EXPECT_EQ(sender.PendingEvents().size(), 3u);
    // The job's own line: a loopback answer can come back within the frame that posted the batch.
    ASSERT_TRUE(StepUntil([&] { return log->Count("[GameEventSender] send batch of: ") > 0; }));
    EXPECT_GE(engine::Time::ScaledTime() - third, GameEventSender::SendJobDebounceTime);
    // Allows two and a half frames over the debounce time, because the job can only run on a
    // frame.
    EXPECT_LE(engine::Time::ScaledTime() - third, GameEventSender::SendJobDebounceTime + 2.5 / 60.0);
    EXPECT_EQ(log->Count("[GameEventSender] send batch of: 3 events."), 1);
    // The events leave the pending list when the batch is made, without waiting for the answer.
    EXPECT_TRUE(sender.PendingEvents().empty());

    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    const std::vector<ReceivedRequest> posts = server.Requests("/ev");
    ASSERT_EQ(posts.size(), before + 1);
    const ReceivedRequest& post = posts.back();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(Types(post), (std::vector<std::string>{"first", "second", "third"}));
    const std::string version = engine::Application::Version();
    // Compares a list of pairs, so the order of the headers is checked along with their values.
    EXPECT_EQ(post.CallerHeaders(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Content-Type", "application/json"},
                  {"X-Device-Type", "android"},
                  {"X-App-Version", version},
                  {"X-App-Key", config.XAppKey()},
                  {"User-Agent", engine::Application::Identifier() + "-android-" + version}}));
    EXPECT_EQ(sender.PersistedEvents().size(), 0u);
}

TEST_F(GameEventSenderTest, IdentificationEventsNameTheAppAndTheAdvertisingIdentifier) {
    engine::sdk::DesktopAdvertisingId advertising("38400000-8cf0-11bd-b23e-10b96e40000d");
    // Has to be set before the sender starts, because the identification events are made during
    // start-up.
    engine::sdk::SetAdvertisingIdSource(&advertising);
    engine::ScopedLogCapture log;
    GameEventSender& sender = StartedSender();
    const std::vector<ReceivedRequest> posts = server.Requests("/ev");
    ASSERT_EQ(posts.size(), 1u);
    const nlohmann::json batch = nlohmann::json::parse(posts[0].body);
    ASSERT_EQ(batch["events"].size(), 2u);
    EXPECT_EQ(batch["events"][0]["event_type"], "app_ids");
    // This value is itself JSON inside a string, unlike the advertising identifier below, which is
    // sent bare.
    EXPECT_EQ(batch["events"][0]["value"], "{\"app_key\":\"demo_prototype_app\",\"bundle\":\"" +
                                               engine::Application::Identifier() +
                                               "\",\"event_sdk_version\":\"0.04.00\"}");
    EXPECT_EQ(batch["events"][1]["event_type"], "advertising_id");
    EXPECT_EQ(batch["events"][1]["value"], "38400000-8cf0-11bd-b23e-10b96e40000d"); // plain text
    // The attribution SDK was started under the installation's identifier.
    EXPECT_EQ(batch["events"][0]["installation_id"], sender.InstallationId());
    // Low log level: the type and nothing else; no value, no identifier in the log.
    EXPECT_EQ(log->Count("..::Event Send::..app_ids"), 1);
    EXPECT_EQ(log->Count("..::Event Send::..advertising_id"), 1);
    // The identifiers and the app key go to the server but must not turn up in the log.
    EXPECT_EQ(log->Count("38400000-8cf0"), 0);
    EXPECT_EQ(log->Count(sender.InstallationId()), 0);
    EXPECT_EQ(log->Count(config.XAppKey()), 0);

    // Known from now on in this process: a second sender sends it at once, with no new request.
    ASSERT_TRUE(sender.FlushStorage()); // the two share the store's file
    // The source counts how often it was asked; the same count after the second Init shows that
    // the known identifier was used again.
    const int requests = advertising.Requests();
    GameEventSender& again = MakeSender();
    again.Init(false);
    EXPECT_EQ(advertising.Requests(), requests);
    // The order is the reverse of the first sender's: a known identifier is queued at once, ahead
    // of app_ids, while the first sender had to wait for it.
    EXPECT_EQ(TypesOf(again.PendingEvents()), (std::vector<std::string>{"advertising_id", "app_ids"}));
}

TEST_F(GameEventSenderTest, AnAbsentAdvertisingIdentifierSendsNoSuchEvent) {
    // A source that has no identifier to give, as opposed to no source at all.
    engine::sdk::DesktopAdvertisingId advertising(std::nullopt);
    engine::sdk::SetAdvertisingIdSource(&advertising);
    engine::ScopedLogCapture log;
    GameEventSender& sender = StartedSender();
    EXPECT_EQ(Types(server.Requests("/ev").at(0)), std::vector<std::string>{"app_ids"});
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "no advertising_id event: Should not be null"), 1);
    // The missing identifier costs one warning and its event, but start-up still completes.
    EXPECT_TRUE(sender.IsInit());
}

TEST_F(GameEventSenderTest, EventsMadeOfflineLeaveAfterTheOnlineOnesOfTheNextBatch) {
    GameEventSender& sender = StartedSender();
    SetOnline(false);
    sender.SendEvent("made_offline", "1");
    // An event made offline goes straight to the persisted list and is not pending first.
    ASSERT_EQ(TypesOf(sender.PersistedEvents()), std::vector<std::string>{"made_offline"});
    ASSERT_TRUE(sender.FlushStorage());
    telemetry::GameEventStorage file(StorePath());
    EXPECT_EQ(TypesOf(file.GetSavedEvents()), std::vector<std::string>{"made_offline"}) << "kept on disk";
    // Two seconds, longer than the debounce, so a job would have run by now if there were one.
    StepFrames(120);
    // PostedTypes leaves out the identification events of start-up, so nothing at all is expected
    // here.
    EXPECT_EQ(PostedTypes(server), std::vector<std::string>{}) << "no job for an offline event";

    SetOnline(true);
    // The new event starts the job; the offline one only travels with it, behind the online
    // events.
    sender.SendEvent("made_online", "2");
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    EXPECT_EQ(Types(server.Requests("/ev").back()),
              (std::vector<std::string>{"made_online", "made_offline"}));
    EXPECT_TRUE(sender.PersistedEvents().empty());
    const nlohmann::json events = nlohmann::json::parse(server.Requests("/ev").back().body)["events"];
    // The flag tells how things stood when the event was made, not when it was sent, so the two
    // differ within one batch.
    EXPECT_EQ(events[0]["online"], true);
    EXPECT_EQ(events[1]["online"], false);
}

TEST_F(GameEventSenderTest, OfTheOfflineEventsTheNewestFiveHundredAreKept) {
    GameEventSender& sender = StartedSender();
    SetOnline(false);
    engine::ScopedLogCapture log;
    // Values 0 to 500 make 501 events, one more than the limit. The oldest, "0", has to go, which
    // leaves "1" at the front and "500" at the back.
    for (int i = 0; i < 501; ++i) {
        sender.SendEvent("offline", std::to_string(i));
    }
    ASSERT_TRUE(sender.FlushStorage());
    ASSERT_EQ(sender.PersistedEvents().size(), GameEventSender::MaximumNumberOfEventsPersisted);
    EXPECT_EQ(*sender.PersistedEvents().front().GetString("value"), "1") << "the first one was dropped";
    telemetry::GameEventStorage file(StorePath());
    EXPECT_EQ(file.GetSavedEvents().size(), 500u);
    EXPECT_EQ(*file.Events().back().GetString("value"), "500");

    SetOnline(true);
    sender.SendEvent("online", "x");
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    const nlohmann::json events = nlohmann::json::parse(server.Requests("/ev").back().body)["events"];
    // One online event and the 500 kept ones leave in a single batch. The online event has index
    // 0, so offline value n is found at index n.
    ASSERT_EQ(events.size(), 501u);
    EXPECT_EQ(events[0]["event_type"], "online");
    EXPECT_EQ(events[1]["value"], "1");
    EXPECT_EQ(events[500]["value"], "500");
}

TEST_F(GameEventSenderTest, NetworkGoneAtJobTimeKeepsTheEventsForTheNextBatch) {
    GameEventSender& sender = StartedSender();
    const std::size_t before = server.Requests("/ev").size();
    sender.SendEvent("reachable_then_not", "1");
    // The network goes after the event was accepted as online but before its job runs.
    SetOnline(false);
    // 200 frames are 3.3 s, well past the debounce, so the job has met the missing network and
    // ended.
    StepFrames(200);
    EXPECT_FALSE(sender.IsSendJobWaiting());
    EXPECT_EQ(server.Requests("/ev").size(), before) << "nothing posted without a network";
    EXPECT_EQ(TypesOf(sender.PendingEvents()), std::vector<std::string>{"reachable_then_not"});
    EXPECT_TRUE(sender.PersistedEvents().empty()) << "kept in memory, not in the offline list";

    SetOnline(true);
    // Coming back online sends nothing by itself; the held event waits for the next one made
    // online.
    StepFrames(200);
    EXPECT_EQ(server.Requests("/ev").size(), before) << "only a new online event starts a job";
    sender.SendEvent("later", "2");
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    ASSERT_EQ(server.Requests("/ev").size(), before + 1);
    // The held event stayed in the pending list, so it comes before the new one. An event from the
    // persisted list would come after it.
    EXPECT_EQ(Types(server.Requests("/ev").back()),
              (std::vector<std::string>{"reachable_then_not", "later"}));
}

TEST_F(GameEventSenderTest, FailedBatchesLoseNoEventAndEachIsDeliveredOnceTheServerIsBack) {
    // The failures are answered in turn, and after them the server answers normally again. The
    // logged text belongs to the first failure.
    struct Case {
        const char* what;
        std::vector<Reply> failures; // the answers before the server is back
        const char* logged;          // why the batch was not delivered
    };
    Reply unavailable;
    unavailable.status = 503;
    Reply tooMany;
    tooMany.status = 429;
    // Asks for a pause of seven seconds, which the sender has to keep; this is measured below.
    tooMany.headers = {{"Retry-After", "7"}};
    Reply serverError;
    serverError.status = 500;
    const Case cases[] = {
        {"500 then 503", {serverError, unavailable}, "(HTTP 500)"},
        {"429 with Retry-After", {tooMany}, "(HTTP 429)"},
        {"hanging", {Reply::Hang()}, "(timeout)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameEventSender& sender = StartedSender();
        // Short, so that the hanging request fails by timeout soon. It has to be set before the
        // batch is posted.
        sender.requestTimeoutSeconds = 0.5f;
        const std::size_t before = server.Requests("/ev").size();
        engine::ScopedLogCapture log;
        server.Script(c.failures);
        sender.SendEvent("a", "1");
        sender.SendEvent("b", "2");
        // The failed batch is back in the offline store (and its file) before any retry.
        ASSERT_TRUE(StepUntil([&] { return log->Count(c.logged) > 0; }));
        // A failed batch moves to the persisted list in its old order, although its events were
        // made online.
        EXPECT_EQ(TypesOf(sender.PersistedEvents()), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "it is kept and sent again"), 1);
        // Read after the failure was seen and so never earlier than it, which means the wait
        // measured from here can't come out too long.
        const double failedAt = engine::Time::RealtimeSinceStartup();

        ASSERT_TRUE(StepUntil([&] { return Idle(sender) && sender.PersistedEvents().empty(); }));
        const std::vector<ReceivedRequest> posts = server.Requests("/ev");
        // One post for each failure and one that succeeds: the first case has two failures and so
        // three posts.
        ASSERT_EQ(posts.size(), before + c.failures.size() + 1);
        for (std::size_t i = before; i < posts.size(); ++i) {
            // Each attempt carries the same events in the same order; none is split off or added.
            EXPECT_EQ(Types(posts[i]), (std::vector<std::string>{"a", "b"})) << "attempt " << i - before;
        }
        if (c.failures.size() == 1 && c.failures[0].status == 429) {
            // The last attempt left no sooner than the server asked.
            EXPECT_GE(engine::Time::RealtimeSinceStartup() - failedAt, 7.0);
        }
        // Writes the now empty list out, so that the file can be compared with what was delivered.
        ASSERT_TRUE(sender.FlushStorage());
        telemetry::GameEventStorage file(StorePath());
        EXPECT_TRUE(file.GetSavedEvents().empty()) << "delivered events leave the file";
        engine::Runtime::Instance().ResetWorld();
        // The reset ends the old world, so the fixture's scene pointer has to be set again before
        // the next case starts its own sender.
        scene = &engine::SceneManager::LoadSceneNow(0);
    }
}

TEST_F(GameEventSenderTest, BackOffGrowsWithEachFailureInARowUpToItsCap) {
    GameEventSender& sender = StartedSender();
    sender.retryDelaySeconds = 1.f;
    sender.retryMaxDelaySeconds = 4.f;
    // Nothing answers on this port, so connections are refused and the test server sees none of
    // the failed attempts.
    testsupport::RefusedPort down;
    // Changed while the sender is running: it takes the address from the settings for its
    // attempts, which is also how the way back below works.
    config.SetSetting(Property::EndPointDev, down.Url("/ev"));
    engine::ScopedLogCapture log;
    sender.SendEvent("kept", "1");
    // The delay doubles from 1 s to 2 s and 4 s. The next step would be 8 s, but the cap holds it
    // at 4 s, hence the repeated entry.
    for (const char* wait : {"in 1 s", "in 2 s", "in 4 s", "in 4 s"}) {
        ASSERT_TRUE(StepUntil([&] { return log->Count(wait) > 0; }, 1000)) << wait;
        // Without this the second "in 4 s" would be found in the line of the first.
        log->Clear();
    }
    EXPECT_EQ(TypesOf(sender.PersistedEvents()), std::vector<std::string>{"kept"});
    config.SetSetting(Property::EndPointDev, server.Url("/ev")); // the server is back
    ASSERT_TRUE(StepUntil([&] { return Idle(sender) && sender.PersistedEvents().empty(); }));
    // One post in all, since the failed attempts went to the other port.
    EXPECT_EQ(PostedTypes(server), std::vector<std::string>{"kept"});
}

TEST_F(GameEventSenderTest, RefusedBatchIsDroppedWithAWarning) {
    GameEventSender& sender = StartedSender();
    Reply refused;
    // A 400 means the server will not take this batch, so it counts as final, unlike the 429 and
    // 5xx answers above, which are tried again.
    refused.status = 400;
    server.Script({refused});
    engine::ScopedLogCapture log;
    sender.SendEvent("refused", "1");
    // Waited for by its answer: a loopback answer can come back within the frame that posted it.
    ASSERT_TRUE(StepUntil(
        [&] { return log->Count(engine::LogLevel::Warning, "refused a batch of 1 events (HTTP 400)") > 0; }));
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "refused a batch of 1 events (HTTP 400): dropped"), 1);
    EXPECT_TRUE(sender.PersistedEvents().empty());
    // Ten seconds, time enough for a retry to show if one had been planned.
    StepFrames(600);
    EXPECT_EQ(PostedTypes(server), std::vector<std::string>{"refused"}) << "not sent again";
}

TEST_F(GameEventSenderTest, AKillLosesNoEventAndTheRestartDeliversThem) {
    struct Case {
        const char* what;
        std::function<void(GameEventSender&)> makeEvents; // then the process is killed
        std::vector<std::string> delivered;
    };
    // The three places where an undelivered event can be: pending, split between pending and
    // persisted, and in a batch that is still open.
    const Case cases[] = {
        {"waiting for the debounce",
         [](GameEventSender& s) {
             s.SendEvent("pending_1", "1");
             s.SendEvent("pending_2", "2");
         },
         {"pending_1", "pending_2"}},
        {"held because the network went at job time",
         [this](GameEventSender& s) {
             s.SendEvent("held", "1");
             SetOnline(false);
             // 100 frames are about 1.7 s, so the job has run and found no network. The first
             // event stays pending while the next one goes to the persisted list.
             StepFrames(100);
             s.SendEvent("offline", "2");
             SetOnline(true);
         },
         {"held", "offline"}},
        {"in a batch whose request has not answered",
         [this](GameEventSender& s) {
             server.Script({Reply::Hang()});
             const std::size_t posted = server.Requests("/ev").size();
             s.SendEvent("in_flight", "1");
             // An ASSERT inside a lambda leaves only the lambda, so the outer test would go on
             // after a failure here.
             ASSERT_TRUE(StepUntil([&] { return server.Requests("/ev").size() > posted; }));
             s.SendEvent("pending", "2"); // killed before its batch
         },
         {"in_flight", "pending"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            GameEventSender& sender = StartedSender();
            // Keeps the hanging request open. A timeout before the kill would move its events to
            // the persisted list and turn this into another case.
            sender.requestTimeoutSeconds = 60.f; // the kill comes first
            c.makeEvents(sender);
            // Makes the file hold the events now, as the bytes read next stand for the moment of
            // the kill.
            ASSERT_TRUE(sender.FlushStorage());
        }
        // What a kill leaves: the file as it is now, whatever an orderly end would do afterwards.
        const std::string atKill = ReadBytes(StorePath());
        // The orderly end may still write to the store, so the file is put back to its earlier
        // bytes only after world and network are down.
        engine::Runtime::Instance().ResetWorld();
        engine::net::Shutdown();
        std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << atKill;

        scene = &engine::SceneManager::LoadSceneNow(0);
        // The third case has already posted its first event once. Posts up to here are cut off
        // below, so that only those of the restart are compared.
        const std::size_t before = PostedTypes(server).size();
        GameEventSender& restarted = MakeSender();
        restarted.Init(false);
        // After a restart the events are all in the persisted list, whichever place they were in
        // before, and keep the order they were made in.
        EXPECT_EQ(TypesOf(restarted.PersistedEvents()), c.delivered);
        ASSERT_TRUE(StepUntil([&] { return Idle(restarted) && restarted.PersistedEvents().empty(); }));
        std::vector<std::string> posted = PostedTypes(server);
        posted.erase(posted.begin(), posted.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(posted, c.delivered);
        engine::Runtime::Instance().ResetWorld();
        scene = &engine::SceneManager::LoadSceneNow(0);
        // The cases share one path; the next has to begin without a store.
        std::filesystem::remove(StorePath());
    }
}

TEST_F(GameEventSenderTest, ACorruptStoreFileIsReportedAndStartUpGoesOnWithAnEmptyStore) {
    // Written before the sender starts, because the store is read during start-up. The space after
    // \x02 ends the hexadecimal escape.
    std::ofstream(StorePath(), std::ios::binary) << "RGEV\x02 not really an event store";
    engine::ScopedLogCapture log;
    GameEventSender& sender = StartedSender();
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "is unreadable"), 1);
    EXPECT_TRUE(sender.IsInit());
    EXPECT_TRUE(sender.PersistedEvents().empty());
    // A new event still has to be accepted and delivered after the unreadable file, and no event
    // from the old bytes may come with it.
    sender.SendEvent("after", "1");
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    EXPECT_EQ(PostedTypes(server), std::vector<std::string>{"after"});
}

TEST_F(GameEventSenderTest, AReleaseBuildNeedsTheAttributionIdentifier) {
    SilentAttribution silent;
    // In place before Init, which makes an event itself and so asks for the identifier at once.
    engine::sdk::SetAttribution(&silent);
    {
        GameEventSender& release = MakeSender();
        try {
            // The error comes out of Init because Init sends the app_ids event through the same
            // check as any other event.
            release.Init(true); // its own app_ids event is refused
            ADD_FAILURE() << "Init went through";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("attribution SDK seems not to be initialised"),
                      std::string::npos);
        }
        EXPECT_THROW(release.SendEvent("x", "1"), std::runtime_error);
        // A refused event is thrown out before it reaches either list, so it can't be sent later.
        EXPECT_TRUE(release.PendingEvents().empty());
        EXPECT_TRUE(release.PersistedEvents().empty());
        ASSERT_TRUE(release.FlushStorage()); // the senders of this test share the store's file
    }
    // Outside release the event goes, with an empty attribution identifier.
    GameEventSender& development = StartedSender();
    development.SendEvent("x", "1");
    EXPECT_EQ(*development.PendingEvents().back().GetString("apps_flyer_id"), "");
    ASSERT_TRUE(development.FlushStorage());

    // With an identifier, a release build sends.
    engine::sdk::DesktopAttribution started("1690000000000-1234567");
    engine::sdk::SetAttribution(&started);
    GameEventSender& release = MakeSender();
    release.Init(true);
    // No event was sent by hand here, so the last pending one was made by Init and already carries
    // the identifier.
    EXPECT_EQ(*release.PendingEvents().back().GetString("apps_flyer_id"), "1690000000000-1234567");
}

TEST_F(GameEventSenderTest, InitNeedsTheAttributionKeyAndSendingNeedsInit) {
    telemetry::KovPublishingConfig empty;
    GameEventSender& sender = MakeSender();
    // A configuration that exists but holds no keys. This makes Init throw, while a null
    // configuration only logs an error, as a later test shows.
    sender.SetConfig(&empty);
    try {
        sender.Init(false);
        ADD_FAILURE() << "Init went through";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Key not found, check config object : AttributionDevKey");
    }
    EXPECT_FALSE(sender.IsInit());
    EXPECT_THROW(sender.SendEvent("x", "1"), std::logic_error);
    // Two seconds, so that a job left behind by the failed Init would have posted by now.
    StepFrames(120);
    EXPECT_TRUE(server.Requests("/ev").empty()) << "no identification event either";
}

TEST_F(GameEventSenderTest, EventsCarryTheSenderFieldsInWireOrderAndInterceptorsAddTheirs) {
    // Adds one field through the builder, before the event is finished, so the field ends up in
    // the event's own list.
    struct Stamp : telemetry::EventInterceptor {
        void Intercept(Event::Builder& builder) override { builder.Put("session", int64_t{7}); }
    } stamp;
    GameEventSender& sender = StartedSender();
    sender.AddInterceptor(&stamp);
    sender.AddInterceptor(&stamp); // once only
    // The clock is read before and after, because the exact millisecond of the event can't be
    // known; its stamp has to lie between the two.
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    sender.SendEvent("x", "y");
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The reference points into the pending list. No frame runs after this, so no batch can take
    // the event away while it is read.
    const Event& event = sender.PendingEvents().back();
    const int64_t millis = *event.GetLong("local_ts_millis");
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
    // Compares the whole text, which fixes the order of the fields: the sender's first, the
    // interceptor's last. "session" appears once, although the interceptor was added twice.
    EXPECT_EQ(Event::ToJson(event),
              "{\"event_type\":\"x\",\"value\":\"y\",\"installation_id\":\"" + sender.InstallationId() +
                  "\",\"vendor_id\":\"android-vendor-id\",\"apps_flyer_id\":\"" +
                  engine::sdk::GetAttribution().GetDeviceIdentifier() +
                  "\",\"online\":true,\"local_ts_millis\":" + std::to_string(millis) + ",\"session\":7}");
}

// Events made after a delivered batch reuse its events' lists: nothing of those may show.
TEST_F(GameEventSenderTest, EventsAfterADeliveredBatchCarryOnlyTheirOwnFields) {
    GameEventSender& sender = StartedSender();
    // Three events with three extra fields each, among them a text too long to be stored inside
    // the string object, so that leftovers would be easy to see.
    for (int i = 0; i < 3; ++i) {
        sender.SendEvent(Event::Builder("rich", "r")
                             .Put("extra_text", "a text long enough for the heap")
                             .Put("extra_flag", false)
                             .Put("extra_count", int64_t{99}));
    }
    // The lists can be reused only once the batch is delivered, so the plain events have to wait
    // for that.
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    ASSERT_EQ(PostedTypes(server), (std::vector<std::string>{"rich", "rich", "rich"}));

    sender.SendEvent("plain", "p");
    sender.SendEvent("second", "");
    ASSERT_EQ(sender.PendingEvents().size(), 2u);
    const std::string attribution = engine::sdk::GetAttribution().GetDeviceIdentifier();
    for (const Event& event : sender.PendingEvents()) {
        const std::string type = *event.GetString("event_type");
        // Checks the exact text, because a field left over from a rich event would show here and
        // might be missed by looking up single fields.
        EXPECT_EQ(Event::ToJson(event), "{\"event_type\":\"" + type + "\",\"value\":\"" +
                                            *event.GetString("value") + "\",\"installation_id\":\"" +
                                            sender.InstallationId() +
                                            "\",\"vendor_id\":\"android-vendor-id\",\"apps_flyer_id\":\"" +
                                            attribution + "\",\"online\":true,\"local_ts_millis\":" +
                                            std::to_string(*event.GetLong("local_ts_millis")) + "}");
    }
    EXPECT_EQ(*sender.PendingEvents()[0].GetString("value"), "p");
    // An empty value has to replace whatever text was in that place before.
    EXPECT_EQ(*sender.PendingEvents()[1].GetString("value"), "");
    ASSERT_TRUE(StepUntil([&] { return Idle(sender); }));
    EXPECT_EQ(PostedTypes(server), (std::vector<std::string>{"rich", "rich", "rich", "plain", "second"}));
}

TEST_F(GameEventSenderTest, WithoutPublishingSettingsEventsAreKeptNotSent) {
    GameEventSender& sender = MakeSender();
    sender.SetConfig(nullptr); // and there is no running game to take them from
    engine::ScopedLogCapture log;
    // Init returns normally without a configuration; the error is only logged.
    sender.Init(false);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "[GameEventSender] no publishing configuration"), 1);
    sender.SendEvent("kept", "1");
    StepFrames(120);
    EXPECT_TRUE(server.Requests("/ev").empty());
    // Although the network is there, the event goes to the persisted list, where it can wait for a
    // later run with settings.
    EXPECT_EQ(TypesOf(sender.PersistedEvents()), std::vector<std::string>{"kept"});
    EXPECT_EQ(sender.GetPrototypeKey(), "");
}

TEST_F(GameEventSenderTest, TrackingAndStatusTexts) {
    using Status = telemetry::AppTrackingTransparency::AuthorizationStatus;
    EXPECT_EQ(GameEventSender::FormatATTStatus(Status::NOT_DETERMINED), "not_determined");
    EXPECT_EQ(GameEventSender::FormatATTStatus(Status::RESTRICTED), "restricted");
    EXPECT_EQ(GameEventSender::FormatATTStatus(Status::DENIED), "denied");
    EXPECT_EQ(GameEventSender::FormatATTStatus(Status::AUTHORIZED), "authorized");
    try {
        // A value past the four known ones. The number is part of the message, so an unexpected
        // status can be told from the log.
        GameEventSender::FormatATTStatus(static_cast<Status>(4));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Unknown ATT status 4");
    }
    GameEventSender& sender = MakeSender();
    engine::ScopedLogCapture log;
    sender.EnableTrackingTransparency(true);
    sender.EnableTrackingTransparency(false);
    // Compares the complete log: each call writes one line here, and nothing else is written.
    EXPECT_EQ(log->Messages(), (std::vector<std::string>{"ATT is currently only supported on iOs",
                                                         "App Tracking Transparency isn't desired, make sure "
                                                         "this is normal"}));
}

TEST_F(GameEventSenderTest, AQuitWaitsForTheBatchOnTheWireSoThatNoLaunchSendsAnEventTwice) {
    // Real time, not game time. The answer comes late enough that the batch is still open when the
    // game quits.
    server.SetAnswerDelay(std::chrono::milliseconds(40)); // a collector that takes its time
    std::vector<std::string> made;
    // The launches share the server and the store file, so an event wrongly kept by one would be
    // posted again by the next.
    for (int launch = 1; launch <= 4; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        GameEventSender& sender = MakeSender();
        sender.Init(false);
        for (const char* name : {"a", "b", "c"}) {
            // Makes twelve different values over four launches, such as "launch2_b", so that each
            // post can be traced to one event.
            made.push_back("launch" + std::to_string(launch) + "_" + name);
            sender.SendEvent("race_event", made.back());
        }
        // The game quits while the batch is on the wire, as a short run does.
        ASSERT_TRUE(StepUntil([&] { return sender.BatchesInFlight() > 0; }));
        // Waits for the answer outside the frame loop. Without it the batch would still count as
        // undelivered, stay in the file and go out a second time at the next launch.
        EXPECT_TRUE(sender.FinishBatchesInFlight());
        EXPECT_EQ(sender.BatchesInFlight(), 0u);
        // Has to come after the wait: only then are the delivered events gone from what is
        // written.
        ASSERT_TRUE(sender.FlushStorage());
        engine::Runtime::Instance().ResetWorld();
        engine::net::Shutdown();
        scene = &engine::SceneManager::LoadSceneNow(0);
    }
    std::map<std::string, int> posted;
    for (const ReceivedRequest& request : server.Requests("/ev")) {
        const nlohmann::json batch = nlohmann::json::parse(request.body);
        for (const auto& event : batch.at("events")) {
            // Start-up adds identification events to the batches; they repeat with each launch and
            // are not counted.
            if (event.at("event_type") == "race_event") {
                ++posted[event.at("value").get<std::string>()];
            }
        }
    }
    for (const std::string& value : made) {
        // A value that was not posted reads as 0 here, so a lost event fails as clearly as a
        // doubled one.
        EXPECT_EQ(posted[value], 1) << value;
    }
    // With each made value found once, an equal size shows that no unknown value was posted.
    EXPECT_EQ(posted.size(), made.size());
}

TEST_F(GameEventSenderTest, TheQuitWaitIsBoundedAndAnUnansweredBatchLeavesAgainAtTheNextStart) {
    {
        GameEventSender& sender = StartedSender();
        server.Hold(); // answers nothing until released
        sender.SendEvent("unanswered", "1");
        ASSERT_TRUE(StepUntil([&] { return sender.BatchesInFlight() > 0; }));
        engine::ScopedLogCapture log;
        // At most 100 ms of real time. The server is holding its answers, so the wait has to give
        // up and say so by returning false.
        EXPECT_FALSE(sender.FinishBatchesInFlight(std::chrono::milliseconds(100)));
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "got no answer before the game quit"), 1);
        // The unanswered batch is still the sender's to deliver, so the flush puts it in the file
        // for the next start.
        ASSERT_TRUE(sender.FlushStorage());
        engine::Runtime::Instance().ResetWorld();
        engine::net::Shutdown();
    }
    // Released after the old network is shut down, so that a late answer can't reach the first
    // sender, and before the restart, which needs answers.
    server.Release();
    scene = &engine::SceneManager::LoadSceneNow(0);
    GameEventSender& restarted = MakeSender();
    restarted.Init(false);
    EXPECT_EQ(TypesOf(restarted.PersistedEvents()), std::vector<std::string>{"unanswered"});
    ASSERT_TRUE(StepUntil([&] { return Idle(restarted) && restarted.PersistedEvents().empty(); }));
    std::vector<std::string> last = Types(server.Requests("/ev").back());
    // The restart's own identification events may share the batch, so they are taken out before
    // comparing.
    std::erase_if(last, [](const std::string& t) { return t == "app_ids" || t == "advertising_id"; });
    EXPECT_EQ(last, std::vector<std::string>{"unanswered"});
}

TEST_F(GameEventSenderTest, ASlowCollectorHasOneBatchInFlightAndTheNextTakesWhatArrivedMeanwhile) {
    GameEventSender& sender = StartedSender();
    const std::size_t before = server.Requests("/ev").size();
    // Keeps the first request open, so the sender has to choose between a second request and
    // waiting.
    server.Hold();
    sender.SendEvent("first", "1");
    ASSERT_TRUE(StepUntil([&] { return sender.BatchesInFlight() > 0; }));
    std::vector<std::string> meanwhile;
    for (int i = 0; i < 5; ++i) {
        meanwhile.push_back("meanwhile_" + std::to_string(i));
        sender.SendEvent(meanwhile.back(), "1");
        StepFrames(150); // 2.5 s of game time: past the debounce each time
        // Each event has outlived its debounce, and still no second batch is started next to the
        // open one.
        EXPECT_EQ(sender.BatchesInFlight(), 1u);
    }
    EXPECT_EQ(server.Requests("/ev").size(), before + 1) << "no second request while the first is open";
    // The events wait in the pending list in the order they were made, as no batch has failed and
    // the network is there.
    EXPECT_EQ(TypesOf(sender.PendingEvents()), meanwhile);

    server.Release();
    ASSERT_TRUE(StepUntil([&] { return Idle(sender) && sender.PendingEvents().empty(); }));
    const std::vector<ReceivedRequest> posts = server.Requests("/ev");
    // Six events in two posts: one with the first event and one with the five that gathered behind
    // it.
    ASSERT_EQ(posts.size(), before + 2);
    EXPECT_EQ(Types(posts[before]), std::vector<std::string>{"first"});
    EXPECT_EQ(Types(posts[before + 1]), meanwhile);
}

TEST_F(GameEventSenderTest, AnEventIsInTheStoreFileHalfASecondAfterItWasMadeWithoutAFrame) {
    struct Case {
        const char* what;
        bool online;
    };
    // One event waits in the pending list and the other in the persisted list; both have to reach
    // the file without help.
    for (const Case& c : {Case{"waiting for its batch", true}, Case{"made offline", false}}) {
        SCOPED_TRACE(c.what);
        GameEventSender& sender = StartedSender();
        SetOnline(c.online);
        sender.SendEvent("last_words", c.what);
        // No frame runs and nothing is flushed: what a kill now would leave, once the bound passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Reads a copy, since the running sender still has the store file in use.
        const std::string copy = (dir / "at_kill.dat").string();
        std::filesystem::copy_file(StorePath(), copy, std::filesystem::copy_options::overwrite_existing);
        telemetry::GameEventStorage atKill(copy);
        EXPECT_EQ(TypesOf(atKill.GetSavedEvents()), std::vector<std::string>{"last_words"});
        // The network state outlasts the world's reset here, so it is restored before the next
        // case starts a sender.
        SetOnline(true);
        engine::Runtime::Instance().ResetWorld();
        scene = &engine::SceneManager::LoadSceneNow(0);
        std::filesystem::remove(StorePath());
    }
}

TEST_F(GameEventSenderTest, AnEventTooLargeForTheStoreIsNeitherSentNorKept) {
    GameEventSender& sender = StartedSender();
    engine::ScopedLogCapture log;
    // The value alone has the size allowed for a whole event, so with its type and the other
    // fields the event is over the limit.
    sender.SendEvent("huge", std::string(telemetry::GameEventStorage::MaximumEventBytes, 'x'));
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "a huge event of"), 1);
    EXPECT_TRUE(sender.PendingEvents().empty());
    EXPECT_TRUE(sender.PersistedEvents().empty());
    // A normal event afterwards shows that the dropped one does not block the queue or spoil the
    // next batch.
    sender.SendEvent("normal", "1");
    ASSERT_TRUE(StepUntil([&] { return Idle(sender) && sender.PendingEvents().empty(); }));
    EXPECT_EQ(PostedTypes(server), std::vector<std::string>{"normal"});
}

/*
 * Drives each Send method of EventManagerBehavior on a real GameEventSender and reads what it
 * produced in two places: the event pending in the sender and the calls recorded by a desktop
 * analytics object. Statistics set through SetPersistent, or directly on InfoGamestat, supply the
 * numbers that end up in the event values. A test calls Start first when it needs an initialised
 * catalogue; the others check what is refused before or without a successful Init. One test lets a
 * batch travel to the local server and compares its raw body.
 */
#include "TelemetryFixture.h"

#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/DataContent.h"
#include "core/data/InfoGamestat.h"
#include "telemetry/EventManagerBehavior.h"

#include "engine/sdk/Analytics.h"

using namespace telemetrytest;
using telemetry::EventManagerBehavior;
using telemetry::GameEventSender;
using Stat = EnumGamestatTypeStd;

namespace {

// The catalogue on a real sender, with a core game manager and the statistics of content/ (the
// manager's start-up never runs: its component is disabled).
class EventCatalogueTest : public TelemetryFixture {
protected:
    // The base fixture comes first because the game object is created in its scene. The statistics
    // have to be loaded before a test looks one up with GetGameStat, and the analytics object is
    // installed last, with an empty call list.
    void SetUp() override {
        TelemetryFixture::SetUp();
        engine::GameObject& gameObject = scene->CreateGameObject("Game");
        core = &gameObject.AddComponent<CoreGameManager>();
        // Disabled straight after it is added, before a frame is stepped, so its start-up does not
        // run and the test alone decides what the statistics hold.
        core->SetEnabled(false);
        data = &gameObject.AddComponent<CoreData>();
        core->CoreData = data;
        std::string error;
        ASSERT_TRUE(ReadGamestatCatalogue(ContentPath("gamestats.json"), data->allInfosGamestat, error))
            << error;
        sender = &MakeSender();
        catalogue = &sender->GetGameObject().AddComponent<EventManagerBehavior>(sender);
        analytics.ClearCalls();
        engine::sdk::SetAnalytics(&analytics);
    }
    // The analytics object is a member of this fixture, so the global pointer to it is withdrawn
    // before the fixture is destroyed.
    void TearDown() override {
        engine::sdk::SetAnalytics(nullptr);
        TelemetryFixture::TearDown();
    }

    // The catalogue initialised and the sender's identification batch out of the way.
    void Start() {
        // Init makes the sender queue its own identification events. Waiting for a request as well
        // as for idleness proves that this batch has reached the server, so the pending list then
        // holds only what the test sends. A failed ASSERT leaves this helper, not the test that
        // called it.
        catalogue->Init(core, false);
        ASSERT_TRUE(StepUntil([&] { return Idle(*sender) && !server.Requests("/ev").empty(); }));
        analytics.ClearCalls();
    }
    // Writes the persistent reading of a statistic, which feeds the level, the totals and the
    // currencies in the event values. The current reading is a separate number and stays as it
    // was.
    static void SetPersistent(Stat type, float value) {
        InfoGamestat::GetGameStat(type)->SetValueCurrentPersistent(value);
    }
    // The value of the last event handed to the sender.
    std::string LastValue() const { return *sender->PendingEvents().back().GetString("value"); }
    // Like LastValue, this needs at least one pending event, since back() on an empty list is
    // undefined. It has to be called before frames are stepped far enough for the batch to leave,
    // because sending empties the list.
    std::string LastType() const { return *sender->PendingEvents().back().GetString("event_type"); }

    CoreGameManager* core = nullptr;
    CoreData* data = nullptr;
    GameEventSender* sender = nullptr;
    EventManagerBehavior* catalogue = nullptr;
    engine::sdk::DesktopAnalytics analytics;
};

} // namespace

// Compares the text of the request body and not a parsed copy, since a parser would hide a change
// in key order, number format or escaping.
TEST_F(EventCatalogueTest, WireExampleOfABatchByteForByte) {
    // Stored before Start, because the expected body contains this exact identifier and the sender
    // takes it up when it is initialised.
    engine::KeyValueStore::Main().SetString("installation_id", "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35");
    engine::sdk::DesktopAttribution attribution("1690000000000-1234567");
    engine::sdk::SetAttribution(&attribution);
    Start();
    // Both float readings, 845.25 and 402.5, are exact in binary, so their decimal text is known
    // in advance and no rounding can disturb the comparison.
    SetPersistent(Stat::Level, 3.f);
    SetPersistent(Stat::NbGames, 12.f);
    SetPersistent(Stat::TimeSinceAppLaunchSecs, 845.25f);
    SetPersistent(Stat::TimePlayedSecs, 402.5f);
    // Both events are made without a frame between them, so they share one debounce period and
    // leave in one batch. The second has an empty value and adds no analytics call, which is why a
    // single ProgressionEvent is expected below.
    catalogue->SendStartLevelEvent();
    catalogue->SendAdCouldBeDisplayedEvent();
    ASSERT_TRUE(StepUntil([&] { return Idle(*sender); }));

    // The identification batch was posted earlier, in Start, so the last request is the one with
    // these two events.
    const std::string body = server.Requests("/ev").back().body;
    const nlohmann::json events = nlohmann::json::parse(body)["events"];
    ASSERT_EQ(events.size(), 2u);
    // The timestamps come from the system clock and cannot be known beforehand. They are read from
    // the body and put back into the expected text, which leaves every other byte fixed.
    const std::string t0 = std::to_string(events[0]["local_ts_millis"].get<int64_t>());
    const std::string t1 = std::to_string(events[1]["local_ts_millis"].get<int64_t>());
    EXPECT_EQ(
        body,
        R"({"events":[{"event_type":"start_level","value":"{\"app_key\":\"demo_prototype_app\",\"levelId\":3,\"total_played_game\":12,\"total_app_time\":845.25,\"total_played_time\":402.5}","installation_id":"6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35","vendor_id":"android-vendor-id","apps_flyer_id":"1690000000000-1234567","online":true,"local_ts_millis":)" +
            t0 +
            R"(},{"event_type":"simulate_ad_display","value":"","installation_id":"6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35","vendor_id":"android-vendor-id","apps_flyer_id":"1690000000000-1234567","online":true,"local_ts_millis":)" +
            t1 + "}]}");
    EXPECT_EQ(analytics.Calls(), std::vector<std::string>{"ProgressionEvent(Start, level3)"});
    engine::sdk::SetAttribution(nullptr);
}

// The same statistics serve each case, so a key that is missing, misplaced or borrowed from
// another event shows up as a difference in the value text.
TEST_F(EventCatalogueTest, EachEventHasItsKeysInOrderAndNoKeyOfAnother) {
    Start();
    SetPersistent(Stat::Level, 4.f);
    SetPersistent(Stat::NbGames, 17.f);
    SetPersistent(Stat::TimeSinceAppLaunchSecs, 1520.75f);
    SetPersistent(Stat::TimePlayedSecs, 730.5f);
    // With rounding down, 3.9 becomes 3 and -0.5 becomes -1. Cutting off the fraction would give 0
    // for the second, so the negative reading tells the two apart.
    SetPersistent(Stat::SoftCurrency, 3.9f);
    SetPersistent(Stat::HardCurrency, -0.5f);
    // The current reading, 42, differs from the persistent one, 730.5, for the same statistic.
    // level_time has to show the first and total_played_time the second, so a mix-up of the two
    // cannot pass.
    InfoGamestat::GetGameStat(Stat::TimePlayedSecs)->SetValueCurrent(42.f);
    const std::string app = R"({"app_key":"demo_prototype_app",)";
    const std::string status = R"("total_played_game":17,"total_app_time":1520.75,"total_played_time":730.5)";
    // The analytics list holds the calls expected from this one send. An empty list is a check
    // too: the event must then reach the sender alone.
    struct Case {
        std::function<void()> send;
        const char* type;
        std::string value;
        std::vector<std::string> analytics;
    };
    // Passed as a shared pointer and written as a nested object with its entries in the order they
    // were set. A null pointer in the same place becomes the JSON word null, so the key is present
    // either way.
    auto details = std::make_shared<telemetry::ValueMap>();
    details->SetText("placement", "shop").SetInt("count", 2);
    // Resource events send the old and the new amount, while analytics gets the positive
    // difference: going from 10 to 4 is a Sink of 6, and from 4 to 10 a Source of 6. The button
    // name shows quotes being escaped inside the value.
    const Case cases[] = {
        {[&] { catalogue->SendApplicationStartEvent(5); },
         "application_start",
         app + R"("max_level_app":5,)" + status + "}",
         {}},
        // Integer readings are rounded down, also below zero.
        {[&] { catalogue->SendUserStatusEvent(5); },
         "current_user_status",
         app + R"("max_level_app":5,)" + status + R"(,"total_soft_currency":3,"total_hard_currency":-1})",
         {}},
        {[&] { catalogue->SendStartLevelEvent(); },
         "start_level",
         app + R"("levelId":4,)" + status + "}",
         {"ProgressionEvent(Start, level4)"}},
        // The example of the end of level 4, won: a whole float keeps its ".0".
        {[&] { catalogue->SendEndLevelEvent(true); },
         "end_level",
         app + R"("levelId":4,"win":true,)" + status + R"(,"level_time":42.0})",
         {"ProgressionEvent(Complete, level4)"}},
        {[&] { catalogue->SendEndLevelEvent(false); },
         "end_level",
         app + R"("levelId":4,"win":false,)" + status + R"(,"level_time":42.0})",
         {"ProgressionEvent(Fail, level4)"}},
        {[&] { catalogue->SendFinishAllLevelsEvent(); },
         "finish_game",
         app + status + "}",
         {"DesignEvent(finish_game)"}},
        {[&] { catalogue->SendCriticalFramerateEvent(24); },
         "critical_framerate",
         app + R"("levelId":4,"level_time":42.0,"fps":24})",
         {}},
        {[&] { catalogue->SendPerfectActionEvent("switch"); },
         "perfect_action",
         app + R"("levelId":4,"action":"switch","level_time":42.0})",
         {"DesignEvent(perfect_action:switch)"}},
        {[&] { catalogue->SendEnterMenuEvent("settings"); },
         "enter_menu",
         app + R"("menu_name":"settings"})",
         {"DesignEvent(enter_menu:settings)"}},
        {[&] { catalogue->SendExitMenuEvent("settings"); },
         "exit_menu",
         app + R"("menu_name":"settings"})",
         {"DesignEvent(exit_menu:settings)"}},
        {[&] { catalogue->SendUiButtonClicked("shop", "buy \"x\""); },
         "ui_click_button",
         app + R"("menu_name":"shop","button_name":"buy \"x\""})",
         {}},
        {[&] { catalogue->SendResourceSpentEvent(Stat::SoftCurrency, 10, 4, "hat"); },
         "resource_spent",
         app + R"("resource_type":"SoftCurrency","old_value":10,"new_value":4,"reason":"hat"})",
         {"ResourceEvent(Sink, SoftCurrency, 6, currency_spent, hat)"}},
        {[&] { catalogue->SendResourceAcquiredEvent(Stat::HardCurrency, 4, 10, "level"); },
         "resource_acquired",
         app + R"("resource_type":"HardCurrency","old_value":4,"new_value":10,"reason":"level"})",
         {"ResourceEvent(Source, HardCurrency, 6, currency_acquired, level)"}},
        {[&] { catalogue->SendGenericActionEvent("rewarded_ad_request", nullptr); },
         "generic_action",
         app + R"("levelId":4,"action":"rewarded_ad_request","level_time":42.0,"value":null})",
         {"DesignEvent(generic_action:rewarded_ad_request)"}},
        {[&] { catalogue->SendGenericActionEvent("shop", details); },
         "generic_action",
         app + R"("levelId":4,"action":"shop","level_time":42.0,"value":{"placement":"shop","count":2}})",
         {"DesignEvent(generic_action:shop)"}},
        {[&] { catalogue->SendAdCouldBeDisplayedEvent(); }, "simulate_ad_display", "", {}},
    };
    // No frame is stepped in this loop, so no batch leaves: the event just made is the last
    // pending one, and the complete list is still there for the JSON check that follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The recorder keeps adding to its list, so it is emptied to leave only the calls of this
        // case.
        analytics.ClearCalls();
        c.send();
        EXPECT_EQ(LastType(), c.type);
        EXPECT_EQ(LastValue(), c.value);
        EXPECT_EQ(analytics.Calls(), c.analytics);
    }
    // Every value is valid JSON, the button's quotes included.
    for (const telemetry::Event& e : sender->PendingEvents()) {
        const std::string& value = *e.GetString("value");
        // The ad event carries an empty value, which is not a JSON document, so it is left out of
        // the check.
        if (!value.empty()) {
            EXPECT_TRUE(nlohmann::json::accept(value)) << value;
        }
    }
}

// The guard stands in each method of the catalogue separately, so each one is called once here.
TEST_F(EventCatalogueTest, NothingIsSentBeforeInitButTheAdOpportunity) {
    const std::function<void()> calls[] = {
        [&] { catalogue->SendApplicationStartEvent(1); },
        [&] { catalogue->SendUserStatusEvent(1); },
        [&] { catalogue->SendStartLevelEvent(); },
        [&] { catalogue->SendEndLevelEvent(true); },
        [&] { catalogue->SendFinishAllLevelsEvent(); },
        [&] { catalogue->SendCriticalFramerateEvent(1); },
        [&] { catalogue->SendPerfectActionEvent("a"); },
        [&] { catalogue->SendEnterMenuEvent("m"); },
        [&] { catalogue->SendExitMenuEvent("m"); },
        [&] { catalogue->SendUiButtonClicked("m", "b"); },
        [&] { catalogue->SendResourceSpentEvent(Stat::SoftCurrency, 1, 0, "r"); },
        [&] { catalogue->SendResourceAcquiredEvent(Stat::SoftCurrency, 0, 1, "r"); },
        [&] { catalogue->SendGenericActionEvent("a", nullptr); },
    };
    for (const auto& call : calls) {
        // std::out_of_range and std::invalid_argument also derive from std::logic_error and would
        // be caught here. Comparing the message makes sure it was the guard that threw and not a
        // later check of the arguments.
        try {
            call();
            ADD_FAILURE() << "sent before Init";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(),
                         "You need to call init before calling any other method of the EventManager");
        }
    }
    // A refused call must not have reached analytics on its way either: the check for Init comes
    // before both destinations.
    EXPECT_TRUE(analytics.Calls().empty());
    // The ad opportunity needs only the sender.
    sender->Init(false);
    // Only the sender has been initialised at this point, not the catalogue. The sender may have
    // queued identification events of its own, so the ad event is looked for at the end of the
    // list.
    catalogue->SendAdCouldBeDisplayedEvent();
    EXPECT_EQ(LastType(), "simulate_ad_display");
    EXPECT_EQ(LastValue(), "");
}

// Covers the ways a catalogue gets its sender, then a sender that cannot start. Init of the
// catalogue passes the sender's exception on and must not leave the catalogue marked as ready.
TEST_F(EventCatalogueTest, ACatalogueNeedsASenderAndOneFailingToStartLeavesItUninitialised) {
    EXPECT_THROW(EventManagerBehavior(nullptr), std::invalid_argument);
    // Without a wired sender, the catalogue takes (or adds) the one of its object.
    auto& bare = scene->CreateGameObject("Bare").AddComponent<EventManagerBehavior>();
    ASSERT_NE(bare.GetGameEventSender(), nullptr);
    EXPECT_EQ(bare.GetGameEventSender(), bare.GetGameObject().GetComponent<GameEventSender>());

    // A configuration without entries lacks the attribution key that the sender asks for while
    // starting, and that lookup throws std::out_of_range.
    telemetry::KovPublishingConfig empty;
    sender->SetConfig(&empty);
    EXPECT_THROW(catalogue->Init(core, false), std::out_of_range);
    EXPECT_FALSE(catalogue->IsInit());
    // After the failed Init the guard answers again, with std::logic_error, just as if Init had
    // never been called.
    EXPECT_THROW(catalogue->SendStartLevelEvent(), std::logic_error);
}

TEST_F(EventCatalogueTest, ResourceTypeOutsideTheStatisticsIsRefusedNamingTheArgument) {
    Start();
    try {
        // The cast makes a value that names no statistic. It has to be refused while the event is
        // being put together, since there is no resource name to write for it.
        catalogue->SendResourceSpentEvent(static_cast<Stat>(99), 1, 0, "r");
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        // rfind with position 0 can only match at the very start, so this demands that the message
        // begins with the argument's name and value, whatever text follows.
        EXPECT_EQ(std::string(e.what()).rfind("type: 99", 0), 0u) << e.what();
    }
}

// Checks how much of an event reaches the log at three levels. The starting level gives the type
// alone, high adds a remark about the value without its content, and disabled writes nothing.
TEST_F(EventCatalogueTest, InstallationIdentifierIsTheSendersAndLowLogNamesTheType) {
    engine::ScopedLogCapture log;
    Start();
    EXPECT_EQ(catalogue->GetInstallationId(), sender->InstallationId());
    // The length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(catalogue->GetInstallationId().size(), 36u);
    // Start has logged the identification events with the same marker, so they are cleared away
    // before anything is counted.
    log->Clear();
    catalogue->SendStartLevelEvent();
    // Together the two counts say that one message has the marker and that this same message names
    // the type.
    EXPECT_EQ(log->Count("..::Event Send::.."), 1);
    EXPECT_EQ(log->Count("..::Event Send::..start_level"), 1);
    EXPECT_TRUE(log->Contains("..::Event Send::..start_level")) << "type right after the marker";
    sender->logLevel = telemetry::EnumLogLevel::high;
    catalogue->SendEnterMenuEvent("settings");
    EXPECT_EQ(log->Count("..::Event Send::..enter_menu\n(value of "), 1);
    // Counted since the last Clear, so it covers the start_level event at the low level as well as
    // this one at high. The app key is part of both values, which makes it a good sign of a leaked
    // value.
    EXPECT_EQ(log->Count("demo_prototype_app"), 0) << "values are not logged";
    sender->logLevel = telemetry::EnumLogLevel::disabled;
    log->Clear();
    catalogue->SendExitMenuEvent("settings");
    EXPECT_EQ(log->Count("..::Event Send::.."), 0);
}

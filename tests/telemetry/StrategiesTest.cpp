/*
 * Tests the rules that decide when telemetry reports something: advancement milestones, currency
 * spending, ad timing and low frame rates, along with the on-screen frame counter. Most of the
 * objects are given a recording event manager, and the tests compare the list of calls it
 * collected. Time is fed by hand where the class takes it as an argument and by stepping engine
 * frames where a routine has to wait. The frame-rate tests share an engine fixture, because their
 * components need a scene.
 */
#include "EngineFixture.h"

#include "core/RoutineLauncher.h"
#include "core/data/InfoGamestat.h"
#include "telemetry/AdsEventStrategy.h"
#include "telemetry/AdvancementEventManager.h"
#include "telemetry/CriticalFramerateEventSender.h"
#include "telemetry/CurrencyManager.h"
#include "telemetry/EventManager.h"
#include "telemetry/FPSCounter.h"
#include "telemetry/FpsManager.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

#include <limits>

using namespace telemetry;

namespace {

// Records the event operations it is asked, as "operation args".
class RecordingEvents : public EventManager {
public:
    // The empty overrides exist to complete the interface; the tests here do not look at those
    // events.
    void Init(CoreGameManager*, bool) override {}
    // Returns a reference, so the text has to be a member and not a temporary.
    const std::string& GetInstallationId() const override { return _none; }
    void EnableTrackingTransparency(bool) override {}
    void SendApplicationStartEvent(int) override {}
    void SendUserStatusEvent(int) override {}
    void SendStartLevelEvent() override {}
    void SendEndLevelEvent(bool) override {}
    void SendFinishAllLevelsEvent() override {}
    void SendCriticalFramerateEvent(int fps) override {
        calls.push_back("critical_framerate " + std::to_string(fps));
    }
    void SendPerfectActionEvent(std::string_view) override {}
    void SendEnterMenuEvent(std::string_view) override {}
    void SendExitMenuEvent(std::string_view) override {}
    void SendUiButtonClicked(std::string_view, std::string_view) override {}
    void SendResourceSpentEvent(EnumGamestatTypeStd type, int oldValue, int newValue,
                                std::string_view reason) override {
        calls.push_back("resource_spent " + EnumName(type) + " " + std::to_string(oldValue) + " " +
                        std::to_string(newValue) + " " + std::string(reason));
    }
    // Not recorded, so a gain adds nothing to calls even if it is reported.
    void SendResourceAcquiredEvent(EnumGamestatTypeStd, int, int, std::string_view) override {}
    void SendGenericActionEvent(std::string_view, std::shared_ptr<const ValueMap>) override {}
    // Recorded under the name "simulate_ad_display", which the ad test compares.
    void SendAdCouldBeDisplayedEvent() override { calls.push_back("simulate_ad_display"); }

    std::vector<std::string> calls;

private:
    std::string _none;
};

class Launcher : public engine::Component, public RoutineLauncher {
public:
    engine::RoutineHandle StartRoutineTask(engine::Routine routine) override {
        return engine::StartRoutine(*this, std::move(routine));
    }
    void StopRoutineTask(engine::RoutineHandle handle) override { engine::StopRoutine(handle); }
};

struct Crossing {
    float milestone;
    float value;
    bool operator==(const Crossing&) const = default;
};

// An advancement manager with a record of its notifications.
struct Advancement {
    // The subscription below captures this object's address, so an Advancement must stay where it
    // was built and not be copied or moved.
    AdvancementEventManagerImpl manager;
    std::vector<Crossing> crossings;
    Advancement(AdvancementMetric metric, std::vector<float> milestones, float step) {
        // Init comes first, because the manager refuses use before it.
        manager.Init(metric, std::move(milestones), step);
        manager.SubscribeMetricStepPassed([this](AdvancementMetric m, float milestone, float value) {
            EXPECT_EQ(m, manager.MetricToFollow());
            crossings.push_back({milestone, value});
        });
    }
};

} // namespace

TEST(Advancement, UpdatesReportTheHighestMilestonePassedOnce) {
    struct Case {
        const char* what;
        AdvancementMetric metric;
        std::vector<float> milestones;
        // Distance between milestones once the explicit list is used up; 0 means that none follow.
        float step;
        // Whether Reset runs before the updates. Reset moves the next milestone from 0 to the
        // start of the list.
        bool reset;
        std::vector<float> updates;
        // Expected notifications, at most one for each update, however many milestones that update
        // passed.
        std::vector<Crossing> crossings;
        float next; // next milestone afterwards
    };
    const auto score = AdvancementConstant::DEFAULT_SCORE_ADVANCEMENT_STRATEGY;
    const auto progress = AdvancementConstant::DEFAULT_PROGRESS_ADVANCEMENT_STRATEGY;
    const float scoreStep = AdvancementConstant::DEFAULT_SCORE_STEP;
    const float progressStep = AdvancementConstant::DEFAULT_PROGRESS_STEP;
    // Some rows traced. Score steps are 30 apart: 130 passes 121 and leaves 151 as the next.
    // Without Reset the next is 0, so 25 reports 0 and moves on to 30. Reaching the last progress
    // milestone, 0.95, exactly leaves the next in place, so a second 0.95 reports it again; 0.97
    // then moves it to 1.05. With a step of 0, going past the last milestone makes the next one
    // infinite. At 1e9 neighbouring floats are 64 apart, so adding 1e-6 changes nothing and the
    // next milestone becomes the next float.
    const Case cases[] = {
        {"jump inside the list", AdvancementMetric::Score, score, scoreStep, true, {7.f}, {{5.f, 7.f}}, 10.f},
        {"between milestones: nothing",
         AdvancementMetric::Score,
         score,
         scoreStep,
         true,
         {7.f, 8.f, 9.5f},
         {{5.f, 7.f}},
         10.f},
        {"far beyond the list steps from the old next one",
         AdvancementMetric::Score,
         score,
         scoreStep,
         true,
         {130.f},
         {{121.f, 130.f}},
         151.f},
        {"before the first Reset the next milestone is 0",
         AdvancementMetric::Score,
         score,
         scoreStep,
         false,
         {25.f},
         {{0.f, 25.f}},
         30.f},
        {"the last explicit milestone keeps the next where it was",
         AdvancementMetric::Progress,
         progress,
         progressStep,
         true,
         {0.92f, 0.95f, 0.95f, 0.97f},
         {{0.9f, 0.92f}, {0.95f, 0.95f}, {0.95f, 0.95f}, {0.95f, 0.97f}},
         0.95f + 0.1f},
        {"a step of 0 ends with the list",
         AdvancementMetric::Score,
         {1.f, 5.f},
         0.f,
         true,
         {5.f, 6.f, 1e9f},
         {{5.f, 5.f}, {5.f, 6.f}},
         std::numeric_limits<float>::infinity()},
        {"a tiny step far away ends too",
         AdvancementMetric::Score,
         {1.f},
         1e-6f,
         true,
         {1.f, 1e9f},
         {{1.f, 1.f}, {1e9f, 1e9f}},
         1e9f + 64.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Advancement a(c.metric, c.milestones, c.step);
        if (c.reset) {
            a.manager.Reset();
        }
        for (float v : c.updates) {
            a.manager.UpdateMetric(v);
        }
        // Must stop here on a mismatch, because the loop indexes both lists by the expected size.
        ASSERT_EQ(a.crossings.size(), c.crossings.size());
        for (std::size_t i = 0; i < c.crossings.size(); ++i) {
            EXPECT_FLOAT_EQ(a.crossings[i].milestone, c.crossings[i].milestone) << i;
            EXPECT_FLOAT_EQ(a.crossings[i].value, c.crossings[i].value) << i;
        }
        EXPECT_FLOAT_EQ(a.manager.NextMilestone(), c.next);
    }
}

TEST(Advancement, RefusesBadMilestonesAndUseBeforeInit) {
    struct Case {
        std::vector<float> milestones;
        float step;
        const char* message;
    };
    // Each row breaks one rule: the step may be 0 but not negative, the first milestone may not be
    // 0, and the list must rise strictly, so the equal pair 3, 3 is refused just like 3, 2.
    const Case cases[] = {
        {{1.f, 2.f}, -1.f, "You can't have a negative milestone step set"},
        {{0.f, 2.f}, 1.f, "First milestone can't be 0"},
        {{1.f, 3.f, 3.f}, 1.f, "You can't have unordered milestone list"},
        {{1.f, 3.f, 2.f}, 1.f, "You can't have unordered milestone list"},
    };
    for (const Case& c : cases) {
        AdvancementEventManagerImpl manager;
        try {
            manager.Init(AdvancementMetric::Score, c.milestones, c.step);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A refused Init leaves the manager uninitialised, so the calls below must be refused as
        // well.
        EXPECT_FALSE(manager.IsInit());
        for (const auto& call : {std::function<void()>([&] { manager.UpdateMetric(1.f); }),
                                 std::function<void()>([&] { manager.Reset(); })}) {
            try {
                call();
                ADD_FAILURE() << "ran before Init";
            } catch (const std::logic_error& e) {
                // std::invalid_argument is also a logic_error, so the text is what tells this
                // refusal from one by Init.
                EXPECT_STREQ(e.what(), "You must call Init() before any other method");
            }
        }
    }
}

TEST(Currency, SpendingIsReportedAndNeverGoesBelowTheWholeBalance) {
    RecordingEvents events;
    InfoGamestat soft;
    InfoGamestat hard;
    soft.SetValueCurrent(0.f);
    soft.SetValueCurrentPersistent(4.9f);
    hard.SetValueCurrent(0.f);
    hard.SetValueCurrentPersistent(10.f);
    CurrencyManagerImpl currency(&events, &soft, &hard);
    // The balance is read as a whole number, rounded down: 4.9 gives 4.
    EXPECT_EQ(currency.GetSoftCurrency(), 4);
    try {
        currency.SpendSoftCurrency(5, "hat"); // 4.9 counts as 4
        ADD_FAILURE() << "spent";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "You can't spend more currency than you have");
    }
    // A refused spend changes neither the balance nor the event list; the fraction is still there.
    EXPECT_FLOAT_EQ(soft.ValueCurrentPersistent(), 4.9f);
    EXPECT_TRUE(events.calls.empty());

    // 10 - 3 leaves 7, and the event carries both the old and the new balance. Gaining 6 then
    // takes the soft balance from 4 to 10.
    currency.SpendHardCurrency(3, "skin");
    currency.GainSoftCurrency(6);
    EXPECT_EQ(currency.GetHardCurrency(), 7);
    EXPECT_EQ(currency.GetSoftCurrency(), 10);
    // A single entry: the refused spend left none.
    EXPECT_EQ(events.calls, std::vector<std::string>{"resource_spent HardCurrency 10 7 skin"});

    EXPECT_THROW(CurrencyManagerImpl(nullptr, &soft, &hard), std::invalid_argument);
    EXPECT_THROW(CurrencyManagerImpl(&events, nullptr, &hard), std::invalid_argument);
}

TEST(Ads, InterstitialsWaitThirtySecondsAndRewardedAlwaysGo) {
    RecordingEvents events;
    AdsEventStrategyImpl ads(&events);
    ads.UpdateTime(20.f);
    ads.SendAdEventIfAppropriate(AdType::Interstitial);
    EXPECT_TRUE(events.calls.empty()) << "20 s is too soon";
    // The refused request did not restart the count, so 20 + 10 reaches the 30 s limit, which is
    // itself enough.
    ads.UpdateTime(10.f);
    ads.SendAdEventIfAppropriate(AdType::Interstitial);
    EXPECT_EQ(events.calls.size(), 1u) << "30 s: one event, and the count restarts";
    ads.UpdateTime(20.f);
    ads.SendAdEventIfAppropriate(AdType::Interstitial);
    EXPECT_EQ(events.calls.size(), 1u);
    // Only 20 s have passed, but rewarded ads do not wait. This one also sets the accumulated time
    // back to 0.
    ads.SendAdEventIfAppropriate(AdType::Rewarded);
    EXPECT_EQ(events.calls.size(), 2u);
    EXPECT_FLOAT_EQ(ads.CurrentAccumulatedTime(), 0.f);
    // 29 s since the rewarded ad is too soon. Had that ad not restarted the count, it would stand
    // at 49 s and the interstitial would go.
    ads.UpdateTime(29.f);
    ads.SendAdEventIfAppropriate(AdType::Interstitial);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"simulate_ad_display", "simulate_ad_display"}));
    EXPECT_THROW(ads.SendAdEventIfAppropriate(static_cast<AdType>(5)), std::out_of_range);
}

class FrameRate : public test::EngineFixture {};

TEST_F(FrameRate, AverageOfTheNineteenLatestFramesFromTheTwentiethOn) {
    auto& meter = scene->CreateGameObject("Fps").AddComponent<FpsManagerBehavior>();
    std::vector<int> published;
    meter.SubscribeFpsEvent([&](int fps) { published.push_back(fps); });
    // This frame is dropped and not kept for later: otherwise the 19 frames after Init would
    // already make 20 and publish a rate.
    meter.AddFrame(0.01f);
    EXPECT_TRUE(published.empty()) << "nothing before Init";
    meter.Init();
    for (int i = 0; i < 19; ++i) {
        meter.AddFrame(1.f / 50.f);
    }
    EXPECT_TRUE(published.empty());
    meter.AddFrame(1.f / 50.f); // the 20th: 19 of 50
    meter.AddFrame(1.f / 10.f); // 18 of 50 and one of 10: (900 + 10) / 19 = 47
    // The average is taken over the rates of the frames, not over their durations, and the
    // fraction is cut: 910 / 19 is 47.9 and gives 47. Dividing 19 frames by their total of 0.46 s
    // would give 41.
    EXPECT_EQ(published, (std::vector<int>{50, 47}));
    EXPECT_EQ(meter.GetFps(), 47);

    // Frames of no game time saturate the rate instead of overflowing it.
    for (int i = 0; i < 19; ++i) {
        // 19 such frames push all the earlier ones out of the average, so it equals the maximum.
        meter.AddFrame(0.f);
    }
    EXPECT_EQ(meter.GetFps(), static_cast<int>(FpsManagerBehavior::MaximumFramerate));
    // A duration that is not a number must not spoil the average, so the rate stays at the
    // maximum.
    meter.AddFrame(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(meter.GetFps(), static_cast<int>(FpsManagerBehavior::MaximumFramerate));

    // Driven by the engine's frames.
    published.clear();
    // The average is already filled, so each engine frame publishes one rate.
    StepFrames(2);
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(FrameRate, CriticalRatesAreSentAtMostOncePerFiveSecondsAndNeverWhenFastForwarded) {
    RecordingEvents events;
    // Init is not called on this meter, so stepping frames publishes nothing and the rates come
    // from the explicit Invoke calls.
    auto& meter = scene->CreateGameObject("Fps").AddComponent<FpsManagerBehavior>();
    auto& launcher = scene->CreateGameObject("Core").AddComponent<Launcher>();
    engine::ScopedLogCapture log;
    {
        // The inner scope destroys this sender while it is still subscribed and its last wait is
        // still running.
        CriticalFramerateEventSenderImpl critical;
        critical.Init(&events, &launcher, &meter, 30, false);
        meter.FpsEvent.Invoke(30); // the limit itself is not critical
        EXPECT_TRUE(events.calls.empty());
        meter.FpsEvent.Invoke(24);
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "[Template] Critical fps reached: 24"), 1);
        meter.FpsEvent.Invoke(20); // within 5 s
        EXPECT_EQ(events.calls, std::vector<std::string>{"critical_framerate 24"});
        // 5 s at 60 frames a second, with two spare frames for the waiting routine to resume.
        StepFrames(5 * 60 + 2);
        EXPECT_TRUE(critical.CanSendCriticalFpsEvent());
        engine::Time::SetTimeScale(2.f);
        // A time scale of 2 holds the event back without starting a new wait, so the same rate is
        // sent as soon as the scale is 1 again.
        meter.FpsEvent.Invoke(10);
        EXPECT_EQ(events.calls.size(), 1u) << "fast-forwarded";
        engine::Time::SetTimeScale(1.f);
        meter.FpsEvent.Invoke(10);
        EXPECT_EQ(events.calls.size(), 2u);
    }
    // Gone: the meter's subscription and the waiting routine do nothing.
    meter.FpsEvent.Invoke(10);
    // Long enough for the wait begun by the last event to run out after its sender is gone.
    StepFrames(5 * 60 + 2);
    EXPECT_EQ(events.calls.size(), 2u);

    CriticalFramerateEventSenderImpl release;
    release.Init(&events, &launcher, &meter, 30, true);
    // Removes the warnings of the first sender, so the count below covers the release sender
    // alone. In release the event is still sent; just the warning is left out.
    log->Clear();
    meter.FpsEvent.Invoke(12);
    EXPECT_EQ(events.calls.size(), 3u);
    EXPECT_EQ(log->Count("Critical fps"), 0) << "not logged in release";
    EXPECT_THROW(release.Init(nullptr, &launcher, &meter, 30, true), std::invalid_argument);
}

TEST_F(FrameRate, CounterShowsTwoDigitsColouredByRateOverTarget) {
    engine::GameObject& object = scene->CreateGameObject("FpsCounter");
    auto& text = object.AddComponent<engine::Text>();
    auto& counter = object.AddComponent<FPSCounter>();
    counter.txt = &text;
    // Red at 0 and green at 1, so the green part of the colour equals the ratio of rate to target.
    counter.gradientFramerate.keys = {{0.f, {1.f, 0.f, 0.f, 1.f}}, {1.f, {0.f, 1.f, 0.f, 1.f}}};
    engine::Time::SetTargetFrameRate(0); // no target: rates are read against 60
    counter.OnFpsUpdated(5);
    EXPECT_EQ(text.text, "05");
    // 5 of 60 gives about 0.083 green.
    EXPECT_FLOAT_EQ(text.color.g, 5.f / 60.f);
    engine::Time::SetTargetFrameRate(30);
    // 120 against a target of 30 is a ratio of 4, which takes the colour at the end of the
    // gradient. Two digits are a minimum width: 5 is padded to "05", while 120 is shown in full.
    counter.OnFpsUpdated(120);
    EXPECT_EQ(text.text, "120");
    EXPECT_EQ(text.color, (engine::Color{0.f, 1.f, 0.f, 1.f}));
    // The target is set through a static call and outlasts this test, so 30 must not stay in
    // force.
    engine::Time::SetTargetFrameRate(-1);

    // Init hides the counter's object; each toggle then flips whether it is active.
    counter.Init();
    EXPECT_FALSE(object.ActiveSelf());
    counter.ToggleFrameRate();
    EXPECT_TRUE(object.ActiveSelf());
    counter.ToggleFrameRate();
    EXPECT_FALSE(object.ActiveSelf());
}

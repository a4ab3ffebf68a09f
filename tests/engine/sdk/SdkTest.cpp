/*
 * Checks the desktop implementations of the SDK interfaces, which record what they are asked to do
 * as text lines or counters that a test can compare. Attribution must also keep full keys and
 * identifiers out of the log, which is where masking comes in. Advertising id answers wait for
 * DispatchCallbacks, while impressions pass from mediation to analytics through a subscription.
 * The Set functions install an implementation that the matching Get function then returns, and
 * null brings back the default. A test that installs a local object therefore has to reset it
 * before that object goes out of scope.
 */
#include "engine/base/Log.h"
#include "engine/sdk/AdMediation.h"
#include "engine/sdk/AdvertisingId.h"
#include "engine/sdk/Analytics.h"
#include "engine/sdk/Attribution.h"
#include "engine/sdk/Haptics.h"
#include "engine/sdk/Mask.h"
#include "engine/sdk/Social.h"

#include <gtest/gtest.h>

#include <string>

#include <regex>

using namespace engine::sdk;
using Lines = std::vector<std::string>;

TEST(Mask, ShowsAtMostTheLastFourCharactersOfLongTexts) {
    // The limit lies between 11 and 12 characters: eleven are hidden completely, twelve show their
    // last four. An empty text gets its own word, so a missing value can be told from a hidden
    // one.
    const std::pair<const char*, const char*> cases[] = {
        {"", "(empty)"},
        {"short", "***"},
        {"elevenchars", "***"},
        {"twelve_chars", "***hars"},
        {"Zq7TbWm3NcRx5LpVd2HsKe", "***HsKe"},
    };
    for (const auto& [secret, masked] : cases) {
        EXPECT_EQ(Mask(secret), masked) << secret;
    }
}

TEST(Attribution, RecordsCallsAndLogsOnlyMaskedKeysAndIdentifiers) {
    const std::string key = "Zq7TbWm3NcRx5LpVd2HsKe";
    const std::string user = "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35";
    engine::ScopedLogCapture log;
    // The identifier is passed in, so the test knows the exact text to search the log for.
    DesktopAttribution sdk("1690000000000-1234567");
    EXPECT_EQ(sdk.GetDeviceIdentifier(), "") << "no identifier before start";

    sdk.SetIsDebug(false);
    sdk.InitSDK(key, "");
    sdk.SetCustomerUserId(user);
    sdk.Start();
    // Calls() holds the arguments in full so that tests can compare them; the masking applies to
    // the log lines checked below.
    EXPECT_EQ(sdk.Calls(), (Lines{"SetIsDebug(false)", "InitSDK(" + key + ", )",
                                  "SetCustomerUserId(" + user + ")", "Start()"}));
    EXPECT_TRUE(sdk.IsStarted());
    EXPECT_EQ(sdk.GetDeviceIdentifier(), "1690000000000-1234567");

    for (const std::string& line : log->Messages()) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
        EXPECT_EQ(line.find(user), std::string::npos) << line;
        EXPECT_EQ(line.find("1690000000000-1234567"), std::string::npos) << line;
    }
    // The masked endings must be present, otherwise the loop above would also pass if nothing had
    // been logged.
    EXPECT_TRUE(log->Contains("***HsKe"));
    EXPECT_TRUE(log->Contains("***1f35"));
}

TEST(Attribution, StartMakesAnIdentifierInTheSdkFormOnlyAfterInit) {
    engine::ScopedLogCapture log;
    DesktopAttribution sdk;
    // Starting before InitSDK gives a warning and changes nothing: the SDK stays stopped and has
    // no identifier. The same object can still be initialised and started afterwards.
    sdk.Start();
    EXPECT_FALSE(sdk.IsStarted());
    EXPECT_EQ(sdk.GetDeviceIdentifier(), "");
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "[Attribution] start before init"), 1);

    sdk.InitSDK("key", "");
    sdk.Start();
    // regex_match has to cover the whole string: 13 digits, a dash and 7 digits, with nothing
    // before or after.
    EXPECT_TRUE(std::regex_match(sdk.GetDeviceIdentifier(), std::regex("[0-9]{13}-[0-9]{7}")))
        << sdk.GetDeviceIdentifier();
}

TEST(Analytics, RecordsEveryCallInOrder) {
    engine::ScopedLogCapture log;
    DesktopAnalytics sdk;
    AnalyticsSettings settings;
    // Only the build number is set, so the other values in the expected Configure line pin the
    // defaults of AnalyticsSettings.
    settings.buildNumber = "00";
    sdk.Configure(settings);
    EXPECT_FALSE(sdk.IsInitialized());
    sdk.Initialize();
    EXPECT_TRUE(sdk.IsInitialized());
    sdk.ProgressionEvent(ProgressionStatus::Start, "level3");
    sdk.ProgressionEvent(ProgressionStatus::Fail, "level3");
    sdk.DesignEvent("perfect_action:switch");
    sdk.ResourceEvent(ResourceFlowType::Sink, "SoftCurrency", -2.5f, "currency_spent", "shop");

    const Lines expected = {
        "Configure(build=00, criticalFps=30, errors=1, averageFps=1, criticalFpsEvents=1)",
        "Initialize()",
        "ProgressionEvent(Start, level3)",
        "ProgressionEvent(Fail, level3)",
        "DesignEvent(perfect_action:switch)",
        "ResourceEvent(Sink, SoftCurrency, -2.5, currency_spent, shop)",
    };
    EXPECT_EQ(sdk.Calls(), expected);
    // Each recorded call also writes one Info line, Configure and Initialize included, so the log
    // count equals the number of calls.
    EXPECT_EQ(log->Count(engine::LogLevel::Info, "[Analytics] "), static_cast<int>(expected.size()));
}

TEST(Analytics, ALongSessionKeepsOnlyTheMostRecentCalls) {
    engine::ScopedLogCapture log;
    DesktopAnalytics sdk;
    // Has to stay above twice kKeptCalls; below that the upper bound would hold even if no call
    // were ever dropped.
    const int calls = 5000;
    for (int i = 0; i < calls; ++i) {
        sdk.DesignEvent("e" + std::to_string(i));
    }
    const auto& kept = sdk.Calls();
    // The exact size is left open between one and two times kKeptCalls, so old calls may be
    // dropped in blocks instead of one at a time.
    EXPECT_GE(kept.size(), DesktopAnalytics::kKeptCalls);
    EXPECT_LE(kept.size(), 2 * DesktopAnalytics::kKeptCalls);
    // The newest calls, in order, up to the last one.
    EXPECT_EQ(kept.back(), "DesignEvent(e4999)");
    // Works out which call the oldest kept entry must be: with 1500 entries kept, for example, the
    // first would be e3500 and the last e4999.
    const int first = calls - static_cast<int>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i], "DesignEvent(e" + std::to_string(first + static_cast<int>(i)) + ")");
    }
}

TEST(Analytics, SubscribedToAdMediationReceivesEveryImpression) {
    DesktopAnalytics analytics;
    DesktopAdMediation mediation;
    // Subscribed before the first report. The recorded line has its own order, with the ad format
    // ahead of the unit, and the value 1.0 is written as 1.
    SubscribeAnalyticsToImpressions(mediation, analytics);
    mediation.ReportImpression({"network", "unit-1", "interstitial", "level_end", "USD", 0.25});
    mediation.ReportImpression({"network", "unit-2", "rewarded", "coins", "USD", 1.0});
    EXPECT_EQ(mediation.Impressions().size(), 2u);
    EXPECT_EQ(analytics.Calls(),
              (Lines{"AdImpressionEvent(network, interstitial, unit-1, level_end, 0.25 USD)",
                     "AdImpressionEvent(network, rewarded, unit-2, coins, 1 USD)"}));
}

TEST(Social, InitRunsItsCallbackAndActivationIsRecorded) {
    DesktopSocial sdk;
    int ready = 0;
    EXPECT_FALSE(sdk.IsInitialized());
    sdk.Init([&] { ++ready; });
    // The count is already 1 when Init returns, so the callback ran inside the call and needed no
    // dispatch.
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(sdk.IsInitialized());
    sdk.ActivateApp();
    EXPECT_EQ(sdk.Calls(), (Lines{"Init", "ActivateApp"}));
}

TEST(AdvertisingId, AnswersArriveOnlyAtDispatch) {
    struct Case {
        std::optional<std::string> identifier;
        bool trackingEnabled;
    };
    // The second case has no identifier, and its answer must then carry an error text; with an
    // identifier the error is empty.
    const Case cases[] = {{"38400000-8cf0-11bd-b23e-10b96e40000d", true}, {std::nullopt, false}};
    for (const Case& c : cases) {
        DesktopAdvertisingId source(c.identifier, c.trackingEnabled);
        SetAdvertisingIdSource(&source);
        // The callbacks hold this vector by reference, so it has to live until the second dispatch
        // has delivered the repeated request.
        std::vector<AdvertisingIdAnswer> answers;
        GetAdvertisingIdSource().RequestAdvertisingIdentifierAsync([&](const AdvertisingIdAnswer& a) {
            answers.push_back(a);
            // Asked again from inside the callback: answered by the next dispatch, not this one.
            if (answers.size() == 1) {
                GetAdvertisingIdSource().RequestAdvertisingIdentifierAsync(
                    [&](const AdvertisingIdAnswer& again) { answers.push_back(again); });
            }
        });
        EXPECT_TRUE(answers.empty());
        DispatchCallbacks();
        // ASSERT rather than EXPECT, because the next lines index the first answer.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].identifier, c.identifier);
        EXPECT_EQ(answers[0].trackingEnabled, c.trackingEnabled);
        EXPECT_EQ(answers[0].error.empty(), c.identifier.has_value());
        DispatchCallbacks();
        EXPECT_EQ(answers.size(), 2u);
        EXPECT_EQ(source.Requests(), 2);
        // The source is local to this pass of the loop, so it is uninstalled before it is
        // destroyed.
        SetAdvertisingIdSource(nullptr);
    }
}

TEST(SdkRegistry, InstalledImplementationIsUsedUntilReset) {
    DesktopHaptics mine;
    // Taken before anything is installed, so that the reset can be shown to bring back the very
    // same object.
    Haptics& fallback = GetHaptics();
    SetHaptics(&mine);
    GetHaptics().LightImpact();
    GetHaptics().LightImpact();
    EXPECT_EQ(mine.LightImpacts(), 2);
    SetHaptics(nullptr);
    EXPECT_EQ(&GetHaptics(), &fallback);
    // This call goes to the default object, so the count in mine has to stay at 2.
    GetHaptics().LightImpact();
    EXPECT_EQ(mine.LightImpacts(), 2);

    DesktopAnalytics analytics;
    SetAnalytics(&analytics);
    GetAnalytics().DesignEvent("finish_game");
    SetAnalytics(nullptr);
    EXPECT_NE(&GetAnalytics(), &analytics);
    EXPECT_EQ(analytics.Calls(), (Lines{"DesignEvent(finish_game)"}));
}

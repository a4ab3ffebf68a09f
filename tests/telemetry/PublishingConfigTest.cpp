/*
 * Checks the publishing settings: that the shipped settings file loads with the expected entries,
 * that a configuration built in code has the right defaults, and that damaged settings are refused
 * with one precise log message. The tests on valid settings start from LoadSettings, which parses
 * the real file. The refusal tests take the same file's text, damage one thing in it and pass the
 * result to LoadFromText, so a changed settings file can break them too. Entries are addressed by
 * position, and the enum, the name table and the file's list must therefore keep the same order.
 */
#include "telemetry/KovPublishingConfig.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

using telemetry::KovPublishingConfig;
using Property = KovPublishingConfig::PropertiesEnum;

namespace {

const std::string kSettingsPath =
    std::string(RACE_SOURCE_DIR) + "/content/" + KovPublishingConfig::kSettingsFileName;

// Gives the raw text, for tests that damage it before loading. A file that cannot be opened yields
// empty text, which the callers' parse or search then trips over.
std::string SettingsText() {
    std::ifstream in(kSettingsPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ASSERT macros work only in functions returning void, so a failed load is recorded with
// ADD_FAILURE and an empty configuration is returned. The calling test goes on with it, and a
// GetSetting there can throw.
KovPublishingConfig LoadSettings() {
    std::optional<KovPublishingConfig> config = KovPublishingConfig::LoadFromFile(kSettingsPath);
    if (!config) {
        ADD_FAILURE() << "the settings file does not load";
        return {};
    }
    return *config;
}

// Indexed by the enum's numeric value, from AppName at 0 to IOSSigningTeamID at 22. It is written
// out separately from the code under test, so that a renamed or reordered entry shows up as a
// mismatch.
const char* const kNames[] = {
    "AppName",          "PrototypeCode",     "IOSBundleID",     "IOSAppID",       "AndroidPackageName",
    "Developer",        "Designer",          "DateStarted",     "PrototypeKey",   "SocialAppID",
    "SocialPageID",     "InstagramID",       "CampaignID",      "AdsetID",        "AttributionDevKey",
    "EndPointDev",      "EndPointProd",      "IOSXAppKey",      "AndroidXAppKey", "Release",
    "PrototypeDBSheet", "LatestBuildNumber", "IOSSigningTeamID"};

} // namespace

TEST(PublishingConfig, SettingsFileHoldsTheTwentyThreeEntriesInOrder) {
    const KovPublishingConfig config = LoadSettings();
    // Fatal on purpose: the loop below indexes the list up to kPropertyCount.
    ASSERT_EQ(config.ListProperties().size(), KovPublishingConfig::kPropertyCount);
    KovPublishingConfig fresh;
    fresh.CreatePropertyList();
    for (std::size_t i = 0; i < KovPublishingConfig::kPropertyCount; ++i) {
        EXPECT_STREQ(KovPublishingConfig::PropertyName(static_cast<Property>(i)), kNames[i]);
        // Help texts in the file are compared with those made in code, and only where the code has
        // one.
        const std::string& tooltip = fresh.ListProperties()[i].Tooltip;
        if (!tooltip.empty()) {
            EXPECT_EQ(config.ListProperties()[i].Tooltip, tooltip) << kNames[i];
        }
    }
    const std::pair<Property, const char*> plain[] = {
        {Property::PrototypeKey, "demo_prototype_app"},
        {Property::Developer, "Unowned"},
        {Property::Designer, "Unowned"},
        {Property::Release, "true"},
        {Property::LatestBuildNumber, "00"},
        {Property::AppName, ""},
    };
    for (const auto& [property, value] : plain) {
        EXPECT_EQ(config.GetSetting(property), value) << KovPublishingConfig::PropertyName(property);
    }
    // Keys are checked by their form alone. regex_match needs the whole text to fit, so {22} means
    // exactly 22 characters, and a failure prints the entry's name but not its value.
    const std::pair<Property, const char*> shapes[] = {
        {Property::AttributionDevKey, "[A-Za-z0-9]{22}"},
        {Property::IOSXAppKey, "[A-Za-z0-9]{64}"},
        {Property::AndroidXAppKey, "[A-Za-z0-9]{64}"},
        {Property::IOSSigningTeamID, "[A-Z0-9]{10}"},
    };
    for (const auto& [property, pattern] : shapes) {
        EXPECT_TRUE(std::regex_match(config.GetSetting(property), std::regex(pattern)))
            << KovPublishingConfig::PropertyName(property);
    }
    EXPECT_EQ(config.XAppKey(), config.GetSetting(Property::AndroidXAppKey));
    // The Release entry was just found to read "true", yet this is false: on loading, the flag is
    // not taken from that entry.
    EXPECT_FALSE(config.IsRelease());
}

// The argument selects the address: false for development, true for production. Event addresses
// are the two list entries themselves, while the ping addresses are held outside the list. In the
// production pattern [^/]+ takes in the host and a port, so the path must be exactly /ev or /ping.
TEST(PublishingConfig, EndpointsForDevelopmentAreLocalAndForProductionHttps) {
    const KovPublishingConfig config = LoadSettings();
    EXPECT_TRUE(
        std::regex_match(config.GetEventEndpoint(false), std::regex(R"(http://127\.0\.0\.1:[0-9]+/ev)")));
    EXPECT_TRUE(std::regex_match(config.GetEventEndpoint(true), std::regex(R"(https://[^/]+/ev)")));
    EXPECT_EQ(config.GetEventEndpoint(false), config.GetSetting(Property::EndPointDev));
    EXPECT_EQ(config.GetEventEndpoint(true), config.GetSetting(Property::EndPointProd));
    EXPECT_TRUE(std::regex_match(config.GetSessionPingEndpoint(false),
                                 std::regex(R"(http://127\.0\.0\.1:[0-9]+/ping)")));
    EXPECT_TRUE(std::regex_match(config.GetSessionPingEndpoint(true), std::regex(R"(https://[^/]+/ping)")));
    EXPECT_EQ(config.SessionPingAppKey(), "plays_kitestudio");
    EXPECT_EQ(config.SdkPlatform(), "cpp");
}

TEST(PublishingConfig, IsReleaseWritesTheReleaseEntry) {
    KovPublishingConfig config = LoadSettings();
    // The loaded flag is false already, yet the entry must change from "true" to "False". So the
    // setter has to write the entry even when the flag stays the same.
    config.SetIsRelease(false);
    EXPECT_FALSE(config.IsRelease());
    // The setter writes the words with a capital, unlike the lower-case "true" of the file and of
    // the defaults.
    EXPECT_EQ(config.GetSetting(Property::Release), "False");
    config.SetIsRelease(true);
    EXPECT_TRUE(config.IsRelease());
    EXPECT_EQ(config.GetSetting(Property::Release), "True");
}

TEST(PublishingConfig, NewConfigurationHoldsThePlainDefaultsButNoKeyOrEndpoint) {
    // Until CreatePropertyList runs there are no entries: HasSetting is false and GetSetting
    // throws instead of returning empty text.
    KovPublishingConfig config;
    EXPECT_FALSE(config.HasSetting(Property::PrototypeKey));
    EXPECT_THROW(config.GetSetting(Property::PrototypeKey), std::out_of_range);
    config.CreatePropertyList();
    ASSERT_EQ(config.ListProperties().size(), 23u);
    // Position 19 is Release in the enum's order.
    EXPECT_EQ(config.ListProperties()[19].Tooltip, "Is release ?");
    EXPECT_EQ(config.GetSetting(Property::Release), "true");
    EXPECT_EQ(config.GetSetting(Property::PrototypeKey), "demo_prototype_app");
    for (const auto& entry : config.ListProperties()) {
        EXPECT_FALSE(entry.Tooltip.empty()) << "every entry has its help text";
    }
    // For these three the default value is the same text as the help text.
    for (Property p : {Property::IOSBundleID, Property::PrototypeDBSheet, Property::IOSSigningTeamID}) {
        EXPECT_EQ(config.GetSetting(p), config.ListProperties()[static_cast<std::size_t>(p)].Tooltip)
            << KovPublishingConfig::PropertyName(p);
    }
    // Keys and endpoints never come from code.
    for (Property p : {Property::AttributionDevKey, Property::EndPointDev, Property::EndPointProd,
                       Property::IOSXAppKey, Property::AndroidXAppKey}) {
        // The entries exist but are empty, so GetSetting returns empty text here and does not
        // throw as it did before the list was made.
        EXPECT_EQ(config.GetSetting(p), "") << KovPublishingConfig::PropertyName(p);
    }
    // 23 is one past the last entry, 22.
    EXPECT_THROW(KovPublishingConfig::PropertyName(static_cast<Property>(23)), std::out_of_range);
}

// The valid form of an address, as the refusals state it.
#define ADDRESS_FORM " (host name or IP address, optional port 1 to 65535)"
TEST(PublishingConfig, MalformedSettingsAreRefusedWithPlaceAndProblem) {
    using Edit = std::function<void(nlohmann::ordered_json&)>;
    // One damaging change to otherwise valid settings, and the refusal it must cause. The change
    // gets the parsed document by reference and edits it in place.
    struct Case {
        Edit edit;
        std::string expected; // "<place>: <problem>"
    };
    // Positions follow the enum: 4 is AndroidPackageName, 8 PrototypeKey, 15 EndPointDev and 16
    // EndPointProd. A wrong name is quoted only when it is one of the known ones, as with
    // "PrototypeCode"; anything else becomes "another text", since a key may have been pasted
    // there. The development address may be http or https, the production one https only. Swapping
    // the first two entries misplaces both, but only properties[0] is reported.
    const Case cases[] = {
        {[](auto& j) { j["properties"].erase(22); }, "properties: has 22 entries; 23 are needed"},
        {[](auto& j) { std::swap(j["properties"][0], j["properties"][1]); },
         "properties[0].name: expected \"AppName\", found \"PrototypeCode\" (the entries must keep their "
         "order)"},
        {[](auto& j) { j["properties"][8]["name"] = "Zq0UeBx5DfNr4KkAz9RzVs"; },
         "properties[8].name: expected \"PrototypeKey\", found another text (the entries must keep their "
         "order)"},
        {[](auto& j) { j["properties"][8]["value"] = 3; }, "properties[8].value: must be a text"},
        {[](auto& j) { j["properties"][4].erase("tooltip"); }, "properties[4].tooltip: is missing"},
        {[](auto& j) { j["extra"] = 1; }, "extra: is not a setting of this file"},
        {[](auto& j) { j["isRelease"] = "yes"; }, "isRelease: must be true or false"},
        {[](auto& j) { j["properties"] = nlohmann::ordered_json::object(); }, "properties: must be a list"},
        {[](auto& j) { j["properties"][16]["value"] = "http://events.example/ev"; },
         "properties[16].value: must be an https address (host name or IP address, optional port 1 to 65535) "
         "whose path is /ev"},
        {[](auto& j) { j["properties"][15]["value"] = "http://127.0.0.1:8787/events"; },
         "properties[15].value: must be an http or https address (host name or IP address, optional port 1 "
         "to 65535) whose path is /ev"},
        // Addresses that do not parse (issue 17): a port out of range or not a number, no host, a
        // host with characters no host name has, an unclosed IPv6 bracket.
        {[](auto& j) { j["properties"][15]["value"] = "http://127.0.0.1:99999/ev"; },
         "properties[15].value: must be an http or https address" ADDRESS_FORM " whose path is /ev"},
        {[](auto& j) { j["properties"][15]["value"] = "http://127.0.0.1:port/ev"; },
         "properties[15].value: must be an http or https address" ADDRESS_FORM " whose path is /ev"},
        {[](auto& j) { j["properties"][15]["value"] = "http://:8787/ev"; },
         "properties[15].value: must be an http or https address" ADDRESS_FORM " whose path is /ev"},
        {[](auto& j) { j["properties"][16]["value"] = "https://events..example/ev"; },
         "properties[16].value: must be an https address" ADDRESS_FORM " whose path is /ev"},
        {[](auto& j) { j["properties"][16]["value"] = "https://ev\u00e9nts.example/ev"; },
         "properties[16].value: must be an https address" ADDRESS_FORM " whose path is /ev"},
        {[](auto& j) { j["sessionPing"]["endPointDev"] = "http://[::1/ping"; },
         "sessionPing.endPointDev: must be an http or https address" ADDRESS_FORM " whose path is /ping"},
        {[](auto& j) { j["sessionPing"]["endPointDev"] = "http://localhost:/ping"; },
         "sessionPing.endPointDev: must be an http or https address" ADDRESS_FORM " whose path is /ping"},
        {[](auto& j) { j["sessionPing"].erase("appKey"); }, "sessionPing.appKey: is missing"},
        {[](auto& j) { j["sessionPing"]["endPointProd"] = "https://sessions.example/ev"; },
         "sessionPing.endPointProd: must be an https address (host name or IP address, optional port 1 to "
         "65535) whose path is /ping"},
        {[](auto& j) { j["sessionPing"]["sdkPlatform"] = "C++"; },
         "sessionPing.sdkPlatform: must be a lower-case word"},
    };
    // The ordered type keeps object members in the file's order when the document is written out
    // again; the plain json type would sort them by name.
    const nlohmann::ordered_json valid = nlohmann::ordered_json::parse(SettingsText());
    // Entry 18 is AndroidXAppKey. Its value is present in every edited document, and no refusal
    // may repeat it.
    const std::string secret = valid["properties"][18]["value"].get<std::string>();
    for (const Case& c : cases) {
        // A new copy for each case, so that one change does not carry over into the next.
        nlohmann::ordered_json edited = valid;
        c.edit(edited);
        engine::ScopedLogCapture log;
        EXPECT_FALSE(KovPublishingConfig::LoadFromText(edited.dump(2), "publishing.json")) << c.expected;
        // Exactly one message per refusal, even if several things are wrong. The check is fatal
        // because Entries()[0] is read next.
        ASSERT_EQ(log->Entries().size(), 1u) << c.expected;
        EXPECT_EQ(log->Entries()[0].level, engine::LogLevel::Error);
        EXPECT_EQ(log->Entries()[0].message, "[PublishingConfig] publishing.json: " + c.expected);
        EXPECT_FALSE(log->Contains(secret));
    }
}
#undef ADDRESS_FORM

// Issue 17: a number beyond a double's range aborted the game (an exception of the parser).
TEST(PublishingConfig, ANumberTooLargeIsRefusedWithItsLineAndColumn) {
    std::string text = SettingsText();
    // Must match the file's text to the space. The check below stops the test if it does not,
    // since replace would throw on a position that was not found.
    const std::string flag = "\"isRelease\": false";
    ASSERT_NE(text.find(flag), std::string::npos);
    // The largest double is about 1.8e308, so 1e309 is already beyond it. The 400 sevens show that
    // a long whole number without an exponent is refused in the same way.
    for (const std::string& number :
         std::vector<std::string>{"1e999", "1e309", "-1e400", std::string(400, '7')}) {
        std::string edited = text;
        edited.replace(edited.find(flag), flag.size(), "\"isRelease\": " + number);
        engine::ScopedLogCapture log;
        EXPECT_FALSE(KovPublishingConfig::LoadFromText(edited, "publishing.json")) << number;
        ASSERT_EQ(log->Entries().size(), 1u) << number;
        // The message must start as given, but text may follow "is too large". Had the number been
        // read, the complaint would be that isRelease must be true or false.
        EXPECT_TRUE(std::regex_search(
            log->Entries()[0].message,
            std::regex(
                R"(^\[PublishingConfig\] publishing\.json: line [0-9]+, column [0-9]+: the number .* is too large)")))
            << log->Entries()[0].message;
    }
}

TEST(PublishingConfig, TextThatIsNotJsonIsRefusedWithItsLineAndColumn) {
    const std::string text = SettingsText();
    // Serves to find the place to cut. The cut keeps the first five characters of the value, so
    // the text ends inside an open string.
    const std::string secret = "Zq0UeBx5DfNr4KkAz9RzVs";
    // Cut inside the attribution key's value: the parser stops at the end, on line 18.
    const std::string cut = text.substr(0, text.find(secret) + 5);
    engine::ScopedLogCapture log;
    EXPECT_FALSE(KovPublishingConfig::LoadFromText(cut, "publishing.json"));
    ASSERT_EQ(log->Entries().size(), 1u);
    // The line number is tied to the file's layout: adding or removing a line above the
    // attribution key's entry changes it. The column is left open.
    EXPECT_TRUE(std::regex_search(
        log->Entries()[0].message,
        std::regex(R"(^\[PublishingConfig\] publishing\.json: line 18, column [0-9]+: .+)")))
        << log->Entries()[0].message;
    // The JSON library's own syntax errors quote what was read last, which here would be the start
    // of the key. The logged message must therefore leave that part out.
    EXPECT_FALSE(log->Contains(secret.substr(0, 5))) << "the text read last is not repeated";

    // The same capture is still running and already holds the earlier message, so this one is
    // looked for by its text and not by position.
    EXPECT_FALSE(KovPublishingConfig::LoadFromFile("/nonexistent/publishing.json"));
    EXPECT_TRUE(log->Contains("[PublishingConfig] /nonexistent/publishing.json: file: cannot be opened"));
}

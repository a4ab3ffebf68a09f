/*
 * Checks how the telemetry kit learns who and where it runs: the stored installation identifier,
 * the device's model and country, file path pieces and the tracking permission calls. The
 * identifier tests share the fixture's main key-value store, write a value under one key, ask a
 * new provider for the identifier, then reopen the store's file to see what was really written.
 * The locale test swaps environment variables for each case and puts them back before the next.
 * The last two tests need no engine world, so they are plain tests without the fixture.
 */
#include "TelemetryFixture.h"

#include "telemetry/AppTrackingTransparency.h"
#include "telemetry/DeviceManager.h"
#include "telemetry/DirectoryUtility.h"
#include "telemetry/InstallationIdProvider.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <optional>
#include <regex>

using namespace telemetrytest;
using telemetry::InstallationIdProvider;

namespace {

using IdentifiersTest = TelemetryFixture;

// Sets environment variables for its lifetime (absent: unset), then puts them back.
class ScopedEnvironment {
public:
    // Names must differ within one list. Old values go back in listed order, so a name given twice
    // would end with the value its first mention had set.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // The old text is copied before Set runs, because setenv may invalidate the pointer
            // getenv returned.
            _saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            Set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : _saved) {
            Set(name.c_str(), value);
        }
    }

private:
    static void Set(const char* name, const std::optional<std::string>& value) {
        // An empty optional removes the variable, which is not the same as setting it to empty
        // text. The final 1 lets setenv overwrite an existing value.
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

} // namespace

TEST_F(IdentifiersTest, InstallationIdentifierIsMadeOnceAndKeptOnDisk) {
    // The fixed 4 opening the third group is the UUID version, and the fourth group must open with
    // 8, 9, a or b, the standard variant. Only lower-case digits match.
    const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    engine::KeyValueStore& store = engine::KeyValueStore::Main();
    // Relies on the fixture opening the store in a newly emptied folder; with an identifier
    // already there, the test would not show one being made.
    ASSERT_FALSE(store.HasKey("installation_id"));
    const std::string first = InstallationIdProvider().GetInstallationId();
    EXPECT_TRUE(std::regex_match(first, uuid4)) << first;
    EXPECT_EQ(InstallationIdProvider().GetInstallationId(), first)
        << "every provider of the installation agrees";
    // What the next start reads: it was handed to the store's writer at once, and is on disk once
    // the writer is through.
    EXPECT_FALSE(store.HasPendingChanges());
    ASSERT_TRUE(store.Flush());
    // A second store object reads the file itself, so the check cannot be met from the main
    // store's memory.
    engine::KeyValueStore reopened;
    ASSERT_TRUE(reopened.Open(store.Path()));
    EXPECT_EQ(reopened.GetString("installation_id"), first);

    // An empty stored text counts as no identifier: a new one is made, and it differs from the
    // first.
    store.SetString("installation_id", "");
    const std::string replaced = InstallationIdProvider().GetInstallationId();
    EXPECT_TRUE(std::regex_match(replaced, uuid4));
    EXPECT_NE(replaced, first);
    EXPECT_NE(InstallationIdProvider::NewUuid(), InstallationIdProvider::NewUuid());
}

TEST_F(IdentifiersTest, AStoredIdentifierNotOfTheUuidFormIsLoggedAndReplaced) {
    const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string good = "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35";
    struct Case {
        const char* what;
        std::string stored;
    };
    // Four of these have the right length of 36 characters (upper case, not hexadecimal, hyphens
    // misplaced, line break), so a length check alone would let them through. Each case overwrites
    // the replacement left by the one before.
    const Case cases[] = {
        {"five megabytes", std::string(5u << 20, 'a')},
        {"upper case", "6F1C2A9E-3B7D-4E8A-9C0F-2D4B6A8E1F35"},
        {"in braces", "{" + good + "}"},
        {"one digit short", good.substr(1)},
        {"not hexadecimal", "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f3g"},
        {"hyphens misplaced", "6f1c2a9e3-b7d-4e8a-9c0f-2d4b6a8e1f35"},
        {"a line break inside", "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f\n5"},
    };
    engine::KeyValueStore& store = engine::KeyValueStore::Main();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.SetString("installation_id", c.stored);
        // Made anew in each round, so the counts below cover this case alone.
        engine::ScopedLogCapture log;
        const std::string id = InstallationIdProvider().GetInstallationId();
        // The printed text is cut to 64 characters so that a failure of the first case does not
        // print megabytes.
        EXPECT_TRUE(std::regex_match(id, uuid4)) << id.substr(0, 64);
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "is not a UUID"), 1);
        // Looks for the first 16 characters only, which also catches a log line that quotes a
        // shortened form of the stored text.
        EXPECT_EQ(log->Count(c.stored.substr(0, 16)), 0) << "the stored text is not logged";
        EXPECT_FALSE(store.HasPendingChanges()) << "handed to the store's writer at once";
        ASSERT_TRUE(store.Flush());
        engine::KeyValueStore reopened;
        ASSERT_TRUE(reopened.Open(store.Path()));
        EXPECT_EQ(reopened.GetString("installation_id"), id) << "the replacement is on disk";
    }
    // The counterpart of the cases above: a well-formed identifier is returned unchanged and
    // without a warning.
    store.SetString("installation_id", good);
    engine::ScopedLogCapture log;
    EXPECT_EQ(InstallationIdProvider().GetInstallationId(), good);
    EXPECT_EQ(log->Count("is not a UUID"), 0);
}

TEST_F(IdentifiersTest, CountryComesFromTheDefaultLocaleUpperCased) {
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        const char* country;
    };
    // The country is what follows the underscore, up to a dot or an at sign: "de_AT@euro" gives AT
    // although LANG names FR. A locale without an underscore, such as "C" or "en", gives empty
    // text, as does no locale at all.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "fr_fr.UTF-8", "FR"},
        {"de_AT@euro", std::nullopt, "fr_FR.UTF-8", "AT"}, // LC_ALL first
        {std::nullopt, "pt_BR", "en_US.UTF-8", "BR"},
        {std::nullopt, std::nullopt, "C", ""},
        {std::nullopt, std::nullopt, "en", ""},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // All three variables are set or removed in every case, so the locale of the machine
        // running the test cannot leak in.
        ScopedEnvironment env{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
        EXPECT_EQ(telemetry::DeviceModule::GetLocaleCode(), c.country) << c.lang.value_or("(none)");
    }
    // LC_ALL alone is enough here, since it wins over the other two.
    ScopedEnvironment env{{"LC_ALL", "it_IT"}};
    engine::Application::SetDeviceModel("Pixel 7");
    const std::unique_ptr<telemetry::DeviceManager> device = telemetry::DeviceModule().ProvideDeviceManager();
    EXPECT_EQ(device->GetDeviceType(), "Pixel 7");
    EXPECT_EQ(device->GetDeviceCountry(), "IT");
    EXPECT_EQ(device->GetDeviceTarget(), telemetry::DeviceTarget::Android);
    EXPECT_EQ(device->GetRuntimeType(), telemetry::RuntimeType::Android);
    EXPECT_FALSE(device->IsEditor() || device->IsIpad() || device->IsIphoneWithNotch() ||
                 device->IsDevelopmentBuild());
    // The model is static state that outlives this test, so another value is set for the tests
    // that follow.
    engine::Application::SetDeviceModel("Desktop");
}

// Index 0 is the last element, and the flag decides whether its extension stays. The name is cut
// at its first dot, so "level.03.prefab" becomes "level". With three elements, 2 is the highest
// valid index; 3 and negative ones throw.
TEST(DirectoryUtility, PathElementsCountFromTheEnd) {
    using telemetry::DirectoryUtility;
    EXPECT_EQ(DirectoryUtility::GetPathElement("Assets/Levels/level_03.prefab", 0, false), "level_03");
    EXPECT_EQ(DirectoryUtility::GetPathElement("Assets/Levels/level_03.prefab", 0, true), "level_03.prefab");
    EXPECT_EQ(DirectoryUtility::GetPathElement("Assets/Levels/level.03.prefab", 0, false), "level");
    EXPECT_EQ(DirectoryUtility::GetPathElement("Assets/Levels/level_03.prefab", 1, false), "Levels");
    EXPECT_EQ(DirectoryUtility::GetPathElement("Assets/Levels/level_03.prefab", 2, false), "Assets");
    EXPECT_THROW(DirectoryUtility::GetPathElement("Assets/Levels/level_03.prefab", 3, false),
                 std::out_of_range);
    EXPECT_THROW(DirectoryUtility::GetPathElement("a/b", -1, false), std::out_of_range);
}

TEST(AppTrackingTransparency, NothingHappensHereButAStoredCallbackIsCalledOnce) {
    using ATT = telemetry::AppTrackingTransparency;
    EXPECT_FALSE(ATT::ShouldWaitForATTAuthorization());
    EXPECT_FALSE(ATT::IsOsVersionAtLeast(14, 5));
    bool sent = false;
    // Neither of the two callbacks passed in may run during the request.
    ATT::RequestAppTransparencyTracking([&] { sent = true; }, [&](ATT::AuthorizationStatus) { sent = true; });
    EXPECT_FALSE(sent);
    std::vector<ATT::AuthorizationStatus> reported;
    // The callback holds a reference to the local vector, so it must be used up before the test
    // ends. The first report does that, and the 2 reported next reaches nobody.
    ATT::SetRequestCompleteCallback([&](ATT::AuthorizationStatus s) { reported.push_back(s); });
    ATT::ATTrequestCallback(3);
    ATT::ATTrequestCallback(2); // cleared after the first
    EXPECT_EQ(reported, std::vector<ATT::AuthorizationStatus>{ATT::AuthorizationStatus::AUTHORIZED});
}

// The game's own headless races against a real collector: racegame, pointed at the collector by a
// copy of the publishing settings, plays three races; the events and pings it sends arrive through
// the kit's real sender and land in the store and in the dashboard's funnel.

#include "collector/Analytics.h"
#include "collector/CollectorFixture.h"
#include "collector/PublishingKeys.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>

using namespace collector_test;

namespace {

TEST(GameRaces, ThreeBotRacesFillTheFunnel) {
    std::string error;
    const auto keys = collector::ReadPublishingKeys(collector::DefaultPublishingPath(), error);
    ASSERT_TRUE(keys) << error;

    TempDir dir;
    auto store = collector::OpenSqliteStore(dir.path() + "/store");
    collector::ServerSettings settings = TestSettings();
    settings.eventAppKeys = keys->eventAppKeys;
    settings.pingAppKey = keys->pingAppKey;
    RunningServer server(*store, settings);

    // The game's settings with the development endpoints moved to this collector's port.
    std::ifstream in(collector::DefaultPublishingPath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string port = std::to_string(server.port());
    text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:8787/"),
                              "http://127.0.0.1:" + port + "/");
    ASSERT_NE(text.find(":" + port + "/ev"), std::string::npos);
    const std::string publishing = dir.path() + "/publishing.json";
    std::ofstream(publishing) << text;

    const std::string command = std::string("'") + RACE_RACEGAME_BINARY +
                                "' --headless --bot terrain --races 3 --publishing '" + publishing +
                                "' --data-dir '" + dir.path() + "/game' > '" + dir.path() + "/game.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "racegame failed; see its log";

    const auto types = store->Select("SELECT DISTINCT event_type FROM events", {});
    std::set<std::string> seen;
    for (const auto& row : types) {
        seen.insert(collector::AsText(row[0]));
    }
    for (const char* expected :
         {"app_ids", "application_start", "current_user_status", "start_level", "end_level"}) {
        EXPECT_TRUE(seen.count(expected)) << expected << " never arrived";
    }
    EXPECT_GE(CountRows(*store, "pings"), 1);
    const auto installations = store->Select("SELECT COUNT(DISTINCT installation_id) FROM events", {});
    EXPECT_EQ(collector::AsInt(installations.at(0).at(0)), 1) << "one game, one installation";
    const auto keysSeen = store->Select("SELECT DISTINCT app_key FROM events WHERE app_key IS NOT NULL", {});
    ASSERT_EQ(keysSeen.size(), 1u);
    EXPECT_EQ(collector::AsText(keysSeen[0][0]), "demo_prototype_app");

    // The bot wins the first levels: each is started and completed by the one installation.
    auto client = server.Client();
    const nlohmann::json funnel = nlohmann::json::parse(client.Get("/api/funnel")->body);
    ASSERT_GE(funnel.size(), 2u) << funnel.dump();
    for (std::size_t level = 0; level < 2; ++level) {
        EXPECT_EQ(funnel[level]["level"], level + 1);
        EXPECT_EQ(funnel[level]["started"], 1);
        EXPECT_EQ(funnel[level]["completed"], 1);
        EXPECT_GT(funnel[level]["median_level_time_s"].get<double>(), 1.0);
    }
}

} // namespace

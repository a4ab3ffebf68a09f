// Saved progress as the game scene reads and writes it: the saved level kept within the range the
// float store counts exactly, and a bot's race reported only once its result is on disk.
#include "RaceFixture.h"

#include "core/data/InfoGamestat.h"

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <sqlite3.h>

namespace {

using racetest::RaceFixture;

const std::string& LevelKey() {
    static const std::string key = "iGamestat_[Gamestat-Std] Level_ValueCurrentPersistent";
    return key;
}

using SavedProgressTest = RaceFixture;

TEST_F(SavedProgressTest, ASavedLevelOutsideTheCountableRangeIsLoggedAndReadAsTheNearestLevel) {
    constexpr int top = CoreGameManager::MaxRealLevel;
    struct Case {
        const char* what;
        float saved;
        int played;
        bool logged;
    };
    const Case cases[] = {
        {"2147483648 (what --level 2147483647 saved)", 2147483648.f, top, true},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 1, true},
        {"negative", -3.f, 1, true},
        {"zero", 0.f, 1, true},
        {"below one", 0.5f, 1, true},
        {"past 2^24", 16777218.f, top, true},
        {"infinite", std::numeric_limits<float>::infinity(), top, true},
        {"the largest countable level", static_cast<float>(top), top, false},
        {"an ordinary level", 7.f, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::KeyValueStore::Main().SetFloat(LevelKey(), c.saved);
        engine::ScopedLogCapture log;
        StartGame();
        EXPECT_EQ(RealLevel(), c.played);
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "[CoreGameManager] the saved level"),
                  c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(
                log->Count("is outside 1 to 16777216: level " + std::to_string(c.played) + " is played"), 1);
        }
        // The next start, from a store that holds only the next case's level.
        if (Options* kept = Options::Instance()) {
            engine::Destroy(kept->GetGameObject());
        }
        engine::Runtime::Instance().ResetWorld();
        scene = &engine::SceneManager::LoadSceneNow(0);
        race = RaceScene{};
        engine::KeyValueStore::Main().DeleteAll();
    }
}

TEST_F(SavedProgressTest, ABotsRaceIsReportedOnlyOnceItsResultIsFlushedToTheStoreFile) {
    StartGame(3);
    RaceSessionSettings settings;
    settings.bot = BotKind::Terrain;
    settings.races = 2;
    RaceSession session(race, settings);
    const std::string path = engine::KeyValueStore::Main().Path();
    std::size_t seen = 0;
    // Done once the last save is handed to the store; its line waits for the disk.
    for (int frame = 0; frame < 60 * 240 && !(session.Done() && seen == session.Reports().size()); ++frame) {
        StepFrames(1);
        session.AfterFrame();
        if (session.SavedReportCount() == seen) {
            continue;
        }
        ASSERT_EQ(session.SavedReportCount(), seen + 1);
        const RaceReport& report = session.Reports()[seen];
        // What the next start would read, were the game killed at this moment.
        engine::KeyValueStore onDisk;
        ASSERT_TRUE(onDisk.Open(path));
        EXPECT_EQ(onDisk.GetFloat(LevelKey(), -1.f),
                  static_cast<float>(report.level + (report.playerWon ? 1 : 0)))
            << "race " << report.race;
        ++seen;
    }
    ASSERT_TRUE(session.Done());
    EXPECT_FALSE(session.Failed()) << session.Error();
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(session.Reports().size(), 2u);
}

// The save of a race's result is handed to the store's writer thread: while another connection
// holds the file's write lock it cannot reach the disk, and the race is not reported, although the
// session is done; once a later flush commits it, it is.
TEST_F(SavedProgressTest, ARaceWhoseSaveCannotReachTheDiskIsNotReported) {
    StartGame(2);
    RaceSessionSettings settings;
    settings.bot = BotKind::Terrain;
    RaceSession session(race, settings);
    engine::KeyValueStore& store = engine::KeyValueStore::Main();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    engine::ScopedLogCapture log;
    for (int frame = 0; frame < 60 * 240 && !session.Done(); ++frame) {
        StepFrames(1);
        session.AfterFrame();
        EXPECT_EQ(session.SavedReportCount(), 0u);
    }
    ASSERT_TRUE(session.Done());
    ASSERT_EQ(session.Reports().size(), 1u);
    // Waits for the writer's attempts, which cannot commit under the lock.
    EXPECT_FALSE(store.Flush());
    EXPECT_GE(log->Count(engine::LogLevel::Error, "[KeyValueStore] Flush of"), 1);
    EXPECT_EQ(session.SavedReportCount(), 0u) << "reported before its save reached the disk";
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(store.Flush()); // as at the game's exit
    EXPECT_EQ(session.SavedReportCount(), 1u);
    const RaceReport& report = session.Reports()[0];
    engine::KeyValueStore onDisk;
    ASSERT_TRUE(onDisk.Open(store.Path()));
    EXPECT_EQ(onDisk.GetFloat(LevelKey(), -1.f),
              static_cast<float>(report.level + (report.playerWon ? 1 : 0)));
}

} // namespace

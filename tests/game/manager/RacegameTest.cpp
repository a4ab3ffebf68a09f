// Whole races through the game executable: racegame --headless with a bot, reading its report
// (one JSON object per race).
#include "RacegameExecutable.h"
#include "engine/audio/AudioClip.h"
#include "engine/net/LocalHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using test::Racegame;

// Starts the built game as a child process and judges it from outside, by its exit status, report
// lines, log and output files. Each test gets an empty folder of its own; Play turns a name and
// flags into a shell command, waits for it to end and parses the report into a Run. Runs that
// share a name share a data folder, so saved progress passes from one to the next, while runs
// going on at the same time need different names. Most tests assert the status and the number of
// races first, because the later checks index into the races.
class RacegameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running side by side apart, and the test name does
        // the same for tests within one process.
        root = fs::path(::testing::TempDir()) / ("racegame_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // A fatal failure in SetUp keeps the test body from running, so a missing executable is
        // reported once and not as a string of failed checks.
        ASSERT_TRUE(fs::exists(Racegame())) << Racegame() << " is missing: build the racegame target";
    }
    void TearDown() override { fs::remove_all(root); }

    struct Run {
        // The raw wait status from std::system, not the exit code: 0 is success, but an exit code
        // of 2 has to be read through WIFEXITED and WEXITSTATUS.
        int status = -1;
        std::vector<Json> races;
        // The lines as they were written, so that two runs can be compared character for
        // character.
        std::string reportText;
    };

    // Runs racegame headless and offline (unless `online`) with its own data folder `name` (kept
    // between runs of the same name) and the given flags.
    Run Play(const std::string& name, const std::string& flags, bool online = false) const {
        const fs::path data = root / name;
        fs::create_directories(data);
        const fs::path report = data / "report.jsonl";
        // The shell splits this string into words, which lets `flags` carry several flags at once.
        // Error output follows standard output into out.txt, where tests look for messages.
        const std::string command = Racegame().string() + " --headless " + (online ? "" : "--offline ") +
                                    "--data-dir " + data.string() + " --report " + report.string() + " " +
                                    flags + " > " + (data / "out.txt").string() + " 2>&1";
        Run run;
        run.status = std::system(command.c_str());
        // When a run stops before writing a report, the stream fails to open, the loop reads
        // nothing and `races` stays empty.
        std::ifstream in(report);
        std::string line;
        while (std::getline(in, line)) {
            run.reportText += line + "\n";
            // A line that is not valid JSON throws here, which fails the test; in a run started by
            // std::async the exception comes out of get().
            run.races.push_back(Json::parse(line));
        }
        return run;
    }

    fs::path root;
};

TEST_F(RacegameTest, TerrainBotWinsEveryLevelFromOneToTenAndEachWinMovesOn) {
    const Run run = Play("terrain", "--bot terrain --level 1 --races 10 --seed 3");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.races.size(), 10u);
    for (size_t i = 0; i < run.races.size(); ++i) {
        const Json& r = run.races[i];
        for (const char* key : {"level", "winner", "player_time", "rival_time", "margin", "switches",
                                "perfect_switches", "coins", "frames"}) {
            EXPECT_TRUE(r.contains(key)) << key;
        }
        // Holds only if each race before this one was won: race index 3 must be at level 4.
        EXPECT_EQ(r["level"], static_cast<int>(i) + 1);
        EXPECT_EQ(r["winner"], "player") << r.dump();
        EXPECT_FALSE(r["timed_out"].get<bool>());
        ASSERT_TRUE(r["player_time"].is_number());
        EXPECT_GT(r["player_time"].get<double>(), 5.0);
        // The rival may have no time; get<double>() would then throw, so the comparison is made
        // only for a number.
        if (r["rival_time"].is_number()) {
            EXPECT_GT(r["rival_time"].get<double>(), r["player_time"].get<double>());
        }
        EXPECT_GT(r["margin"].get<double>(), 0.0);
        EXPECT_GT(r["switches"].get<int>(), 0);
        EXPECT_LE(r["perfect_switches"].get<int>(), r["switches"].get<int>());
        EXPECT_GT(r["frames"].get<int>(), 0);
    }
}

TEST_F(RacegameTest, NoneBotLosesAtLeastEightOfTheTenLevels) {
    // A future from std::async waits for its task when destroyed. A failed assertion below
    // therefore still lets the remaining games end before TearDown deletes their folders.
    std::vector<std::future<Run>> runs;
    for (int level = 1; level <= 10; ++level) {
        // `level` is captured by value because the loop changes it while the threads run. The
        // launch policy makes the ten games run side by side instead of one by one inside get().
        runs.push_back(std::async(std::launch::async, [this, level] {
            return Play("none" + std::to_string(level),
                        "--bot none --cap 90 --level " + std::to_string(level));
        }));
    }
    int losses = 0;
    for (int level = 1; level <= 10; ++level) {
        const Run run = runs[static_cast<size_t>(level - 1)].get();
        ASSERT_EQ(run.status, 0) << "level " << level;
        ASSERT_EQ(run.races.size(), 1u) << "level " << level;
        const Json& r = run.races[0];
        EXPECT_EQ(r["level"], level);
        EXPECT_EQ(r["switches"], 0);
        losses += r["winner"] == "rival" ? 1 : 0;
    }
    EXPECT_GE(losses, 8);
}

TEST_F(RacegameTest, SameSeedGivesTheSameReport) {
    const std::string flags = "--bot random --seed 11 --level 3 --races 2 --cap 60";
    // Two folders, so neither run can read the other's save; equal reports must come from the seed
    // and flags alone.
    auto firstRun = std::async(std::launch::async, [&] { return Play("first", flags); });
    const Run second = Play("second", flags);
    const Run first = firstRun.get();
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(first.races.size(), 2u);
    EXPECT_EQ(first.reportText, second.reportText);
}

TEST_F(RacegameTest, LossReplaysTheLevelAndTheSavedLevelCarriesToTheNextRun) {
    const Run lost = Play("progress", "--bot none --cap 90 --level 4 --races 2");
    ASSERT_EQ(lost.status, 0);
    ASSERT_EQ(lost.races.size(), 2u);
    EXPECT_EQ(lost.races[0]["winner"], "rival");
    EXPECT_EQ(lost.races[0]["level"], 4);
    EXPECT_EQ(lost.races[1]["level"], 4);

    // Without --level the game starts from the save in the folder shared with the lost run. The
    // count of two races below also needs this run to begin its report anew.
    const Run won = Play("progress", "--bot terrain --races 2");
    ASSERT_EQ(won.status, 0);
    ASSERT_EQ(won.races.size(), 2u);
    EXPECT_EQ(won.races[0]["level"], 4); // the saved level, still 4 after the losses
    EXPECT_EQ(won.races[0]["winner"], "player");
    EXPECT_EQ(won.races[1]["level"], 5);
}

TEST_F(RacegameTest, RaceStuckPastTheCapIsALossAndSaysSo) {
    // The none bot never answers the first level's tutorial, which holds the game until a switch.
    const Run run = Play("cap", "--bot none --cap 20 --level 1");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.races.size(), 1u);
    const Json& r = run.races[0];
    EXPECT_TRUE(r["timed_out"].get<bool>());
    EXPECT_EQ(r["winner"], "rival");
    EXPECT_TRUE(r["player_time"].is_null());
    // 20 seconds at 60 frames a second is 1200 frames; the race must end before 1320, two seconds
    // later.
    EXPECT_GE(r["frames"].get<int>(), 20 * 60);
    EXPECT_LT(r["frames"].get<int>(), 22 * 60);
}

TEST_F(RacegameTest, AGameQuittingWithABatchOnTheWireWaitsForItSoThatNoLaunchSendsAnEventTwice) {
    // A slow collector: the first batch of each launch is still unanswered when the run stops at
    // its last frame, a few hundred frames (a fraction of a second) later.
    testsupport::LocalHttpServer collector([](const testsupport::ReceivedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return testsupport::Reply{};
    });
    // The game's publishing settings with both development endpoints on the collector.
    std::ifstream in(fs::path(RACE_SOURCE_DIR) / "content" / "publishing.json");
    std::string settings{std::istreambuf_iterator<char>(in), {}};
    for (const std::string& path : {std::string("/ev"), std::string("/ping")}) {
        const std::string from = "http://127.0.0.1:8787" + path;
        // If the address is not in the settings, find gives npos and replace throws, so the test
        // cannot go on with an endpoint that was never redirected.
        settings.replace(settings.find(from), from.size(), collector.Url(path));
    }
    const fs::path publishing = root / "publishing.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first launch reads it.
    std::ofstream(publishing) << settings;

    // The launches share one data folder, so whatever one leaves stored is there for the next,
    // which could then send it again.
    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const Run run = Play("online", "--frames 600 --publishing " + publishing.string(), true);
        ASSERT_EQ(run.status, 0);
        std::ifstream log(root / "online" / "racegame.log");
        const std::string text{std::istreambuf_iterator<char>(log), {}};
        // The case this test is about did arise: the run quit with a batch out, and got its answer.
        EXPECT_NE(text.find("the game quits: waiting for the answer of the batch on the wire"),
                  std::string::npos);
        EXPECT_EQ(text.find("got no answer before the game quit"), std::string::npos);
        // Removed so that the next launch's searches cannot match lines of this one.
        fs::remove(root / "online" / "racegame.log");
    }
    std::map<std::string, int> seen; // each event by its type, value and time stamp
    for (const testsupport::ReceivedRequest& request : collector.Requests()) {
        if (request.target != "/ev") {
            continue;
        }
        const Json batch = Json::parse(request.body);
        for (const Json& event : batch.at("events")) {
            ++seen[event.at("event_type").get<std::string>() + " " + event.at("value").get<std::string>() +
                   " " + std::to_string(event.at("local_ts_millis").get<int64_t>())];
        }
    }
    // At least four different events per launch, 12 in all; without this the loop below would pass
    // on an empty map.
    EXPECT_GE(seen.size(), 3u * 4u);
    for (const auto& [event, count] : seen) {
        EXPECT_EQ(count, 1) << event;
    }
}

TEST_F(RacegameTest, LevelFlagTakesOneToTheLargestLevelTheSaveCountsExactly) {
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. The others are far too
    // large, below 1, or not written as plain digits.
    for (const char* refused : {"2147483647", "16777217", "99999999999", "0", "-1", "1e3", "nan"}) {
        SCOPED_TRACE(refused);
        const Run run = Play("refused", std::string("--level ") + refused);
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 2);
        std::ifstream out(root / "refused" / "out.txt");
        const std::string text{std::istreambuf_iterator<char>(out), {}};
        EXPECT_NE(
            text.find("--level needs a whole number from 1 to 16777216, got '" + std::string(refused) + "'"),
            std::string::npos)
            << text;
        EXPECT_TRUE(run.races.empty());
    }
    // The top level: a win is a win, and the level stays where the save can still count it.
    const Run top = Play("top", "--bot terrain --level 16777216 --races 2 --seed 3");
    ASSERT_EQ(top.status, 0);
    ASSERT_EQ(top.races.size(), 2u);
    EXPECT_EQ(top.races[0]["level"], 16777216);
    EXPECT_EQ(top.races[0]["winner"], "player") << top.races[0].dump();
    // One level higher would round back to 16777216 in a float, so the win leaves the level where
    // it is.
    EXPECT_EQ(top.races[1]["level"], 16777216);
}

TEST_F(RacegameTest, FrameTimeSetsTheLengthOfEachHeadlessFrame) {
    const Run run = Play("frametime", "--bot terrain --level 2 --frame-time 0.05");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.races.size(), 1u);
    const Json& r = run.races[0];
    ASSERT_TRUE(r["player_time"].is_number());
    const double seconds = r["player_time"].get<double>();
    // 20 frames a second from the touch to the end screen (the finish cinematic takes a few more).
    EXPECT_GT(r["frames"].get<int>(), static_cast<int>(seconds * 20.0));
    EXPECT_LT(r["frames"].get<int>(), static_cast<int>((seconds + 6.0) * 20.0));
}

TEST_F(RacegameTest, BalancePrintsOneRowPerLevel) {
    const fs::path data = root / "balance";
    fs::create_directories(data);
    const fs::path out = data / "out.txt";
    // Built by hand because Play would add --headless and --report.
    const std::string command = Racegame().string() + " --balance --bot human --seeds 1 --data-dir " +
                                data.string() + " > " + out.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::vector<std::string> rows;
    bool header = false;
    while (std::getline(in, line)) {
        header = header || line.find("win rate") != std::string::npos;
        if (line.find("Easy") != std::string::npos || line.find("Medium") != std::string::npos ||
            line.find("Hard") != std::string::npos) {
            rows.push_back(line);
        }
    }
    EXPECT_TRUE(header);
    ASSERT_EQ(rows.size(), 10u);
    // The padding is part of the match: it ties the row to level 1 itself, not to a longer number
    // ending in 1.
    EXPECT_NE(rows[0].find("    1  Easy"), std::string::npos) << rows[0];
    EXPECT_NE(rows[9].find("   10  Hard"), std::string::npos) << rows[9];
    EXPECT_FALSE(fs::exists(data / "store.db")) << "a balance run leaves the player's files alone";
}

TEST_F(RacegameTest, AudioOutWritesTheRacesMixAsAWavFile) {
    const fs::path wav = root / "race.wav";
    const Run run = Play("audio", "--bot terrain --level 6 --audio-out " + wav.string());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.races.size(), 1u);
    const auto clip = engine::AudioClip::LoadWav(wav.string());
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->Channels(), 2);
    // The whole run: start-up, start screen, the race and the end screen, at 60 frames a second.
    const double seconds = clip->Length();
    EXPECT_GT(seconds, run.races[0]["frames"].get<double>() / 60.0);
    EXPECT_LT(seconds, run.races[0]["frames"].get<double>() / 60.0 + 30.0);
    // Heard all along (the music), louder where the effects play.
    const auto& s = clip->Samples();
    // Samples of the two channels alternate, so one second holds twice the frequency: 88200 values
    // at 44100 Hz.
    const size_t second = static_cast<size_t>(clip->Frequency()) * 2;
    int silentSeconds = 0;
    double loudest = 0.0;
    // Skips the first two seconds, and stops before an incomplete last one, so each sum covers
    // exactly `second` values.
    for (size_t from = second * 2; from + second <= s.size(); from += second) {
        double sum = 0.0;
        for (size_t i = from; i < from + second; ++i) {
            sum += static_cast<double>(s[i]) * s[i];
        }
        const double rms = std::sqrt(sum / static_cast<double>(second));
        silentSeconds += rms < 1e-3 ? 1 : 0;
        loudest = std::max(loudest, rms);
    }
    EXPECT_EQ(silentSeconds, 0);
    EXPECT_GT(loudest, 0.05);
}

TEST_F(RacegameTest, AudioOutToAFolderThatDoesNotExistFails) {
    // The short frame limit keeps the run brief even if the path were accepted.
    const Run run = Play("audio_bad", "--bot terrain --level 1 --frames 10 --audio-out /nonexistent/x.wav");
    EXPECT_NE(run.status, 0);
}

} // namespace

// `racegame --trace FILE`: a headless race leaves a trace with the start-up stages, the scene loads,
// every frame's logic, physics and drawing, and the moments a person would look for.
#include "RacegameExecutable.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using test::Racegame;

// Runs the game as a child process with --trace and checks the JSON it leaves, or its exit code
// when the file cannot be written. One pass over the events gathers a count and a first time stamp
// per name; the checks then compare those counts and the order of the race's milestones.
TEST(TraceRunTest, AHeadlessRaceIsTracedFromStartToFinish) {
    const fs::path root = fs::path(::testing::TempDir()) / ("racegame_trace_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path trace = root / "run.json";
    const std::string command = Racegame().string() + " --headless --offline --level 1 --data-dir " +
                                (root / "data").string() + " --trace " + trace.string() + " > " +
                                (root / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(trace);
    const Json events = Json::parse(in).at("traceEvents");
    std::map<std::string, int> count;
    std::map<std::string, double> at;
    bool gameSceneLoaded = false;
    for (const Json& e : events) {
        const std::string name = e.at("name");
        ++count[name];
        // Keeps the first time stamp of a name; later events only raise its count.
        if (!at.count(name)) {
            at[name] = e.value("ts", 0.0);
        }
        // rfind from position 0 tests for a prefix, so whatever follows the scene's name does not
        // matter.
        gameSceneLoaded = gameSceneLoaded || name.rfind("scene load Game", 0) == 0;
    }
    EXPECT_EQ(count["process start"], 1);
    for (int stage = 1; stage <= 6; ++stage) {
        bool found = false;
        for (const auto& [name, n] : count) {
            found = found || name.rfind("start-up stage " + std::to_string(stage), 0) == 0;
        }
        EXPECT_TRUE(found) << "start-up stage " << stage;
    }
    EXPECT_TRUE(gameSceneLoaded);
    EXPECT_GT(count["frame"], 600) << "a race of several seconds at 60 frames a second";
    // Logic and drawing happen once per frame, while physics below need only have run.
    EXPECT_EQ(count["logic"], count["frame"]);
    EXPECT_EQ(count["drawing"], count["frame"]);
    EXPECT_GT(count["physics"], 0);
    // Indexing the map gives 0 for a name never seen, so a missing moment fails here before its
    // time is compared.
    ASSERT_EQ(count["start screen interactive"], 1);
    ASSERT_EQ(count["race started"], 1);
    ASSERT_EQ(count["race finished"], 1);
    EXPECT_LT(at["start screen interactive"], at["race started"]);
    EXPECT_LT(at["race started"], at["race finished"]);
    fs::remove_all(root);
}

TEST(TraceRunTest, AnUnwritableTraceFileStopsTheRunAtOnce) {
    const std::string command =
        Racegame().string() + " --headless --offline --trace /nonexistent-folder/run.json > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // The exit code is meaningful only after a normal exit, so a crash fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace

/*
 * Checks the log sink that writes lines to a file, by writing through it and reading the file
 * back. Lines must be complete after Flush and after the sink is destroyed, and they keep their
 * order under two writers. Each test works on its own file, removed before and after.
 */
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using engine::FileSink;
using engine::LogLevel;

namespace {

std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class FileSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests running at the same time do not share a
        // file.
        path = testing::TempDir() + "/file_sink_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::filesystem::remove(path);
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string path;
};

} // namespace

TEST_F(FileSinkTest, FlushPutsEveryLineInTheFileInOrderWithItsLevel) {
    FileSink sink(path);
    ASSERT_TRUE(sink.IsOpen());
    sink.Write(LogLevel::Info, "first");
    sink.Write(LogLevel::Warning, "second");
    sink.Write(LogLevel::Error, "third");
    sink.Flush();
    EXPECT_EQ(LinesOf(path), (std::vector<std::string>{"I first", "W second", "E third"}));
}

TEST_F(FileSinkTest, LinesStillWaitingAreWrittenWhenTheSinkGoes) {
    {
        // The inner scope destroys the sink without a Flush, so its destructor has to write
        // whatever is still waiting before the file is read.
        FileSink sink(path);
        for (int i = 0; i < 2000; ++i) {
            sink.Write(LogLevel::Info, "line " + std::to_string(i));
        }
    }
    const auto lines = LinesOf(path);
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front(), "I line 0");
    EXPECT_EQ(lines.back(), "I line 1999");
}

TEST_F(FileSinkTest, LinesFromTwoThreadsStayWholeAndEachInItsOrder) {
    {
        FileSink sink(path);
        // The log's own lock serialises writers; the sink is driven the same way here.
        std::mutex logLock;
        auto writer = [&](const char* who) {
            for (int i = 0; i < 500; ++i) {
                std::lock_guard lock(logLock);
                sink.Write(LogLevel::Info, std::string(who) + " " + std::to_string(i));
            }
        };
        std::thread a(writer, "a");
        std::thread b(writer, "b");
        // Both writers must finish before the scope ends, since they use the sink and the lock by
        // reference.
        a.join();
        b.join();
    }
    int nextA = 0;
    int nextB = 0;
    for (const std::string& line : LinesOf(path)) {
        ASSERT_GE(line.size(), 5u) << line;
        const int n = std::stoi(line.substr(4));
        if (line.rfind("I a ", 0) == 0) {
            // The two writers may interleave freely, so each one's numbers are checked against its
            // own counter.
            EXPECT_EQ(n, nextA++);
        } else {
            ASSERT_EQ(line.rfind("I b ", 0), 0u) << line;
            EXPECT_EQ(n, nextB++);
        }
    }
    EXPECT_EQ(nextA, 500);
    EXPECT_EQ(nextB, 500);
}

TEST_F(FileSinkTest, AFileThatCannotBeOpenedTakesLinesHarmlessly) {
    FileSink sink(testing::TempDir() + "/no/such/folder/x.log");
    EXPECT_FALSE(sink.IsOpen());
    // Nothing is compared after this; the test passes if both calls return normally.
    sink.Write(LogLevel::Error, "nowhere to go");
    sink.Flush();
}

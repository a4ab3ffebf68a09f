/*
 * Drives FileSink on real files in gtest's temporary folder and checks what is left on disk. A
 * test writes through the sink, makes the lines visible with Flush or by letting the sink's scope
 * end, and then reads the files back. The rotation tests also read the numbered files beside the
 * log, where .1 is the newest rotated one and higher numbers are older.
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

// getline drops the newline, and a file that cannot be opened gives an empty list, so a missing
// log shows up as a failed comparison.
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
        path = testing::TempDir() + "/file_sink_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // A log left by an earlier run would be kept by the sink as old content and change the
        // result.
        std::filesystem::remove(path);
    }
    void TearDown() override {
        std::filesystem::remove(path);
        // The tests keep at most 3 rotated files, so going up to 4 also clears one file too many.
        for (int k = 1; k <= 4; ++k) {
            std::filesystem::remove(path + "." + std::to_string(k));
        }
    }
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
        // There is no Flush here: the end of the block destroys the sink, which must have written
        // all 2000 lines by then.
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
        // The lock is taken for each line, so the two threads may interleave in any way; only each
        // thread's own numbering is checked.
        auto writer = [&](const char* who) {
            for (int i = 0; i < 500; ++i) {
                std::lock_guard lock(logLock);
                sink.Write(LogLevel::Info, std::string(who) + " " + std::to_string(i));
            }
        };
        std::thread a(writer, "a");
        std::thread b(writer, "b");
        a.join();
        b.join();
    }
    int nextA = 0;
    int nextB = 0;
    for (const std::string& line : LinesOf(path)) {
        ASSERT_GE(line.size(), 5u) << line;
        const int n = std::stoi(line.substr(4));
        if (line.rfind("I a ", 0) == 0) {
            EXPECT_EQ(n, nextA++);
        } else {
            ASSERT_EQ(line.rfind("I b ", 0), 0u) << line;
            EXPECT_EQ(n, nextB++);
        }
    }
    EXPECT_EQ(nextA, 500);
    EXPECT_EQ(nextB, 500);
}

TEST_F(FileSinkTest, AFullFileIsRotatedKeepingTheNewestLinesWholeInAFewFiles) {
    constexpr std::size_t kMax = 1000;
    {
        // With level and newline the 200 lines come to 6690 bytes, more than three files of 1000
        // can hold, so the oldest must go.
        FileSink sink(path, kMax, 2);
        // Written in small batches and in one large one: either way no file passes the size.
        for (int i = 0; i < 200; ++i) {
            sink.Write(LogLevel::Info, "line " + std::to_string(i) + " of the game's long log");
            if (i < 100) {
                sink.Flush();
            }
        }
    }
    ASSERT_TRUE(std::filesystem::exists(path + ".2"));
    EXPECT_FALSE(std::filesystem::exists(path + ".3")) << "only the kept files stay";
    std::vector<std::string> all;
    for (const std::string& file : {path + ".2", path + ".1", path}) {
        EXPECT_LE(std::filesystem::file_size(file), kMax) << file;
        EXPECT_GT(std::filesystem::file_size(file), kMax / 2) << file;
        for (std::string& line : LinesOf(file)) {
            all.push_back(std::move(line));
        }
    }
    // Oldest to newest across the files, with nothing split or missing since the oldest kept.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "I line 199 of the game's long log");
    const int first = std::stoi(all.front().substr(7));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i],
                  "I line " + std::to_string(first + static_cast<int>(i)) + " of the game's long log");
    }
}

TEST_F(FileSinkTest, AnOldLogAlreadyPastTheSizeIsRotatedAtTheFirstLine) {
    // The temporary stream closes at the end of the statement, so all 5001 bytes are on disk
    // before the sink opens the file.
    std::ofstream(path) << std::string(5000, 'x') << "\n";
    {
        FileSink sink(path, 1000, 3);
        sink.Write(LogLevel::Info, "new start");
    }
    EXPECT_EQ(LinesOf(path), std::vector<std::string>{"I new start"});
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 5001u);
    // A line longer than a whole file still gets written, in a file of its own.
    {
        FileSink sink(path, 10, 3);
        sink.Write(LogLevel::Info, "a line longer than ten bytes");
        sink.Write(LogLevel::Info, "another");
    }
    EXPECT_EQ(LinesOf(path), std::vector<std::string>{"I another"});
    EXPECT_EQ(LinesOf(path + ".1"), std::vector<std::string>{"I a line longer than ten bytes"});
    EXPECT_EQ(LinesOf(path + ".2"), std::vector<std::string>{"I new start"});
}

TEST_F(FileSinkTest, AFileThatCannotBeOpenedTakesLinesHarmlessly) {
    // The missing parent folders are not created; Write and Flush then only have to return.
    FileSink sink(testing::TempDir() + "/no/such/folder/x.log");
    EXPECT_FALSE(sink.IsOpen());
    sink.Write(LogLevel::Error, "nowhere to go");
    sink.Flush();
}

// A process killed while it flushes leaves the last flushed state whole: a child process flushes
// 50 keys set to the same iteration number over and over and is killed with SIGKILL at several
// moments; the file must then open, pass SQLite's integrity check and hold one iteration in every
// key, no older than the last flush the child reported durable. The child either waits for each
// flush (Flush) or hands them to the writer thread and goes on (FlushInBackground), reporting an
// iteration once its ticket says it is on disk.
#include "engine/store/KeyValueStore.h"

#include "StoreTestSupport.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using engine::KeyValueStore;
using engine::LogLevel;
using engine::ScopedLogCapture;

namespace {

constexpr int kKeys = 50;

std::string KeyName(int k) {
    return "key_" + std::to_string(k);
}

// The child's whole life: continue from the iteration in the file, and after each successful flush
// write the iteration number to the pipe. Every third iteration starts with a delete-all, so that
// a kill between the delete and the new rows would show as missing keys.
[[noreturn]] void RunWriter(const std::string& path, int reportFd, bool background) {
    KeyValueStore store;
    if (!store.Open(path)) {
        _exit(2);
    }
    auto report = [reportFd](int iteration) {
        if (write(reportFd, &iteration, sizeof iteration) != static_cast<ssize_t>(sizeof iteration)) {
            _exit(4);
        }
    };
    std::deque<std::pair<uint64_t, int>> inFlight; // tickets of background flushes, oldest first
    const int start = store.GetInt(KeyName(0), 0) + 1;
    for (int iteration = start; iteration < start + 1000000; ++iteration) {
        if (iteration % 3 == 0) {
            store.DeleteAll();
        }
        for (int k = 0; k < kKeys; ++k) {
            store.SetInt(KeyName(k), iteration);
        }
        if (!background) {
            if (!store.Flush()) {
                _exit(3);
            }
            report(iteration);
            continue;
        }
        inFlight.emplace_back(store.FlushInBackground(), iteration);
        int durable = 0;
        while (!inFlight.empty() && store.IsDurable(inFlight.front().first)) {
            durable = inFlight.front().second;
            inFlight.pop_front();
        }
        if (durable > 0) {
            report(durable);
        }
    }
    _exit(0);
}

class KeyValueStoreCrashTest : public storetest::StoreFolder, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(KeyValueStoreCrashTest, KillDuringFlushesLeavesTheLastFlushedStateWhole) {
    const bool background = GetParam();
    const std::string path = PathOf("store.db");
    // Each kill comes after the child reported this many more flushes, plus a short wait, so that
    // the kills land at different points of a flush. The file is reused, so every run after the
    // first also opens a file left by a killed writer.
    const struct {
        int flushes;
        useconds_t extraWaitUs;
    } kills[] = {{1, 0}, {3, 97}, {10, 313}, {25, 1201}, {40, 2003}, {60, 4999}};

    int previous = 0;
    for (const auto& kill : kills) {
        SCOPED_TRACE("kill after " + std::to_string(kill.flushes) + " flushes");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(fds[0]);
            RunWriter(path, fds[1], background);
        }
        close(fds[1]);

        int reported = previous;
        int count = 0;
        int value = 0;
        while (count < kill.flushes && read(fds[0], &value, sizeof value) == sizeof value) {
            reported = value;
            ++count;
        }
        usleep(kill.extraWaitUs);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Flushes the child finished before it died may still sit in the pipe.
        while (read(fds[0], &value, sizeof value) == sizeof value) {
            reported = value;
        }
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        ASSERT_GT(reported, previous) << "the writer reported no flush";

        {
            storetest::RawDb raw(path);
            EXPECT_EQ(raw.QueryText("PRAGMA integrity_check"), "ok");
        }
        ScopedLogCapture log;
        KeyValueStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(log->Count(LogLevel::Error, ""), 0);
        const int found = store.GetInt(KeyName(0), -1);
        // The last reported flush is durable; the one in progress may or may not have landed (in
        // the background, several may have been handed over since the last report).
        EXPECT_GE(found, reported);
        if (!background) {
            EXPECT_LE(found, reported + 1);
        }
        for (int k = 1; k < kKeys; ++k) {
            ASSERT_EQ(store.GetInt(KeyName(k), -1), found) << KeyName(k);
        }
        previous = found;
    }
}

INSTANTIATE_TEST_SUITE_P(FlushWaitingOrInTheBackground, KeyValueStoreCrashTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Background") : std::string("Waiting");
                         });

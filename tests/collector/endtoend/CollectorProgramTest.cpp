// racegame-collector as a user starts it: it refuses to listen beyond loopback without a token,
// takes the game's publishing settings, answers on the port it was given and stops on SIGTERM.

#include "collector/CollectorFixture.h"
#include "collector/PublishingKeys.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>

using namespace collector_test;

namespace {

// Runs the program through a shell with its error output merged in, and reads until it closes its
// output, so it suits only runs that end by themselves. The arguments are pasted in as they are:
// callers quote their paths.
std::string RunCollector(const std::string& arguments, int& exitCode) {
    const std::string command = std::string("'") + RACE_COLLECTOR_BINARY + "' " + arguments + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    std::string text;
    std::array<char, 512> buffer{};
    while (out && fgets(buffer.data(), buffer.size(), out)) {
        text += buffer.data();
    }
    // pclose gives a wait status, not an exit code, so it has to be unpacked; -1 stands for a run
    // that did not exit normally.
    const int status = out ? pclose(out) : -1;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

TEST(CollectorProgram, RefusesToListenBeyondLoopbackWithoutAToken) {
    TempDir dir;
    int code = 0;
    const std::string out = RunCollector("--listen 0.0.0.0 --port 1 --data-dir '" + dir.path() + "'", code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("token"), std::string::npos) << out;
    // rfind from position 0 can match only at the start, which makes this a test for a prefix.
    // Ports end at 65535. A bad argument exits with 2, the refused address above with 1.
    EXPECT_EQ(RunCollector("--port 70000", code).rfind("racegame-collector: bad value for --port", 0), 0u);
    EXPECT_EQ(code, 2);
}

TEST(CollectorProgram, AnswersTheGamesKeyOnItsPortAndStopsOnSigterm) {
    TempDir dir;
    // A free loopback port: bound and released by a server of the test's own.
    int port = 0;
    {
        auto probeStore = collector::OpenSqliteStore(dir.path() + "/probe");
        RunningServer probe(*probeStore);
        port = probe.port();
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string portText = std::to_string(port);
        const std::string dataDir = dir.path() + "/data";
        execl(RACE_COLLECTOR_BINARY, RACE_COLLECTOR_BINARY, "--port", portText.c_str(), "--data-dir",
              dataDir.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the destructors and exit handlers the child
        // inherited, which would otherwise act on the parent's folder and test state.
        _exit(127);
    }
    std::string error;
    const auto keys = collector::ReadPublishingKeys(collector::DefaultPublishingPath(), error);
    ASSERT_TRUE(keys) << error;
    httplib::Client client("127.0.0.1", port);
    int status = 0;
    // A status of 0 means nobody is listening yet; up to 300 tries, 20 ms apart, give the program
    // about 6 s to start. The loop ends at the first answer, whatever it is.
    for (int attempt = 0; attempt < 300 && status == 0; ++attempt) {
        const auto res =
            client.Post("/ev", KitHeaders(keys->eventAppKeys.front()), kWireBatch, "application/json");
        status = res ? res->status : 0;
        if (status == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_EQ(status, 200);
    const auto wrong = client.Post("/ev", KitHeaders("not-the-games-key"), kWireBatch, "application/json");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);

    kill(pid, SIGTERM);
    int exitStatus = 0;
    waitpid(pid, &exitStatus, 0);
    // Tells a normal exit from death by the signal itself: without a handler SIGTERM would end the
    // process and this would be false.
    EXPECT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);

    auto store = collector::OpenSqliteStore(dir.path() + "/data");
    EXPECT_EQ(CountRows(*store, "events"), 2) << "what was acknowledged is in the data folder";
}

} // namespace

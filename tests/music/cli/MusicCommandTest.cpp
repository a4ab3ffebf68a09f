// racegame-music as a user runs it: its output, its errors and its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status;
    std::string out; // stdout and stderr together
};

// The shell splits the arguments at spaces, so "--at 0.4 1.0" reaches the program as separate
// words. The trailing 2>&1 puts error messages into the same pipe as normal output.
Outcome Music(const std::string& arguments) {
    const std::string command = std::string(RACE_MUSIC_EXE) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n = 0;
    // Reads until fread returns 0 at end of file, so the program has written everything before
    // pclose waits for it.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A program ended by a signal gives -1, which matches none of the expected statuses 0, 1 and
    // 2, so a crash can't pass for a refusal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A file of the temporary folder named after the running test (ctest runs tests in parallel).
std::string WriteTemp(const std::string& name, const std::string& text) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their suite and test names, as in
    // "BadInput/MusicCommandFails". Left in place, they would make the path point into folders
    // that don't exist.
    for (char& c : unique) {
        c = (c == '/') ? '_' : c;
    }
    const std::string path = ::testing::TempDir() + unique + "." + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned and the command opens the file.
    std::ofstream(path) << text;
    return path;
}

// The note at 0.5 s is listed after the one at 1.0 s, so the play test also shows that markers are
// delivered by time and not in document order.
const std::string kSong = R"({"duration": 3, "tracks": [{"name": "Kit", "notes": [
    {"midi": 36, "time": 1.0, "duration": 0.1, "velocity": 1},
    {"midi": 38, "time": 0.5, "duration": 0.1, "velocity": 0.5},
    {"midi": 36, "time": 2.0, "duration": 0.1, "velocity": 1}]}]})";

TEST(MusicCommand, ImportPrintsTheGameTrack) {
    const Outcome r = Music("import " + WriteTemp("song.json", kSong));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"WorkingTitle\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"Kit_C1\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"Kit_D1\""), std::string::npos) << r.out;
}

TEST(MusicCommand, PlayPrintsOneLinePerPositionWithTheMarkersDelivered) {
    // A marker is due when its position is at or before the given one: 0.4 finds none, 1.0 takes
    // those at 0.5 and 1.0, and 3.0 takes the one at 2.0. Going back to 1.0 still prints a line,
    // but an empty one.
    const Outcome r = Music("play " + WriteTemp("song.json", kSong) + " --at 0.4 1.0 3.0 1.0");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string expected = "{\"at\":0.4,\"markers\":[]}\n"
                                 "{\"at\":1,\"markers\":["
                                 "{\"id\":0,\"midi\":38,\"note\":\"D1\",\"position\":0.5,\"length\":0.1,"
                                 "\"data\":\"\",\"velocity\":0.5},"
                                 "{\"id\":0,\"midi\":36,\"note\":\"C1\",\"position\":1.0,\"length\":0.1,"
                                 "\"data\":\"\",\"velocity\":1.0}]}\n"
                                 "{\"at\":3,\"markers\":["
                                 "{\"id\":0,\"midi\":36,\"note\":\"C1\",\"position\":2.0,\"length\":0.1,"
                                 "\"data\":\"\",\"velocity\":1.0}]}\n"
                                 "{\"at\":1,\"markers\":[]}\n";
    EXPECT_EQ(r.out, expected);
}

// Status 1 stands for input that can't be read or converted, and 2 for a wrong command line.
struct Failure {
    const char* arguments; // FILE stands for a file holding `document`
    const char* document;
    int status;
    const char* message;
};

class MusicCommandFails : public ::testing::TestWithParam<Failure> {};

TEST_P(MusicCommandFails, WithAClearMessage) {
    std::string arguments = GetParam().arguments;
    const size_t file = arguments.find("FILE");
    // Rows without FILE run as written and their document is unused. The temporary path ends in
    // "case.json", which is why the expected messages can start there and leave out the folder.
    if (file != std::string::npos) {
        arguments.replace(file, 4, WriteTemp("case.json", GetParam().document));
    }
    const Outcome r = Music(arguments);
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, MusicCommandFails,
    ::testing::Values(
        Failure{"import FILE", R"({"tracks": [{"name": "Lead", "notes": [{"midi": 61, "time": 2.5}]}]})", 1,
                "track \"Lead\": note 61 at 2.5 s is not a known note number"},
        Failure{"play FILE --at 1", R"({"tracks": [{"notes": [{"midi": 36, "time": "x"}]}]})", 1,
                "case.json: tracks[0].notes[0].time: expected a number"},
        Failure{"import FILE", "not json", 1, "case.json: not JSON"},
        Failure{"import /nonexistent/song.json", "", 1, "/nonexistent/song.json: cannot be read"},
        Failure{"play FILE", "{}", 2, "needs --at"},
        Failure{"play FILE --at soon", "{}", 2, "\"soon\" is not a position"},
        Failure{"mix FILE", "{}", 2, "unknown command \"mix\""}, Failure{"", "", 2, "a command is needed"}));

} // namespace

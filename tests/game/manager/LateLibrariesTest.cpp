// SDL and libcurl are opened on their first call: a headless race, which draws and plays nothing,
// never loads SDL (nor the forty libraries it brings: X11, Wayland, PulseAudio, ...); a window loads
// it when it opens. A run without a network sends nothing, so it never loads curl (nor its TLS,
// Kerberos and LDAP libraries); an online one loads it for its first request. The dynamic loader's
// own report (LD_DEBUG=files) says which libraries a run loaded and why.
#include "RacegameExecutable.h"
#include "Display.h"
#include "engine/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using test::Racegame;

// What the dynamic loader reported while racegame ran with `flags`; empty when it failed.
std::string LoadedLibraries(const std::string& flags) {
    const fs::path root = fs::path(::testing::TempDir()) / ("late_libraries_" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 LD_DEBUG=files " + Racegame().string() +
                                " --data-dir " + (root / "data").string() + " " + flags + " 2>&1 >/dev/null";
    std::string report;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            report += buffer;
        }
        if (pclose(pipe) != 0) {
            report.clear();
        }
    }
    fs::remove_all(root);
    return report;
}

TEST(LateLibrariesTest, AHeadlessRaceWithoutANetworkLoadsNeitherSdlNorCurl) {
    const std::string report = LoadedLibraries("--offline --headless --level 1");
    ASSERT_NE(report.find("libBulletDynamics"), std::string::npos) << "the loader reported nothing:\n"
                                                                   << report.substr(0, 2000);
    for (const char* library : {"libSDL2", "libX11", "libpulse", "libcurl", "libssl", "libkrb5", "libldap"}) {
        EXPECT_EQ(report.find(library), std::string::npos) << library;
    }
}

TEST(LateLibrariesTest, AnOnlineRunOpensCurlForItsFirstRequest) {
    testsupport::LocalHttpServer collector(
        [](const testsupport::ReceivedRequest&) { return testsupport::Reply{}; });
    // The game's publishing settings with both development endpoints on the local collector.
    std::ifstream in(fs::path(RACE_SOURCE_DIR) / "content" / "publishing.json");
    std::string settings{std::istreambuf_iterator<char>(in), {}};
    for (const std::string& path : {std::string("/ev"), std::string("/ping")}) {
        const std::string from = "http://127.0.0.1:8787" + path;
        settings.replace(settings.find(from), from.size(), collector.Url(path));
    }
    const fs::path publishing =
        fs::path(::testing::TempDir()) / ("late_publishing_" + std::to_string(getpid()));
    std::ofstream(publishing) << settings;
    // Past the first batch (1.5 s of game time), whose answer the quitting game waits for.
    const std::string report = LoadedLibraries("--headless --frames 200 --publishing " + publishing.string());
    fs::remove(publishing);
    const size_t curl = report.find("file=libcurl.so.4");
    ASSERT_NE(curl, std::string::npos) << report.substr(0, 2000);
    EXPECT_NE(report.find("dynamically loaded", curl), std::string::npos) << "opened late, not at start";
    EXPECT_EQ(report.find("libSDL2"), std::string::npos);
    std::set<std::string> targets;
    for (const testsupport::ReceivedRequest& request : collector.Requests()) {
        targets.insert(request.target);
    }
    EXPECT_EQ(targets, (std::set<std::string>{"/ev", "/ping"})) << "the ping and the first batch went out";
}

TEST(LateLibrariesTest, AWindowOpensSdlWhenItOpens) {
    if (!test::HasDisplay()) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const std::string report = LoadedLibraries("--offline --frames 5");
    const size_t sdl = report.find("file=libSDL2-2.0.so.0");
    ASSERT_NE(sdl, std::string::npos) << report.substr(0, 2000);
    EXPECT_NE(report.find("dynamically loaded", sdl), std::string::npos);
}

} // namespace

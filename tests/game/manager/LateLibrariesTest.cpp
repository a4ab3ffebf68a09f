// SDL and libcurl are opened on their first call: a headless race, which draws and plays nothing,
// never loads SDL (nor the forty libraries it brings: X11, Wayland, PulseAudio, ...); a window loads
// it when it opens. The dynamic loader's own report (LD_DEBUG=files) says which libraries a run
// loaded and why.
#include "RacegameExecutable.h"
#include "Display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
                                " --offline --data-dir " + (root / "data").string() + " " + flags +
                                " 2>&1 >/dev/null";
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

TEST(LateLibrariesTest, AHeadlessRaceNeverLoadsSdl) {
    const std::string report = LoadedLibraries("--headless --level 1");
    ASSERT_NE(report.find("libBulletDynamics"), std::string::npos) << "the loader reported nothing:\n"
                                                                    << report.substr(0, 2000);
    EXPECT_EQ(report.find("libSDL2"), std::string::npos);
    EXPECT_EQ(report.find("libX11"), std::string::npos);
    EXPECT_EQ(report.find("libpulse"), std::string::npos);
    // curl comes with the first request (the session ping is sent even offline), never before.
    const size_t curl = report.find("file=libcurl.so.4");
    if (curl != std::string::npos) {
        EXPECT_NE(report.find("dynamically loaded", curl), std::string::npos);
    }
}

TEST(LateLibrariesTest, AWindowOpensSdlWhenItOpens) {
    if (!test::HasDisplay()) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const std::string report = LoadedLibraries("--frames 5");
    const size_t sdl = report.find("file=libSDL2-2.0.so.0");
    ASSERT_NE(sdl, std::string::npos) << report.substr(0, 2000);
    EXPECT_NE(report.find("dynamically loaded", sdl), std::string::npos);
}

} // namespace

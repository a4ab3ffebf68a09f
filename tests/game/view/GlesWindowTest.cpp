// `racegame --gles`: a phone's OpenGL ES 3.0 context draws the race as the desktop context does
// (under Xvfb, Mesa gives both): the same frame of a windowed race on each, compared pixel by pixel.
#include "RacegameExecutable.h"
#include "Display.h"

// The implementation comes with the engine's textures.
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using test::Racegame;

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    std::string log;
};

// Frame 600 of level 1 with the terrain bot, each frame exactly 1/60 s: the racers well into the
// course, trails, coins and the HUD on screen.
Shot RaceFrame(const fs::path& root, const std::string& name, const std::string& flags) {
    const fs::path data = root / name;
    const fs::path png = root / (name + ".png");
    // The display's client libraries keep some memory to the end: not the game's leak.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + Racegame().string() +
                                " --offline --bot terrain --level 1 --seed 3 --data-dir " + data.string() +
                                " --frames 600 --frame-time 0.0166667 --screenshot " + png.string() + " " +
                                flags + " > " + (root / (name + ".out")).string() + " 2>&1";
    Shot shot;
    if (std::system(command.c_str()) != 0) {
        return shot;
    }
    int channels = 0;
    unsigned char* pixels = stbi_load(png.string().c_str(), &shot.width, &shot.height, &channels, 3);
    if (pixels != nullptr) {
        shot.rgb.assign(pixels, pixels + static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
        stbi_image_free(pixels);
    }
    std::ifstream log(data / "racegame.log");
    std::stringstream text;
    text << log.rdbuf();
    shot.log = text.str();
    return shot;
}

TEST(GlesWindowTest, ARaceDrawsTheSameInAnOpenGlEsContextAsInTheDesktopOne) {
    if (!test::HasDisplay()) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    ASSERT_TRUE(fs::exists(Racegame())) << Racegame() << " is missing: build the racegame target";
    const fs::path root = fs::path(::testing::TempDir()) / ("gles_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);

    const Shot desktop = RaceFrame(root, "desktop", "");
    const Shot es = RaceFrame(root, "es", "--gles");
    ASSERT_FALSE(desktop.rgb.empty()) << "see " << root / "desktop.out";
    ASSERT_FALSE(es.rgb.empty()) << "see " << root / "es.out";
    EXPECT_NE(es.log.find("[Window] 540 x 960 pixels, OpenGL ES 3.0"), std::string::npos) << es.log;
    EXPECT_NE(es.log.find("[Render] OpenGL ES"), std::string::npos) << "the context really is ES";
    EXPECT_EQ(desktop.log.find("[Render] OpenGL ES"), std::string::npos);
    ASSERT_EQ(es.width, desktop.width);
    ASSERT_EQ(es.height, desktop.height);

    // The same shaders under two version lines: at most a few pixels off by rounding, nothing
    // missing. A pixel counts as different when a channel is more than 8 levels apart.
    size_t different = 0;
    size_t distinctColours = 0;
    for (size_t i = 0; i + 2 < desktop.rgb.size(); i += 3) {
        bool off = false;
        for (size_t c = 0; c < 3; ++c) {
            off = off || std::abs(int(desktop.rgb[i + c]) - int(es.rgb[i + c])) > 8;
        }
        different += off ? 1 : 0;
        distinctColours += (i > 0 && desktop.rgb[i] != desktop.rgb[i - 3]) ? 1 : 0;
    }
    const size_t all = desktop.rgb.size() / 3;
    EXPECT_GT(distinctColours, all / 200) << "the frame shows a race, not a blank screen";
    EXPECT_LT(different, all / 1000) << different << " of " << all << " pixels differ";
    fs::remove_all(root);
}

} // namespace

// Every sample in the real window (under Xvfb; skipped without a display): after two seconds its
// screenshot shows a scene, not a blank screen, and differs from the list's and every other
// sample's, so that no sample draws another's scene or nothing of its own.
#include "Display.h"
#include "EngineFixture.h"

#include "samples/SampleRegistry.h"
#include "samples/SamplesProgram.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/UiLayout.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The screenshot in 24 x 40 cells of mean colour, for comparing screens.
struct Thumbnail {
    // Cells run row by row, so a channel is at (row * 24 + column) * 3 + channel, in 24 * 40 * 3 =
    // 2880 floats.
    std::vector<float> cells; // r, g, b per cell
    int distinctColours = 0;  // of the full picture, quantised to 5 bits a channel
    // A picture in a single colour gives 0; one whose background fills nine tenths gives 0.1.
    float coverage = 0.f;     // share of pixels away from the most common colour
};

// Goes over the pixels once, adding each to its cell's sum and to a histogram of coarse colours.
// The sums then become means, and the histogram gives the two figures about the full picture.
Thumbnail Shrink(const engine::Texture& shot) {
    constexpr int kW = 24, kH = 40;
    Thumbnail t;
    t.cells.assign(kW * kH * 3, 0.f);
    // Pixels per cell, counted because a size that 24 or 40 does not divide gives cells of unequal
    // size.
    std::vector<int> counts(kW * kH, 0);
    std::map<int, int> histogram;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            const engine::Color c = shot.GetPixel(x, y);
            // Multiplies before dividing, since y / Height() alone would be 0 in whole numbers. In
            // a 1080 x 1920 shot, pixel (540, 960) is in row 960 * 40 / 1920 = 20 and column 540 *
            // 24 / 1080 = 12, which is cell 20 * 24 + 12 = 492.
            const int cell = (y * kH / shot.Height()) * kW + x * kW / shot.Width();
            t.cells[cell * 3 + 0] += c.r;
            t.cells[cell * 3 + 1] += c.g;
            t.cells[cell * 3 + 2] += c.b;
            ++counts[cell];
            // Packs three 5-bit levels into one number, so near shades count as one colour. White
            // is 31 in each channel and gives 32767. Channels have to lie between 0 and 1, or they
            // would spill into each other's bits.
            const int key = (static_cast<int>(c.r * 31.f) << 10) | (static_cast<int>(c.g * 31.f) << 5) |
                            static_cast<int>(c.b * 31.f);
            ++histogram[key];
        }
    }
    for (int i = 0; i < kW * kH; ++i) {
        for (int k = 0; k < 3; ++k) {
            // A shot smaller than the grid leaves cells without pixels; dividing by at least 1
            // keeps those at 0.
            t.cells[i * 3 + k] /= static_cast<float>(std::max(counts[i], 1));
        }
    }
    int most = 0;
    for (const auto& [key, n] : histogram) {
        most = std::max(most, n);
    }
    t.distinctColours = static_cast<int>(histogram.size());
    t.coverage = 1.f - static_cast<float>(most) / static_cast<float>(shot.Width() * shot.Height());
    return t;
}

// Averages the absolute difference over all cells and channels: 0 for equal pictures, 1 for black
// against white. It indexes b by a's length, so both need the same number of cells.
float MeanDifference(const Thumbnail& a, const Thumbnail& b) {
    float sum = 0.f;
    for (size_t i = 0; i < a.cells.size(); ++i) {
        sum += std::fabs(a.cells[i] - b.cells[i]);
    }
    return sum / static_cast<float>(a.cells.size());
}

class SamplesWindow : public test::EngineFixture {
protected:
    // GoogleTest leaves out the test body after a skip but still runs TearDown, which therefore
    // also meets a window that was not opened.
    void SetUp() override {
        if (!test::HasDisplay()) {
            GTEST_SKIP() << "no DISPLAY: window tests run under xvfb-run";
        }
        EngineFixture::SetUp();
        engine::WindowOptions options;
        options.openAudio = false;
        // A fixed step makes frame counts stand for time: 60 frames are one second, however slowly
        // the machine draws.
        options.fixedFrameTime = 1.f / 60.f;
        // The tests inject their own pointer events, and a real mouse over the window must not mix
        // with them.
        options.ignoreDevicePointer = true;
        ASSERT_TRUE(window.Open(options));
        RegisterSampleScenes();
    }
    void TearDown() override {
        window.Close();
        engine::PhysicsWorld::UninstallFromRuntime();
        engine::Platform::Uninstall();
        engine::Input::Reset();
        EngineFixture::TearDown();
        // The screen size is static and would otherwise carry over from this window into later
        // tests of the same program.
        engine::Camera::SetScreenSize(1080, 1920);
    }

    // Uses EXPECT, so a frame that reports false fails the test but the remaining frames still
    // run.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(window.Frame());
        }
    }
    Thumbnail Shoot(int sceneIndex, const std::string& name) {
        engine::SceneManager::LoadSceneNow(sceneIndex);
        // Two seconds at the fixed step, so that a sample has had time to build and move before
        // its picture is taken.
        Frames(120);
        return Capture(name);
    }
    // Takes the picture by way of a PNG file and prints its path, so that a person can look at it
    // after a failure. If the file can't be loaded, the empty thumbnail has 0 colours and fails
    // the blank check as well.
    Thumbnail Capture(const std::string& name) {
        const std::string path = testing::TempDir() + "/sample_" + name + ".png";
        EXPECT_TRUE(engine::RenderSystem::Instance().Screenshot(path));
        std::printf("screenshot of %s: %s\n", name.c_str(), path.c_str());
        const auto shot = engine::Texture::Load(path);
        EXPECT_NE(shot, nullptr);
        return shot ? Shrink(*shot) : Thumbnail{};
    }

    engine::WindowDriver window;
};

TEST_F(SamplesWindow, EverySampleDrawsAScreenOfItsOwn) {
    std::vector<std::pair<std::string, Thumbnail>> shots;
    shots.emplace_back("the list", Shoot(0, "list"));
    for (const SampleEntry& sample : SampleRegistry::All()) {
        shots.emplace_back(sample.name, Shoot(SampleSceneIndex(sample.name), sample.name));
    }
    // Compares each screen with those before it, so each pair is looked at once: four screens make
    // six comparisons. The list takes part as the first entry.
    for (size_t i = 0; i < shots.size(); ++i) {
        const Thumbnail& t = shots[i].second;
        EXPECT_GT(t.distinctColours, 40) << shots[i].first << " looks blank";
        EXPECT_GT(t.coverage, 0.05f) << shots[i].first << " is one colour almost everywhere";
        for (size_t j = 0; j < i; ++j) {
            // A mean of 0.02 is about 5 steps of 255 in each channel, averaged over the picture.
            EXPECT_GT(MeanDifference(t, shots[j].second), 0.02f)
                << shots[i].first << " looks like " << shots[j].first;
        }
    }
}

TEST_F(SamplesWindow, APointerClickOnTheListOpensASampleAndOneOnItsBackButtonReturns) {
    engine::SceneManager::LoadSceneNow(0);
    Frames(2);
    const SampleEntry& first = SampleRegistry::All().front();
    engine::GameObject* row = engine::SceneManager::Find("Sample_" + first.name);
    ASSERT_NE(row, nullptr);
    // The click goes through the pointer and not through Button::Click, so this also covers
    // finding the button under a screen position.
    const engine::Vector2 at =
        engine::RectTransformUtility::ScreenRect(*row->GetComponent<engine::RectTransform>()).Center();
    engine::Input::InjectPointerDown(at.x, at.y);
    // A frame runs between press and release, so that the UI has seen the button held before it is
    // let go.
    Frames(1);
    engine::Input::InjectPointerUp(at.x, at.y);
    Frames(2);
    EXPECT_EQ(ShownSampleName(), first.name) << "the pointer's click on the row opened it";
    engine::GameObject* back = engine::SceneManager::Find("BackButton");
    ASSERT_NE(back, nullptr);
    const engine::Vector2 backAt =
        engine::RectTransformUtility::ScreenRect(*back->GetComponent<engine::RectTransform>()).Center();
    engine::Input::InjectPointerDown(backAt.x, backAt.y);
    Frames(1);
    engine::Input::InjectPointerUp(backAt.x, backAt.y);
    Frames(2);
    EXPECT_TRUE(IsSampleListShown());
}

// The puppet's figure: the rows of the screenshot where it is drawn (pixels far from the floor's
// and the sky's colours, in the middle third of the width), as a fraction of the height from the
// top.
float LowestFigureRow(const engine::Texture& shot) {
    // Stays 0 if no pixel is blue enough, which reads as the very top of the screen.
    float lowest = 0.f;
    // Looks at rows from one fifth to four fifths and columns from one quarter to three quarters.
    // At 1080 x 1920 these are rows 384 to 1535 and columns 270 to 809.
    for (int y = shot.Height() / 5; y < shot.Height() * 4 / 5; ++y) {
        for (int x = shot.Width() / 4; x < shot.Width() * 3 / 4; ++x) {
            const engine::Color c = shot.GetPixel(x, y);
            // The shirt: strongly blue.
            if (c.b > 0.6f && c.r < 0.4f) {
                lowest = std::max(lowest, static_cast<float>(y) / static_cast<float>(shot.Height()));
            }
        }
    }
    return lowest;
}

// Takes three pictures and compares how far down the shirt reaches: after one second standing, 100
// frames (about 1.7 s) after the knock, and 180 frames later, about 4.7 s after it.
TEST_F(SamplesWindow, TheKnockedPuppetLiesOnTheFloorAndGetsUp) {
    const int index = SampleSceneIndex("puppet");
    // Above 0 rules out both the -1 of an unknown name and the list's own index.
    ASSERT_GT(index, 0);
    engine::SceneManager::LoadSceneNow(index);
    Frames(60);
    const std::string standingPath = testing::TempDir() + "/puppet_standing.png";
    ASSERT_TRUE(engine::RenderSystem::Instance().Screenshot(standingPath));
    engine::GameObject* knock = engine::SceneManager::Find("KnockButton");
    ASSERT_NE(knock, nullptr);
    ASSERT_TRUE(knock->GetComponent<engine::Button>()->Click());
    Frames(100);
    const std::string lyingPath = testing::TempDir() + "/puppet_lying.png";
    ASSERT_TRUE(engine::RenderSystem::Instance().Screenshot(lyingPath));
    Frames(180); // up again after three seconds
    const std::string upPath = testing::TempDir() + "/puppet_up.png";
    ASSERT_TRUE(engine::RenderSystem::Instance().Screenshot(upPath));
    std::printf("screenshots: %s %s %s\n", standingPath.c_str(), lyingPath.c_str(), upPath.c_str());
    const auto standing = engine::Texture::Load(standingPath);
    const auto lying = engine::Texture::Load(lyingPath);
    const auto up = engine::Texture::Load(upPath);
    ASSERT_TRUE(standing && lying && up);
    // Rows count from the top: a shirt lying on the floor is drawn lower down the screen.
    EXPECT_GT(LowestFigureRow(*lying), LowestFigureRow(*standing) + 0.03f);
    // The margin is 3 % of the height, about 58 rows of 1920. The figure is compared with its
    // lying picture, so it only has to be clearly off the floor and not back in its first pose.
    EXPECT_LT(LowestFigureRow(*up), LowestFigureRow(*lying) - 0.03f);
}

} // namespace

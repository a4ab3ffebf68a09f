// The video player on the game's ad clip (content/ads/ad_clip.mp4, made by scripts/make_ad_clip.sh):
// length, first picture at once, playback on the time it is given, the end, rewinding, and the
// files it cannot play.
#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const std::string kClip = std::string(RACE_SOURCE_DIR) + "/content/ads/ad_clip.mp4";

std::vector<uint8_t> Picture(const engine::VideoPlayer& p) { return p.texture()->Pixels(); }

TEST(VideoPlayer, PlaysTheClipOnTheTimeItIsGivenToItsEnd) {
    engine::VideoPlayer player;
    ASSERT_TRUE(player.Open(kClip));
    EXPECT_NEAR(player.Length(), 5.7, 0.05);
    EXPECT_EQ(player.Width(), 360);
    EXPECT_EQ(player.Height(), 640);
    ASSERT_NE(player.texture(), nullptr);
    const auto first = Picture(player);
    EXPECT_NE(first, std::vector<uint8_t>(first.size(), 0)); // the first frame is there before playing

    EXPECT_FALSE(player.Advance(1.0)); // not playing: nothing moves
    EXPECT_DOUBLE_EQ(player.Time(), 0.);
    player.Play();
    EXPECT_TRUE(player.Advance(0.5));
    EXPECT_NEAR(player.Time(), 0.5, 1e-9);
    EXPECT_NE(Picture(player), first);
    EXPECT_FALSE(player.Advance(0.001)); // no new frame due yet (24 per second)
    while (player.IsPlaying()) {
        player.Advance(1.0 / 60.0);
    }
    EXPECT_TRUE(player.IsFinished());
    EXPECT_DOUBLE_EQ(player.Time(), player.Length());

    player.Stop();
    EXPECT_DOUBLE_EQ(player.Time(), 0.);
    EXPECT_FALSE(player.IsFinished());
    EXPECT_EQ(Picture(player), first);
}

TEST(VideoPlayer, RefusesWhatItCannotPlayAndSaysWhy) {
    const std::string notVideo = ::testing::TempDir() + "not_a_video.mp4";
    std::ofstream(notVideo) << "just some text, no video here";
    for (const std::string& path : {std::string("/nonexistent/clip.mp4"), notVideo}) {
        engine::ScopedLogCapture log;
        engine::VideoPlayer player;
        EXPECT_FALSE(player.Open(path));
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(player.texture(), nullptr);
        EXPECT_EQ(log->Count(engine::LogLevel::Error, "[VideoPlayer] " + path), 1) << path;
    }
    std::remove(notVideo.c_str());
}

} // namespace

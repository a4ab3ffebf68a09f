// What the race sounds like, read from the mixer's own record of what it played: every event of a
// race and every screen has its sound, the music loop runs under the race when the output goes
// somewhere and follows the sound toggle, and a muted game plays no effect at all.
#include "RaceFixture.h"

#include "game/view/RaceMusic.h"

#include "core/data/SaveManager.h"
#include "core/things/SoundManager.h"

#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace racetest {
namespace {

class RaceSoundTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        engine::AudioMixer::Instance().Reset();
    }
    void TearDown() override {
        engine::AudioMixer::Instance().Reset();
        RaceFixture::TearDown();
    }

    // Plays `races` races with `bot` through the HUD, as racegame does.
    void Play(BotKind bot, int races) {
        RaceSessionSettings settings;
        settings.bot = bot;
        settings.races = races;
        RaceSession session(race, settings);
        for (int frame = 0; frame < 60 * 60 * 4 && !session.Done(); ++frame) {
            StepFrames(1);
            session.AfterFrame();
        }
        ASSERT_TRUE(session.Done());
        ASSERT_FALSE(session.Failed()) << session.Error();
    }

    static std::multiset<std::string> Heard() {
        std::multiset<std::string> clips;
        for (const engine::PlayRecord& r : engine::AudioMixer::Instance().History()) {
            clips.insert(r.clip);
        }
        return clips;
    }
};

TEST_F(RaceSoundTest, EveryEventOfAWonRaceIsHeard) {
    // Level 6 has water, breakable walls, coins and perfect zones.
    StartGame(6);
    Play(BotKind::Terrain, 1);
    ASSERT_EQ(Core().RealLevel(), 7) << "the terrain bot wins level 6";
    const std::multiset<std::string> heard = Heard();
    for (const char* clip : {"switch", "perfect", "boost", "coin", "splash", "punch", "wall_break", "win",
                             "whoosh_in", "whoosh_out", "click"}) {
        EXPECT_TRUE(heard.contains(clip)) << clip;
    }
    EXPECT_FALSE(heard.contains("lose"));
    // The start screen before the race and the end screen after it.
    EXPECT_GE(heard.count("whoosh_in"), 2u);
}

TEST_F(RaceSoundTest, ALostRaceSoundsItsLoss) {
    StartGame(4);
    Play(BotKind::None, 1);
    ASSERT_EQ(Core().RealLevel(), 4) << "the none bot loses level 4";
    const std::multiset<std::string> heard = Heard();
    EXPECT_TRUE(heard.contains("lose"));
    EXPECT_FALSE(heard.contains("win"));
}

TEST_F(RaceSoundTest, TheBreakersHardLandingIsHeard) {
    StartGame(4);
    PlayAndTouch();
    race.player->switchToNewCharacterType(static_cast<int>(CharacterType::muscle));
    StepFrames(2);
    const engine::Vector3 at = race.player->GetTransform().Position();
    engine::AudioMixer::Instance().ClearHistory();
    Place(*race.player, at.x, at.y + 12.f);
    ASSERT_TRUE(RunUntil([] { return Heard().contains("landing"); }, 3.f));
}

TEST_F(RaceSoundTest, SoundOffSilencesTheEffectsAndTheMusicAndOnBringsThemBack) {
    const std::filesystem::path wav = dir / "out.wav";
    ASSERT_TRUE(engine::AudioMixer::Instance().StartCapture(wav.string()));
    StartGame(6);
    StepFrames(5);
    auto* music = Core().GetGameObject().GetScene().Find("Music");
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->GetComponent<RaceMusic>()->IsPlaying());
    EXPECT_TRUE(Heard().contains("music"));
    float db = 0.f;
    ASSERT_TRUE(engine::AudioMixer::Instance().GetFloat(RaceMusic::kMusicParameter, db));
    EXPECT_GT(db, engine::AudioMixer::kMinimumDb);

    // The settings' sound toggle: off.
    race.hud->ShowSettings();
    StepFrames(2);
    ASSERT_TRUE(race.soundButton->Click());
    StepFrames(2);
    ASSERT_TRUE(engine::AudioMixer::Instance().GetFloat(RaceMusic::kMusicParameter, db));
    EXPECT_LE(db, engine::AudioMixer::kMinimumDb);
    ASSERT_TRUE(race.closeSettingsButton->Click());
    engine::AudioMixer::Instance().ClearHistory();
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(1);
    Touch();
    race.player->switchToNewCharacterType(static_cast<int>(CharacterType::swim));
    StepFrames(30);
    for (const engine::PlayRecord& r : engine::AudioMixer::Instance().History()) {
        EXPECT_EQ(r.group, engine::MixerGroup::Music) << r.clip << " played with the sound off";
    }

    // On again: the music group back at the effects' level, and a switch heard.
    race.hud->ShowSettings();
    StepFrames(1);
    ASSERT_TRUE(race.soundButton->Click());
    StepFrames(2);
    ASSERT_TRUE(engine::AudioMixer::Instance().GetFloat(RaceMusic::kMusicParameter, db));
    EXPECT_GT(db, engine::AudioMixer::kMinimumDb);
    ASSERT_TRUE(race.closeSettingsButton->Click());
    StepFrames(2);
    race.player->switchToNewCharacterType(static_cast<int>(CharacterType::sprint));
    StepFrames(2);
    EXPECT_TRUE(Heard().contains("switch"));
    EXPECT_TRUE(engine::AudioMixer::Instance().StopCapture());
    EXPECT_GT(std::filesystem::file_size(wav), 44u);
}

// The sounds are made only where they are heard: none in a race nobody hears, every one the race
// played when a capture listens.
TEST_F(RaceSoundTest, NoSoundIsMadeInARaceNobodyHears) {
    StartGame(6);
    Play(BotKind::Terrain, 1);
    ASSERT_TRUE(Heard().contains("wall_break"));
    for (const std::string& name : SoundManager::BuiltInClipNames()) {
        const auto clip = Core().SoundManager->Clip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_FALSE(clip->SamplesMade()) << name;
    }
}

TEST_F(RaceSoundTest, EverySoundPlayedWhileHeardIsMade) {
    const std::filesystem::path wav = dir / "heard.wav";
    ASSERT_TRUE(engine::AudioMixer::Instance().StartCapture(wav.string()));
    StartGame(6);
    Play(BotKind::Terrain, 1);
    const std::multiset<std::string> heard = Heard();
    ASSERT_TRUE(heard.contains("wall_break"));
    for (const std::string& name : heard) {
        if (const auto clip = Core().SoundManager->Clip(name)) {
            EXPECT_TRUE(clip->SamplesMade()) << name;
        }
    }
    ASSERT_TRUE(engine::AudioMixer::Instance().StopCapture());
}

TEST_F(RaceSoundTest, MusicIsNotMadeWhenNothingHearsTheMixer) {
    ASSERT_FALSE(engine::AudioMixer::Instance().IsHeard());
    StartGame(2);
    StepFrames(30);
    auto* music = Core().GetGameObject().GetScene().Find("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->GetComponent<RaceMusic>()->IsPlaying());
    EXPECT_FALSE(Heard().contains("music"));
}

} // namespace
} // namespace racetest

#include "EngineFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Builds a mono clip whose samples are all equal, so an output sample shows the gain applied to it
// wherever the playback position is.
std::shared_ptr<const AudioClip> Constant(const char* name, float value, int frames, int rate = 48000) {
    return std::make_shared<const AudioClip>(name, 1, rate,
                                             std::vector<float>(static_cast<size_t>(frames), value));
}

// Frame i holds i / frames: the mix position can be read back from the output.
std::shared_ptr<const AudioClip> Ramp(int frames, int rate) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(frames);
    }
    return std::make_shared<const AudioClip>("ramp", 1, rate, std::move(s));
}

class MixerTest : public ::testing::Test {
protected:
    // The mixer outlives each test, so voices, history and group levels from an earlier one have
    // to be cleared.
    void SetUp() override { mixer.Reset(); }
    AudioMixer& mixer = AudioMixer::Instance();
    // Returns interleaved stereo, so frame f has its left sample at 2 * f and its right at 2 * f +
    // 1. Mixing moves the voices forward: a second call continues where the first stopped.
    std::vector<float> Mix(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        mixer.Mix(out.data(), frames);
        return out;
    }
};

TEST_F(MixerTest, AllVoicesBusyReusesTheOldest) {
    // Ten seconds of silence, and no time passes in this test, so a voice is lost only by being
    // stopped or reused.
    const auto longClip = Constant("long", 0.f, 48000 * 10);
    std::vector<VoiceHandle> voices;
    for (int i = 0; i < AudioMixer::kVoiceCount; ++i) {
        voices.push_back(mixer.Play(longClip));
    }
    EXPECT_EQ(mixer.PlayingVoiceCount(), AudioMixer::kVoiceCount);

    const VoiceHandle newest = mixer.Play(longClip);
    // The new sound has the same index as voices[0], yet the old handle reads as not playing. A
    // handle therefore stands for one sound and not for the voice slot.
    EXPECT_EQ(newest.index, voices[0].index);
    EXPECT_FALSE(mixer.IsPlaying(voices[0])) << "the oldest sound gave its voice";
    EXPECT_TRUE(mixer.IsPlaying(voices[1]));
    EXPECT_TRUE(mixer.IsPlaying(newest));

    // A stale handle changes nothing on the voice's new sound.
    mixer.Stop(voices[0]);
    EXPECT_TRUE(mixer.IsPlaying(newest));

    // Next the second oldest goes, unless a voice is free: a free voice always comes first.
    mixer.Stop(voices[7]);
    EXPECT_EQ(mixer.Play(longClip).index, voices[7].index);
    // With the freed voice taken again all are busy, and voices[1] is now the oldest because
    // voices[0] was already replaced.
    EXPECT_EQ(mixer.Play(longClip).index, voices[1].index);
}

TEST_F(MixerTest, DecibelConversions) {
    struct Case {
        float db;
        float linear;
    };
    // The linear gain is 10^(dB / 20), so -20 gives 0.1 and 20 gives 10. From -80 down the result
    // is exact silence, and NaN also gives 0 so that it cannot spread into the samples.
    for (const Case& c : {Case{0.f, 1.f}, Case{-6.0206f, 0.5f}, Case{-20.f, 0.1f}, Case{20.f, 10.f},
                          Case{-80.f, 0.f}, Case{-200.f, 0.f}, Case{NAN, 0.f}}) {
        SCOPED_TRACE(c.db);
        EXPECT_NEAR(AudioMixer::DbToLinear(c.db), c.linear, 1e-4f);
    }
    EXPECT_NEAR(AudioMixer::LinearToDb(0.5f), -6.0206f, 1e-3f);
    EXPECT_EQ(AudioMixer::LinearToDb(0.f), AudioMixer::kMinimumDb);
    // A gain of 1000 would be 60 dB; the result is held at the upper limit. Zero has no logarithm
    // and gives the lower one.
    EXPECT_EQ(AudioMixer::LinearToDb(1000.f), AudioMixer::kMaximumDb);
}

TEST_F(MixerTest, ExposedParameterSetsTheEffectsGroupOnly) {
    float db = 1.f;
    ASSERT_TRUE(mixer.GetFloat("volumeSFX", db));
    EXPECT_EQ(db, 0.f);
    EXPECT_FALSE(mixer.SetFloat("SFXVolume", -6.f)) << "unknown names are refused";
    EXPECT_FALSE(mixer.GetFloat("SFXVolume", db));
    ASSERT_TRUE(mixer.SetFloat("volumeSFX", -6.0206f));

    mixer.Play(Constant("sfx", 1.f, 1000), 0.5f);
    auto out = Mix(4);
    EXPECT_NEAR(out[0], 0.25f, 1e-4f); // volume 0.5 x group 0.5
    EXPECT_NEAR(out[1], 0.25f, 1e-4f);

    // The effects voice would otherwise still be playing and add its 0.25 to the music.
    mixer.StopAll();
    mixer.Play(Constant("music", 0.5f, 1000), 1.f, 1.f, MixerGroup::Music);
    out = Mix(4);
    EXPECT_NEAR(out[0], 0.5f, 1e-4f) << "music is not in the effects group";

    // A level below the range is accepted and clamped, so SetFloat returns true and GetFloat reads
    // the minimum.
    EXPECT_TRUE(mixer.SetFloat("volumeSFX", -300.f));
    ASSERT_TRUE(mixer.GetFloat("volumeSFX", db));
    EXPECT_EQ(db, AudioMixer::kMinimumDb);
    mixer.ExposeParameter("SFXVolume", MixerGroup::SFX);
    // The name refused earlier works once it is exposed, and it drives the same group level.
    EXPECT_TRUE(mixer.SetFloat("SFXVolume", -20.f));
    EXPECT_NEAR(mixer.GroupGainDb(MixerGroup::SFX), -20.f, 1e-6f);
}

TEST_F(MixerTest, SumOfVoicesIsClipped) {
    mixer.Play(Constant("a", 0.8f, 100));
    mixer.Play(Constant("b", 0.8f, 100));
    // The plain sum would be 0.8 + 0.8 = 1.6, which is limited to 1.
    const auto out = Mix(2);
    EXPECT_EQ(out[0], 1.f);
}

TEST_F(MixerTest, PitchResamplesAndShortensTheSound) {
    struct Case {
        int clipRate;
        float pitch;
        double step; // clip frames per output frame
    };
    // The step is clip rate / 48000 x pitch: 24000 Hz at pitch 0.5 gives 0.25, and 96000 Hz at
    // pitch 1.5 gives 3.
    for (const Case& c : {Case{48000, 1.f, 1.0}, Case{48000, 2.f, 2.0}, Case{24000, 1.f, 0.5},
                          Case{24000, 0.5f, 0.25}, Case{96000, 1.5f, 3.0}}) {
        SCOPED_TRACE(testing::Message() << c.clipRate << " Hz at pitch " << c.pitch);
        // Drops the voice of the previous case, which would otherwise be able to mix into this
        // one.
        mixer.Reset();
        // 960 divides evenly by every step in the table, so the expected lifetimes are whole
        // numbers of output frames.
        const int frames = 960;
        const VoiceHandle v = mixer.Play(Ramp(frames, c.clipRate), 1.f, c.pitch);
        const int outFrames = 100;
        const auto out = Mix(outFrames);
        for (int f : {1, 37, 99}) {
            // Output frame f reads clip position step x f, and the ramp holds position / frames
            // there. At step 3, frame 37 reads position 111 and gives 111 / 960, about 0.1156.
            EXPECT_NEAR(out[static_cast<size_t>(2 * f)], c.step * f / frames, 1e-5) << "frame " << f;
        }
        // Ends once the whole clip has been read.
        const int lifetime = static_cast<int>(std::ceil(frames / c.step));
        // Brings the total to one frame short of the end, and the next two frames pass it. At step
        // 2 the sound lasts 480 frames: it still plays after 479 and is over after 481.
        Mix(lifetime - outFrames - 1);
        EXPECT_TRUE(mixer.IsPlaying(v));
        Mix(2);
        EXPECT_FALSE(mixer.IsPlaying(v));
    }
}

TEST_F(MixerTest, StereoClipsKeepTheirSides) {
    // Three frames of left 0.5 and right -0.25; different signs would reveal swapped or blended
    // sides.
    const auto stereo = std::make_shared<const AudioClip>(
        "stereo", 2, 48000, std::vector<float>{0.5f, -0.25f, 0.5f, -0.25f, 0.5f, -0.25f});
    mixer.Play(stereo);
    const auto out = Mix(2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], -0.25f);
}

TEST_F(MixerTest, LoopWrapsAndStopEnds) {
    const VoiceHandle v = mixer.Play(Ramp(10, 48000), 1.f, 1.f, MixerGroup::SFX, /*loop=*/true);
    const auto out = Mix(25);
    EXPECT_NEAR(out[2 * 12], 0.2f, 1e-6f); // frame 12 reads clip frame 2 again
    EXPECT_TRUE(mixer.IsPlaying(v));
    // Zero volume mutes the loop, while Stop is what ends it.
    mixer.SetVolume(v, 0.f);
    EXPECT_EQ(Mix(1)[0], 0.f);
    mixer.Stop(v);
    EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST_F(MixerTest, NullDeviceRecordsAndFollowsTheClock) {
    // Sets the engine clock to 12.5, the time the play record is expected to carry.
    Time::BeginFrame(0.f, 12.5);
    const VoiceHandle v = mixer.Play(Constant("coin", 0.1f, 24000), 2.f, 1.25f); // 0.5 s clip
    ASSERT_EQ(mixer.History().size(), 1u);
    const PlayRecord& r = mixer.History()[0];
    EXPECT_EQ(r.clip, "coin");
    EXPECT_EQ(r.volume, 1.f) << "volume is clamped";
    EXPECT_EQ(r.pitch, 1.25f);
    EXPECT_EQ(r.group, MixerGroup::SFX);
    EXPECT_EQ(r.time, 12.5);

    // At pitch 1.25 the half-second clip lasts 0.4 s.
    mixer.Update(0.3f);
    // Without a device, Update is what moves playback: 0.3 s is short of the 0.4 s length, and
    // 0.45 s in total is past it.
    EXPECT_TRUE(mixer.IsPlaying(v));
    mixer.Update(0.15f);
    EXPECT_FALSE(mixer.IsPlaying(v));
    EXPECT_EQ(mixer.History().size(), 1u);

    // Silent and empty clips are recorded too, but take no voice.
    EXPECT_FALSE(mixer.Play(Constant("empty", 0.f, 0)).IsValid());
    EXPECT_FALSE(mixer.Play(nullptr).IsValid());
    // The two calls add a single record between them, taking the history from one entry to two.
    EXPECT_EQ(mixer.History().size(), 2u);
    mixer.ClearHistory();
    EXPECT_TRUE(mixer.History().empty());
}

TEST_F(MixerTest, RecordKeepsTheNewest) {
    const auto clip = Constant("c", 0.f, 10);
    for (int i = 0; i < AudioMixer::kRecordCapacity + 10; ++i) {
        // Each play gets its own pitch, which serves as a serial number for telling which records
        // were kept.
        mixer.Play(clip, 1.f, 1.f + static_cast<float>(i) * 0.001f);
    }
    ASSERT_LE(mixer.History().size(), static_cast<size_t>(AudioMixer::kRecordCapacity));
    // The last play had i = capacity + 9, so its pitch must be in the final record, whatever
    // number of older ones was dropped.
    EXPECT_NEAR(mixer.History().back().pitch, 1.f + (AudioMixer::kRecordCapacity + 9) * 0.001f, 1e-6f);
}

TEST_F(MixerTest, CaptureOfTheNullDeviceWritesTheFramesMixOnTheFrameClock) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "capture_test.wav").string();
    ASSERT_TRUE(mixer.StartCapture(path));
    EXPECT_TRUE(mixer.IsHeard());
    const VoiceHandle v = mixer.Play(Constant("tone", 0.25f, 24000), 1.f); // half a second
    // Uneven frames whose lengths are no whole number of samples lose none of their time.
    for (int i = 0; i < 70; ++i) {
        mixer.Update(i % 2 == 0 ? 1.f / 90.f : 1.f / 210.f);
    }
    EXPECT_FALSE(mixer.IsPlaying(v)) << "the capture's mix advances the voices";
    ASSERT_TRUE(mixer.StopCapture());
    EXPECT_FALSE(mixer.IsHeard());

    const auto clip = AudioClip::LoadWav(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frequency(), AudioMixer::kOutputRate);
    EXPECT_NEAR(clip->SampleFrames(), 35.0 * 48000.0 * (1.0 / 90.0 + 1.0 / 210.0), 1.0);
    const auto& s = clip->Samples();
    EXPECT_NEAR(s[2 * 100], 0.25f, 1e-3f);
    EXPECT_NEAR(s[2 * 100 + 1], 0.25f, 1e-3f);
    EXPECT_NEAR(s[2 * 23990], 0.25f, 1e-3f);
    EXPECT_EQ(s[2 * 24100], 0.f);
    std::filesystem::remove(path);
}

TEST_F(MixerTest, CaptureOfTheDevicesStreamPassesTheRingToTheFileOnTheMainThread) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "capture_ring.wav").string();
    ASSERT_TRUE(mixer.StartCapture(path));
    mixer.Play(Constant("hum", 0.5f, 48000 * 4), 1.f, 1.f, MixerGroup::SFX, true);
    // The audio thread's callbacks (Mix) while the main thread's frames write (Update of no time:
    // the null device itself mixes nothing more).
    constexpr int kBuffers = 200;
    constexpr int kFrames = 512;
    std::atomic<bool> done{false};
    std::thread device([this, &done] {
        std::vector<float> buffer(2 * kFrames);
        for (int i = 0; i < kBuffers; ++i) {
            mixer.Mix(buffer.data(), kFrames);
            if (i % 50 == 49) {
                // As a device paces its callbacks: the ring holds two seconds, never the whole run.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        done = true;
    });
    while (!done) {
        mixer.Update(0.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    device.join();
    ASSERT_TRUE(mixer.StopCapture());
    const auto clip = AudioClip::LoadWav(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->SampleFrames(), kBuffers * kFrames) << "every frame the device played, once";
    EXPECT_NEAR(clip->Samples()[2 * 1000], 0.5f, 1e-3f);
    std::filesystem::remove(path);
}

TEST_F(MixerTest, UnheardSoundsCountTheirFramesAndTheirSamplesAreMadeOnceHeard) {
    const auto early = synth::Tone("early", 440.f, 0.5f);
    const VoiceHandle v = mixer.Play(early);
    mixer.Update(0.25f);
    EXPECT_TRUE(mixer.IsPlaying(v)) << "unheard, it lasts its length";
    EXPECT_FALSE(early->SamplesMade()) << "nobody hears it: nothing to make";

    // A capture that starts while it plays hears the rest of it.
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "capture_late.wav").string();
    ASSERT_TRUE(mixer.StartCapture(path));
    EXPECT_TRUE(early->SamplesMade());
    const auto heard = synth::Tone("heard", 660.f, 0.1f);
    mixer.Play(heard);
    EXPECT_TRUE(heard->SamplesMade()) << "played while heard: made at once";
    mixer.Update(0.5f);
    EXPECT_FALSE(mixer.IsPlaying(v)) << "the early sound ended at its length";
    ASSERT_TRUE(mixer.StopCapture());

    const auto after = synth::Tone("after", 440.f, 0.1f);
    mixer.Play(after);
    EXPECT_FALSE(after->SamplesMade());

    const auto captured = AudioClip::LoadWav(path);
    ASSERT_NE(captured, nullptr);
    // The rest of the early tone (a quarter second) with the second one over its start, then silence.
    float earlyPeak = 0.f;
    for (size_t f = 6000; f < 11000; ++f) {
        earlyPeak = std::max(earlyPeak, std::fabs(captured->Samples()[2 * f]));
    }
    EXPECT_GT(earlyPeak, 0.3f);
    EXPECT_EQ(captured->Samples()[2 * 14000], 0.f);
    std::filesystem::remove(path);
}

TEST_F(MixerTest, CaptureToAPlaceThatCannotBeWrittenIsRefused) {
    ScopedLogCapture log;
    EXPECT_FALSE(mixer.StartCapture("/nonexistent-folder/out.wav"));
    EXPECT_EQ(log->Count(LogLevel::Error, "[Audio] cannot write the capture"), 1);
    EXPECT_FALSE(mixer.IsCapturing());
    EXPECT_TRUE(mixer.StopCapture()) << "nothing to finish";
}

// --- synthesis ---

int RisingZeroCrossings(const AudioClip& clip, size_t from, size_t to) {
    int n = 0;
    const auto& s = clip.Samples();
    for (size_t i = from + 1; i < to; ++i) {
        n += s[i - 1] < 0.f && s[i] >= 0.f ? 1 : 0;
    }
    return n;
}

float Peak(const AudioClip& clip) {
    float peak = 0.f;
    for (float v : clip.Samples()) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

TEST(Synth, ToneHasItsPitchLengthAndSoftEnds) {
    const auto tone = synth::Tone("beep", 440.f, 1.f, synth::Wave::Sine, 0.5f);
    EXPECT_EQ(tone->SampleFrames(), 48000);
    EXPECT_FALSE(tone->SamplesMade()) << "its length is known before its samples are made";
    EXPECT_EQ(tone->Name(), "beep");
    EXPECT_NEAR(RisingZeroCrossings(*tone, 0, 48000), 440, 1);
    EXPECT_LE(Peak(*tone), 0.5f + 1e-6f);
    EXPECT_GT(Peak(*tone), 0.35f);
    EXPECT_EQ(tone->Samples().front(), 0.f);
    EXPECT_LT(std::fabs(tone->Samples().back()), 0.01f);
}

TEST(Synth, SweepRisesAndChordStaysWithinItsAmplitude) {
    const auto sweep = synth::Sweep("up", 200.f, 800.f, 1.f, synth::Wave::Square);
    // Compares the first and last quarter second; a rising sweep has more cycles in the later one.
    EXPECT_LT(RisingZeroCrossings(*sweep, 0, 12000), RisingZeroCrossings(*sweep, 36000, 48000));
    const auto chord = synth::Chord("major", {261.6f, 329.6f, 392.f}, 0.5f, synth::Wave::Triangle, 0.6f);
    EXPECT_EQ(chord->SampleFrames(), 24000);
    // Three notes are added together, yet the peak must stay within the one amplitude asked for.
    EXPECT_LE(Peak(*chord), 0.6f + 1e-6f);
}

TEST(Synth, NoiseIsSeeded) {
    const auto a = synth::NoiseBurst("n", 0.1f, 42);
    const auto b = synth::NoiseBurst("n", 0.1f, 42);
    const auto c = synth::NoiseBurst("n", 0.1f, 43);
    // The same seed gives identical samples and another seed gives different ones, so a generated
    // sound can be reproduced.
    EXPECT_EQ(a->Samples(), b->Samples());
    EXPECT_NE(a->Samples(), c->Samples());
}

TEST(Synth, EnvelopeShape) {
    // Attack 0.1 s, decay 0.1 s, sustain level 0.5, release 0.2 s, on a 1 s sound. At 0.15 the
    // decay is halfway from 1 to 0.5, giving 0.75. At 0.9 the release is halfway from 0.5 to 0,
    // giving 0.25.
    const synth::Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
    struct Case {
        float t;
        float gain;
    };
    for (const Case& c : {Case{0.f, 0.f}, Case{0.05f, 0.5f}, Case{0.1f, 1.f}, Case{0.15f, 0.75f},
                          Case{0.5f, 0.5f}, Case{0.9f, 0.25f}, Case{1.f, 0.f}, Case{1.5f, 0.f}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(synth::EnvelopeGain(e, c.t, 1.f), c.gain, 1e-5f);
    }
}

TEST(AudioClipTest, SamplesMadeOnDemandAreMadeOnceWithTheCountPromised) {
    std::atomic<int> calls{0};
    const auto clip = std::make_shared<const AudioClip>("later", 2, 24000, 3, [&calls] {
        ++calls;
        return std::vector<float>{1.f, -1.f, 2.f, -2.f, 3.f, -3.f};
    });
    EXPECT_EQ(clip->SampleFrames(), 3);
    EXPECT_FLOAT_EQ(clip->Length(), 3.f / 24000.f);
    EXPECT_FALSE(clip->SamplesMade());
    EXPECT_EQ(calls, 0);
    // Two threads reading at once (the main thread and a mix) get the one set of samples.
    std::thread other([&clip] { EXPECT_EQ(clip->Samples().size(), 6u); });
    EXPECT_EQ(clip->Samples()[5], -3.f);
    other.join();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(clip->SamplesMade());

    const AudioClip wrong("wrong", 1, 48000, 4, [] { return std::vector<float>(3, 0.f); });
    EXPECT_THROW(wrong.Samples(), std::logic_error);
    EXPECT_THROW(AudioClip("x", 3, 48000, 1, [] { return std::vector<float>(3, 0.f); }),
                 std::invalid_argument);
}

TEST(AudioClipTest, BadShapesAreProgrammerErrors) {
    // Refused in turn: three channels, a stereo clip whose three samples do not make whole frames,
    // and a sample rate of zero.
    EXPECT_THROW(AudioClip("x", 3, 48000, {}), std::invalid_argument);
    EXPECT_THROW(AudioClip("x", 2, 48000, {0.f, 0.f, 0.f}), std::invalid_argument);
    EXPECT_THROW(AudioClip("x", 1, 0, {}), std::invalid_argument);
}

// --- WAV files ---

void WriteWav16(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples) {
    std::ofstream f(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header minus 8 is 36, plus the
    // samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

TEST(AudioClipTest, LoadsAWavFileAsFloat) {
    const std::string dir = testing::TempDir();
    const std::string path = dir + "/hit.wav";
    // Six samples on two channels make three frames. Dividing by 32768 turns 16384 into 0.5 and
    // -32768 into -1.
    WriteWav16(path, 2, 22050, {16384, -16384, 0, 32767, -32768, 8192});
    const auto clip = AudioClip::LoadWav(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "hit");
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frequency(), 22050);
    ASSERT_EQ(clip->SampleFrames(), 3);
    EXPECT_NEAR(clip->Samples()[0], 0.5f, 1e-3f);
    EXPECT_NEAR(clip->Samples()[1], -0.5f, 1e-3f);
    EXPECT_NEAR(clip->Samples()[4], -1.f, 1e-3f);
    std::filesystem::remove(path);
}

TEST(AudioClipTest, MissingOrBrokenWavIsLoggedAndNull) {
    const std::string path = testing::TempDir() + "/broken.wav";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadWav reads it.
    std::ofstream(path) << "RIFF not really";
    ScopedLogCapture log;
    EXPECT_EQ(AudioClip::LoadWav(path), nullptr);
    EXPECT_EQ(AudioClip::LoadWav(testing::TempDir() + "/absent.wav"), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Audio] cannot load WAV"), 2);
    std::filesystem::remove(path);
}

// --- sources ---

class AudioSourceTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The mixer is reset on both sides of a test. On the way out the scene fixture goes first,
        // so whatever its teardown does to the mixer is cleared too.
        AudioMixer::Instance().Reset();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        AudioMixer::Instance().Reset();
    }
};

TEST_F(AudioSourceTest, ReplayRestartsItsOwnVoice) {
    GameObject& go = scene->CreateGameObject("Speaker");
    auto& source = go.AddComponent<AudioSource>();
    source.SetClip(Constant("jump", 0.f, 48000));
    source.SetPitch(1.5f);
    source.Play();
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    // The second Play replaced the first sound instead of taking another voice, though the history
    // lists both.
    EXPECT_EQ(AudioMixer::Instance().PlayingVoiceCount(), 1);
    EXPECT_EQ(AudioMixer::Instance().History().size(), 2u);
    EXPECT_EQ(AudioMixer::Instance().History()[1].pitch, 1.5f);

    // Deactivating the object stops its source and gives the voice back.
    go.SetActive(false);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(AudioMixer::Instance().PlayingVoiceCount(), 0);
}

TEST_F(AudioSourceTest, CopiedTemplatePlaysOnEnableAndNeverCreatedReadsSilent) {
    GameObject& templateObject = scene->CreateGameObject("Template");
    auto& templ = templateObject.AddComponent<AudioSource>();
    templ.SetClip(Constant("loop", 0.f, 100));
    templ.SetLoop(true);
    templ.SetVolume(0.3f);
    templ.SetPlayOnAwake(true);
    EXPECT_FALSE(templ.IsPlaying()) << "play on awake waits for the next enable";

    GameObject& copyObject = scene->CreateGameObject("Copy");
    // The copy is inactive while it gets its settings, so that activating it is the enable that
    // play on awake waits for.
    copyObject.SetActive(false);
    auto& copy = copyObject.AddComponent<AudioSource>();
    EXPECT_FALSE(copy.IsPlaying());
    copy.CopySettingsFrom(templ);
    copyObject.SetActive(true);
    EXPECT_TRUE(copy.IsPlaying());
    EXPECT_EQ(AudioMixer::Instance().History().back().volume, 0.3f);
    // Ten seconds is far beyond the 100-frame clip, which would have ended without the loop
    // setting.
    AudioMixer::Instance().Update(10.f);
    EXPECT_TRUE(copy.IsPlaying()) << "a looping sound never ends";
}

} // namespace

namespace {

// Whatever the machine has: a device plays on its own thread, or the mixer says why not and goes
// on as the null device. Either way sounds are recorded and a short one ends.
TEST(AudioDevice, OpenPlaysOrFallsBackToTheNullDevice) {
    AudioMixer& mixer = AudioMixer::Instance();
    mixer.Reset();
    ScopedLogCapture log;
    ::testing::internal::CaptureStderr();
    const bool opened = mixer.OpenDevice();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, mixer.HasDevice());
    if (!opened) {
        EXPECT_EQ(log->Count(LogLevel::Warning, "sound is off; sounds are recorded, not heard"), 1);
    }
    // Issue 17: without a sound card ALSA's library printed nine lines of its own; they go to the
    // log, and the terminal has only the one warning above.
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    const VoiceHandle v = mixer.Play(synth::Tone("blip", 880.f, 0.05f));
    EXPECT_TRUE(mixer.IsPlaying(v));
    for (int i = 0; i < 2000 && mixer.IsPlaying(v); ++i) { // at most 10 s for a device thread to run
        if (!opened) {
            mixer.Update(0.01f);
        } else {
            SDL_Delay(5);
        }
    }
    EXPECT_FALSE(mixer.IsPlaying(v));
    EXPECT_EQ(mixer.History().back().clip, "blip");
    mixer.Reset();
    EXPECT_FALSE(mixer.HasDevice());
}

} // namespace

namespace {

// Sets an environment variable for one test (SDL reads its audio driver from it at each start).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (_old) {
            setenv(_name, _old->c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

// SDL's disk driver, a real device that writes what it is given to a file, in the place of a sound
// card: set for the helper's lifetime, the file removed before and after.
class DiskDevice {
public:
    explicit DiskDevice(const char* fileName)
        : _file(std::filesystem::temp_directory_path() / fileName), _driver("SDL_AUDIODRIVER", "disk"),
          _output("SDL_DISKAUDIOFILE", _file.string()) {
        Remove(_file);
    }
    ~DiskDevice() { Remove(_file); }
    DiskDevice(const DiskDevice&) = delete;
    DiskDevice& operator=(const DiskDevice&) = delete;

    // What the device was given, as float samples (stereo frames at the device's rate).
    std::vector<float> Written() const {
        const auto bytes = static_cast<std::streamsize>(std::filesystem::file_size(_file));
        std::vector<float> samples(static_cast<size_t>(bytes) / sizeof(float));
        std::ifstream in(_file, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()), bytes);
        return samples;
    }

private:
    static void Remove(const std::filesystem::path& file) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }

    std::filesystem::path _file;
    ScopedEnv _driver;
    ScopedEnv _output;
};

// A window opens the device in the background. A sound played before the device is there waits for
// it and is heard whole once it is: SDL's disk driver, a real device that writes what it is given
// to a file, takes the place of a sound card.
TEST(AudioDevice, ASoundPlayedWhileTheDeviceOpensIsHeardWholeOnceItIs) {
    AudioMixer& mixer = AudioMixer::Instance();
    mixer.Reset();
    {
        const DiskDevice disk("race_audio_disk_test.raw");
        mixer.OpenDeviceInBackground();
        ASSERT_TRUE(mixer.IsOpeningDevice());
        constexpr int kFrames = 4800; // 0.1 s of a constant level, easy to find in the output
        const VoiceHandle v = mixer.Play(Constant("early", 0.5f, kFrames));
        // Frames go by while the device opens (or just after it opened): the sound is not used up.
        mixer.Update(1.f);
        mixer.Update(1.f);
        EXPECT_TRUE(mixer.IsPlaying(v)) << "a sound waiting for the device was advanced on the frame clock";
        ASSERT_TRUE(mixer.WaitForDevice());
        EXPECT_FALSE(mixer.IsOpeningDevice());
        for (int i = 0; i < 1000 && mixer.IsPlaying(v); ++i) { // at most 5 s
            SDL_Delay(5);
        }
        EXPECT_FALSE(mixer.IsPlaying(v));
        const int rate = mixer.OutputRate();
        mixer.Close();
        // Float stereo frames at the device's rate: the sound's level, for its whole length.
        const std::vector<float> samples = disk.Written();
        const auto loud = std::count_if(samples.begin(), samples.end(),
                                        [](float s) { return std::fabs(s - 0.5f) < 0.01f; });
        const double expected = 2.0 * kFrames * rate / 48000.0;
        EXPECT_GT(static_cast<double>(loud), 0.97 * expected);
        EXPECT_LT(static_cast<double>(loud), 1.03 * expected);
    }
    mixer.Reset();
}

// The game never waits for the device: its frames call Update, and one of them takes the device
// over once it has opened; the sound that waited then plays out on it.
TEST(AudioDevice, TheFramesTakeTheDeviceOverOnceItHasOpened) {
    AudioMixer& mixer = AudioMixer::Instance();
    mixer.Reset();
    {
        const DiskDevice disk("race_audio_frames_test.raw");
        mixer.OpenDeviceInBackground();
        const VoiceHandle v = mixer.Play(Constant("early", 0.5f, 2400));
        for (int i = 0; i < 1000 && !mixer.HasDevice(); ++i) { // at most 5 s of frames
            mixer.Update(0.005f);
            SDL_Delay(5);
        }
        ASSERT_TRUE(mixer.HasDevice());
        EXPECT_FALSE(mixer.IsOpeningDevice());
        for (int i = 0; i < 1000 && mixer.IsPlaying(v); ++i) {
            mixer.Update(0.005f);
            SDL_Delay(5);
        }
        EXPECT_FALSE(mixer.IsPlaying(v));
        mixer.Close();
        const std::vector<float> samples = disk.Written();
        EXPECT_GT(std::count_if(samples.begin(), samples.end(),
                                [](float s) { return std::fabs(s - 0.5f) < 0.01f; }),
                  4000);
    }
    mixer.Reset();
}

// Where no device opens, the one warning is logged when the opening ends, and the sounds that
// waited for it go on as on the null device.
TEST(AudioDevice, AnOpeningThatFindsNoDeviceWarnsOnceAndGoesOnAsTheNullDevice) {
    AudioMixer& mixer = AudioMixer::Instance();
    mixer.Reset();
    ScopedLogCapture log;
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        mixer.OpenDeviceInBackground();
        const VoiceHandle v = mixer.Play(Constant("early", 0.5f, 4800));
        EXPECT_FALSE(mixer.WaitForDevice());
        EXPECT_FALSE(mixer.HasDevice());
        EXPECT_FALSE(mixer.IsOpeningDevice());
        EXPECT_EQ(log->Count(LogLevel::Warning, "sound is off; sounds are recorded, not heard"), 1);
        EXPECT_TRUE(mixer.IsPlaying(v));
        mixer.Update(0.2f);
        EXPECT_FALSE(mixer.IsPlaying(v)) << "the null device follows the frame clock again";
        mixer.Update(0.2f);
        mixer.Close();
    }
    EXPECT_EQ(log->Count(LogLevel::Warning, "sound is off"), 1);
    ASSERT_FALSE(mixer.History().empty());
    EXPECT_EQ(mixer.History().back().clip, "early");
    mixer.Reset();
}

} // namespace

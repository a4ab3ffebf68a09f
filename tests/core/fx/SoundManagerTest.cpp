/*
 * The tests play SoundSettings records through a SoundManager and read the outcome from the
 * mixer's history, which Played() returns. A record names a sound row; the manager takes one of
 * the row's templates and plays it on a voice, an AudioSource on a child of the given transform.
 * The record keeps that voice in audio1 and uses it again for later plays, so records do not
 * disturb each other. The effects volume takes another path: from the slider through the shared
 * curve to the mixer, and into the save manager.
 */
#include "FxFixture.h"

#include "core/data/Options.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <algorithm>
#include <map>
#include <set>

using namespace engine;

namespace {

class Sounds : public fxtest::FxFixture {
protected:
    void SetUp() override {
        FxFixture::SetUp();
        // A template is a clip name and a volume. The 0.8 is used in the volume check of the first
        // test.
        SetSoundRow(SoundRef::Core_GatherRuby1, {{"coin", 0.8f}});
        SetSoundRow(SoundRef::Core_SoftClick, {{"click", 1.f}});
        speaker = &scene->CreateGameObject("Speaker");
    }
    // The voices made under an object.
    static int Voices(GameObject& object) {
        // Voices live on child objects, so the count adds up the voices of all records played from
        // the same object.
        std::vector<AudioSource*> found;
        object.GetComponentsInChildren<AudioSource>(found, true);
        return static_cast<int>(found.size());
    }
    GameObject* speaker = nullptr;
};

TEST_F(Sounds, ARecordHasOneVoiceThatRestartsAndRecordsNeverCutEachOther) {
    SoundSettings coin(SoundRef::Core_GatherRuby1, 0.5f);
    SoundSettings click(SoundRef::Core_SoftClick);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    StepFrames(2);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    EXPECT_EQ(Voices(*speaker), 1);
    // The record holds a handle, not a plain pointer: Get() gives null once the voice has been
    // destroyed.
    AudioSource* voice = coin.audio1.Get();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(&voice->GetTransform().Parent()->GetGameObject(), speaker);
    EXPECT_EQ(voice->GetTransform().LocalPosition(), Vector3(0.f));
    EXPECT_FLOAT_EQ(voice->Volume(), 0.8f * 0.5f); // the template's volume times the record's factor
    EXPECT_EQ(AudioMixer::Instance().PlayingVoiceCount(), 1); // restarted, not layered
    EXPECT_EQ(sound->LastAudioPlayed(), voice);

    sound->PlayFromTransformLocalNeutral(click, speaker->GetTransform());
    EXPECT_EQ(Voices(*speaker), 2);
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(AudioMixer::Instance().PlayingVoiceCount(), 2);
    // Restarts are recorded as plays of their own, so the history is coin, coin, click, and the
    // click has index 2.
    ASSERT_EQ(Played().size(), 3u);
    EXPECT_EQ(Played()[0].clip, "coin");
    EXPECT_EQ(Played()[2].clip, "click");
    EXPECT_EQ(Played()[2].group, MixerGroup::SFX);
}

TEST_F(Sounds, PitchChangesOnlyWhenTheRangeLeavesOne) {
    struct Case {
        float pitchMin, pitchMax;
    };
    for (const Case c : {Case{1.f, 1.f}, Case{0.9f, 1.1f}}) {
        SCOPED_TRACE(testing::Message() << c.pitchMin << ".." << c.pitchMax);
        // Without clearing, the second pass would find 80 plays, and those of the first range
        // among them.
        AudioMixer::Instance().ClearHistory();
        SoundSettings coin(SoundRef::Core_GatherRuby1, 1.f, c.pitchMin, c.pitchMax);
        std::set<float> pitches;
        for (int i = 0; i < 40; ++i) {
            sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
        }
        ASSERT_EQ(Played().size(), 40u);
        for (const PlayRecord& r : Played()) {
            EXPECT_GE(r.pitch, c.pitchMin);
            EXPECT_LE(r.pitch, c.pitchMax);
            pitches.insert(r.pitch);
        }
        // A range of 1 to 1 must give one pitch for all 40 plays; 0.9 to 1.1 must give at least
        // two different ones.
        EXPECT_EQ(pitches.size() > 1, c.pitchMin != c.pitchMax);
    }
}

TEST_F(Sounds, TemplatesAreDrawnWithEqualChanceAndASingleOneIsAlwaysUsed) {
    SetSoundRow(SoundRef::Core_Spin, {{"switch", 1.f}, {"splash", 1.f}, {"punch", 1.f}});
    SoundSettings spin(SoundRef::Core_Spin);
    SoundSettings coin(SoundRef::Core_GatherRuby1);
    for (int i = 0; i < 240; ++i) { // the mixer's record keeps 512 plays
        sound->PlayFromTransformLocalNeutral(spin, speaker->GetTransform());
        sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    }
    std::map<std::string, int> counts;
    for (const PlayRecord& r : Played()) {
        ++counts[r.clip];
    }
    // The loop makes 480 plays, which fit in the mixer's record, so none of the 240 coins is lost
    // from the count.
    EXPECT_EQ(counts["coin"], 240);
    for (const char* clip : {"switch", "splash", "punch"}) {
        // The count of one clip has a standard deviation of about 7.3 (the root of 240 x 1/3 x
        // 2/3). The limits lie about 25 from the expected value, more than three deviations, so an
        // even draw rarely fails.
        EXPECT_GT(counts[clip], 55) << clip; // 80 expected of each
        EXPECT_LT(counts[clip], 105) << clip;
    }
    // The record's one voice took each template's clip in turn.
    EXPECT_EQ(Voices(*speaker), 2);
}

TEST_F(Sounds, NothingIsMadeWhileMutedOffOrNoneAndTheVoiceComesWithTheVolume) {
    SoundSettings coin(SoundRef::Core_GatherRuby1);
    save->SetVolumeSFX(0.f);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    // At volume 0 no voice is even created, as opposed to one that plays silently.
    EXPECT_EQ(Voices(*speaker), 0);

    save->SetVolumeSFX(0.7f);
    SoundSettings off(SoundRef::Core_GatherRuby1);
    off.IsInGame = false;
    // A default record names no sound, so playing it does nothing.
    SoundSettings none;
    sound->PlayFromTransformLocalNeutral(off, speaker->GetTransform());
    sound->PlayFromTransformLocalNeutral(none, speaker->GetTransform());
    options->isPlayEffect = false;
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    EXPECT_EQ(Voices(*speaker), 0);
    EXPECT_TRUE(Played().empty());

    options->isPlayEffect = true;
    // The same record was refused twice above; a refused play must leave it usable.
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    EXPECT_EQ(Voices(*speaker), 1);
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(Sounds, ADelayedRecordSoundsAfterItsDelayOfGameTime) {
    // The last argument is the delay, 0.5 s or 30 frames. The checks stand on both sides of it: 29
    // frames give 0.483 s and 31 give 0.517 s.
    SoundSettings coin(SoundRef::Core_GatherRuby1, 1.f, 1.f, 1.f, 0.5f);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    StepFrames(29); // 0.483 s
    EXPECT_TRUE(Played().empty());
    StepFrames(2);
    EXPECT_EQ(Played().size(), 1u);

    // Game time: under a time scale of 0 the delay does not pass.
    Time::SetTimeScale(0.f);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    StepFrames(60);
    EXPECT_EQ(Played().size(), 1u);
    Time::SetTimeScale(1.f);
    // The wait resumes with the time scale: the 60 frozen frames counted for nothing, and these 31
    // frames cover the whole delay.
    StepFrames(31);
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(Sounds, ADelayedPlayWhoseObjectWentAwayPlaysNothing) {
    GameObject& effect = scene->CreateGameObject("ShortLived");
    // The record is on the heap so that it can be deleted while its delay is still running. The
    // pending play must not read the record or its transform once they are gone.
    auto* record = new SoundSettings(SoundRef::Core_GatherRuby1, 1.f, 1.f, 1.f, 0.2f);
    sound->PlayFromTransformLocalNeutral(*record, effect.GetTransform());
    Destroy(effect);
    delete record; // the record went with its owner
    // Half a second, well past the delay of 0.2 s.
    StepFrames(30);
    EXPECT_TRUE(Played().empty());
}

TEST_F(Sounds, AVoiceDestroyedWithItsObjectIsMadeAgainUnderTheNextObject) {
    SoundSettings coin(SoundRef::Core_GatherRuby1);
    GameObject& first = scene->CreateGameObject("First");
    sound->PlayFromTransformLocalNeutral(coin, first.GetTransform());
    ASSERT_NE(coin.audio1.Get(), nullptr);
    Destroy(first);
    // The frame lets the destruction take effect before the handle is read.
    StepFrames(1);
    EXPECT_EQ(coin.audio1.Get(), nullptr);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    ASSERT_NE(coin.audio1.Get(), nullptr);
    EXPECT_EQ(&coin.audio1.Get()->GetTransform().Parent()->GetGameObject(), speaker);
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(Sounds, AnInactiveParentOrVoicePlaysNothing) {
    SoundSettings coin(SoundRef::Core_GatherRuby1);
    speaker->SetActive(false);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    // Under an inactive parent no voice is made, so the record stays empty and can make one later.
    EXPECT_TRUE(coin.audio1.IsEmpty());
    speaker->SetActive(true);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    ASSERT_FALSE(coin.audio1.IsEmpty());
    // Here the parent is active and only the voice's own object is off. The voice is neither
    // replaced nor switched on again, so the history keeps its single play.
    coin.audio1.Get()->GetGameObject().SetActive(false);
    sound->PlayFromTransformLocalNeutral(coin, speaker->GetTransform());
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(Sounds, TheEffectsVolumeReachesTheMixerThroughTheSharedCurveAndIsStored) {
    for (const float slider : {0.f, 0.1f, 0.25f, 0.5f, 0.75f, 1.f}) {
        SCOPED_TRACE(slider);
        sound->OnChangeVolumeSFX(slider);
        float db = 99.f;
        ASSERT_TRUE(AudioMixer::Instance().GetFloat("volumeSFX", db));
        // The mixer limits its levels, so the curve's value is clamped in the same way before
        // comparing.
        EXPECT_FLOAT_EQ(db, std::clamp(curves->curveVolumeSliderToDB.Evaluate(slider), AudioMixer::kMinimumDb,
                                       AudioMixer::kMaximumDb));
        EXPECT_FLOAT_EQ(save->VolumeSFX(), slider);
    }
    EXPECT_FLOAT_EQ(AudioMixer::Instance().GroupGainDb(MixerGroup::SFX), 0.f); // the curve's 1 is 0 dB
    // The curve follows 20 x log10(slider): 0.5 gives -6.02 dB, and 0.25 gives the -12.04 dB
    // expected in the next test.
    EXPECT_NEAR(curves->curveVolumeSliderToDB.Evaluate(0.5f), -6.02f, 1e-3f);
}

TEST_F(Sounds, InitAppliesTheStoredVolumeAndAMissingMixerIsReportedButTheValueKept) {
    save->SetVolumeSFX(0.25f);
    sound->Init(game);
    float db = 0.f;
    ASSERT_TRUE(AudioMixer::Instance().GetFloat("volumeSFX", db));
    EXPECT_NEAR(db, -12.04f, 1e-3f);

    sound->mixerMaster = nullptr;
    ScopedLogCapture log;
    sound->OnChangeVolumeSFX(0.6f);
    EXPECT_EQ(log->Count(LogLevel::Error, "[SoundManager] OnChangeVolumeSFX didn't work :("), 1);
    // The value is stored even when there is no mixer to take it, so the player's choice is not
    // lost.
    EXPECT_FLOAT_EQ(save->VolumeSFX(), 0.6f);
}

TEST_F(Sounds, EveryClipOfTheCatalogueResolvesAndAnUnknownOneIsReportedWithItsPlace) {
    for (const std::string& name : SoundManager::BuiltInClipNames()) {
        const auto clip = SoundManager::MakeBuiltInClip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_GT(clip->Length(), 0.01f) << name;
        EXPECT_LT(clip->Length(), 2.f) << name;
    }
    // The row index 5 and the template index 0 both have to appear in the message, so that the
    // faulty entry can be found in the content.
    catalogue->allSoundInfos[5].allAudio = {{"no_such_sound", 1.f}};
    ScopedLogCapture log;
    EXPECT_FALSE(sound->LoadClips(*catalogue));
    EXPECT_EQ(
        log->Count(LogLevel::Error, "sounds.json: sounds[5].allAudio[0].clip: no sound 'no_such_sound'"), 1);
}

} // namespace

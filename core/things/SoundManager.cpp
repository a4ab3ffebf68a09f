/*
 * Turns a request to play a sound into a running voice, and supplies the clips behind it.
 * LoadClips fills _clips from wav files or built-in recipes. A request then passes the mute and
 * volume checks, waits out its delay if it has one, gets a template from its catalogue row and
 * ends in CreateAndPlayAndPitch, which reuses the voice in the request's slot or creates one.
 * LoadClips and Init belong before the first request: a name not in _clips yields a null clip, and
 * Init brings the saved volume to the mixer.
 */
#include "core/things/SoundManager.h"

#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/data/SaveManager.h"
#include "core/data/SoundInfos.h"
#include "core/geometry/CurveManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"

#include <filesystem>

// --- AudioVoiceSlot ------------------------------------------------------------------------------

engine::AudioSource* AudioVoiceSlot::Get() const {
    // _source is a raw pointer that may outlive its component, so it is not followed until it has
    // been found among the live object's components; before that only its address is compared.
    const engine::GameObject* object = _object.Get();
    if (object == nullptr || _source == nullptr) {
        return nullptr;
    }
    // The component may have been removed alone while its object lives on.
    for (const auto& c : object->Components()) {
        if (c.get() == _source) {
            return _source->IsDestroyed() ? nullptr : _source;
        }
    }
    return nullptr;
}

// The owner's handle is stored beside the pointer because Get needs it to notice that the object
// is gone. Null empties the slot.
void AudioVoiceSlot::Set(engine::AudioSource* source) {
    _source = source;
    _object = source != nullptr ? source->GetGameObject().Handle() : engine::ObjectHandle{};
}

// --- Built-in sounds -----------------------------------------------------------------------------

namespace {

namespace synth = engine::synth;

// One clip playing `parts` one after the other (all mono at the default rate); like each of them,
// it makes its samples when they are first read.
std::shared_ptr<const engine::AudioClip>
Concat(std::string name, std::initializer_list<std::shared_ptr<const engine::AudioClip>> parts) {
    // The initializer list's array does not outlive the call, so the shared pointers are copied;
    // the lambda then keeps the parts alive until the samples are wanted.
    std::vector<std::shared_ptr<const engine::AudioClip>> kept(parts);
    // The length is needed up front, although no samples are joined yet. With mono parts a frame
    // is one sample, so this sum is also the size of the joined buffer.
    size_t frames = 0;
    for (const auto& part : kept) {
        frames += static_cast<size_t>(part->SampleFrames());
    }
    return std::make_shared<const engine::AudioClip>(
        std::move(name), 1, synth::kDefaultRate, frames, [kept = std::move(kept), frames] {
            std::vector<float> samples;
            samples.reserve(frames);
            for (const auto& part : kept) {
                samples.insert(samples.end(), part->Samples().begin(), part->Samples().end());
            }
            return samples;
        });
}

// Shared by many of the recipes below, from switch to warning, so a change here alters each of
// them.
const synth::Envelope kPluck{0.002f, 0.03f, 0.5f, 0.04f};

} // namespace

// Repeats the names that MakeBuiltInClip answers to. Nothing ties the two together, so a sound
// added or renamed there has to be changed here as well.
const std::vector<std::string>& SoundManager::BuiltInClipNames() {
    static const std::vector<std::string> names{
        "click", "click_soft", "switch",  "splash",     "punch", "coin",    "coin_big",  "perfect",
        "win",   "lose",       "warning", "wall_break", "boost", "landing", "whoosh_in", "whoosh_out"};
    return names;
}

// Compares names exactly, including case, and gives null for an unknown one, which LoadClips
// reports. The names of parts, such as punch_hit, are labels only and cannot be requested.
std::shared_ptr<const engine::AudioClip> SoundManager::MakeBuiltInClip(const std::string& name) {
    using synth::Wave;
    if (name == "click") {
        return synth::Tone(name, 1500.f, 0.03f, Wave::Square, 0.25f, {0.001f, 0.01f, 0.3f, 0.015f});
    }
    if (name == "click_soft") {
        return synth::Tone(name, 1100.f, 0.04f, Wave::Sine, 0.35f, {0.001f, 0.01f, 0.4f, 0.02f});
    }
    if (name == "switch") {
        return synth::Sweep(name, 420.f, 960.f, 0.14f, Wave::Triangle, 0.45f, kPluck);
    }
    if (name == "splash") {
        return synth::NoiseBurst(name, 0.4f, 7, 0.45f, {0.002f, 0.08f, 0.35f, 0.25f});
    }
    if (name == "punch") {
        return Concat(name, {synth::NoiseBurst("punch_hit", 0.04f, 11, 0.6f, {0.001f, 0.01f, 0.5f, 0.02f}),
                             synth::Sweep("punch_body", 180.f, 55.f, 0.16f, Wave::Square, 0.45f, kPluck)});
    }
    if (name == "coin") {
        return Concat(name, {synth::Tone("coin_1", 988.f, 0.07f, Wave::Square, 0.3f, kPluck),
                             synth::Tone("coin_2", 1319.f, 0.18f, Wave::Square, 0.3f, kPluck)});
    }
    if (name == "coin_big") {
        // Opens on the two pitches of coin and adds a higher third. Reusing the labels coin_1 and
        // coin_2 causes no clash, since only the joined clip is stored in _clips.
        return Concat(name, {synth::Tone("coin_1", 988.f, 0.06f, Wave::Square, 0.3f, kPluck),
                             synth::Tone("coin_2", 1319.f, 0.06f, Wave::Square, 0.3f, kPluck),
                             synth::Tone("coin_3", 1976.f, 0.2f, Wave::Square, 0.3f, kPluck)});
    }
    if (name == "perfect") {
        return synth::Chord(name, {523.25f, 659.25f, 783.99f, 1046.5f}, 0.4f, Wave::Triangle, 0.5f,
                            {0.005f, 0.1f, 0.6f, 0.2f});
    }
    // Plays the three lower pitches of the perfect chord one by one, then closes on a chord that
    // starts from its fourth, 1046.5.
    if (name == "win") {
        return Concat(name, {synth::Tone("win_1", 523.25f, 0.12f, Wave::Triangle, 0.45f, kPluck),
                             synth::Tone("win_2", 659.25f, 0.12f, Wave::Triangle, 0.45f, kPluck),
                             synth::Tone("win_3", 783.99f, 0.12f, Wave::Triangle, 0.45f, kPluck),
                             synth::Chord("win_4", {1046.5f, 1318.5f}, 0.45f, Wave::Triangle, 0.45f,
                                          {0.005f, 0.1f, 0.7f, 0.25f})});
    }
    if (name == "lose") {
        return synth::Sweep(name, 440.f, 196.f, 0.7f, Wave::Saw, 0.35f, {0.01f, 0.1f, 0.7f, 0.25f});
    }
    if (name == "wall_break") {
        // A crack, then bricks tumbling down.
        return Concat(name,
                      {synth::NoiseBurst("wall_crack", 0.05f, 23, 0.7f, {0.001f, 0.01f, 0.6f, 0.03f}),
                       synth::Sweep("wall_thud", 140.f, 45.f, 0.18f, Wave::Triangle, 0.6f, kPluck),
                       synth::NoiseBurst("wall_rubble", 0.35f, 29, 0.35f, {0.005f, 0.05f, 0.5f, 0.25f})});
    }
    if (name == "boost") {
        return synth::Sweep(name, 300.f, 1400.f, 0.35f, Wave::Saw, 0.25f, {0.02f, 0.1f, 0.7f, 0.15f});
    }
    if (name == "landing") {
        return Concat(name,
                      {synth::Sweep("landing_thump", 110.f, 40.f, 0.12f, Wave::Sine, 0.7f, kPluck),
                       synth::NoiseBurst("landing_dust", 0.12f, 31, 0.2f, {0.002f, 0.03f, 0.4f, 0.08f})});
    }
    if (name == "whoosh_in") {
        return synth::Sweep(name, 250.f, 900.f, 0.22f, Wave::Triangle, 0.3f, {0.03f, 0.05f, 0.7f, 0.1f});
    }
    // The same as whoosh_in with the two frequencies swapped, so a change to one usually belongs
    // in the other.
    if (name == "whoosh_out") {
        return synth::Sweep(name, 900.f, 250.f, 0.22f, Wave::Triangle, 0.3f, {0.03f, 0.05f, 0.7f, 0.1f});
    }
    if (name == "warning") {
        return Concat(name, {synth::Tone("warning_1", 880.f, 0.12f, Wave::Square, 0.3f, kPluck),
                             synth::Tone("warning_2", 660.f, 0.12f, Wave::Square, 0.3f, kPluck)});
    }
    return nullptr;
}

// Goes on after a failure, so one run reports the gaps in the whole catalogue; false means that at
// least one clip is missing.
bool SoundManager::LoadClips(const CoreData& catalogue) {
    bool complete = true;
    const std::string file = ContentPath("sounds.json");
    for (size_t row = 0; row < catalogue.allSoundInfos.size(); ++row) {
        const std::vector<SoundTemplate>& templates = catalogue.allSoundInfos[row].allAudio;
        for (size_t i = 0; i < templates.size(); ++i) {
            const std::string& name = templates[i].clip;
            // Several templates may share a clip, and the first one loads it. A name that failed
            // is not stored, so it is tried and reported again at its next use.
            if (_clips.contains(name)) {
                continue;
            }
            std::shared_ptr<const engine::AudioClip> clip;
            const std::string wav = ContentPath("sounds/" + name + ".wav");
            std::error_code ec;
            // A wav on disk takes precedence over a built-in sound of the same name. The
            // error_code overload gives false on a disk error instead of throwing, which leads to
            // the built-in lookup.
            if (!name.empty() && std::filesystem::is_regular_file(wav, ec)) {
                clip = engine::AudioClip::LoadWav(wav); // a malformed file is logged by the loader
            } else {
                clip = MakeBuiltInClip(name);
            }
            // Null here means an unknown name or a wav that exists but could not be loaded; the
            // latter does not fall back to a built-in sound.
            if (clip == nullptr) {
                engine::Log::Error("[SoundManager] " + file + ": sounds[" + std::to_string(row) +
                                   "].allAudio[" + std::to_string(i) + "].clip: no sound '" + name +
                                   "' (neither " + wav + " nor a built-in sound)");
                complete = false;
                continue;
            }
            _clips.emplace(name, std::move(clip));
        }
    }
    return complete;
}

std::shared_ptr<const engine::AudioClip> SoundManager::Clip(const std::string& name) const {
    const auto it = _clips.find(name);
    return it != _clips.end() ? it->second : nullptr;
}

// --- Volume --------------------------------------------------------------------------------------

CoreGameManager* SoundManager::Game() const {
    // Falls back to the singleton until Init has supplied a game. Both can be null, so callers
    // test the result.
    return _game != nullptr ? _game : CoreGameManager::Instance();
}

// mixerMaster has to be set before this call, or the volume cannot be applied and an error is
// logged. Without a save the slider starts at 0.5.
void SoundManager::Init(CoreGameManager* game_) {
    _game = game_;
    ::SaveManager* save = _game != nullptr ? _game->SaveManager : nullptr;
    OnChangeVolumeSFX(save != nullptr ? save->VolumeSFX() : 0.5f);
}

// The curve turns the slider value into the mixer's value, while the save keeps the slider value
// itself, so that Init can send it down the same path again. It is saved even when the mixer could
// not be set.
void SoundManager::OnChangeVolumeSFX(float newVolumeSliderValue) {
    CoreGameManager* game = Game();
    const CurveManager* curves = CurveManager::Instance();
    if (curves == nullptr && game != nullptr) {
        curves = game->CurveManager;
    }
    bool applied = false;
    if (curves != nullptr && mixerMaster != nullptr) {
        applied = mixerMaster->SetFloat(kVolumeParameter,
                                        curves->curveVolumeSliderToDB.Evaluate(newVolumeSliderValue));
    }
    if (!applied) {
        engine::Log::Error("[SoundManager] OnChangeVolumeSFX didn't work :(");
    }
    if (game != nullptr && game->SaveManager != nullptr) {
        game->SaveManager->SetVolumeSFX(newVolumeSliderValue);
    }
}

// --- Playing -------------------------------------------------------------------------------------

void SoundManager::PlayFromTransformLocalNeutral(SoundSettings& soundSettings_, engine::Transform& tsfm_) {
    // These checks run once, when the request is made. A delayed sound is not tested again after
    // its wait, so muting in the meantime does not hold it back. Missing options or a missing save
    // do not block it.
    CoreGameManager* game = Game();
    const Options* options = game != nullptr ? game->GameOptions() : nullptr;
    if (options != nullptr && !options->isPlayEffect) {
        return;
    }
    if (!soundSettings_.IsInGame) {
        return;
    }
    ::SaveManager* save = game != nullptr ? game->SaveManager : nullptr;
    // The negated test also refuses a NaN volume, which a plain <= 0 would let through.
    if (save != nullptr && !(save->VolumeSFX() > 0.f)) {
        return;
    }
    if (soundSettings_.TypeSound.IsNone()) {
        return;
    }
    if (soundSettings_.delaySecs > 0.f) {
        // The routine is started on the manager, not on the sounding object, so it takes that
        // object's handle to test after the wait. The settings are held by pointer only and must
        // live as long as that object.
        engine::StartRoutine(*this, PlayRoutine(&soundSettings_, &tsfm_, tsfm_.GetGameObject().Handle()));
        return;
    }
    PlayNow(soundSettings_, tsfm_);
}

engine::Routine SoundManager::PlayRoutine(SoundSettings* settings, engine::Transform* tsfm,
                                          engine::ObjectHandle owner) {
    co_await engine::WaitForSeconds{settings->delaySecs};
    // The record and the transform belong to that object's world: gone with it.
    if (owner.Get() == nullptr) {
        co_return;
    }
    PlayNow(*settings, *tsfm);
}

// Each call overwrites sndInfo and sndStyleToUse, even when nothing ends up playing.
void SoundManager::PlayNow(SoundSettings& settings, engine::Transform& tsfm) {
    CoreGameManager* game = Game();
    CoreData* catalogue =
        game != nullptr && game->CoreData != nullptr ? game->CoreData : CoreData::Instance();
    sndInfo = catalogue != nullptr ? catalogue->GetSoundInfos(settings.TypeSound.valStandard) : nullptr;
    sndStyleToUse = SoundStyle::SFX;
    if (sndInfo == nullptr) {
        return; // the catalogue has logged its gap
    }
    sndInfo->SetupRandomIndex();
    audioSourceToUse = sndInfo->Audio();
    if (audioSourceToUse == nullptr) {
        return; // a row without templates plays nothing
    }
    // A range of exactly 1 to 1 means no pitch change, and the voice keeps the pitch it has; 0.9
    // to 1.1 asks for a new pitch on each play.
    const bool doPitch = settings.pitchMin != 1.f || settings.pitchMax != 1.f;
    CreateAndPlayAndPitch(*audioSourceToUse, settings.audio1, tsfm, SoundStyle::SFX, settings.volumeMult,
                          settings.pitchMin, settings.pitchMax, doPitch);
}

void SoundManager::CreateAndPlay(const SoundTemplate& audioSourceTemplate, AudioVoiceSlot& slot,
                                 engine::Transform& parent, SoundStyle sndType) {
    // The 0 to 0 pitch range is not read, because doPitch is false.
    CreateAndPlayAndPitch(audioSourceTemplate, slot, parent, sndType, 1.f, 0.f, 0.f, false);
}

// The slot decides whether a voice is made. One that is still alive is reused where it is, and
// parent then has no effect, even if it differs from the one first given.
void SoundManager::CreateAndPlayAndPitch(const SoundTemplate& audioSourceTemplate, AudioVoiceSlot& slot,
                                         engine::Transform& parent, SoundStyle sndType, float volumeMult,
                                         float pitchMin, float pitchMax, bool doPitch) {
    engine::AudioSource* voice = slot.Get();
    const std::shared_ptr<const engine::AudioClip> clip = Clip(audioSourceTemplate.clip);
    if (voice == nullptr) {
        // Nothing is created under an inactive object, and the slot stays empty, so a later call
        // can try again.
        if (!parent.GetGameObject().ActiveInHierarchy()) {
            return;
        }
        engine::GameObject& object =
            parent.GetGameObject().GetScene().CreateGameObject("Sound_" + audioSourceTemplate.clip, &parent);
        object.GetTransform().SetLocalPosition(engine::Vector3(0.f));
        voice = &object.AddComponent<engine::AudioSource>();
        voice->SetClip(clip);
        voice->SetVolume(audioSourceTemplate.volume);
        slot.Set(voice);
    } else if (!voice->GetGameObject().ActiveInHierarchy()) {
        return;
    }
    switch (sndType) {
    case SoundStyle::Music:
    case SoundStyle::SFX:
        // Set on each play, because a reused voice may still carry the volume of another template:
        // 0.8 with a multiplier of 0.5 gives 0.4.
        voice->SetVolume(audioSourceTemplate.volume * volumeMult);
        voice->SetOutputGroup(sndType == SoundStyle::Music ? engine::MixerGroup::Music
                                                           : engine::MixerGroup::SFX);
        break;
    // An unsupported style is logged but still plays, with the volume and output group the voice
    // already has.
    default:
        engine::Log::Error("[SoundManager] CreateAndPlay sndType: " +
                           std::to_string(static_cast<int>(sndType)) + " not supported for sound volume");
        break;
    }
    // Compares clip objects, not names, which works because _clips holds one object per name. They
    // differ when a reused voice is given a template with another clip.
    if (voice->Clip() != clip) {
        voice->SetClip(clip);
    }
    if (doPitch) {
        voice->SetPitch(RandomPitch(pitchMin, pitchMax));
    }
    voice->Play();
    // Kept as a slot, so it reads as null once that voice is gone.
    _lastAudioPlayed.Set(voice);
}

// Without a game to draw the number, the lower bound serves as a fixed pitch.
float SoundManager::RandomPitch(float pitchMin, float pitchMax) const {
    CoreGameManager* game = Game();
    if (game == nullptr) {
        return pitchMin;
    }
    return game->RandomRange(pitchMin, pitchMax);
}

#pragma once
// The framework's sound effects. A settings record (SoundSettings) names a sound kind; the data
// catalogue's row of that kind (SoundInfos) lists templates (a clip name and a volume). Playing a
// record picks one template at random, copies it into the record's own voice (an audio source made
// on first use under the object that plays it, reused afterwards), applies the volume factor and
// pitch variation, and plays it. So replaying a record restarts its voice instead of layering a
// second copy, and two records never cut each other.
//
// The effects volume is a player setting (0..1, SaveManager::VolumeSFX); it reaches the mixer
// through the shared curve curveVolumeSliderToDB as decibels of the exposed parameter "volumeSFX".
//
// Clips: every clip name the catalogue uses is resolved once at start (LoadClips): the file
// content/sounds/<name>.wav when there is one, else the built-in synthesised sound of that name
// (BuiltInClipNames()). A name that is neither is reported with its place in sounds.json.

#include "core/data/DataEnums.h"
#include "core/things/SoundSettings.h"

#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CoreData;
class CoreGameManager;
class SoundInfos;
struct SoundTemplate;
namespace engine {
class AudioClip;
class AudioMixer;
class AudioSource;
class Transform;
} // namespace engine

class SoundManager : public engine::Component {
public:
    using SoundStyle = ::SoundStyle;

    // The exposed mixer parameter the effects volume drives, in decibels.
    static constexpr const char* kVolumeParameter = "volumeSFX";

    // --- Editor-set ---
    engine::AudioMixer* mixerMaster = nullptr; // the mixer; the scene builder sets the engine's
    engine::AudioSource* source = nullptr;     // kept for tools; nothing here plays it

    // --- Work state of the current play ---
    const SoundTemplate* audioSourceToUse = nullptr;
    SoundStyle sndStyleToUse = SoundStyle::SFX;
    SoundInfos* sndInfo = nullptr;

    // Last start-up stage: keeps the game and applies the stored effects volume.
    void Init(CoreGameManager* game_);
    // Each frame, from the core game manager: nothing to do.
    void DoUpdate() {}

    // The slider value (0..1) through curveVolumeSliderToDB to the mixer's "volumeSFX"; a mixer
    // that refuses is logged ("[SoundManager] OnChangeVolumeSFX didn't work :("). The value is
    // then stored as the effects volume either way.
    void OnChangeVolumeSFX(float newVolumeSliderValue);

    // Plays the record at `tsfm_` (its voice is made under it on first play). Nothing when effects
    // are switched off in the options, the record is off, the stored volume is 0 or the kind is
    // None. A positive delaySecs waits that long (game time) in a routine of this manager; the
    // record must then outlive the wait, which it does while `tsfm_`'s object lives (a delayed play
    // whose object has been destroyed plays nothing).
    void PlayFromTransformLocalNeutral(SoundSettings& soundSettings_, engine::Transform& tsfm_);

    // Makes the voice in `slot` when it is empty (a new object under `parent`, at its origin, with
    // an audio source copying the template), then sets volume (template volume x volumeMult), clip
    // and, with doPitch, a pitch drawn in [pitchMin, pitchMax], and plays it from the start.
    // Nothing is played when the parent (for a new voice) or the voice's object is inactive.
    void CreateAndPlayAndPitch(const SoundTemplate& audioSourceTemplate, AudioVoiceSlot& slot,
                               engine::Transform& parent, SoundStyle sndType, float volumeMult,
                               float pitchMin, float pitchMax, bool doPitch);
    // The same with the factor 1 and the pitch left as it is.
    void CreateAndPlay(const SoundTemplate& audioSourceTemplate, AudioVoiceSlot& slot,
                       engine::Transform& parent, SoundStyle sndType);

    // The voice played last; nullptr before any play.
    engine::AudioSource* LastAudioPlayed() const { return _lastAudioPlayed.Get(); }

    // --- Clips ---
    // Resolves every clip name of the catalogue's sound rows (see above). Returns false after
    // logging each name that could not be resolved; the rows that name them then play nothing.
    bool LoadClips(const CoreData& catalogue);
    // The clip of that name, or nullptr when it was not loaded.
    std::shared_ptr<const engine::AudioClip> Clip(const std::string& name) const;
    // The names of the sounds made in code: "click", "click_soft", "switch", "splash", "punch",
    // "coin", "coin_big", "perfect", "win", "lose", "warning", "wall_break", "boost", "landing",
    // "whoosh_in", "whoosh_out".
    static const std::vector<std::string>& BuiltInClipNames();
    // The built-in sound of that name, synthesised now; nullptr for another name.
    static std::shared_ptr<const engine::AudioClip> MakeBuiltInClip(const std::string& name);

private:
    engine::Routine PlayRoutine(SoundSettings* settings, engine::Transform* tsfm, engine::ObjectHandle owner);
    void PlayNow(SoundSettings& settings, engine::Transform& tsfm);
    float RandomPitch(float pitchMin, float pitchMax) const;
    // The game given to Init, else the running one.
    CoreGameManager* Game() const;

    CoreGameManager* _game = nullptr;
    AudioVoiceSlot _lastAudioPlayed;
    std::map<std::string, std::shared_ptr<const engine::AudioClip>, std::less<>> _clips;
};

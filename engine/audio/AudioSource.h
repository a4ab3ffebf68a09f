#pragma once
// A sound player on a game object: a clip with volume, pitch, loop and output group, played
// through the mixer's voices. Replaying restarts the source's own voice rather than layering a
// second copy. Disabling the source or deactivating its object stops it; a source whose voice was
// taken by newer sounds (all voices busy) simply reads as not playing.

#include "engine/audio/AudioMixer.h"
#include "engine/object/Component.h"

#include <memory>

namespace engine {

class AudioSource : public Component {
public:
    const std::shared_ptr<const AudioClip>& Clip() const { return _clip; }
    void SetClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }
    // 0..1; a change reaches a sound already playing.
    float Volume() const { return _volume; }
    void SetVolume(float volume);
    // Playback-rate factor 0..3; a change reaches a sound already playing.
    float Pitch() const { return _pitch; }
    void SetPitch(float pitch);
    bool Loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    MixerGroup OutputGroup() const { return _group; }
    void SetOutputGroup(MixerGroup group) { _group = group; }
    bool PlayOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }

    // Starts the clip from its beginning (restarting this source's sound if it plays). Nothing
    // without a clip.
    void Play();
    void Stop();
    bool IsPlaying() const;

    // Copies the settings (clip, volume, pitch, loop, group, play on awake) of another source, as
    // making a voice from a template source does.
    void CopySettingsFrom(const AudioSource& other);

    void OnEnable() override;
    void OnDisable() override;
    ~AudioSource() override;

private:
    std::shared_ptr<const AudioClip> _clip;
    float _volume = 1.f;
    float _pitch = 1.f;
    bool _loop = false;
    bool _playOnAwake = false;
    MixerGroup _group = MixerGroup::SFX;
    VoiceHandle _voice; // the current sound, if any
};

} // namespace engine

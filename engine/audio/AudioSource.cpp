/*
 * Keeps one sound's settings and the handle of the voice playing it. Volume and pitch are
 * forwarded to that voice as they change, while clip, loop and group take effect at the next Play.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

namespace engine {

void AudioSource::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.f, 1.f);
    AudioMixer::Instance().SetVolume(_voice, _volume);
}

void AudioSource::SetPitch(float pitch) {
    _pitch = std::clamp(pitch, 0.f, 3.f);
    AudioMixer::Instance().SetPitch(_voice, _pitch);
}

void AudioSource::Play() {
    AudioMixer& mixer = AudioMixer::Instance();
    // Without this the old sound would play on after its handle is overwritten below, out of this
    // source's reach.
    mixer.Stop(_voice);
    _voice = _clip ? mixer.Play(_clip, _volume, _pitch, _group, _loop) : VoiceHandle{};
}

void AudioSource::Stop() {
    AudioMixer::Instance().Stop(_voice);
    _voice = {};
}

bool AudioSource::IsPlaying() const {
    return AudioMixer::Instance().IsPlaying(_voice);
}

// The voice handle stays out, as two sources would otherwise steer one sound.
void AudioSource::CopySettingsFrom(const AudioSource& other) {
    _clip = other._clip;
    _volume = other._volume;
    _pitch = other._pitch;
    _loop = other._loop;
    _playOnAwake = other._playOnAwake;
    _group = other._group;
}

void AudioSource::OnEnable() {
    if (_playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

AudioSource::~AudioSource() {
    if (_voice.IsValid()) {
        AudioMixer::Instance().Stop(_voice);
    }
}

} // namespace engine

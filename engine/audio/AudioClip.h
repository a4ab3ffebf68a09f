#pragma once
// A sound as 32-bit float PCM, mono or stereo (interleaved), at its own sample rate; the mixer
// resamples. Clips are immutable once made and shared (std::shared_ptr<const AudioClip>) between
// the sources that play them. Made from WAV files or synthesised by the helpers in `synth`.
// A synthesised clip knows its length from the start and makes its samples when they are first
// read: the mixer reads them only where the sound is heard (a device or a capture), so a headless
// run plays its sounds' lengths without making them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // `samples` holds frames x channels values, interleaved. Channels other than 1 or 2, a rate
    // below 1 or a sample count that is not a whole number of frames are programmer errors
    // (std::invalid_argument).
    AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);
    // A clip of `frames` frames whose samples `render` makes at their first reading (on whichever
    // thread reads first; once). Rendering another count is a programmer error (std::logic_error,
    // from that reading).
    using Render = std::function<std::vector<float>()>;
    AudioClip(std::string name, int channels, int sampleRate, size_t frames, Render render);

    const std::string& Name() const { return _name; }
    int Channels() const { return _channels; }
    int Frequency() const { return _sampleRate; }
    // Number of frames (one value per channel each).
    int SampleFrames() const { return static_cast<int>(_frames); }
    float Length() const { return static_cast<float>(SampleFrames()) / static_cast<float>(_sampleRate); }
    const std::vector<float>& Samples() const;
    // Whether the samples are there (always, unless rendered on demand and not read yet).
    bool SamplesMade() const { return _made.load(std::memory_order_acquire); }

    // Loads a WAV file of any format SDL reads (8/16/32-bit integer or float PCM) and converts it
    // to float. A missing or malformed file is logged and gives nullptr. The clip is named after
    // the file name without its folder and extension.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path);

private:
    std::string _name;
    int _channels;
    int _sampleRate;
    size_t _frames;
    mutable std::vector<float> _samples;
    mutable Render _render;
    mutable std::once_flag _rendering;
    mutable std::atomic<bool> _made{true};
};

// Sound synthesis for effects made in code. Every helper gives a mono clip at 48 kHz by default,
// shaped by an envelope so that it starts and ends without a click.
namespace synth {

enum class Wave { Sine, Square, Triangle, Saw };

// Attack, decay and release in seconds; sustain is the level held between decay and release.
// The release ends the clip.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.8f;
    float release = 0.05f;
};

inline constexpr int kDefaultRate = 48000;

// A steady tone.
std::shared_ptr<const AudioClip> Tone(std::string name, float frequency, float seconds,
                                      Wave wave = Wave::Sine, float amplitude = 0.5f, Envelope envelope = {},
                                      int sampleRate = kDefaultRate);
// White noise from a seeded generator (the same seed gives the same clip).
std::shared_ptr<const AudioClip> NoiseBurst(std::string name, float seconds, uint64_t seed,
                                            float amplitude = 0.5f,
                                            Envelope envelope = {0.001f, 0.02f, 0.4f, 0.1f},
                                            int sampleRate = kDefaultRate);
// A tone whose frequency glides exponentially from `fromHz` to `toHz`.
std::shared_ptr<const AudioClip> Sweep(std::string name, float fromHz, float toHz, float seconds,
                                       Wave wave = Wave::Sine, float amplitude = 0.5f, Envelope envelope = {},
                                       int sampleRate = kDefaultRate);
// Several tones at once, their sum scaled so that the peak stays within `amplitude`.
std::shared_ptr<const AudioClip> Chord(std::string name, std::initializer_list<float> frequencies,
                                       float seconds, Wave wave = Wave::Sine, float amplitude = 0.5f,
                                       Envelope envelope = {}, int sampleRate = kDefaultRate);
// Gain of the envelope at time t of a sound lasting `seconds` (0..1).
float EnvelopeGain(const Envelope& envelope, float t, float seconds);
// Value of a unit wave at phase (in cycles; any real number).
float WaveValue(Wave wave, double phase);

} // namespace synth

} // namespace engine

/*
 * Holds audio as interleaved float samples that are either given at construction, read from a WAV
 * file or rendered on first use. The synth functions only describe a sound: each hands a per-frame
 * generator to Make, which wraps it with the envelope in a render function, and Samples runs that
 * function once when somebody first reads the clip. The frame count is fixed before rendering, and
 * the rendered data has to match it.
 */
#include "engine/audio/AudioClip.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace engine {

namespace {

void CheckFormat(int channels, int sampleRate) {
    if (channels != 1 && channels != 2) {
        throw std::invalid_argument("AudioClip: channels must be 1 or 2");
    }
    if (sampleRate < 1) {
        throw std::invalid_argument("AudioClip: sample rate must be positive");
    }
}

} // namespace

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : _name(std::move(name)), _channels(channels), _sampleRate(sampleRate), _frames(0),
      _samples(std::move(samples)) {
    // The check comes before the modulo and division because zero channels would divide by zero.
    // Six stereo samples make 3 frames; seven throw.
    CheckFormat(channels, sampleRate);
    if (_samples.size() % static_cast<size_t>(channels) != 0) {
        throw std::invalid_argument("AudioClip: sample count is not a whole number of frames");
    }
    _frames = _samples.size() / static_cast<size_t>(channels);
}

// Nothing is rendered here. The render function must later return exactly frames * channels
// values, or Samples throws.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, size_t frames, Render render)
    : _name(std::move(name)), _channels(channels), _sampleRate(sampleRate), _frames(frames),
      _render(std::move(render)), _made(false) {
    CheckFormat(channels, sampleRate);
}

const std::vector<float>& AudioClip::Samples() const {
    // The acquire load pairs with the release store below: a thread that sees true also sees the
    // finished _samples and can skip call_once.
    if (!_made.load(std::memory_order_acquire)) {
        // Threads that arrive during the first render wait for it. If the render throws, the once
        // flag stays unset and a later call tries again.
        std::call_once(_rendering, [this] {
            std::vector<float> samples = _render();
            if (samples.size() != _frames * static_cast<size_t>(_channels)) {
                throw std::logic_error("AudioClip " + _name + ": rendered " + std::to_string(samples.size()) +
                                       " samples for " + std::to_string(_frames) + " frames");
            }
            _samples = std::move(samples);
            // Frees whatever the render function captured, which is not needed again. The flag is
            // set last, after the samples are in place.
            _render = nullptr;
            _made.store(true, std::memory_order_release);
        });
    }
    return _samples;
}

// Each failure handled here is logged and gives a null pointer, so callers have to check the
// result.
std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length) == nullptr) {
        Log::Error("[Audio] cannot load WAV " + path + ": " + SDL_GetError());
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip;
    const int channels = spec.channels;
    if (channels != 1 && channels != 2) {
        Log::Error("[Audio] WAV " + path + " has " + std::to_string(channels) +
                   " channels; only mono and stereo play");
    } else {
        // SDL converts any PCM layout to float at the file's own rate.
        SDL_AudioCVT cvt;
        // Source and target share channel count and rate, so only the sample format changes.
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels,
                              spec.freq) < 0) {
            Log::Error("[Audio] WAV " + path +
                       " has a sample format that cannot be converted: " + SDL_GetError());
        } else {
            // SDL converts in place, so the buffer needs room for the largest stage; 16-bit
            // samples growing to 32-bit floats take twice the bytes.
            std::vector<Uint8> work(static_cast<size_t>(length) *
                                    static_cast<size_t>(std::max(1, cvt.len_mult)));
            std::copy(buffer, buffer + length, work.begin());
            cvt.buf = work.data();
            cvt.len = static_cast<int>(length);
            if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) < 0) {
                Log::Error("[Audio] WAV " + path + " conversion failed: " + SDL_GetError());
            } else {
                // When the file is already in the target format no conversion runs, and the loaded
                // length is the valid size.
                const size_t bytes = cvt.needed != 0 ? static_cast<size_t>(cvt.len_cvt) : length;
                // Rounds down to whole frames, since the constructor throws on a partial one: 30
                // stereo bytes hold 7 floats, of which 6 are kept.
                const size_t values =
                    bytes / sizeof(float) / static_cast<size_t>(channels) * static_cast<size_t>(channels);
                std::vector<float> samples(values);
                std::memcpy(samples.data(), work.data(), values * sizeof(float));
                // "sfx/hit.wav" becomes "hit". Without a slash, npos + 1 wraps to 0 and the whole
                // path is used.
                std::string name = path.substr(path.find_last_of('/') + 1);
                name = name.substr(0, name.find_last_of('.'));
                clip = std::make_shared<AudioClip>(name, channels, spec.freq, std::move(samples));
            }
        }
    }
    // The error branches fall through to here instead of returning, so SDL's buffer is freed after
    // them too.
    SDL_FreeWAV(buffer);
    return clip;
}

namespace synth {

float WaveValue(Wave wave, double phase) {
    // Phase counts cycles, not radians. Using floor keeps the fraction in range for negative
    // phases as well: -0.25 becomes 0.75.
    const double f = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return static_cast<float>(std::sin(2.0 * std::numbers::pi * f));
    case Wave::Square:
        return f < 0.5 ? 1.f : -1.f;
    case Wave::Triangle:
        return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
    case Wave::Saw:
        return static_cast<float>(2.0 * f - 1.0);
    }
    return 0.f;
}

// With attack 0.1, decay 0.1, sustain 0.5 and release 0.2 over 1 s, the gain is 0.5 at 0.05 s,
// 0.75 at 0.15 s and 0.25 at 0.9 s. Release multiplies the level reached so far, so it also fades
// a sound that ends during its attack or decay.
float EnvelopeGain(const Envelope& e, float t, float seconds) {
    if (t < 0.f || t > seconds) {
        return 0.f;
    }
    const float releaseStart = std::max(0.f, seconds - e.release);
    float level;
    if (e.attack > 0.f && t < e.attack) {
        level = t / e.attack;
    } else if (e.decay > 0.f && t < e.attack + e.decay) {
        level = 1.f + (e.sustain - 1.f) * (t - e.attack) / e.decay;
    } else {
        level = e.sustain;
    }
    if (e.release > 0.f && t > releaseStart) {
        level *= std::max(0.f, (seconds - t) / e.release);
    }
    return std::clamp(level, 0.f, 1.f);
}

namespace {

size_t FrameCount(float seconds, int sampleRate) {
    return seconds > 0.f ? static_cast<size_t>(std::lround(static_cast<double>(seconds) * sampleRate)) : 0;
}

// A mono clip whose raw value at frame i comes from `value`, shaped by the envelope, made when its
// samples are first read. `value` is called for the frames in order, once each.
template <class Generator>
std::shared_ptr<const AudioClip> Make(std::string name, float seconds, float amplitude,
                                      const Envelope& envelope, int sampleRate, Generator value) {
    // Tested before FrameCount, where a negative rate would give a negative count that wraps to a
    // huge size_t.
    if (sampleRate < 1) {
        throw std::invalid_argument("synth: sample rate must be positive");
    }
    const size_t frames = FrameCount(seconds, sampleRate);
    // Everything is captured by value because the render runs after Make has returned. It is
    // mutable so that a generator may carry state from frame to frame, as the noise one does.
    return std::make_shared<const AudioClip>(
        std::move(name), 1, sampleRate, frames, [=, value = std::move(value)]() mutable {
            std::vector<float> samples(frames);
            for (size_t i = 0; i < frames; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(sampleRate);
                samples[i] = amplitude * EnvelopeGain(envelope, t, seconds) * value(i);
            }
            return samples;
        });
}

} // namespace

std::shared_ptr<const AudioClip> Tone(std::string name, float frequency, float seconds, Wave wave,
                                      float amplitude, Envelope envelope, int sampleRate) {
    // Cycles per frame: 441 Hz at 44100 is 0.01. Multiplying by the frame index avoids the
    // rounding drift of a running sum.
    const double step = static_cast<double>(frequency) / sampleRate;
    return Make(std::move(name), seconds, amplitude, envelope, sampleRate,
                [=](size_t i) { return WaveValue(wave, step * static_cast<double>(i)); });
}

std::shared_ptr<const AudioClip> NoiseBurst(std::string name, float seconds, uint64_t seed, float amplitude,
                                            Envelope envelope, int sampleRate) {
    // The generator is seeded inside the closure, so equal seeds and settings give the same noise
    // whenever the clip is rendered.
    return Make(std::move(name), seconds, amplitude, envelope, sampleRate,
                [random = Random(seed)](size_t) mutable { return random.NextFloat(-1.f, 1.f); });
}

std::shared_ptr<const AudioClip> Sweep(std::string name, float fromHz, float toHz, float seconds, Wave wave,
                                       float amplitude, Envelope envelope, int sampleRate) {
    // The phase is the integral of an exponential glide, so the pitch moves evenly to the ear.
    const double f0 = std::max(1e-3f, fromHz);
    // The lower bounds keep the logarithm and the division finite when a frequency or the duration
    // is zero or negative.
    const double f1 = std::max(1e-3f, toHz);
    const double duration = std::max(1e-6f, seconds);
    const double k = std::log(f1 / f0) / duration;
    return Make(std::move(name), seconds, amplitude, envelope, sampleRate, [=](size_t i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Equal frequencies make k zero and the formula 0 / 0, so its limit f0 * t is used. From
        // 200 to 800 Hz over 1 s, k is ln 4, and the pitch passes 400 Hz halfway.
        const double phase = std::fabs(k) < 1e-9 ? f0 * t : f0 * (std::exp(k * t) - 1.0) / k;
        return WaveValue(wave, phase);
    });
}

std::shared_ptr<const AudioClip> Chord(std::string name, std::initializer_list<float> frequencies,
                                       float seconds, Wave wave, float amplitude, Envelope envelope,
                                       int sampleRate) {
    // Copied because the initializer list's array does not outlive the call, while the render may
    // run much later.
    const std::vector<float> notes(frequencies);
    // Dividing by the note count keeps the sum within -1 to 1; an empty chord is silent.
    const float scale = notes.empty() ? 0.f : 1.f / static_cast<float>(notes.size());
    return Make(std::move(name), seconds, amplitude, envelope, sampleRate, [=](size_t i) {
        float sum = 0.f;
        for (float f : notes) {
            sum += WaveValue(wave, static_cast<double>(f) / sampleRate * static_cast<double>(i));
        }
        return sum * scale;
    });
}

} // namespace synth

} // namespace engine

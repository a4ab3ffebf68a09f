/*
 * Renders a four-bar tune into one mono sample buffer and keeps it sounding on the mixer's music
 * group. MakeLoop lets the Add helpers mix bass, arpeggio, hats, kick and snare into the same
 * buffer and scales the sum at the end, so a helper must add to samples and not overwrite them.
 * Update sets this up lazily: it needs a heard mixer and a volume curve, then applies the volume,
 * then creates and starts the source. If either need is unmet it returns with nothing changed, and
 * a later Update tries again.
 */
#include "game/view/RaceMusic.h"

#include "core/CoreGameManager.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/object/GameObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

namespace synth = engine::synth;

constexpr int kRate = synth::kDefaultRate;
// One beat lasts 60 / 128 = 0.46875 s, so the loop's 16 beats take 7.5 s.
constexpr float kBeatsPerMinute = 128.f;
constexpr int kBars = 4;
constexpr int kBeatsPerBar = 4;

// Equal temperament around note 69 at 440 Hz: 12 notes double the pitch, so the bass root 48 gives
// 440 * 2^(-21/12), about 130.8 Hz.
float Midi(int note) {
    return 440.f * std::pow(2.f, static_cast<float>(note - 69) / 12.f);
}

// Adds a note of `wave` at `start` seconds lasting `length`, with a plucked envelope.
void AddNote(std::vector<float>& out, synth::Wave wave, float hz, float start, float length, float gain) {
    const auto first = static_cast<size_t>(start * kRate);
    const auto frames = static_cast<size_t>(length * kRate);
    const synth::Envelope pluck{0.004f, length * 0.4f, 0.45f, length * 0.35f};
    // Samples past the end of the buffer are dropped, not wrapped to the start, so a note must end
    // before the loop does to be heard in full.
    for (size_t i = 0; i < frames && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        out[first + i] += gain * synth::EnvelopeGain(pluck, t, length) *
                          synth::WaveValue(wave, static_cast<double>(hz) * t);
    }
}

// The pitch falls from 155 Hz towards 45 Hz, so the phase is summed sample by sample; AddNote's hz
// * t suits only a steady pitch, as it would apply the current pitch to all the time already past.
void AddKick(std::vector<float>& out, float start, float gain) {
    const auto first = static_cast<size_t>(start * kRate);
    const float length = 0.14f;
    double phase = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(length * kRate) && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float hz = 45.f + 110.f * std::exp(-t * 30.f);
        phase += hz / kRate;
        out[first + i] += gain * std::exp(-t * 18.f) * synth::WaveValue(synth::Wave::Sine, phase);
    }
}

// Takes one draw per sample written, so a changed length or order of calls changes the noise that
// follows it in the loop.
void AddNoise(std::vector<float>& out, engine::Random& random, float start, float length, float gain,
              bool bright) {
    const auto first = static_cast<size_t>(start * kRate);
    float previous = 0.f;
    for (size_t i = 0; i < static_cast<size_t>(length * kRate) && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float n = random.NextFloat(-1.f, 1.f);
        // The difference of two draws keeps only the highs: a hat rather than a snare.
        const float v = bright ? (n - previous) * 0.5f : n;
        previous = n;
        out[first + i] += gain * std::exp(-t * (bright ? 60.f : 22.f)) * v;
    }
}

std::shared_ptr<const engine::AudioClip> MakeLoop() {
    const float beat = 60.f / kBeatsPerMinute;
    const float seconds = beat * static_cast<float>(kBars * kBeatsPerBar);
    std::vector<float> out(static_cast<size_t>(seconds * kRate), 0.f);
    // C, A minor, F, G: root notes and their triads.
    constexpr std::array<int, kBars> kRoots{48, 45, 41, 43};
    // Semitones above the root; the 3 makes the second chord minor. In that bar the arpeggio's
    // middle tone is note 45 + 24 + 3 = 72.
    constexpr std::array<std::array<int, 3>, kBars> kChords{{{0, 4, 7}, {0, 3, 7}, {0, 4, 7}, {0, 4, 7}}};
    constexpr std::array<int, 8> kArpOrder{0, 1, 2, 1, 0, 2, 1, 2};
    engine::Random random(17);
    for (int bar = 0; bar < kBars; ++bar) {
        const float barStart = beat * static_cast<float>(bar * kBeatsPerBar);
        const int root = kRoots[static_cast<size_t>(bar)];
        const auto& chord = kChords[static_cast<size_t>(bar)];
        for (int eighth = 0; eighth < 2 * kBeatsPerBar; ++eighth) {
            const float at = barStart + beat * 0.5f * static_cast<float>(eighth);
            // Bass: the root, its octave on the off-beats.
            AddNote(out, synth::Wave::Triangle, Midi(root + (eighth % 2 == 0 ? 0 : 12)), at, beat * 0.45f,
                    0.42f);
            // Arpeggio two octaves up, in sixteenths.
            for (int half = 0; half < 2; ++half) {
                // Sixteenths run through the 8-step order twice a bar: eighth 5, half 1 gives 11 %
                // 8 = 3, which picks chord tone 1.
                const int step = kArpOrder[static_cast<size_t>((eighth * 2 + half) % 8)];
                AddNote(out, synth::Wave::Square, Midi(root + 24 + chord[static_cast<size_t>(step)]),
                        at + beat * 0.25f * static_cast<float>(half), beat * 0.22f, 0.09f);
            }
            AddNoise(out, random, at + beat * 0.25f, 0.05f, 0.10f, true);
        }
        for (int b = 0; b < kBeatsPerBar; ++b) {
            const float at = barStart + beat * static_cast<float>(b);
            AddKick(out, at, 0.55f);
            if (b % 2 == 1) {
                AddNoise(out, random, at, 0.16f, 0.22f, false);
            }
        }
    }
    // Overlapping voices can sum past 1, so the loudest sample is scaled to 0.9; the check below
    // avoids dividing by zero on a silent buffer.
    float peak = 0.f;
    for (float v : out) {
        peak = std::max(peak, std::fabs(v));
    }
    if (peak > 0.f) {
        const float scale = 0.9f / peak;
        std::transform(out.begin(), out.end(), out.begin(), [scale](float v) { return v * scale; });
    }
    return std::make_shared<const engine::AudioClip>("music", 1, kRate, std::move(out));
}

} // namespace

std::shared_ptr<const engine::AudioClip> RaceMusic::Loop() {
    static const std::shared_ptr<const engine::AudioClip> loop = MakeLoop();
    return loop;
}

bool RaceMusic::IsPlaying() const {
    return _source != nullptr && _source->IsPlaying();
}

void RaceMusic::Update() {
    engine::AudioMixer& mixer = engine::AudioMixer::Instance();
    if (!mixer.IsHeard()) {
        return;
    }
    CoreGameManager* core = CoreGameManager::Instance();
    SaveManager* save = core != nullptr ? core->SaveManager : nullptr;
    const float volume = save != nullptr ? save->VolumeSFX() : 0.5f;
    const CurveManager* curves = CurveManager::Instance();
    if (curves == nullptr && core != nullptr) {
        curves = core->CurveManager;
    }
    if (curves == nullptr) {
        return; // the start-up has not got that far: silent until it has
    }
    // The stored volume starts at -1, so the first pass sets the group's level before the source
    // first plays. After that the parameter is written only when the effects volume changes.
    if (volume != _appliedVolume) {
        _appliedVolume = volume;
        mixer.SetFloat(kMusicParameter, volume > 0.f ? curves->curveVolumeSliderToDB.Evaluate(volume)
                                                     : engine::AudioMixer::kMinimumDb);
    }
    if (_source == nullptr) {
        _source = &GetGameObject().AddComponent<engine::AudioSource>();
        _source->SetClip(Loop());
        _source->SetLoop(true);
        _source->SetVolume(kVolume);
        _source->SetOutputGroup(engine::MixerGroup::Music);
    }
    // Also restarts a source that has stopped since the last pass.
    if (!_source->IsPlaying()) {
        _source->Play();
    }
}

#pragma once
// The music under the race: a short loop made in code (a chiptune in C: bass, arpeggio and drums
// at 128 beats a minute), played on the mixer's music group from the start of the game scene on.
// It follows the player's sound toggle: the music group is silent while the effects volume is 0,
// and at the effects' level otherwise.
//
// The loop is made and played only when the mixer's output goes somewhere (a device or a
// capture, AudioMixer::IsHeard): a headless run that records nothing spends nothing on it.

#include "engine/object/Component.h"

#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

class RaceMusic final : public engine::Component {
public:
    // The loop's volume under the effects (0..1).
    static constexpr float kVolume = 0.32f;
    static constexpr const char* kMusicParameter = "volumeMusic";

    void Update() override;

    // The loop (made once per process, on first use); named "music".
    static std::shared_ptr<const engine::AudioClip> Loop();
    bool IsPlaying() const;

private:
    engine::AudioSource* _source = nullptr;
    float _appliedVolume = -1.f; // the effects volume last applied to the music group
};

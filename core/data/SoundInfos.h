#pragma once
// One row of the sound catalogue (CoreData::allSoundInfos, entry i for SoundRef value i): the
// templates a voice is copied from when a sound of that kind plays. The sound manager picks one at
// random (SetupRandomIndex) and plays a copy of it.

#include "core/data/BaseTypeStdOrCustom.h"

#include <string>
#include <vector>

namespace engine {
class AudioSource;
} // namespace engine

// An authored audio source: the clip it plays and its volume. The sound manager makes voices from
// it.
struct SoundTemplate {
    std::string clip; // clip name, as the audio layer knows it
    float volume = 1.f;
};

class SoundInfos {
public:
    TypeOfSound TypeSound;
    SoundStyle Style = SoundStyle::SFX;
    std::vector<SoundTemplate> allAudio;
    // Voices made for the UI, one slot per template once SetupRandomIndex has run (empty slots
    // until the sound manager fills them).
    std::vector<engine::AudioSource*> allAudioRefUI;

    int IndexNext() const { return indexNext; }
    // The template of the next play; nullptr for a row without templates.
    const SoundTemplate* Audio() const;
    // Allocates allAudioRefUI when absent; a row of other than exactly one template draws the next
    // template uniformly from [0, count) with the game's random generator.
    void SetupRandomIndex();
    // Logs rows whose templates name no clip. Returns whether the row passed.
    bool CheckIntegrity() const;

    int indexNext = 0;
};

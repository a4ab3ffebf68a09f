/*
 * Chooses which template of a sound row plays next: SetupRandomIndex sets indexNext, and Audio
 * turns it into a template.
 */
#include "core/data/SoundInfos.h"

#include "core/data/GameLink.h"
#include "engine/base/Log.h"

const SoundTemplate* SoundInfos::Audio() const {
    // An empty list also ends here, since 0 >= 0 holds.
    if (indexNext < 0 || static_cast<size_t>(indexNext) >= allAudio.size()) {
        return nullptr;
    }
    return &allAudio[static_cast<size_t>(indexNext)];
}

void SoundInfos::SetupRandomIndex() {
    if (allAudioRefUI.size() != allAudio.size()) {
        allAudioRefUI.assign(allAudio.size(), nullptr);
    }
    // A row with one template keeps indexNext as it is and draws no random number.
    if (allAudio.size() != 1) {
        indexNext = datalink::RandomInt(0, static_cast<int>(allAudio.size()));
    }
}

bool SoundInfos::CheckIntegrity() const {
    bool passed = true;
    for (size_t i = 0; i < allAudio.size(); ++i) {
        if (allAudio[i].clip.empty()) {
            engine::Log::Error("[AllData] CheckIntegrity Sound " + TypeSound.ToString() + " audio " +
                               std::to_string(i) + " has no clip");
            passed = false;
        }
    }
    return passed;
}

#pragma once
// A piece of music made into a level: the clip that plays, the level's map and the MIDI map as
// texts, and the descriptions of the custom data of the whole track and of its markers.

#include "music/CustomData.h"

#include "engine/audio/AudioClip.h"

#include <memory>
#include <string>

namespace music {

struct Track {
    std::shared_ptr<const engine::AudioClip> MusicFile;
    std::string GameMap; // the GameTrack as ToJsonText writes it
    std::string MidiMap; // the MIDI-JSON document it came from
    CustomDataDescription GlobalDataDescription;
    CustomDataDescription MarkerDataDescription;
    bool folded = false; // display state of the track's editor
};

} // namespace music

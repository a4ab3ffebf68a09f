#pragma once
// MIDI data exported as JSON (the layout MIDI-to-JSON converters write: a document with the
// song's duration and start time and one entry per MIDI track, each with its notes in seconds)
// and its conversion into a GameTrack: one group per MIDI track, one line per note number, one
// marker per note.
//
// Only the eleven note numbers 36 to 46 (C1 to A#1, the drum notes a level is built from) are
// known; converting a note outside them is an error that names the note, its track and its time.

#include "music/GameTrack.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace music {

// A document that is not MIDI-JSON: the message names the file and the place in it.
class MidiJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A note whose number the conversion does not know (a missing key of MidiJson::Notes).
class UnknownNoteError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

struct MidiNote {
    float duration = 0.f; // seconds
    int midi = 0;
    std::string name;
    float time = 0.f; // seconds from the start
    float velocity = 0.f;

    // The note as a marker of its line. Throws UnknownNoteError for a number outside Notes().
    TrackMarkerData ToTrackData() const;
};

struct MidiJsonTrack {
    float startTime = 0.f;
    int id = 0;
    int channelNumber = 0;
    float duration = 0.f;
    bool isPercussion = false;
    float length = 0.f;
    std::string name;
    std::vector<MidiNote> notes;
};

// The document header; the conversion does not read it.
struct MidiJsonHeader {
    int PPQ = 0;
    int bpm = 0;
    std::string name;
    std::vector<int> timeSignature;
};

struct MidiJson {
    float duration = 0.f;
    float startTime = 0.f;
    std::vector<MidiJsonTrack> tracks;

    // MIDI number -> note name, for the numbers the conversion knows.
    static const std::map<int, std::string>& Notes();
    // The first number whose name is `noteName`.
    static bool FindMidiId(std::string_view noteName, int& midiId);

    // Reads a document (keys are the field names above; other keys are ignored; a missing field
    // keeps its default). `fileName` names the file in MidiJsonError messages.
    static MidiJson Parse(std::string_view text, const std::string& fileName);
    // Reads the file at `path`; an unreadable file is a MidiJsonError too.
    static MidiJson Load(const std::string& path);

    // A track named "WorkingTitle" with the document's duration and one group per MIDI track.
    // Throws UnknownNoteError (see MidiNote::ToTrackData).
    GameTrack ToGameTrack() const;
    std::vector<TrackGroup> ConvertMidiTracks() const;
    // The track's lines: one per distinct note number, in the order the numbers first appear.
    static std::vector<TrackLine> CreateTracks(const MidiJsonTrack& track);
};

} // namespace music

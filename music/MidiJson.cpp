/*
 * Reads a MIDI-JSON text into plain structs, then converts those into a GameTrack. Load hands the
 * file's content to Parse, which walks the document through ReadTrack and ReadNote; a Reader at
 * each level checks field types and reports the exact place of a problem. Conversion is a separate
 * later step, so a note number missing from Notes() passes Parse and is refused only when
 * ToGameTrack, through CreateTracks, reaches ToTrackData. Either step stops at the first error by
 * throwing, without a partial result.
 */
#include "music/MidiJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace music {

namespace {

using nlohmann::json;

// Names the kind of a value for the "found ..." part of error messages; integers and fractions
// both fall to the default case.
std::string Describe(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::string:
        return "a text";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

// Reads the fields of one record; every message names the file and the field's place.
class Reader {
public:
    // The file name and the object are held by reference, so both must outlive the Reader. `place`
    // is the path of the object within the document, empty at the top level.
    Reader(const std::string& fileName, const json& object, std::string place)
        : _file(fileName), _object(object), _place(std::move(place)) {}

    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const {
        throw MidiJsonError(_file + ": " + At(key) + ": " + problem);
    }
    // Joins place and key with a dot, giving for example tracks[0].notes[2].midi.
    std::string At(const std::string& key) const { return _place.empty() ? key : _place + "." + key; }

    // Returns null for an absent key. A key present with the JSON value null is still found, so
    // the typed readers refuse it instead of keeping the default.
    const json* Find(const std::string& key) const {
        const auto it = _object.find(key);
        return it == _object.end() ? nullptr : &*it;
    }
    // Leaves `out` untouched when the key is absent, which is how the structs keep their default
    // values. The other typed readers follow the same rule.
    void Number(const std::string& key, float& out) const {
        if (const json* v = Find(key)) {
            if (!v->is_number()) {
                Fail(key, "expected a number, found " + Describe(*v));
            }
            const double d = v->get<double>();
            if (!std::isfinite(d)) {
                Fail(key, "expected a finite number");
            }
            out = static_cast<float>(d);
        }
    }
    void Integer(const std::string& key, int& out) const {
        if (const json* v = Find(key)) {
            // The parser stores 36.0 as a floating-point value, so it is refused here although it
            // has no fraction.
            if (!v->is_number_integer()) {
                Fail(key, "expected a whole number, found " + Describe(*v));
            }
            out = v->get<int>();
        }
    }
    void Bool(const std::string& key, bool& out) const {
        if (const json* v = Find(key)) {
            if (!v->is_boolean()) {
                Fail(key, "expected true or false, found " + Describe(*v));
            }
            out = v->get<bool>();
        }
    }
    void Text(const std::string& key, std::string& out) const {
        if (const json* v = Find(key)) {
            if (!v->is_string()) {
                Fail(key, "expected a text, found " + Describe(*v));
            }
            out = v->get<std::string>();
        }
    }
    // The returned reference points into the parsed document and is valid only as long as that
    // document lives.
    const json& RequiredArray(const std::string& key) const {
        const json* v = Find(key);
        if (v == nullptr) {
            Fail(key, "missing (a MIDI-JSON document lists its tracks and each track its notes)");
        }
        if (!v->is_array()) {
            Fail(key, "expected an array, found " + Describe(*v));
        }
        return *v;
    }
    void Require(const std::string& key) const {
        if (Find(key) == nullptr) {
            Fail(key, "missing");
        }
    }

private:
    const std::string& _file;
    const json& _object;
    std::string _place;
};

// Has to run before a Reader is used on the value: find on a non-object finds nothing, so a wrong
// kind of value would look like an object with every field missing.
void RequireObject(const std::string& fileName, const json& value, const std::string& place) {
    if (!value.is_object()) {
        throw MidiJsonError(fileName + ": " + (place.empty() ? "the document" : place) +
                            ": expected an object, found " + Describe(value));
    }
}

MidiNote ReadNote(const std::string& fileName, const json& value, const std::string& place) {
    RequireObject(fileName, value, place);
    const Reader r(fileName, value, place);
    MidiNote n;
    // Without these two checks an absent number or time would silently become 0, and a time of 0
    // is a legitimate start of the music.
    r.Require("midi");
    r.Require("time");
    r.Number("duration", n.duration);
    r.Integer("midi", n.midi);
    r.Text("name", n.name);
    r.Number("time", n.time);
    r.Number("velocity", n.velocity);
    return n;
}

MidiJsonTrack ReadTrack(const std::string& fileName, const json& value, const std::string& place) {
    RequireObject(fileName, value, place);
    const Reader r(fileName, value, place);
    MidiJsonTrack t;
    r.Number("startTime", t.startTime);
    r.Integer("id", t.id);
    r.Integer("channelNumber", t.channelNumber);
    r.Number("duration", t.duration);
    r.Bool("isPercussion", t.isPercussion);
    r.Number("length", t.length);
    r.Text("name", t.name);
    const json& notes = r.RequiredArray("notes");
    for (size_t i = 0; i < notes.size(); ++i) {
        // The index goes into the place, so an error in the third note of the first track is
        // reported under tracks[0].notes[2].
        t.notes.push_back(ReadNote(fileName, notes[i], r.At("notes") + "[" + std::to_string(i) + "]"));
    }
    return t;
}

// Formats a time for error messages; %g drops trailing zeros, so 12.5 stays 12.5.
std::string Seconds(float t) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(t));
    return buffer;
}

} // namespace

const std::map<int, std::string>& MidiJson::Notes() {
    // Built once on first use and never changed, so the returned reference stays valid. The range
    // quoted in ToTrackData's error message has to follow any change to this table.
    static const std::map<int, std::string> notes = {{36, "C1"},  {37, "C#1"}, {38, "D1"},  {39, "D#1"},
                                                     {40, "E1"},  {41, "F1"},  {42, "F#1"}, {43, "G1"},
                                                     {44, "G#1"}, {45, "A1"},  {46, "A#1"}};
    return notes;
}

// The map is keyed by number, so finding a name takes a walk through it. The comparison is exact,
// including case: "C#1" gives 37, while an unlisted name sets midiId to 0 and returns false.
bool MidiJson::FindMidiId(std::string_view noteName, int& midiId) {
    for (const auto& [number, name] : Notes()) {
        if (name == noteName) {
            midiId = number;
            return true;
        }
    }
    midiId = 0;
    return false;
}

MidiJson MidiJson::Parse(std::string_view text, const std::string& fileName) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser's message carries the line and column.
        throw MidiJsonError(fileName + ": not JSON: " + e.what());
    }
    RequireObject(fileName, doc, "");
    const Reader r(fileName, doc, "");
    MidiJson midi;
    r.Number("duration", midi.duration);
    r.Number("startTime", midi.startTime);
    const json& tracks = r.RequiredArray("tracks");
    for (size_t i = 0; i < tracks.size(); ++i) {
        midi.tracks.push_back(ReadTrack(fileName, tracks[i], "tracks[" + std::to_string(i) + "]"));
    }
    return midi;
}

MidiJson MidiJson::Load(const std::string& path) {
    // Binary mode passes the bytes on without line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw MidiJsonError(path + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

TrackMarkerData MidiNote::ToTrackData() const {
    const auto& notes = MidiJson::Notes();
    const auto it = notes.find(midi);
    if (it == notes.end()) {
        throw UnknownNoteError("note " + std::to_string(midi) + " at " + Seconds(time) +
                               " s is not a known note number (36 to 46)");
    }
    TrackMarkerData m;
    // Widened so that a time of 0.1 stays 0.1 in the double position; length and velocity remain
    // floats.
    m.position = WidenShortest(time);
    m.length = duration;
    m.midi = midi;
    // The note name comes from the table, not from the name read with the note.
    m.note = it->second;
    m.data = "";
    m.velocity = velocity;
    return m;
}

// Groups notes by number while keeping their order within each line. For a track Drums with notes
// 38, 36, 38 it returns Drums_D1 with two markers, then Drums_C1 with one.
std::vector<TrackLine> MidiJson::CreateTracks(const MidiJsonTrack& track) {
    std::vector<TrackLine> lines;
    std::vector<int> lineNumbers; // the note number of each line
    for (const MidiNote& note : track.notes) {
        TrackMarkerData marker;
        try {
            marker = note.ToTrackData();
        } catch (const UnknownNoteError& e) {
            // ToTrackData knows the note but not its track, so the track name is added here.
            throw UnknownNoteError("track \"" + track.name + "\": " + e.what());
        }
        size_t line = 0;
        // lineNumbers runs parallel to lines, so an index found in one is valid in the other. A
        // linear search is enough, because unknown numbers have already thrown and at most eleven
        // lines can exist.
        while (line < lineNumbers.size() && lineNumbers[line] != note.midi) {
            ++line;
        }
        if (line == lineNumbers.size()) {
            lineNumbers.push_back(note.midi);
            lines.push_back(TrackLine{track.name + "_" + marker.note, track.name, {}});
        }
        // The move comes last because the new line's name is built from marker.note.
        lines[line].markers.push_back(std::move(marker));
    }
    return lines;
}

// A MIDI track without notes still yields a group, with an empty trackList, so groups and tracks
// correspond by index.
std::vector<TrackGroup> MidiJson::ConvertMidiTracks() const {
    std::vector<TrackGroup> groups;
    groups.reserve(tracks.size());
    for (const MidiJsonTrack& t : tracks) {
        groups.push_back(TrackGroup{t.name, CreateTracks(t)});
    }
    return groups;
}

GameTrack MidiJson::ToGameTrack() const {
    GameTrack track;
    track.name = "WorkingTitle";
    track.duration = WidenShortest(duration);
    track.data = "{}";
    track.groups = ConvertMidiTracks();
    return track;
}

} // namespace music

/*
 * Follows a song from JSON text to the GameTrack the game plays. Parse and Load give a MidiJson,
 * ToGameTrack turns each of its tracks into a group, CreateTracks splits a track into one line per
 * note number, and ToTrackData makes a marker of each note. Failures come in two kinds:
 * MidiJsonError when a document can't be read, and UnknownNoteError when a note can't be
 * converted. The conversion tests build their structs in code and so don't depend on the parser,
 * while the last test takes a whole file through both stages.
 */
#include "music/MidiJson.h"

#include <gtest/gtest.h>

#include <string>

using namespace music;

namespace {

// MidiNote is filled by position: duration, number, name, time, velocity. The name stays empty
// because the conversion works from the number.
MidiJsonTrack TrackOf(const std::string& name, std::initializer_list<std::pair<int, float>> notes) {
    MidiJsonTrack t;
    t.name = name;
    for (const auto& [midi, time] : notes) {
        t.notes.push_back(MidiNote{0.25f, midi, "", time, 0.5f});
    }
    return t;
}

// Notes 36, 38, 36 give two lines: the first holds the markers at 0.0 and 1.0, the second the one
// at 0.5.
TEST(MidiJsonConversion, NotesOfOneNumberShareALineInTheOrderTheyFirstAppear) {
    const auto lines = MidiJson::CreateTracks(TrackOf("Bass", {{36, 0.f}, {38, 0.5f}, {36, 1.f}}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "Bass_C1");
    EXPECT_EQ(lines[0].groupName, "Bass");
    ASSERT_EQ(lines[0].markers.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].markers[0].position, 0.0);
    EXPECT_DOUBLE_EQ(lines[0].markers[1].position, 1.0);
    EXPECT_EQ(lines[1].name, "Bass_D1");
    ASSERT_EQ(lines[1].markers.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[1].markers[0].position, 0.5);
}

// The marker's name comes from the number, not from the note's own name: 37 becomes C#1 although
// the note says C#2. The names here are one octave below those in the document.
TEST(MidiJsonConversion, ANoteBecomesAMarkerWithItsTimingAndName) {
    const TrackMarkerData m = MidiNote{0.75f, 37, "C#2", 2.5f, 0.25f}.ToTrackData();
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(m.midi, 37);
    EXPECT_EQ(m.note, "C#1");
    EXPECT_DOUBLE_EQ(m.position, 2.5);
    EXPECT_FLOAT_EQ(m.length, 0.75f);
    EXPECT_EQ(m.data, "");
    EXPECT_FLOAT_EQ(m.velocity, 0.25f);
}

// A track without notes still becomes a group, so group indexes match the track indexes of the
// document.
TEST(MidiJsonConversion, TheTrackHasOneGroupPerMidiTrackInDocumentOrder) {
    MidiJson doc;
    doc.duration = 12.5f;
    doc.tracks = {TrackOf("Drums", {{36, 0.f}}), TrackOf("Empty", {}), TrackOf("Bass", {{46, 1.f}})};
    const GameTrack track = doc.ToGameTrack();
    EXPECT_EQ(track.name, "WorkingTitle");
    EXPECT_DOUBLE_EQ(track.duration, 12.5);
    EXPECT_EQ(track.data, "{}");
    ASSERT_EQ(track.groups.size(), 3u);
    EXPECT_EQ(track.groups[0].name, "Drums");
    EXPECT_TRUE(track.groups[1].trackList.empty());
    EXPECT_EQ(track.groups[2].trackList.at(0).name, "Bass_A#1");
}

// The known numbers run from 36 to 46. ToTrackData knows only its note and throws out_of_range,
// while ToGameTrack reports an error that also names the track. Note 36 comes first to show that
// the message picks the failing note and not the first one.
TEST(MidiJsonConversion, ANoteOutsideTheKnownNumbersNamesTheNoteItsTrackAndItsTime) {
    MidiJson doc;
    doc.tracks = {TrackOf("Lead", {{36, 0.f}, {60, 1.5f}})};
    try {
        doc.ToGameTrack();
        // Without this line the test would pass when nothing is thrown, as the checks sit in the
        // catch block.
        FAIL() << "converted a note the conversion does not know";
    } catch (const UnknownNoteError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("note 60"), std::string::npos) << message;
        EXPECT_NE(message.find("\"Lead\""), std::string::npos) << message;
        EXPECT_NE(message.find("1.5 s"), std::string::npos) << message;
    }
    // The nearest numbers on either side of the known range, to catch a bound that is off by one.
    for (int outside : {35, 47}) {
        EXPECT_THROW(MidiNote({0.f, outside, "", 0.f, 1.f}).ToTrackData(), std::out_of_range) << outside;
    }
}

// G#1 is eight semitones above C1, so 36 + 8 = 44. A failed search overwrites the id with 0, so
// callers must look at the returned bool and can't count on their old value. The 11 names go from
// C1 to A#1, which leaves out B1.
TEST(MidiJsonNotes, FindMidiIdGivesTheNumberOfAKnownName) {
    int id = -1;
    EXPECT_TRUE(MidiJson::FindMidiId("G#1", id));
    EXPECT_EQ(id, 44);
    EXPECT_FALSE(MidiJson::FindMidiId("C4", id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(MidiJson::Notes().size(), 11u);
}

TEST(MidiJsonDocument, ReadsTheFieldsAndIgnoresOtherKeys) {
    const MidiJson doc =
        MidiJson::Parse(R"({"header": {"PPQ": 96, "bpm": 90}, "duration": 4.5, "startTime": 0.5,
        "tracks": [{"id": 2, "name": "Kit", "channelNumber": 9, "isPercussion": true, "length": 1,
                    "startTime": 0.5, "duration": 1.0, "controlChanges": {},
                    "notes": [{"name": "C2", "midi": 36, "time": 0.5, "velocity": 0.8, "duration": 0.5}]}]})",
                        "song.json");
    EXPECT_FLOAT_EQ(doc.duration, 4.5f);
    EXPECT_FLOAT_EQ(doc.startTime, 0.5f);
    ASSERT_EQ(doc.tracks.size(), 1u);
    const MidiJsonTrack& t = doc.tracks[0];
    EXPECT_EQ(t.id, 2);
    EXPECT_EQ(t.name, "Kit");
    EXPECT_EQ(t.channelNumber, 9);
    EXPECT_TRUE(t.isPercussion);
    ASSERT_EQ(t.notes.size(), 1u);
    EXPECT_EQ(t.notes[0].midi, 36);
    EXPECT_FLOAT_EQ(t.notes[0].velocity, 0.8f);
}

struct BadDocument {
    const char* text;
    const char* place; // expected in the message after the file name
};

class MidiJsonRefuses : public ::testing::TestWithParam<BadDocument> {};

TEST_P(MidiJsonRefuses, NamingTheFileAndThePlace) {
    try {
        // The text is passed in directly, and the second argument is the name that opens the error
        // message.
        MidiJson::Parse(GetParam().text, "song.json");
        FAIL() << "accepted " << GetParam().text;
    } catch (const MidiJsonError& e) {
        const std::string message = e.what();
        // rfind with start 0 can match only at the very beginning, so this tests for a prefix.
        EXPECT_EQ(message.rfind("song.json: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().place), std::string::npos) << message;
    }
}

// The rows go from the outside in: broken text is placed by its line, a wrong top level as the
// document, and a wrong field by its path with indexes from 0. Values aren't converted to fit:
// 36.5 isn't rounded to a note number and 1 isn't taken for true.
INSTANTIATE_TEST_SUITE_P(
    NotMidiJson, MidiJsonRefuses,
    ::testing::Values(BadDocument{"{\"tracks\": [", "line 1"}, BadDocument{"[1, 2]", "the document"},
                      BadDocument{"{\"duration\": 3}", "tracks: missing"},
                      BadDocument{"{\"tracks\": {}}", "tracks: expected an array"},
                      BadDocument{"{\"tracks\": [{\"name\": \"A\"}]}", "tracks[0].notes: missing"},
                      BadDocument{"{\"tracks\": [{\"notes\": [{\"midi\": 36, \"time\": \"soon\"}]}]}",
                                  "tracks[0].notes[0].time: expected a number"},
                      BadDocument{"{\"tracks\": [{\"notes\": [{\"time\": 1}]}]}",
                                  "tracks[0].notes[0].midi: missing"},
                      BadDocument{"{\"tracks\": [{\"notes\": [{\"midi\": 36.5, \"time\": 1}]}]}",
                                  "tracks[0].notes[0].midi: expected a whole number"},
                      BadDocument{"{\"tracks\": [{\"isPercussion\": 1, \"notes\": []}]}",
                                  "tracks[0].isPercussion: expected true or false"}));

// A file that can't be read raises the same type as a malformed one, so a caller needs one handler
// for both.
TEST(MidiJsonDocument, AMissingFileIsNamed) {
    EXPECT_THROW(MidiJson::Load("/nonexistent/song.json"), MidiJsonError);
}

// groove.mid was composed by scripts/make_test_midi.py and converted by scripts/midi_to_json.py:
// 120 bpm for two bars, then 100 bpm; drums on channel 10, a bass line on channel 1.
TEST(MidiJsonDocument, AConvertedMidiFileBecomesATrackOnItsTempoMap) {
    const GameTrack track =
        MidiJson::Load(std::string(RACE_SOURCE_DIR) + "/content/music/groove.json").ToGameTrack();
    ASSERT_EQ(track.groups.size(), 3u);
    EXPECT_TRUE(track.groups[0].trackList.empty()); // the conductor track has no notes
    const TrackGroup& drums = track.groups[1];
    EXPECT_EQ(drums.name, "Drums");
    ASSERT_EQ(drums.trackList.size(), 4u);
    EXPECT_EQ(drums.trackList[0].name, "Drums_C1");
    // F#1 comes before D1 because lines follow the first appearance of a note, not its number.
    EXPECT_EQ(drums.trackList[1].name, "Drums_F#1");
    EXPECT_EQ(drums.trackList[2].name, "Drums_D1");
    EXPECT_EQ(drums.trackList[3].name, "Drums_A#1");
    const auto& kicks = drums.trackList[0].markers;
    ASSERT_EQ(kicks.size(), 8u);
    // A beat lasts 0.5 s at 120 bpm, so two bars of four beats end at 4.0 s. At 100 bpm it lasts
    // 0.6 s, and two beats later is 4.0 + 1.2 = 5.2 s. Such values have no exact binary form,
    // hence the tolerance.
    EXPECT_NEAR(kicks[1].position, 1.0, 1e-6); // beat 2 at 120 bpm
    EXPECT_NEAR(kicks[4].position, 4.0, 1e-6); // bar 3 starts the slower tempo
    EXPECT_NEAR(kicks[5].position, 5.2, 1e-6); // two beats at 100 bpm later
    EXPECT_NEAR(kicks[0].length, 0.125, 1e-6);
    // MIDI velocities go up to 127, and the document holds them scaled to the range 0 to 1.
    EXPECT_NEAR(kicks[0].velocity, 110.0 / 127.0, 1e-6);
    EXPECT_EQ(track.groups[2].trackList.size(), 5u); // the bass plays 36, 43, 41, 38, 40
    EXPECT_NEAR(track.duration, 8.575, 1e-4);
}

} // namespace

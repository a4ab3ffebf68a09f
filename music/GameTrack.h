#pragma once
// The music level tool's own track model: a track of groups (one per MIDI track), each of lines
// (one per note number), each of timed markers (one per note). Markers and the whole track carry
// designer-defined custom data written in the small text format of JsonFormat.h.

#include <string>
#include <vector>

namespace music {

struct TrackMarkerData {
    int id = 0;
    int midi = 0;
    std::string note = "None";
    double position = 0.0; // seconds from the start of the music
    float length = 0.f;    // seconds
    std::string data = "{}";
    float velocity = 1.f;

    bool operator==(const TrackMarkerData&) const = default;
};

struct TrackLine {
    std::string name;
    std::string groupName;
    std::vector<TrackMarkerData> markers;

    bool operator==(const TrackLine&) const = default;
};

struct TrackGroup {
    std::string name;
    std::vector<TrackLine> trackList;

    bool operator==(const TrackGroup&) const = default;
};

struct GameTrack {
    std::string name;
    double duration = 0.0;
    std::string data = "{}";
    std::vector<TrackGroup> groups;

    bool operator==(const GameTrack&) const = default;
};

// The double nearest to the float's shortest decimal form (0.1f gives 0.1, not 0.10000000149): how
// a time read as a float is widened into a marker's position.
double WidenShortest(float value);

// The track as a JSON document whose keys are the field names above (two-space indent).
std::string ToJsonText(const GameTrack& track);
// One marker as a compact JSON object.
std::string ToJsonText(const TrackMarkerData& marker);

} // namespace music

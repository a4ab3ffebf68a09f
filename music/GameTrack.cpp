/*
 * Turns a GameTrack, or a single marker, into JSON text. Both ToJsonText overloads build markers
 * through MarkerJson, so a marker has the same keys in the same order in either output.
 */
#include "music/GameTrack.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>

namespace music {

double WidenShortest(float value) {
    char buffer[32];
    // to_chars writes no terminator, so the string made from the written range supplies the one
    // strtod needs.
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    return std::strtod(std::string(buffer, end).c_str(), nullptr);
}

namespace {

// ordered_json keeps this key order, where plain json would sort the keys. `data` is stored as a
// string, so its quotes come out escaped.
nlohmann::ordered_json MarkerJson(const TrackMarkerData& m) {
    return {{"id", m.id},
            {"midi", m.midi},
            {"note", m.note},
            {"position", m.position},
            {"length", WidenShortest(m.length)},
            {"data", m.data},
            {"velocity", WidenShortest(m.velocity)}};
}

} // namespace

std::string ToJsonText(const GameTrack& track) {
    // Starting from array() makes an empty track write [] instead of null.
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const TrackGroup& g : track.groups) {
        nlohmann::ordered_json lines = nlohmann::ordered_json::array();
        for (const TrackLine& line : g.trackList) {
            nlohmann::ordered_json markers = nlohmann::ordered_json::array();
            for (const TrackMarkerData& m : line.markers) {
                markers.push_back(MarkerJson(m));
            }
            lines.push_back({{"name", line.name}, {"groupName", line.groupName}, {"markers", markers}});
        }
        groups.push_back({{"name", g.name}, {"trackList", lines}});
    }
    const nlohmann::ordered_json doc = {
        {"name", track.name}, {"duration", track.duration}, {"data", track.data}, {"groups", groups}};
    return doc.dump(2);
}

std::string ToJsonText(const TrackMarkerData& marker) {
    return MarkerJson(marker).dump();
}

} // namespace music

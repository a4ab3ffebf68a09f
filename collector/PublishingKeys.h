#pragma once
// What the collector takes from the game's publishing settings file (content/publishing.json):
// the app keys the kit sends (X-App-Key of event posts, X-Server-App-Key of session pings) and the
// port of the development endpoint, where a collector answers by default.

#include <optional>
#include <string>
#include <vector>

namespace collector {

struct PublishingKeys {
    std::vector<std::string> eventAppKeys; // AndroidXAppKey, IOSXAppKey (those that are set)
    std::string pingAppKey;                // sessionPing.appKey
    int developmentPort = 0;               // the port of EndPointDev (80 when it names none)
};

// Reads the settings file; nullopt with `error` (which never holds a key) when it cannot.
std::optional<PublishingKeys> ReadPublishingKeys(const std::string& path, std::string& error);

// The publishing settings of the source tree (content/publishing.json).
std::string DefaultPublishingPath();

} // namespace collector

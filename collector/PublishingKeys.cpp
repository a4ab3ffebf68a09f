/*
 * Turns a publishing settings file into the app keys and port the collector works with.
 * ReadPublishingKeys checks the JSON step by step and stops at the first problem, so a result it
 * returns has at least one event key, a ping key and a nonzero port. The development address is
 * only remembered during the scan and goes through PortOf at the end. Error texts name the file
 * and the field, not the key values.
 */
#include "collector/PublishingKeys.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace collector {

namespace {

// The port of an http URL ("http://127.0.0.1:8787/ev" -> 8787); 0 when it is not one.
int PortOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return 0;
    }
    // Compares the whole scheme, so "http" does not match and gets 80 when no port is written.
    const bool https = url.compare(0, scheme, "https") == 0;
    const std::size_t hostStart = scheme + 3;
    const std::size_t slash = url.find('/', hostStart);
    const std::string host =
        url.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) {
        return https ? 443 : 80;
    }
    // stoi throws when there is no number or it overflows an int; both become 0.
    try {
        const int port = std::stoi(host.substr(colon + 1));
        return port > 0 && port < 65536 ? port : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

std::string DefaultPublishingPath() {
    return std::string(RACE_DEFAULT_CONTENT_DIR) + "publishing.json";
}

std::optional<PublishingKeys> ReadPublishingKeys(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return std::nullopt;
    }
    // With exceptions off, malformed JSON gives a discarded value, which fails the object test
    // below.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (!root.is_object() || !root.contains("properties") || !root.at("properties").is_array()) {
        error = path + ": not a publishing settings file (no \"properties\" list)";
        return std::nullopt;
    }
    PublishingKeys keys;
    std::string endPointDev;
    for (const nlohmann::json& p : root.at("properties")) {
        if (!p.is_object() || !p.contains("name") || !p.contains("value") || !p.at("name").is_string() ||
            !p.at("value").is_string()) {
            error = path + ": a property without a text name and value";
            return std::nullopt;
        }
        const std::string name = p.at("name").get<std::string>();
        const std::string value = p.at("value").get<std::string>();
        // An empty value counts as not set.
        if ((name == "AndroidXAppKey" || name == "IOSXAppKey") && !value.empty()) {
            keys.eventAppKeys.push_back(value);
        } else if (name == "EndPointDev") {
            endPointDev = value;
        }
    }
    if (keys.eventAppKeys.empty()) {
        error = path + ": neither AndroidXAppKey nor IOSXAppKey is set";
        return std::nullopt;
    }
    const nlohmann::json ping = root.value("sessionPing", nlohmann::json::object());
    if (!ping.is_object() || !ping.contains("appKey") || !ping.at("appKey").is_string() ||
        ping.at("appKey").get<std::string>().empty()) {
        error = path + ": sessionPing.appKey is not set";
        return std::nullopt;
    }
    keys.pingAppKey = ping.at("appKey").get<std::string>();
    keys.developmentPort = PortOf(endPointDev);
    // Without an EndPointDev property the address stays empty, PortOf gives 0 and the file is
    // refused.
    if (keys.developmentPort == 0) {
        error = path + ": EndPointDev is not an http address";
        return std::nullopt;
    }
    return keys;
}

} // namespace collector

#include "telemetry/KovPublishingConfig.h"

#include "core/ContentJson.h"
#include "engine/base/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace telemetry {

namespace {

using Property = KovPublishingConfig::PropertiesEnum;

// Row i of the table below describes the enumerator of value i, so a new setting needs an
// enumerator, a row at the same position and a higher kPropertyCount. Too few rows would still
// compile and leave null pointers in the last ones.
struct PropertyDefault {
    const char* name;
    const char* tooltip;
    const char* value;
};

// Tooltips and the defaults of a new configuration. Secrets (the attribution developer key, the X
// app keys) and the endpoints are not written here: the settings file holds them.
constexpr std::array<PropertyDefault, KovPublishingConfig::kPropertyCount> kDefaults = {{
    {"AppName", "Proto Name", ""},
    {"PrototypeCode", "012-XYZ", ""},
    {"IOSBundleID", "com.kitestudio.prototype", "com.kitestudio.prototype"},
    {"IOSAppID", "Given by Dev creating app on AppStore", ""},
    {"AndroidPackageName", "[Android package tooltip]", ""},
    {"Developer", "Unowned", "Unowned"},
    {"Designer", "Unowned", "Unowned"},
    {"DateStarted", "Data the project started (DD/MM/YY)", ""},
    {"PrototypeKey", "name with _ for spaces (tilt_up)", "demo_prototype_app"},
    {"SocialAppID", "Given by UA", ""},
    {"SocialPageID", "Given by UA", ""},
    {"InstagramID", "[placeholder tooltip]", ""},
    {"CampaignID", "[placeholder tooltip]", ""},
    {"AdsetID", "[placeholder tooltip]", ""},
    {"AttributionDevKey", "[AppsFlyer developer key]", ""},
    {"EndPointDev", "[End point DEV]", ""},
    {"EndPointProd", "[End point PROD]", ""},
    {"IOSXAppKey", "iOS X App Key", ""},
    {"AndroidXAppKey", "Android X App Key", ""},
    {"Release", "Is release ?", "true"},
    {"PrototypeDBSheet", "https://docs.google.com/spreadsheets/d/kitestudio-prototype-db",
     "https://docs.google.com/spreadsheets/d/kitestudio-prototype-db"},
    {"LatestBuildNumber", "00", "00"},
    {"IOSSigningTeamID", "W3KQ9ZT5RB", "W3KQ9ZT5RB"},
}};

// A negative enumerator value becomes a huge index here, which is why the callers' single
// upper-bound test is enough.
std::size_t IndexOf(Property p) {
    return static_cast<std::size_t>(p);
}

// Whether `host` is a host name (letters, digits, '-' and '.', labels not empty), an IPv4 address
// or a bracketed IPv6 address, optionally followed by ":port" (1 to 65535).
bool IsHostAndPort(std::string_view host) {
    std::string_view name = host;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1 ||
            host.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") !=
                std::string_view::npos) {
            return false;
        }
        name = {};
        std::string_view after = host.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return false;
            }
            port = after.substr(1);
            if (port.empty()) {
                return false;
            }
        }
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            name = host.substr(0, colon);
            port = host.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (name.empty() || name.front() == '.' || name.front() == '-' ||
            name.find("..") != std::string_view::npos ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") !=
                std::string_view::npos) {
            return false;
        }
    }
    if (!port.empty()) {
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        const int number = std::stoi(std::string(port));
        if (number < 1 || number > 65535) {
            return false;
        }
    }
    return true;
}

// Whether `url` is an http (or, when `httpsOnly`, only https) address with exactly this path and a
// host (and port) that parse.
bool IsEndpoint(const std::string& url, std::string_view path, bool httpsOnly) {
    std::string_view rest(url);
    if (rest.rfind("https://", 0) == 0) {
        rest.remove_prefix(8);
    } else if (!httpsOnly && rest.rfind("http://", 0) == 0) {
        rest.remove_prefix(7);
    } else {
        return false;
    }
    const std::size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos) {
        return false;
    }
    return IsHostAndPort(rest.substr(0, slash)) && rest.substr(slash) == path;
}

// Carries the place apart from the problem, so the loader can log both in its fixed form. The
// problem text ends up in the log and must not contain a setting's value.
class Refusal : public std::runtime_error {
public:
    Refusal(std::string where, const std::string& problem)
        : std::runtime_error(problem), place(std::move(where)) {}
    std::string place;
};

// Passing both loops means the object has exactly the allowed members. An empty `place` stands for
// the root, whose members are then reported by their bare names.
void CheckMembers(const nlohmann::json& object, const std::string& place,
                  std::initializer_list<const char*> allowed) {
    if (!object.is_object()) {
        throw Refusal(place.empty() ? "top" : place, "must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) ==
            allowed.end()) {
            throw Refusal(place.empty() ? key : place + "." + key, "is not a setting of this file");
        }
    }
    for (const char* name : allowed) {
        if (!object.contains(name)) {
            throw Refusal(place.empty() ? name : place + "." + name, "is missing");
        }
    }
}

// Call it after CheckMembers has proved that the member exists: a missing one makes at() throw the
// library's own exception, which the loader does not catch.
std::string TextMember(const nlohmann::json& object, const char* name, const std::string& place) {
    const nlohmann::json& value = object.at(name);
    if (!value.is_string()) {
        throw Refusal(place + "." + name, "must be a text");
    }
    return value.get<std::string>();
}

// Decides whether a wrong entry name may be quoted in the error; other text could be a key put in
// the wrong field.
bool IsKnownName(const std::string& name) {
    return std::any_of(kDefaults.begin(), kDefaults.end(),
                       [&](const PropertyDefault& d) { return name == d.name; });
}

} // namespace

struct PublishingConfigReader {
    static KovPublishingConfig Read(const nlohmann::json& root) {
        CheckMembers(root, "", {"isRelease", "properties", "sessionPing"});
        KovPublishingConfig config;
        if (!root.at("isRelease").is_boolean()) {
            throw Refusal("isRelease", "must be true or false");
        }
        config._isRelease = root.at("isRelease").get<bool>();

        const nlohmann::json& properties = root.at("properties");
        if (!properties.is_array()) {
            throw Refusal("properties", "must be a list");
        }
        if (properties.size() != KovPublishingConfig::kPropertyCount) {
            throw Refusal("properties", "has " + std::to_string(properties.size()) + " entries; " +
                                            std::to_string(KovPublishingConfig::kPropertyCount) +
                                            " are needed");
        }
        for (std::size_t i = 0; i < properties.size(); ++i) {
            const std::string place = "properties[" + std::to_string(i) + "]";
            const nlohmann::json& entry = properties[i];
            CheckMembers(entry, place, {"name", "tooltip", "value"});
            const std::string name = TextMember(entry, "name", place);
            if (name != kDefaults[i].name) {
                throw Refusal(place + ".name", std::string("expected \"") + kDefaults[i].name + "\", found " +
                                                   (IsKnownName(name) ? "\"" + name + "\"" : "another text") +
                                                   " (the entries must keep their order)");
            }
            config._listProperties.emplace_back(TextMember(entry, "tooltip", place),
                                                TextMember(entry, "value", place));
        }
        if (!IsEndpoint(config.GetSetting(Property::EndPointDev), "/ev", false)) {
            throw Refusal("properties[15].value", "must be an http or https address (host name or IP "
                                                  "address, optional port 1 to 65535) whose path is /ev");
        }
        if (!IsEndpoint(config.GetSetting(Property::EndPointProd), "/ev", true)) {
            throw Refusal("properties[16].value", "must be an https address (host name or IP address, "
                                                  "optional port 1 to 65535) whose path is /ev");
        }

        const nlohmann::json& ping = root.at("sessionPing");
        CheckMembers(ping, "sessionPing", {"endPointDev", "endPointProd", "appKey", "sdkPlatform"});
        config._sessionPingEndPointDev = TextMember(ping, "endPointDev", "sessionPing");
        config._sessionPingEndPointProd = TextMember(ping, "endPointProd", "sessionPing");
        config._sessionPingAppKey = TextMember(ping, "appKey", "sessionPing");
        config._sdkPlatform = TextMember(ping, "sdkPlatform", "sessionPing");
        if (!IsEndpoint(config._sessionPingEndPointDev, "/ping", false)) {
            throw Refusal("sessionPing.endPointDev",
                          "must be an http or https address (host name or IP address, optional port 1 to "
                          "65535) whose path is /ping");
        }
        if (!IsEndpoint(config._sessionPingEndPointProd, "/ping", true)) {
            throw Refusal("sessionPing.endPointProd", "must be an https address (host name or IP address, "
                                                      "optional port 1 to 65535) whose path is /ping");
        }
        if (config._sessionPingAppKey.empty()) {
            throw Refusal("sessionPing.appKey", "must not be empty");
        }
        if (config._sdkPlatform.empty() ||
            config._sdkPlatform.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
            throw Refusal("sessionPing.sdkPlatform", "must be a lower-case word");
        }
        return config;
    }
};

const char* KovPublishingConfig::PropertyName(PropertiesEnum property) {
    const std::size_t i = IndexOf(property);
    if (i >= kDefaults.size()) {
        throw std::out_of_range("property: " + std::to_string(i) + " is not a publishing setting");
    }
    return kDefaults[i].name;
}

// References obtained earlier from GetSetting are invalid after this. The release flag and the
// session-ping settings stay as they were.
void KovPublishingConfig::CreatePropertyList() {
    _listProperties.clear();
    for (const PropertyDefault& d : kDefaults) {
        _listProperties.emplace_back(d.tooltip, d.value);
    }
}

bool KovPublishingConfig::HasSetting(PropertiesEnum setting) const {
    return IndexOf(setting) < _listProperties.size();
}

// The reference points into the list, so a later SetSetting of the same entry shows through it.
const std::string& KovPublishingConfig::GetSetting(PropertiesEnum setting) const {
    if (!HasSetting(setting)) {
        throw std::out_of_range(std::string("no publishing setting ") + PropertyName(setting));
    }
    return _listProperties[IndexOf(setting)].Value();
}

void KovPublishingConfig::SetSetting(PropertiesEnum setting, std::string value) {
    if (!HasSetting(setting)) {
        throw std::out_of_range(std::string("no publishing setting ") + PropertyName(setting));
    }
    _listProperties[IndexOf(setting)].SetValue(std::move(value));
}

const std::string& KovPublishingConfig::GetEventEndpoint(bool isRelease) const {
    return GetSetting(isRelease ? PropertiesEnum::EndPointProd : PropertiesEnum::EndPointDev);
}

const std::string& KovPublishingConfig::XAppKey() const {
    return GetSetting(PropertiesEnum::AndroidXAppKey);
}

// Needs a filled list, because SetSetting throws when there is no Release entry.
void KovPublishingConfig::SetIsRelease(bool isRelease) {
    _isRelease = isRelease;
    SetSetting(PropertiesEnum::Release, isRelease ? "True" : "False");
}

std::optional<KovPublishingConfig> KovPublishingConfig::LoadFromText(std::string_view text,
                                                                     const std::string& fileName) {
    const auto refuse = [&](const std::string& place, const std::string& problem) {
        engine::Log::Error("[PublishingConfig] " + fileName + ": " + place + ": " + problem);
        return std::optional<KovPublishingConfig>();
    };
    // The content files' reader: every problem of the text, a number too large included, is refused
    // with its line and column, and no text of the file is quoted.
    nlohmann::json root;
    content::Check syntax(fileName);
    if (!content::ParseText(syntax, text, root)) {
        engine::Log::Error("[PublishingConfig] " + syntax.Error());
        return std::nullopt;
    }
    try {
        return PublishingConfigReader::Read(root);
    } catch (const Refusal& r) {
        return refuse(r.place, r.what());
    }
}

std::optional<KovPublishingConfig> KovPublishingConfig::LoadFromFile(const std::string& path) {
    // Binary mode leaves line ends untranslated, so reported positions match the bytes of the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Copied at once, because building the message may change errno.
        const int error = errno;
        engine::Log::Error("[PublishingConfig] " + path + ": file: cannot be opened (" +
                           std::strerror(error) + ")");
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file gives an empty text, which the parser then rejects like any malformed one.
    text << in.rdbuf();
    return LoadFromText(text.str(), path);
}

} // namespace telemetry

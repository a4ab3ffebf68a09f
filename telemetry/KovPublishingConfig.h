#pragma once
// The publishing configuration: 23 named text settings in a fixed order (identifiers, keys and
// endpoints under which the game reports to the maker's backend and to the attribution SDK), a
// release flag, and the session-ping settings. It is read from one settings file under content/
// (publishing.json); keys, identifiers and endpoints live only there, never in code, and are never
// logged.
//
// Settings file, every member required and no other allowed:
//   {
//     "isRelease": false,
//     "properties": [ {"name": "AppName", "tooltip": "...", "value": "..."}, ... 23 entries ... ],
//     "sessionPing": {"endPointDev": "...", "endPointProd": "...", "appKey": "...", "sdkPlatform": "..."}
//   }
// The entries must come in the order of PropertiesEnum and carry its names: a setting is found by
// its position, so a file in another order would hand one setting's text to another. Event
// endpoints have the path /ev and session-ping endpoints /ping; production ones use https.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry {

struct PublishingConfigReader;

class KovPublishingConfig {
public:
    enum class PropertiesEnum {
        AppName = 0,
        PrototypeCode = 1,
        IOSBundleID = 2,
        IOSAppID = 3,
        AndroidPackageName = 4,
        Developer = 5,
        Designer = 6,
        DateStarted = 7,
        PrototypeKey = 8,
        SocialAppID = 9,
        SocialPageID = 10,
        InstagramID = 11,
        CampaignID = 12,
        AdsetID = 13,
        AttributionDevKey = 14,
        EndPointDev = 15,
        EndPointProd = 16,
        IOSXAppKey = 17,
        AndroidXAppKey = 18,
        Release = 19,
        PrototypeDBSheet = 20,
        LatestBuildNumber = 21,
        IOSSigningTeamID = 22,
    };
    static constexpr std::size_t kPropertyCount = 23;
    // The settings file's name under the content folder.
    static constexpr const char* kSettingsFileName = "publishing.json";

    // The enumeration name ("PrototypeKey"); throws std::out_of_range for a value outside the list.
    static const char* PropertyName(PropertiesEnum property);

    class PropertyInfo {
    public:
        PropertyInfo() = default;
        PropertyInfo(std::string tooltip, std::string value)
            : Tooltip(std::move(tooltip)), _value(std::move(value)) {}
        std::string Tooltip; // help text for the person filling the entry in
        const std::string& Value() const { return _value; }
        void SetValue(std::string value) { _value = std::move(value); }

    private:
        std::string _value;
    };

    // An empty configuration: no entries at all until CreatePropertyList or a load.
    KovPublishingConfig() = default;

    // Replaces the list with the 23 entries of a new configuration: their tooltips, and the
    // defaults that are no secret (PrototypeKey "demo_prototype_app", Developer and Designer
    // "Unowned", Release "true", LatestBuildNumber "00", the sample bundle identifier, spreadsheet
    // link and signing team). The keys and the endpoints are left empty: they come from the
    // settings file.
    void CreatePropertyList();
    const std::vector<PropertyInfo>& ListProperties() const { return _listProperties; }

    bool HasSetting(PropertiesEnum setting) const;
    // Throws std::out_of_range naming the property when the list has no such entry.
    const std::string& GetSetting(PropertiesEnum setting) const;
    void SetSetting(PropertiesEnum setting, std::string value);

    // EndPointProd when `isRelease`, else EndPointDev.
    const std::string& GetEventEndpoint(bool isRelease) const;
    // The AndroidXAppKey setting, sent as X-App-Key with every event post.
    const std::string& XAppKey() const;

    bool IsRelease() const { return _isRelease; }
    // Stores the flag and writes "True" or "False" into the Release entry.
    void SetIsRelease(bool isRelease);

    // The session-ping endpoint (production when `isRelease`), the session service's application
    // key, and the platform word that starts the X-Sdk-Version header.
    const std::string& GetSessionPingEndpoint(bool isRelease) const {
        return isRelease ? _sessionPingEndPointProd : _sessionPingEndPointDev;
    }
    const std::string& SessionPingAppKey() const { return _sessionPingAppKey; }
    const std::string& SdkPlatform() const { return _sdkPlatform; }

    // Reads and checks a settings file. A missing, unreadable or malformed file is refused: the
    // error is logged as "[PublishingConfig] <file>: <place>: <problem>" (never a value) and the
    // result is empty.
    static std::optional<KovPublishingConfig> LoadFromFile(const std::string& path);
    // The same for text already read; `fileName` only names the source in the error.
    static std::optional<KovPublishingConfig> LoadFromText(std::string_view text,
                                                           const std::string& fileName);

private:
    friend struct PublishingConfigReader; // the settings-file reader of the .cpp

    std::vector<PropertyInfo> _listProperties;
    bool _isRelease = false;
    std::string _sessionPingEndPointDev;
    std::string _sessionPingEndPointProd;
    std::string _sessionPingAppKey;
    std::string _sdkPlatform;
};

} // namespace telemetry

#pragma once
// The component that hands out the publishing configuration, and the names the configuration's
// tools use. When no configuration was set, the game's settings file is read (once per launch,
// core/PublishingContent.h); when there is none, that is reported as a configuration error and no
// configuration is handed out.

#include "telemetry/KovPublishingConfig.h"

#include "engine/object/Component.h"

#include <string>

namespace telemetry {

struct KOVEventConfigConst {
    static constexpr const char* KOVEventSettingsAssetName = "KOVEventSettingsPrototype";
    static constexpr const char* KOVProtoSettingsName = "KOVProtoSettings";
    static constexpr const char* KOVEventSettingsAssetExtension = ".asset";
    static constexpr const char* KOVEventSettingsAssetFullName = "KOVEventSettingsPrototype.asset";
    static constexpr const char* KOVProtoSettingsAssetFullName = "KOVProtoSettings.asset";
    static constexpr const char* KOVEventSettingsPath = "Assets/KOVGameSettings/Resources";
};

// Which kind of build the project targets; nothing reads it at run time.
struct CoreSettings {
    enum class BuildTarget { Kov = 0, Prototype = 1 };
    BuildTarget CurrentBuildTarget = BuildTarget::Kov;
};

class PublishingConfig : public engine::Component {
public:
    // The configuration; nullptr (after an error in the log) when none can be found.
    KovPublishingConfig* ConfigObject();
    void SetConfigObject(KovPublishingConfig* config) { _configObject = config; }
    // The setting's text; std::out_of_range without a configuration or without that setting.
    const std::string& GetSetting(KovPublishingConfig::PropertiesEnum setting);

private:
    KovPublishingConfig* _configObject = nullptr; // editor-set, may be absent; not owned
};

} // namespace telemetry

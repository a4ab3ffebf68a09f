/*
 * Finds the publishing configuration on first demand and answers setting lookups from it. Both
 * entry points go through ConfigObject, which keeps the pointer it obtains.
 */
#include "telemetry/PublishingConfig.h"

#include "core/PublishingContent.h"

#include "engine/base/Log.h"

#include <stdexcept>

namespace telemetry {

KovPublishingConfig* PublishingConfig::ConfigObject() {
    if (_configObject == nullptr) {
        // A failed lookup leaves the pointer null, so the next call tries again and logs the error
        // again.
        _configObject = LoadedPublishingConfig();
        if (_configObject == nullptr) {
            engine::Log::Error(std::string("[PublishingConfig] no publishing configuration \"") +
                               KOVEventConfigConst::KOVEventSettingsAssetName + "\" could be read");
        }
    }
    return _configObject;
}

const std::string& PublishingConfig::GetSetting(KovPublishingConfig::PropertiesEnum setting) {
    KovPublishingConfig* config = ConfigObject();
    if (config == nullptr) {
        throw std::out_of_range(std::string("no publishing configuration for ") +
                                KovPublishingConfig::PropertyName(setting));
    }
    return config->GetSetting(setting);
}

} // namespace telemetry

/*
 * Loads the settings into a static on first request and keeps the outcome, so a refused file is
 * not retried.
 */
#include "core/PublishingContent.h"

#include "core/ContentPath.h"
#include "telemetry/KovPublishingConfig.h"

#include <optional>

namespace {
// A function-local static exists from its first use, whatever the order of static initialization.
std::string& SettingsPath() {
    static std::string path;
    return path;
}
} // namespace

void SetPublishingSettingsPath(std::string path) { SettingsPath() = std::move(path); }

telemetry::KovPublishingConfig* LoadedPublishingConfig() {
    static std::optional<telemetry::KovPublishingConfig> config = telemetry::KovPublishingConfig::LoadFromFile(
        SettingsPath().empty() ? ContentPath(telemetry::KovPublishingConfig::kSettingsFileName) : SettingsPath());
    return config ? &*config : nullptr;
}

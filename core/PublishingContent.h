#pragma once
// The publishing settings the game runs with: content/publishing.json unless the app points to
// another file. Read once per launch, on first use.

#include <string>

namespace telemetry {
class KovPublishingConfig;
}

// nullptr when the file was refused (the reader logged why).
telemetry::KovPublishingConfig* LoadedPublishingConfig();
// Chooses another settings file; only before the first LoadedPublishingConfig().
void SetPublishingSettingsPath(std::string path);

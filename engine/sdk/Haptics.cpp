/*
 * Counts and logs light impacts, and hands out the installed haptics object or, when none is set,
 * a static desktop one.
 */
#include "engine/sdk/Haptics.h"

#include "engine/base/Log.h"

namespace engine::sdk {

namespace {
Haptics* g_installed = nullptr;
} // namespace

void DesktopHaptics::LightImpact() {
    ++_lightImpacts;
    Log::Info("[Haptics] light impact");
}

Haptics& GetHaptics() {
    static DesktopHaptics desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void SetHaptics(Haptics* sdk) {
    g_installed = sdk;
}

} // namespace engine::sdk

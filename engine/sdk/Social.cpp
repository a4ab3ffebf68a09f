/*
 * Records and logs the social calls; initialisation completes inside Init itself, with no later
 * dispatch step.
 */
#include "engine/sdk/Social.h"

#include "engine/base/Log.h"

namespace engine::sdk {

namespace {
Social* g_installed = nullptr;
} // namespace

void DesktopSocial::Init(std::function<void()> onInitialized) {
    _calls.push_back("Init");
    // Set before the callback runs, so code in it already sees IsInitialized() as true.
    _initialized = true;
    Log::Info("[Social] initialised");
    if (onInitialized) {
        onInitialized();
    }
}

void DesktopSocial::ActivateApp() {
    _calls.push_back("ActivateApp");
    Log::Info("[Social] application activated");
}

Social& GetSocial() {
    static DesktopSocial desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void SetSocial(Social* sdk) {
    g_installed = sdk;
}

} // namespace engine::sdk

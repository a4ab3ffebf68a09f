/*
 * Builds a device manager from the engine's device model and a country taken from the locale
 * environment variables. Both are read once, at creation, and the manager keeps them.
 */
#include "telemetry/DeviceManager.h"

#include "engine/base/Application.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace telemetry {

std::unique_ptr<DeviceManager> DeviceModule::ProvideDeviceManager() const {
    return std::make_unique<DeviceManagerImpl>(ProvideDeviceType(), ProvideDeviceCountry());
}

std::string DeviceModule::ProvideDeviceType() {
    return engine::Application::DeviceModel();
}

std::string DeviceModule::ProvideDeviceCountry() {
    return GetLocaleCode();
}

std::string DeviceModule::GetLocaleCode() {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset, and the next name is tried.
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    // language[_COUNTRY][.codeset][@modifier]
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos) {
        return "";
    }
    std::string_view country = locale.substr(underscore + 1);
    // "de_AT.UTF-8@euro" has become "AT.UTF-8@euro" and is now cut to "AT"; with neither mark
    // present, the whole rest stays.
    country = country.substr(0, country.find_first_of(".@"));
    std::string code;
    for (char c : country) {
        // One character that is not a letter rejects the whole code: "es_419" gives an empty text.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return ""; // not a country code
        }
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return code;
}

} // namespace telemetry

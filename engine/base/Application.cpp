/*
 * Fills the shared application state at start from environment variables and a system file, then
 * creates the data folder. Init stores language and device model before it touches the disk, so
 * both are set even when it returns false, while the data path changes only on success.
 */
#include "engine/base/Application.h"

#include "engine/base/Log.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine {

namespace {
std::string ReadDeviceModel() {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    std::string model;
    if (in && std::getline(in, model) && !model.empty()) {
        return model;
    }
    return "Desktop";
}
} // namespace

// Takes the leading letters in lower case: "fr_FR.UTF-8" stops at the underscore and gives "fr",
// while "C.UTF-8" leaves just "c" and falls back to "en".
std::string Application::LanguageFromLocale(const std::string& locale) {
    std::string lang;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            break;
        }
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lang.size() < 2 || lang == "c" || lang == "posix") {
        return "en";
    }
    return lang.substr(0, 2);
}

bool Application::Init(const std::string& gameName, const std::string& dataDirOverride) {
    // The first variable that is set and not empty wins: LC_ALL, then LC_MESSAGES, then LANG.
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr || *locale == '\0') {
        locale = std::getenv("LC_MESSAGES");
    }
    if (locale == nullptr || *locale == '\0') {
        locale = std::getenv("LANG");
    }
    s.language = LanguageFromLocale(locale != nullptr ? locale : "");
    s.deviceModel = ReadDeviceModel();

    std::string folder = dataDirOverride;
    if (folder.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg != nullptr && *xdg != '\0') {
            folder = std::string(xdg) + "/" + gameName;
        } else if (home != nullptr && *home != '\0') {
            folder = std::string(home) + "/.local/share/" + gameName;
        } else {
            folder = "./" + gameName;
        }
    }
    // With an error code the call reports failure instead of throwing; a folder that already
    // exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("[Application] cannot create the data folder " + folder + ": " + ec.message());
        return false;
    }
    SetPersistentDataPath(folder);
    return true;
}

const char* Application::PlatformName() {
    switch (s.platform) {
    case RuntimePlatform::LinuxPlayer:
        return "Linux";
    case RuntimePlatform::Android:
        return "Android";
    case RuntimePlatform::IPhonePlayer:
        return "iOS";
    }
    return "Unknown";
}

// "/data/game" becomes "/data/game/" and a path already ending in a slash is kept, so callers can
// append a file name directly.
void Application::SetPersistentDataPath(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    s.dataPath = std::move(path);
}

void Application::OpenURL(const std::string& url) {
    // Stored before the headless test, so the link is on record even if opening it fails.
    s.lastOpenedUrl = url;
    Log::Info("[Application] open link " + url);
    if (!s.headless && SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning(std::string("[Application] could not open the link: ") + SDL_GetError());
    }
}

} // namespace engine

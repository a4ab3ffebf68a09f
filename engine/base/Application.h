#pragma once
// Facts about the running application and device, and the persistent data folder. Values come from
// the platform at start (Init) and may be overridden by flags and tests.

#include <string>

namespace engine {

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer };

namespace detail {
struct ApplicationState {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string version = "0.1.0";
    std::string identifier = "com.kitestudio.racegame";
    std::string language = "en";
    std::string deviceModel = "Desktop";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string dataPath = "./";
    std::string lastOpenedUrl;
    bool headless = false;
};
} // namespace detail

class Application {
public:
    // Reads the platform facts and chooses the data folder: `dataDirOverride` when not empty,
    // else $XDG_DATA_HOME/<gameName>/, else ~/.local/share/<gameName>/. The folder is created.
    // Returns false (and logs why) when the folder cannot be created.
    static bool Init(const std::string& gameName, const std::string& dataDirOverride = "");

    static RuntimePlatform Platform() { return s.platform; }
    static const char* PlatformName();
    static const std::string& Version() { return s.version; }
    static const std::string& Identifier() { return s.identifier; }
    // Two-letter language code of the device, lower case ("en", "fr"); "en" when unknown.
    static const std::string& SystemLanguage() { return s.language; }
    static const std::string& DeviceModel() { return s.deviceModel; }
    static NetworkReachability InternetReachability() { return s.reachability; }
    // Persistent data folder, always ending in '/'.
    static const std::string& PersistentDataPath() { return s.dataPath; }
    static bool IsHeadless() { return s.headless; }

    // Opens a link in the user's browser; headless runs only record it.
    static void OpenURL(const std::string& url);
    static const std::string& LastOpenedURL() { return s.lastOpenedUrl; }

    static void SetVersion(std::string v) { s.version = std::move(v); }
    static void SetIdentifier(std::string id) { s.identifier = std::move(id); }
    static void SetSystemLanguage(std::string lang) { s.language = std::move(lang); }
    static void SetDeviceModel(std::string model) { s.deviceModel = std::move(model); }
    static void SetInternetReachability(NetworkReachability r) { s.reachability = r; }
    static void SetHeadless(bool headless) { s.headless = headless; }
    static void SetPersistentDataPath(std::string path);

    // The language code from a locale text such as "fr_FR.UTF-8"; "en" for "C", "POSIX" or empty.
    static std::string LanguageFromLocale(const std::string& locale);

private:
    static inline detail::ApplicationState s{};
};

} // namespace engine

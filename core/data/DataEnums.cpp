/*
 * Maps a device's language code to a DeviceLanguage by matching its first two letters, in lower
 * case, against a fixed table.
 */
#include "core/data/DataEnums.h"

#include <cctype>
#include <utility>

DeviceLanguage DeviceLanguageFromCode(std::string_view code) {
    static constexpr std::pair<std::string_view, DeviceLanguage> kCodes[] = {
        {"en", DeviceLanguage::English}, {"fr", DeviceLanguage::French},  {"de", DeviceLanguage::German},
        {"es", DeviceLanguage::Spanish}, {"it", DeviceLanguage::Italian}, {"pt", DeviceLanguage::Portuguese},
        {"nl", DeviceLanguage::Dutch},   {"ru", DeviceLanguage::Russian}, {"ja", DeviceLanguage::Japanese},
        {"ko", DeviceLanguage::Korean},  {"zh", DeviceLanguage::Chinese}, {"tr", DeviceLanguage::Turkish},
        {"pl", DeviceLanguage::Polish},
    };
    // Guards the reads of code[0] and code[1] below; an empty code ends here.
    if (code.size() < 2) {
        return DeviceLanguage::Unknown;
    }
    // Only the language part counts ("fr_CA" and "FR" are French).
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(code[0])));
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(code[1])));
    // A third letter means a longer code: "eng" gives Unknown instead of passing as English, while
    // "en-US" goes on because '-' is no letter.
    if (code.size() > 2 && std::isalpha(static_cast<unsigned char>(code[2]))) {
        return DeviceLanguage::Unknown;
    }
    for (const auto& [iso, language] : kCodes) {
        if (iso[0] == a && iso[1] == b) {
            return language;
        }
    }
    return DeviceLanguage::Unknown;
}

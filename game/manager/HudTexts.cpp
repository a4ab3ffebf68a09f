/*
 * Serves the HUD's words from a JSON table that is read on first use and kept for the life of the
 * program. Both lookups go through Load, so callers need no set-up call; the table is one shared
 * static with no lock around it. Reading is all or nothing: a single bad entry empties the table,
 * and lookups then answer with bracketed keys.
 */
#include "game/manager/HudTexts.h"

#include "core/ContentJson.h"
#include "core/ContentPath.h"
#include "core/data/DataEnums.h"
#include "core/data/InfoText.h"

#include "engine/base/Log.h"

#include <map>

namespace hudtexts {

namespace {

struct Table {
    // Set once a read has been tried, whatever came of it; `ok` holds the result.
    bool loaded = false;
    bool ok = false;
    // The transparent comparison lets Get search with a string_view without building a string
    // first.
    std::map<std::string, InfoText, std::less<>> texts;
};

Table& T() {
    static Table table;
    return table;
}

bool Read(Table& table) {
    const std::string path = ContentPath("hudtexts.json");
    content::Check check(path);
    content::Json json;
    if (!content::ParseFile(check, path, json)) {
        engine::Log::Error("[HudTexts] " + check.Error());
        return false;
    }
    content::ObjectReader file(check, json, "", {"texts", "note"});
    const content::Json* list = json.contains("texts") ? &json["texts"] : nullptr;
    if (list == nullptr || !list->is_array()) {
        check.Fail("texts", "a list of texts is needed");
    } else {
        // The first failure ends the loop, and its place, such as "texts[3].key", tells which
        // entry to mend.
        for (size_t i = 0; i < list->size() && !check.Failed(); ++i) {
            const std::string place = "texts[" + std::to_string(i) + "]";
            const content::Json& entry = (*list)[i];
            if (!entry.is_object()) {
                check.Fail(place, "an object is needed");
                break;
            }
            content::ObjectReader reader(check, entry, place, {"key", "allTextLocalised", "note"});
            std::string key;
            reader.Required("key", key);
            InfoText text;
            const auto langs = entry.find("allTextLocalised");
            if (langs == entry.end() || !langs->is_object()) {
                check.Fail(place + ".allTextLocalised", "an object of texts by language is needed");
                break;
            }
            for (const auto& [name, value] : langs->items()) {
                const auto language = ParseEnum<DeviceLanguage>(name);
                if (!language) {
                    check.Fail(place + ".allTextLocalised." + name, "not a language");
                    break;
                }
                TextByLang byLang;
                byLang.Language = *language;
                content::ReadValue(check, value, place + ".allTextLocalised." + name, byLang.textLocalised);
                text.allTextLocalised.push_back(std::move(byLang));
            }
            // emplace leaves an existing key untouched and returns false in `second`, which turns
            // a duplicate into a refusal of the file.
            if (!check.Failed() && !table.texts.emplace(key, std::move(text)).second) {
                check.Fail(place + ".key", "'" + key + "' is listed twice");
            }
        }
    }
    if (check.Failed()) {
        engine::Log::Error("[HudTexts] " + check.Error());
        // Entries before the bad one are already stored, so they are dropped to avoid a
        // half-filled HUD.
        table.texts.clear();
        return false;
    }
    return true;
}

} // namespace

bool Load() {
    Table& table = T();
    if (!table.loaded) {
        // Set before reading, so that a refused file is not parsed and logged again at every Get.
        table.loaded = true;
        table.ok = Read(table);
    }
    return table.ok;
}

void Reload() {
    // A fresh Table clears the texts and both flags; without that, Load would return the old
    // result.
    T() = Table{};
    Load();
}

std::string Get(std::string_view key) {
    Load();
    Table& table = T();
    const auto found = table.texts.find(key);
    if (found == table.texts.end()) {
        engine::Log::Error("[iText] DID NOT FOUND TEXT: " + std::string(key));
        return "[" + std::string(key) + "]";
    }
    std::string text = found->second.TextLocalized();
    if (text == found->second.TypeText.ToString()) {
        return "[" + std::string(key) + "]"; // no text in the language asked for (logged)
    }
    return text;
}

// Copies the text piece by piece around each "#X". With "Lv #X!" and "7", `at` is 3, "Lv " and "7"
// are appended, `from` becomes 5 and the tail "!" follows: "Lv 7!". Inserted values are not
// searched again, so a value containing "#X" cannot loop.
std::string Get(std::string_view key, const std::string& strX) {
    const std::string text = Get(key);
    std::string out;
    size_t from = 0;
    for (size_t at = text.find("#X"); at != std::string::npos; at = text.find("#X", from)) {
        out.append(text, from, at - from);
        out += strX;
        from = at + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

} // namespace hudtexts

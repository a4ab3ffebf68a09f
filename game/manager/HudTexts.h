#pragma once
// The words of the race's HUD in every language, from content/hudtexts.json: one entry per key,
// each with its texts by language, chosen as every catalogue text is (InfoText: the forced language
// in development when the options say so, else the device's language, else English). A key with
// no entry shows itself in brackets ("[Hud_Play]") after an error, so that a gap is seen at once;
// "#X" in a text is replaced by a value where the HUD gives one.
//
//   {"texts": [{"key": "Hud_Play", "allTextLocalised": {"English": "PLAY", "French": "JOUER"}}, ...]}

#include <string>
#include <string_view>

namespace hudtexts {

// Reads the table (once; again after Reload). False, logged, when the file is refused: every key
// then shows in brackets.
bool Load();
void Reload();
std::string Get(std::string_view key);
std::string Get(std::string_view key, const std::string& strX);

} // namespace hudtexts

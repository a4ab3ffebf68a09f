/*
 * Picks one language entry out of a catalogue text and returns its string. The static lookups go
 * from text type to catalogue row to TextLocalized, and the "#X" variant then works on that
 * result. Each TextLocalized call also updates the record's remembered choice, which is why it is
 * not const.
 */
#include "core/data/InfoText.h"

#include "core/data/CoreData.h"
#include "core/data/GameLink.h"
#include "core/data/Options.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"

const TextByLang* InfoText::Find(DeviceLanguage language) const {
    for (const TextByLang& entry : allTextLocalised) {
        if (entry.Language == language) {
            return &entry;
        }
    }
    return nullptr;
}

std::string InfoText::TextLocalized() {
    const Options& options = datalink::GameOptions();
    const TextByLang* chosen = nullptr;
    if (datalink::IsEnginePlaying() && options.isForceLang) {
        chosen = Find(options.languageForced);
    } else {
        chosen = Find(DeviceLanguageFromCode(engine::Application::SystemLanguage()));
        if (chosen == nullptr) {
            chosen = Find(DeviceLanguage::English);
        }
    }
    if (chosen == nullptr) {
        engine::Log::Error("[iText] DID NOT FOUND TEXT: " + TypeText.ToString());
        // _txtByLang may still hold an earlier choice; clearing the flag is what makes LastChosen
        // return nullptr.
        _hasTxtByLang = false;
        _txtResult = TypeText.ToString();
        return _txtResult;
    }
    // Copied by value, so LastChosen does not depend on allTextLocalised staying unchanged after
    // the lookup.
    _txtByLang = *chosen;
    _hasTxtByLang = true;
    _txtResult = chosen->textLocalised;
    return _txtResult;
}

bool InfoText::CheckIntegrity() const {
    // A text of type None needs no English entry and passes.
    if (!TypeText.IsNone() && Find(DeviceLanguage::English) == nullptr) {
        engine::Log::Error("[iText] CheckIntegrity no English found me: " + TypeText.ToString());
        return false;
    }
    return true;
}

std::string InfoText::GetTextLocalizedFrom(EnumTextType textType) {
    CheckedIndex(textType, "textType");
    CoreData* data = datalink::Catalogue();
    if (data == nullptr) {
        engine::Log::Error("[iText] GetTextLocalizedFrom but there is no data catalogue: " +
                           EnumName(textType));
        return "ERROR";
    }
    InfoText* info = data->getInfoText(textType);
    return info != nullptr ? info->TextLocalized() : "ERROR";
}

std::string InfoText::GetTextLocalizedFrom(EnumTextType textType, const std::string& strX) {
    const std::string text = GetTextLocalizedFrom(textType);
    // One pass from the left: "#X" inside strX is not replaced again.
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    // For "Lv #X!" and "3", the marker is found at 3: "Lv " and "3" are appended, from becomes 5,
    // the next search finds nothing and the tail "!" completes "Lv 3!".
    for (size_t at = text.find("#X"); at != std::string::npos; at = text.find("#X", from)) {
        out.append(text, from, at - from);
        out += strX;
        from = at + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

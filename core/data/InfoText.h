#pragma once
// A localized text of the catalogue: one entry per language, chosen at each lookup.
//
// Language choice (entries in list order, the first match wins): with the options forcing a
// language (isForceLang, never in release mode), the entry of languageForced, or the reference's
// text form after an error when there is none; otherwise the entry of the device language, else
// the English entry. A text with neither is treated like a missing forced language: an error and
// the reference's text form (the catalogue is expected to hold English for every text;
// CheckIntegrity reports the gap).

#include "core/data/BaseTypeStdOrCustom.h"

#include <string>
#include <vector>

class TextByLang {
public:
    DeviceLanguage Language = DeviceLanguage::English;
    std::string textLocalised; // may hold several lines
};

class InfoText {
public:
    TypeOfText TypeText;
    std::vector<TextByLang> allTextLocalised;

    // The text in the player's language (see above).
    std::string TextLocalized();
    // Logs "[iText] CheckIntegrity no English found me: <type>" for a text without English.
    // Returns whether the record passed.
    bool CheckIntegrity() const;

    // The TextLocalized of that entry of the running game's catalogue. A value outside the
    // enumeration throws std::out_of_range naming "textType"; a catalogue without that entry (or
    // no catalogue) gives "ERROR" after logging.
    static std::string GetTextLocalizedFrom(EnumTextType textType);
    // The same with every "#X" replaced by strX.
    static std::string GetTextLocalizedFrom(EnumTextType textType, const std::string& strX);

    // The entry chosen by the last lookup (none before the first one, or after a failed one).
    const TextByLang* LastChosen() const { return _hasTxtByLang ? &_txtByLang : nullptr; }

private:
    const TextByLang* Find(DeviceLanguage language) const;

    TextByLang _txtByLang; // copy of the entry chosen by the last lookup
    bool _hasTxtByLang = false;
    std::string _txtResult; // the text returned by the last lookup
};

/*
 * Builds the text forms of the typed references from a fixed prefix and the enumeration name, and
 * resolves a text reference to its localized string.
 */
#include "core/data/BaseTypeStdOrCustom.h"

#include "core/data/InfoText.h"
#include "engine/base/Log.h"

std::string TypeOfGamestat::ToString() const {
    return IsNone() ? "[TypeOfGamestat] IsNone" : "[Gamestat-Std] " + EnumName(valStandard);
}

std::string TypeOfText::ToString() const {
    return IsNone() ? "[TypeOfText] IsNone" : "[TypeOfText-Standard] " + EnumName(valStandard);
}

std::string TypeOfText::TextLocalized() const {
    if (valStandard != EnumTextType::None) {
        return InfoText::GetTextLocalizedFrom(valStandard);
    }
    // Reached only for a None reference; the returned word is a visible placeholder, so callers
    // always get a non-empty string in this case.
    engine::Log::Error("[SettingsText] TextLocalized but both enum are None!");
    return "ERROR";
}

std::string TypeOfSound::ToString() const {
    return "[TypeOfSound-Standard] " + EnumName(valStandard);
}

std::string TypeOfVFX::ToString() const {
    return IsNone() ? "[TypeOfVFX] IsNone" : "[TypeOfVFX-Standard] " + EnumName(valStandard);
}

#pragma once
// Typed references to catalogue entries: each holds one enumeration value (`valStandard`), where 0
// means none. They are small values owned by whatever holds them (records, settings, components).

#include "core/data/DataEnums.h"

#include <string>

class BaseTypeStdOrCustom {
public:
    virtual ~BaseTypeStdOrCustom() = default;
    // The reference's own text form; save keys and log lines are built from it.
    virtual std::string ToString() const = 0;
    virtual bool IsNone() const = 0;

protected:
    BaseTypeStdOrCustom() = default;
    BaseTypeStdOrCustom(const BaseTypeStdOrCustom&) = default;
    BaseTypeStdOrCustom& operator=(const BaseTypeStdOrCustom&) = default;
};

// A statistic: "[Gamestat-Std] Level", or "[TypeOfGamestat] IsNone".
class TypeOfGamestat : public BaseTypeStdOrCustom {
public:
    TypeOfGamestat() = default;
    explicit TypeOfGamestat(EnumGamestatTypeStd value) : valStandard(value) {}

    std::string ToString() const override;
    bool IsNone() const override { return valStandard == EnumGamestatTypeStd::None; }
    // True when `other` is present and refers to the same statistic.
    bool CheckEquals(const TypeOfGamestat* other) const {
        return other != nullptr && other->valStandard == valStandard;
    }

    EnumGamestatTypeStd valStandard = EnumGamestatTypeStd::None;
};

// A localized text: "[TypeOfText-Standard] MenuStats_Title", or "[TypeOfText] IsNone".
class TypeOfText : public BaseTypeStdOrCustom {
public:
    TypeOfText() = default;
    explicit TypeOfText(EnumTextType value) : valStandard(value) {}

    std::string ToString() const override;
    bool IsNone() const override { return valStandard == EnumTextType::None; }
    // The text in the player's language (InfoText::GetTextLocalizedFrom); for a none reference
    // "ERROR", after logging.
    std::string TextLocalized() const;

    EnumTextType valStandard = EnumTextType::None;
};

// A sound kind: always "[TypeOfSound-Standard] " + name, "None" included.
class TypeOfSound : public BaseTypeStdOrCustom {
public:
    TypeOfSound() = default;
    explicit TypeOfSound(SoundRef value) : valStandard(value) {}

    std::string ToString() const override;
    bool IsNone() const override { return valStandard == SoundRef::None; }

    SoundRef valStandard = SoundRef::None;
};

// An effect kind: "[TypeOfVFX-Standard] GetCoin", or "[TypeOfVFX] IsNone".
class TypeOfVFX : public BaseTypeStdOrCustom {
public:
    TypeOfVFX() = default;
    explicit TypeOfVFX(EffectType value) : valStandard(value) {}

    std::string ToString() const override;
    bool IsNone() const override { return valStandard == EffectType::None; }

    EffectType valStandard = EffectType::None;
};

/*
 * Turns marked fields into text and back by way of a type-erased pointer. The Add overloads of
 * TweakableFields record a field's address together with a TweakableKind, and ValueText and Write
 * later switch on that kind to cast the address back. The pair must therefore agree, and the field
 * must outlive its entry, because nothing here owns or copies the value. Text goes through the
 * Parse and Format helpers, and a failed conversion leaves the field as it was.
 */
#include "core/tools/Tweakable.h"

#include "engine/object/GameObject.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

Tweakable::Tweakable(float d) : floatDelta(d), intDelta(static_cast<int>(std::floor(d))) {}

// The table is built on the first call and lives until the program ends, which is what lets
// TweakableTypeName hand out views into its strings. Enum and Unsupported have no entry.
const std::vector<std::pair<TweakableKind, std::string>>& TweakableTypesDict() {
    static const std::vector<std::pair<TweakableKind, std::string>> dict = {
        {TweakableKind::Int, "int"},     {TweakableKind::UInt, "uint"},     {TweakableKind::Long, "long"},
        {TweakableKind::Float, "float"}, {TweakableKind::Bool, "bool"},     {TweakableKind::String, "string"},
        {TweakableKind::Double, "double"}, {TweakableKind::GameObject, "gameObject"},
    };
    return dict;
}

// Enum is answered before the search because the table does not hold it; a kind found in neither
// place falls through to "unsupported".
std::string_view TweakableTypeName(TweakableKind kind) {
    if (kind == TweakableKind::Enum) {
        return "enum";
    }
    for (const auto& [k, name] : TweakableTypesDict()) {
        if (k == kind) {
            return name;
        }
    }
    return "unsupported";
}

namespace {

// The result is a view into the caller's characters, so it is valid only as long as they are. The
// casts to unsigned char matter: std::isspace is undefined for negative char values.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// to_chars without a precision writes the fewest digits that read back as the same value, and
// ignores the locale. It adds no terminating zero, so the string is built from the end pointer it
// returns.
template <class T> std::string Shortest(T value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

} // namespace

bool ParseTweakInt(std::string_view text, int64_t& out) {
    text = Trim(text);
    // from_chars takes a leading minus but not a plus, so one plus is dropped by hand. A lone "+"
    // becomes empty and is refused below.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end pointer is
    // compared too: "12abc" yields 12 but is refused. A number beyond int64_t sets ec. `out` is
    // written only after both tests pass.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return false;
    }
    out = value;
    return true;
}

bool ParseTweakDouble(std::string_view text, double& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    double value = 0.;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as valid numbers; the isfinite test keeps them out of
    // the fields.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

std::string FormatTweakFloat(float value) { return Shortest(value); }
std::string FormatTweakDouble(double value) { return Shortest(value); }

// Reads the memory behind `address` at the time of the call, so the text follows changes made
// elsewhere in the game.
std::string TweakableField::ValueText() const {
    switch (kind) {
    case TweakableKind::Int:
        return std::to_string(*static_cast<const int*>(address));
    case TweakableKind::UInt:
        return std::to_string(*static_cast<const uint32_t*>(address));
    case TweakableKind::Long:
        return std::to_string(*static_cast<const int64_t*>(address));
    case TweakableKind::Float:
        return FormatTweakFloat(*static_cast<const float*>(address));
    case TweakableKind::Double:
        return FormatTweakDouble(*static_cast<const double*>(address));
    case TweakableKind::Bool:
        return *static_cast<const bool*>(address) ? "True" : "False";
    case TweakableKind::String:
        return *static_cast<const std::string*>(address);
    case TweakableKind::GameObject: {
        // The address is that of the pointer field, not of the object, so a newly assigned object
        // shows up on the next read.
        const engine::GameObject* object = *static_cast<engine::GameObject* const*>(address);
        return object != nullptr ? object->Name() : "null";
    }
    case TweakableKind::Enum: {
        int64_t value = 0;
        // Only enumSize bytes belong to the field; starting from zero gives the remaining upper
        // bytes a known value.
        std::memcpy(&value, address, static_cast<size_t>(enumSize)); // little-endian, as every target is
        if (enumSize < 8 && (value & (int64_t{1} << (enumSize * 8 - 1))) != 0) {
            value -= int64_t{1} << (enumSize * 8); // sign of a negative value of a narrower type
        }
        // When two names share a value, the first one declared is shown. A value without a name
        // falls back to its number.
        for (size_t i = 0; i < enumValues.size(); ++i) {
            if (enumValues[i] == value) {
                return enumNames[i];
            }
        }
        return std::to_string(value);
    }
    // An unsupported field has a null address, so it must leave the switch without a read.
    case TweakableKind::Unsupported:
        break;
    }
    return "";
}

bool TweakableField::Write(std::string_view text, std::string& error) const {
    const std::string type(TweakableTypeName(kind));
    // Sets the message and yields false, so a case can end with `return refuse()`. For "abc" in an
    // Int field the message is: cannot read 'abc' as int.
    const auto refuse = [&] {
        error = "cannot read " + Quoted(text) + " as " + type;
        return false;
    };
    switch (kind) {
    case TweakableKind::Int:
    case TweakableKind::UInt:
    case TweakableKind::Long: {
        int64_t value = 0;
        if (!ParseTweakInt(text, value)) {
            return refuse();
        }
        if (kind == TweakableKind::Int) {
            // The text was parsed as 64 bits, so the range is tested before narrowing:
            // "2147483648" is refused instead of wrapping to a negative int.
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
                return refuse();
            }
            *static_cast<int*>(address) = static_cast<int>(value);
        } else if (kind == TweakableKind::UInt) {
            // "-1" parses well as int64_t and is stopped here, before the cast could turn it into
            // 4294967295.
            if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
                return refuse();
            }
            *static_cast<uint32_t*>(address) = static_cast<uint32_t>(value);
        } else {
            *static_cast<int64_t*>(address) = value;
        }
        return true;
    }
    case TweakableKind::Float:
    case TweakableKind::Double: {
        double value = 0.;
        if (!ParseTweakDouble(text, value)) {
            return refuse();
        }
        if (kind == TweakableKind::Float) {
            // "1e39" is a finite double but too large for float, and such a cast would be
            // undefined.
            if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
                return refuse();
            }
            *static_cast<float*>(address) = static_cast<float>(value);
        } else {
            *static_cast<double*>(address) = value;
        }
        return true;
    }
    case TweakableKind::Bool: {
        const std::string_view t = Trim(text);
        if (EqualsIgnoreCase(t, "True")) {
            *static_cast<bool*>(address) = true;
        } else if (EqualsIgnoreCase(t, "False")) {
            *static_cast<bool*>(address) = false;
        } else {
            return refuse();
        }
        return true;
    }
    // Strings are stored as typed, with surrounding spaces kept, unlike the other text-converted
    // kinds.
    case TweakableKind::String:
        *static_cast<std::string*>(address) = std::string(text);
        return true;
    case TweakableKind::GameObject:
        return true; // a scene object is not made from text
    case TweakableKind::Enum: {
        // Names must match in case, apart from surrounding spaces, and a number is not accepted in
        // place of a name. The copy writes just enumSize bytes, so memory next to a narrow
        // enumeration stays untouched.
        for (size_t i = 0; i < enumNames.size(); ++i) {
            if (enumNames[i] == Trim(text)) {
                const int64_t value = enumValues[i];
                std::memcpy(address, &value, static_cast<size_t>(enumSize));
                return true;
            }
        }
        return refuse();
    }
    case TweakableKind::Unsupported:
        break;
    }
    // Uses the field's own typeName, since the local `type` would only say "unsupported".
    error = "type " + typeName + " cannot be set as tweakable";
    return false;
}

// Common start of each entry. The enumeration lists, enumSize and isStatic keep their defaults;
// callers that need them fill them in afterwards.
TweakableField TweakableFields::Make(std::string declaringType, std::string name, TweakableKind kind, void* address,
                                     Tweakable m) {
    TweakableField f;
    f.declaringType = std::move(declaringType);
    f.name = std::move(name);
    f.kind = kind;
    f.typeName = std::string(TweakableTypeName(kind));
    f.address = address;
    f.marker = m;
    return f;
}

// Overload resolution picks the kind from the field's C++ type, which keeps kind and address in
// step. A new supported type needs an overload here and a case in both ValueText and Write.
void TweakableFields::Add(std::string d, std::string n, int& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::Int, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, uint32_t& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::UInt, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, int64_t& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::Long, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, float& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::Float, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, double& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::Double, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, bool& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::Bool, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, std::string& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::String, &field, m));
}
void TweakableFields::Add(std::string d, std::string n, engine::GameObject*& field, Tweakable m) {
    _fields.push_back(Make(std::move(d), std::move(n), TweakableKind::GameObject, &field, m));
}
// Make first sets typeName to "unsupported"; it is then replaced by the real name, which the
// refusal messages quote.
void TweakableFields::AddUnsupported(std::string d, std::string n, std::string typeName) {
    TweakableField f = Make(std::move(d), std::move(n), TweakableKind::Unsupported, nullptr, {});
    f.typeName = std::move(typeName);
    _fields.push_back(std::move(f));
}
// Acts on the latest entry, so it has to follow directly after the Add it refers to. With no
// entries it does nothing.
void TweakableFields::MarkStatic() {
    if (!_fields.empty()) {
        _fields.back().isStatic = true;
    }
}

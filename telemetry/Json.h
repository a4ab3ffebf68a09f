#pragma once
// The telemetry kit's compact JSON writing: strings with the standard escapes, integers in plain
// decimal, floats in the backend's format (below), and ordered maps of mixed values. No whitespace
// is ever written. Output is always valid JSON that decodes to the given values.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace telemetry {

// Appends `text` as a JSON string, quotes included: `"` and `\` are escaped with a backslash,
// control characters as \b \t \n \f \r or \u00XX, everything else is copied as it is (UTF-8 stays
// UTF-8). Bytes that are not valid UTF-8 become U+FFFD, which keeps the body decodable.
void AppendJsonString(std::string& out, std::string_view text);

// `text` escaped as in AppendJsonString, without the quotes around it.
void AppendJsonEscaped(std::string& out, std::string_view text);

void AppendJsonInteger(std::string& out, int64_t value);

// A 32-bit float as the event backend expects it: 7 significant digits when that text reads back
// as the same float, else 9; exponent notation ("1.234568E+07", at least two exponent digits) when
// the decimal exponent is at least the digit count or below -5; trailing zeros dropped; then ".0"
// when the text has neither a '.' nor an exponent, so 42 is "42.0" and 12.5 is "12.5". NaN and the
// infinities have no JSON form and are written as null.
void AppendJsonFloat(std::string& out, float value);

// A map of mixed values in insertion order, written as one compact JSON object. Setting a key that
// is already there replaces its value in place.
class ValueMap {
public:
    using Value =
        std::variant<std::nullptr_t, bool, int64_t, float, std::string, std::shared_ptr<const ValueMap>>;

    ValueMap& SetNull(std::string_view key) { return Set(key, nullptr); }
    ValueMap& SetBool(std::string_view key, bool value) { return Set(key, value); }
    ValueMap& SetInt(std::string_view key, int64_t value) { return Set(key, value); }
    ValueMap& SetFloat(std::string_view key, float value) { return Set(key, value); }
    ValueMap& SetText(std::string_view key, std::string_view value);
    // A nested object; an absent map is written as null.
    ValueMap& SetMap(std::string_view key, std::shared_ptr<const ValueMap> value);

    std::size_t Size() const { return _size; }
    bool Empty() const { return _size == 0; }
    // Empties the map but keeps its room (and its keys' room), so that a map refilled with the same
    // kind of entries allocates nothing.
    void Clear();

    void AppendJson(std::string& out) const;
    std::string ToJson() const;

private:
    ValueMap& Set(std::string_view key, Value value);
    // The value of `key`, a new entry (holding null) when the map has none.
    Value& Slot(std::string_view key);

    std::vector<std::pair<std::string, Value>> _entries; // the first _size are the map's
    std::size_t _size = 0;
};

} // namespace telemetry

#pragma once
// Shared by the readers of authored JSON content (catalogues, levels, tuning), and only by them:
// the one header outside .cpp files that names the JSON library. A reader keeps the first problem
// of a file as "<file>: <place>: <problem>", so a designer sees where to look.
//
// Readers of their own value types add `ReadValue(Check&, const Json&, const std::string&, T&)`
// overloads inside namespace content, where ObjectReader finds them.

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace content {

using Json = nlohmann::json;

// The first problem met in one file.
class Check {
public:
    explicit Check(std::string file) : _file(std::move(file)) {}
    bool Failed() const { return !_error.empty(); }
    // Always false, so that readers can `return check.Fail(...)`.
    bool Fail(const std::string& place, const std::string& problem);
    const std::string& Error() const { return _error; }

private:
    std::string _file;
    std::string _error;
};

bool ReadValue(Check& check, const Json& v, const std::string& place, bool& out);
bool ReadValue(Check& check, const Json& v, const std::string& place, int& out);
// Finite and within float range.
bool ReadValue(Check& check, const Json& v, const std::string& place, float& out);
bool ReadValue(Check& check, const Json& v, const std::string& place, std::string& out);

// "a, b, c"
std::string JoinNames(std::initializer_list<std::string_view> names);

// The values a number may take: from `lo` to `hi`, or above `lo` (not equal) when `aboveLo`; `unit`
// ("units/s", "s") is named in the refusal.
struct Range {
    double lo;
    double hi;
    const char* unit = "";
    bool aboveLo = false;
};
// A number as a designer writes it: "0.5", "50", "1e+09".
std::string NumberText(double value);
// Refused with "must be from LO to HI <unit>, but is V" (or "must be above LO and at most HI ...").
bool CheckRange(Check& check, const std::string& place, double value, const Range& range);

// The fields of one JSON object, read one by one; a field outside `allowed` is refused, and a
// "note" field (when allowed) must be a text.
class ObjectReader {
public:
    ObjectReader(Check& check, const Json& value, std::string place, std::initializer_list<std::string_view> allowed);

    template <class T>
    void Required(std::string_view key, T& out) {
        if (const Json* v = Field(key, true)) {
            ReadValue(_check, *v, PlaceOf(key), out);
        }
    }
    // Leaves `out` as it is when the field is absent; returns whether it was present.
    template <class T>
    bool Optional(std::string_view key, T& out) {
        if (const Json* v = Field(key, false)) {
            ReadValue(_check, *v, PlaceOf(key), out);
            return true;
        }
        return false;
    }
    // The same, refused unless the value lies in `range`.
    template <class T> void Required(std::string_view key, T& out, const Range& range) {
        if (const Json* v = Field(key, true); v != nullptr && ReadValue(_check, *v, PlaceOf(key), out)) {
            CheckRange(_check, PlaceOf(key), static_cast<double>(out), range);
        }
    }
    template <class T> bool Optional(std::string_view key, T& out, const Range& range) {
        if (const Json* v = Field(key, false)) {
            if (ReadValue(_check, *v, PlaceOf(key), out)) {
                CheckRange(_check, PlaceOf(key), static_cast<double>(out), range);
            }
            return true;
        }
        return false;
    }
    // nullptr when absent (refused when required) or not of the wanted shape (refused).
    const Json* Array(std::string_view key, bool required);
    const Json* Object(std::string_view key, bool required);
    const Json* RequiredArray(std::string_view key) { return Array(key, true); }
    const Json* Field(std::string_view key, bool required);
    std::string PlaceOf(std::string_view key) const {
        return _place.empty() ? std::string(key) : _place + "." + std::string(key);
    }

private:
    Check& _check;
    const Json& _value;
    std::string _place;
};

// The whole file as text; false with "<path>: cannot be opened" in `error` when it cannot.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// How deeply arrays and objects may nest in a content file. Authored files nest a few levels; a
// file nested thousands deep would exhaust the stack of whatever walks it.
constexpr int kMaxJsonDepth = 64;

// Parses JSON text. Every problem is refused in our own words as "line L, column C: <problem>" in
// `check`, never an exception: bad syntax, text that is not UTF-8, a number too large for a double
// (1e999, a 400-digit integer), nesting deeper than kMaxJsonDepth. The problem never quotes a text
// of the file (settings files hold keys).
bool ParseText(Check& check, std::string_view text, Json& out);
// Reads and parses a file ("cannot be opened" when it cannot).
bool ParseFile(Check& check, const std::string& path, Json& out);

} // namespace content

/*
 * Reads authored JSON with strict type and range checks, reporting the first problem through a
 * shared Check. Text is loaded and parsed first, then an ObjectReader vets an object's keys and
 * hands out its fields, which the ReadValue overloads convert. After a failure, the readers on the
 * same Check return no more fields, so callers can read straight through and test Check once at
 * the end.
 */
#include "core/ContentJson.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

namespace content {

// Later problems are dropped, as they often follow from the first. File "a.json", place
// "car.speed" and problem "is missing" give "a.json: car.speed: is missing"; an empty place leaves
// out the middle part.
bool Check::Fail(const std::string& place, const std::string& problem) {
    if (_error.empty()) {
        _error = _file + ": " + (place.empty() ? "" : place + ": ") + problem;
    }
    return false;
}

bool ReadValue(Check& check, const Json& v, const std::string& place, bool& out) {
    if (!v.is_boolean()) {
        return check.Fail(place, "must be true or false");
    }
    out = v.get<bool>();
    return true;
}

bool ReadValue(Check& check, const Json& v, const std::string& place, int& out) {
    // Goes by the stored JSON type: 3 passes, while 3.0 is a floating-point value and is refused.
    if (!v.is_number_integer()) {
        return check.Fail(place, "must be a whole number");
    }
    // Unsigned values are compared as unsigned, because reading 18446744073709551615 as int64_t
    // would give -1 and pass the range test. 3000000000 is refused, being above 2147483647.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)
                               : (v.get<int64_t>() < INT_MIN || v.get<int64_t>() > INT_MAX)) {
        return check.Fail(place, "is out of range for a whole number");
    }
    out = v.is_number_unsigned() ? static_cast<int>(v.get<uint64_t>()) : static_cast<int>(v.get<int64_t>());
    return true;
}

bool ReadValue(Check& check, const Json& v, const std::string& place, float& out) {
    if (!v.is_number()) {
        return check.Fail(place, "must be a number");
    }
    const double d = v.get<double>();
    // Checked as a double before narrowing, since converting an out-of-range double to float is
    // undefined. For example, 1e39 is refused.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        return check.Fail(place, "is out of range for a number");
    }
    out = static_cast<float>(d);
    return true;
}

bool ReadValue(Check& check, const Json& v, const std::string& place, std::string& out) {
    if (!v.is_string()) {
        return check.Fail(place, "must be a text");
    }
    out = v.get<std::string>();
    return true;
}

std::string JoinNames(std::initializer_list<std::string_view> names) {
    std::string list;
    for (std::string_view name : names) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

ObjectReader::ObjectReader(Check& check, const Json& value, std::string place,
                           std::initializer_list<std::string_view> allowed)
    : _check(check), _value(value), _place(std::move(place)) {
    if (!value.is_object()) {
        // From here on _place must be used, because the place parameter has been moved from. The
        // reader also keeps references to the Check and the value, so both must outlive it.
        _check.Fail(_place, "must be an object {...}");
        return;
    }
    for (const auto& [key, field] : value.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            _check.Fail(PlaceOf(key), "unknown field (allowed here: " + JoinNames(allowed) + ")");
            return;
        }
        if (key == "note" && !field.is_string()) {
            _check.Fail(PlaceOf(key), "must be a text");
            return;
        }
    }
}

const Json* ObjectReader::Field(std::string_view key, bool required) {
    // The failure may come from another reader on the same Check. Returning null here keeps
    // follow-up errors from being looked for.
    if (_check.Failed() || !_value.is_object()) {
        return nullptr;
    }
    const auto it = _value.find(key);
    if (it == _value.end()) {
        if (required) {
            _check.Fail(PlaceOf(key), "is missing");
        }
        return nullptr;
    }
    // Points into the parsed document and is valid only as long as that is. A field holding JSON
    // null counts as present, so its type check refuses it.
    return &*it;
}

const Json* ObjectReader::Array(std::string_view key, bool required) {
    const Json* v = Field(key, required);
    if (v != nullptr && !v->is_array()) {
        _check.Fail(PlaceOf(key), "must be a list [...]");
        return nullptr;
    }
    return v;
}

const Json* ObjectReader::Object(std::string_view key, bool required) {
    const Json* v = Field(key, required);
    if (v != nullptr && !v->is_object()) {
        _check.Fail(PlaceOf(key), "must be an object {...}");
        return nullptr;
    }
    return v;
}

bool ParseText(Check& check, std::string_view text, Json& out) {
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // what() is "[json.exception.parse_error.N] parse error at line L, column C: ..."
        const std::string what = e.what();
        const size_t bracket = what.find("] ");
        return check.Fail("", bracket == std::string::npos ? what : what.substr(bracket + 2));
    }
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    // Binary mode keeps the bytes as stored, with no line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream buffer;
    // An empty file sets the fail bit on the buffer, not on the result: the text is then empty and
    // the function still returns true.
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool ParseFile(Check& check, const std::string& path, Json& out) {
    std::string text;
    std::string error;
    if (!ReadTextFile(path, text, error)) {
        // The local error already starts with the path, and Check adds its file name itself, so
        // the short text avoids naming it twice.
        return check.Fail("", "cannot be opened");
    }
    return ParseText(check, text, out);
}

} // namespace content

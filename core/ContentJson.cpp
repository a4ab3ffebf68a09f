/*
 * Reads JSON content files into typed values and turns the first problem found into a message with
 * the file and place. ParseFile loads the text, and ParseText runs SyntaxCheck over it before the
 * library builds the values. ObjectReader then rejects unknown fields and hands out the known
 * ones, which ReadValue converts and CheckRange bounds. They all report to one Check, which keeps
 * its first error, so a caller may read several fields and look at the result once.
 */
#include "core/ContentJson.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace content {

// Keeps the first problem only, since later ones are often its consequences. The message reads
// "file: place: problem", without the place when it is empty. It returns false so that a check can
// fail and return in one statement.
bool Check::Fail(const std::string& place, const std::string& problem) {
    if (_error.empty()) {
        _error = _file + ": " + (place.empty() ? "" : place + ": ") + problem;
    }
    return false;
}

// Like its overloads, it converts nothing loosely (1 or "true" is refused) and leaves out
// untouched on failure.
bool ReadValue(Check& check, const Json& v, const std::string& place, bool& out) {
    if (!v.is_boolean()) {
        return check.Fail(place, "must be true or false");
    }
    out = v.get<bool>();
    return true;
}

bool ReadValue(Check& check, const Json& v, const std::string& place, int& out) {
    // A number written with a point or exponent is stored as floating point, so 3.0 is refused
    // here.
    if (!v.is_number_integer()) {
        return check.Fail(place, "must be a whole number");
    }
    // The library keeps non-negative numbers as unsigned, and a very large one would turn negative
    // if read as int64_t. Each kind is therefore compared in its own type: 3000000000 is unsigned,
    // exceeds 2147483647 and is refused.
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
    // Tested while still a double, because converting a value beyond float's range is undefined.
    // 1e39 is refused, while 0.1 is just rounded to the nearest float.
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

// %g gives six significant digits and no trailing zeros: 0.25 stays "0.25", 1234567 becomes
// "1.23457e+06". Good enough for messages, not for storing values.
std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

// The upper bound is included; the lower one only when aboveLo is false. With aboveLo, lo 0 and hi
// 5, a value of 0 fails with "must be above 0 and at most 5, but is 0". NaN fails every comparison
// and so counts as outside.
bool CheckRange(Check& check, const std::string& place, double value, const Range& range) {
    const bool inside = (range.aboveLo ? value > range.lo : value >= range.lo) && value <= range.hi;
    if (inside) {
        return true;
    }
    // The unit is dereferenced, so a range without one needs an empty text, not a null pointer.
    const std::string unit = *range.unit != '\0' ? std::string(" ") + range.unit : "";
    const std::string bounds = range.aboveLo
                                   ? "above " + NumberText(range.lo) + " and at most " + NumberText(range.hi)
                                   : "from " + NumberText(range.lo) + " to " + NumberText(range.hi);
    return check.Fail(place, "must be " + bounds + unit + ", but is " + NumberText(value));
}

// Checks every field name up front, so a misspelt optional field is reported instead of being
// taken for absent. Problems go to the Check, not into an exception; the caller has to look there.
ObjectReader::ObjectReader(Check& check, const Json& value, std::string place,
                           std::initializer_list<std::string_view> allowed)
    : _check(check), _value(value), _place(std::move(place)) {
    if (!value.is_object()) {
        _check.Fail(_place, "must be an object {...}");
        return;
    }
    for (const auto& [key, field] : value.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            _check.Fail(PlaceOf(key), "unknown field (allowed here: " + JoinNames(allowed) + ")");
            return;
        }
        // Checked here so that a note must be a text even if no caller reads it. It still has to
        // be in the allowed list.
        if (key == "note" && !field.is_string()) {
            _check.Fail(PlaceOf(key), "must be a text");
            return;
        }
    }
}

// Returns nullptr for an absent optional field and also after any failure, so only the Check tells
// the two apart. Once something has failed, further lookups do nothing.
const Json* ObjectReader::Field(std::string_view key, bool required) {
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
    return &*it;
}

const Json* ObjectReader::Array(std::string_view key, bool required) {
    const Json* v = Field(key, required);
    // A field that is present but null is refused as the wrong kind, not treated as absent.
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

namespace {

// "line L, column C" of the byte at `offset`; columns count characters (UTF-8), from 1.
std::string LineAndColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A character of the file for a message: 'x' when printable, else its byte value.
std::string Shown(char c) {
    // char may be signed; without the cast, bytes from 0x80 up would compare as negative and print
    // with extra digits. A space falls below 0x21 and is shown as "byte 0x20".
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F) {
        return std::string("'") + c + "'";
    }
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "byte 0x%02X", u);
    return buffer;
}

// Our own reading of JSON's syntax (RFC 8259), run before the library builds the values: each
// problem gets its place and our words, and the two things the library would throw for (a number
// beyond double, deep nesting that later recursion would overflow the stack on) are refused here.
class SyntaxCheck {
public:
    // Keeps only a view, so the text must outlive the check. The position and problem are not
    // reset, so each object serves for one run.
    explicit SyntaxCheck(std::string_view text) : _text(text) {}

    // Empty when the text is one valid JSON value; else "line L, column C: <problem>".
    std::string Problem() {
        if (_text.substr(0, 3) == "\xEF\xBB\xBF") {
            _at = 3; // a UTF-8 byte order mark, as the library allows
        }
        SkipSpace();
        if (AtEnd()) {
            Fail(_at, "the file holds no JSON value");
        } else if (Value(0)) {
            // A file holds one value: "{} x" fails here on 'x'.
            SkipSpace();
            if (!AtEnd()) {
                Fail(_at, "unexpected " + Shown(_text[_at]) + " after the end of the JSON value");
            }
        }
        return _problem;
    }

private:
    bool AtEnd() const { return _at >= _text.size(); }
    // Must not be called at the end of the text; test AtEnd first.
    char Peek() const { return _text[_at]; }

    // The innermost failure is reported first and is the one kept. Returning false unwinds the
    // nested calls up to Problem.
    bool Fail(size_t offset, const std::string& problem) {
        if (_problem.empty()) {
            _problem = LineAndColumn(_text, offset) + ": " + problem;
        }
        return false;
    }

    // JSON allows just these four characters between tokens; isspace would also accept others,
    // such as a form feed.
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++_at;
        }
    }

    // Separates running out of text from meeting a wrong character, as there is no character to
    // show at the end.
    bool Expected(const char* what) {
        if (AtEnd()) {
            return Fail(_at, std::string("the file ends where ") + what + " was expected");
        }
        return Fail(_at, std::string("unexpected ") + Shown(Peek()) + " where " + what + " was expected");
    }

    // Picks the reader by the first character. Every reader leaves _at just past what it accepted,
    // and the caller decides whether the next character fits. depth is the number of lists and
    // objects already open.
    bool Value(int depth) {
        SkipSpace();
        if (AtEnd()) {
            return Expected("a value");
        }
        switch (Peek()) {
        case '{':
        case '[':
            return Container(depth + 1);
        case '"':
            return Text();
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
                return Number();
            }
            return Expected("a value");
        }
    }

    bool Container(int depth) {
        const bool object = Peek() == '{';
        const char close = object ? '}' : ']';
        // Each level costs a Value and a Container call on the stack, so the limit bounds the
        // recursion. The outermost container has depth 1, and one at exactly kMaxJsonDepth is
        // still accepted.
        if (depth > kMaxJsonDepth) {
            return Fail(_at,
                        "lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        ++_at;
        SkipSpace();
        // The empty case is settled before the loop, so after a comma another item is required:
        // "[1,]" fails at ']' where a value was expected.
        if (!AtEnd() && Peek() == close) {
            ++_at;
            return true;
        }
        for (;;) {
            if (object) {
                SkipSpace();
                if (AtEnd() || Peek() != '"') {
                    return Expected("a field name in double quotes");
                }
                if (!Text()) {
                    return false;
                }
                SkipSpace();
                if (AtEnd() || Peek() != ':') {
                    return Expected("':' after the field name");
                }
                ++_at;
            }
            // The same depth is passed on; Value adds one only if it meets another container.
            if (!Value(depth)) {
                return false;
            }
            SkipSpace();
            if (!AtEnd() && Peek() == ',') {
                ++_at;
                continue;
            }
            if (!AtEnd() && Peek() == close) {
                ++_at;
                return true;
            }
            // "[1 2]" ends up here, with '2' where ',' or ']' was expected.
            return Expected(object ? "',' or '}'" : "',' or ']'");
        }
    }

    bool Word(std::string_view word) {
        // Only the word's own length is compared. In "[truex]" this accepts "true", and Container
        // then refuses the 'x'. Near the end of the text substr gives a shorter piece, which does
        // not match.
        if (_text.substr(_at, word.size()) != word) {
            return Fail(_at, "unknown word; a value is a number, a text in double quotes, true, false, "
                             "null, a list [...] or an object {...}");
        }
        _at += word.size();
        return true;
    }

    // Four hexadecimal digits after "\u", as a code unit.
    bool Hex4(size_t start, unsigned& unit) {
        unit = 0;
        for (size_t k = 0; k < 4; ++k) {
            // The end of the text reads as a zero character, which is no digit, so a cut-off
            // escape fails like a wrong one. For "00E9" the unit goes 0, 0, 14, then 14 * 16 + 9 =
            // 233.
            const char c = _at < _text.size() ? _text[_at] : '\0';
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0) {
                return Fail(start, "\\u must be followed by four hexadecimal digits");
            }
            unit = unit * 16 + static_cast<unsigned>(digit);
            ++_at;
        }
        return true;
    }

    // One character of UTF-8 at _at (not ASCII); false when the bytes are not well-formed UTF-8.
    bool Utf8() {
        // Bytes past the end read as 0, which lies below every allowed lower bound, so a character
        // cut off by the end of the text is refused.
        const auto byte = [&](size_t k) {
            return _at + k < _text.size() ? static_cast<unsigned char>(_text[_at + k]) : 0u;
        };
        const unsigned b0 = byte(0);
        size_t length = 0;
        unsigned lo = 0x80;
        unsigned hi = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII
        // characters.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            lo = b0 == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            hi = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        } else {
            return Fail(_at, "the text is not UTF-8 (" + Shown(_text[_at]) + ")");
        }
        // lo and hi narrow the second byte only; later ones may be anything from 0x80 to 0xBF. E2
        // 82 AC passes, while ED A0 80 fails because A0 is above the 9F allowed after ED.
        for (size_t k = 1; k < length; ++k) {
            const unsigned b = byte(k);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
                return Fail(_at, "the text is not UTF-8 (" + Shown(_text[_at]) + ")");
            }
        }
        _at += length;
        return true;
    }

    bool Text() {
        // The opening quote's position is kept because an unclosed text is noticed only at the end
        // of the file, far from its cause.
        const size_t start = _at++;
        for (;;) {
            if (AtEnd()) {
                return Fail(start, "a text in double quotes is not closed");
            }
            const auto c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                ++_at;
                return true;
            }
            if (c < 0x20) {
                return Fail(_at, "a control character (" + Shown(Peek()) +
                                     ") inside a text must be written as an escape such as \\n");
            }
            if (c >= 0x80) {
                if (!Utf8()) {
                    return false;
                }
                // Utf8 has already moved past the whole character.
                continue;
            }
            if (c != '\\') {
                ++_at;
                continue;
            }
            const size_t escape = _at++;
            if (AtEnd()) {
                return Fail(start, "a text in double quotes is not closed");
            }
            const char e = Peek();
            if (e != 'u') {
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return Fail(escape, "unknown escape \\" + std::string(1, e) +
                                            " (known: \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)");
                }
                ++_at;
                continue;
            }
            ++_at;
            unsigned unit = 0;
            if (!Hex4(escape, unit)) {
                return false;
            }
            // A high half takes its partner with it below, so a low half met here stands alone.
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return Fail(escape, "\\u" + std::string(_text.substr(escape + 2, 4)) +
                                        " is the second half of a surrogate pair without its first");
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                unsigned low = 0;
                if (_text.substr(_at, 2) != "\\u" || (_at += 2, !Hex4(escape, low)) || low < 0xDC00 ||
                    low > 0xDFFF) {
                    return Fail(escape, "\\u" + std::string(_text.substr(escape + 2, 4)) +
                                            " must be followed by the second half of its surrogate pair");
                }
            }
        }
    }

    bool Digits() {
        const size_t from = _at;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            ++_at;
        }
        // False means no digit was found; _at then stands where one was expected.
        return _at > from;
    }

    bool Number() {
        const size_t start = _at;
        if (Peek() == '-') {
            ++_at;
        }
        if (AtEnd() || Peek() < '0' || Peek() > '9') {
            return Fail(_at, "a digit was expected in the number");
        }
        // A zero must stand alone before the point or exponent, so 0.5 passes and 07 does not.
        if (Peek() == '0') {
            ++_at;
            if (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
                return Fail(start, "a number must not begin with 0 (write 7, not 07)");
            }
        } else {
            // The result can be ignored, as a digit from 1 to 9 has just been seen.
            Digits();
        }
        if (!AtEnd() && Peek() == '.') {
            ++_at;
            if (!Digits()) {
                return Fail(_at, "a digit was expected after the decimal point");
            }
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++_at;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) {
                ++_at;
            }
            if (!Digits()) {
                return Fail(_at, "a digit was expected in the number's exponent");
            }
        }
        const std::string_view token = _text.substr(start, _at - start);
        double value = 0.0;
        // Only the error code matters here; the value itself is built later by the library.
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // Out of range either way: too large (refused) or too small (read as 0, as the library does).
        if (ec == std::errc::result_out_of_range && MagnitudeAboveOne(token)) {
            // A number of up to 24 characters is quoted whole; a longer one is cut to its first 12
            // with its length, to keep the message readable.
            const std::string shown = token.size() <= 24 ? std::string(token)
                                                         : std::string(token.substr(0, 12)) + "... (" +
                                                               std::to_string(token.size()) + " characters)";
            return Fail(start, "the number " + shown + " is too large (the largest is about 1.8e308)");
        }
        return true;
    }

    // Whether a number too far from 0 for a double lies above 1 in magnitude (rather than below).
    static bool MagnitudeAboveOne(std::string_view token) {
        // Adds the count of digits before the point to the exponent. For 12.5e400 that is 2 + 400,
        // above 0, so the number is too large; for 1e-400 it is 1 - 400 = -399, so it is tiny and
        // accepted.
        long long exponent = 0;
        const size_t e = token.find_first_of("eE");
        if (e != std::string_view::npos) {
            std::string_view digits = token.substr(e + 1);
            const bool negative = !digits.empty() && digits.front() == '-';
            if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
                digits.remove_prefix(1);
            }
            for (const char d : digits) {
                // Capped after every digit, so an exponent of any length cannot overflow: the
                // product stays near 10^10 at most.
                exponent = std::min(exponent * 10 + (d - '0'), 1'000'000'000LL);
            }
            exponent = negative ? -exponent : exponent;
        }
        // The position of the first significant digit relative to the decimal point.
        const std::string_view mantissa = token.substr(0, e);
        const size_t point = mantissa.find('.');
        const std::string_view whole = mantissa.substr(0, point);
        // Skips the sign and a lone 0. For 0.5e400 nothing is left, so leading is 0 and the
        // exponent decides alone.
        const size_t firstNonZero = whole.find_first_not_of("-0");
        const long long leading =
            firstNonZero == std::string_view::npos ? 0 : static_cast<long long>(whole.size() - firstNonZero);
        return leading + exponent > 0;
    }

    std::string_view _text;
    size_t _at = 0;
    std::string _problem;
};

} // namespace

bool ParseText(Check& check, std::string_view text, Json& out) {
    // Runs first so that mistakes are reported with line and column; out is not touched when it
    // finds one.
    const std::string problem = SyntaxCheck(text).Problem();
    if (!problem.empty()) {
        // The place is empty because the problem already begins with its line and column.
        return check.Fail("", problem);
    }
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        // Not reached for text the check above accepts; kept so that no parser exception escapes.
        return check.Fail("", "cannot be read as JSON");
    }
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    // Binary mode keeps the bytes as stored, so line ends are not translated before the text is
    // checked.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream buffer;
    // An empty file gives an empty text and still succeeds; ParseText then reports that it holds
    // no JSON value.
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool ParseFile(Check& check, const std::string& path, Json& out) {
    std::string text;
    std::string error;
    if (!ReadTextFile(path, text, error)) {
        // The text in error is dropped because it starts with the path, and the Check puts its own
        // file name in front.
        return check.Fail("", "cannot be opened");
    }
    return ParseText(check, text, out);
}

} // namespace content

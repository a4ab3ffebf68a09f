/*
 * Writes single "name":value pairs and finds a value again by its name in a longer text. Writing
 * goes through Quoted, with FloatText laying out the floats. Reading goes through Extract, which
 * cuts the text at the split characters without tracking nesting or quoting; the typed readers
 * then trim the piece and convert the whole of it, falling back to 0 or false. No state is kept
 * between calls.
 */
#include "music/JsonFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace music {

namespace {

bool IsSplit(char c) {
    return c == '{' || c == '}' || c == ',' || c == ':' || c == '"';
}

// Builds the "name": prefix shared by the Format methods; the 3 extra reserved characters are the
// two quotes and the colon.
std::string Quoted(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 3);
    out += '"';
    out += name;
    out += "\":";
    return out;
}

// The result points into the caller's characters, so they must outlive it. The casts matter
// because isspace is undefined for negative char values.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string JsonFormat::FloatText(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // Zero is handled here, keeping the sign of a negative zero.
    if (value == 0.f) {
        return std::signbit(value) ? "-0" : "0";
    }
    // The shortest digits that read back to the same float, then laid out as the general format
    // does: plain from 0.0001 up to below 1E+15, scientific beyond.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    // Copied into a string because atoi needs a terminator, which the view into the buffer lacks.
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    // The digits without their dot: 1200 arrives as 1.2e+03 and leaves "12" with exponent 3.
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') {
            digits += c;
        }
    }
    if (exponent < -4 || exponent >= 15) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) {
            out += "." + digits.substr(1);
        }
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "E-" : "E+";
        // The exponent has at least two digits, so 0.00001 gives 1E-05.
        if (magnitude < 10) {
            out += '0';
        }
        return out + std::to_string(magnitude);
    }
    if (exponent < 0) {
        // For 0.05 the digits are "5" and the exponent is -2, so one zero follows the dot.
        return sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    // Digits before the dot. 1200 has "12" and whole 4, so two zeros are appended; 1.5 has "15"
    // and whole 1, so the dot goes after the 1.
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        return sign + digits + std::string(whole - digits.size(), '0');
    }
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string JsonFormat::FormatInt(std::string_view name, int value) {
    return Quoted(name) + std::to_string(value);
}

std::string JsonFormat::FormatText(std::string_view name, std::string_view value) {
    std::string out = Quoted(name);
    out += '"';
    out += value;
    out += '"';
    return out;
}

std::string JsonFormat::FormatFloat(std::string_view name, float value) {
    return Quoted(name) + FloatText(value);
}

std::string JsonFormat::FormatBool(std::string_view name, bool value) {
    return Quoted(name) + (value ? "True" : "False");
}

std::string JsonFormat::Extract(std::string_view propName, std::string_view json) {
    bool found = false;
    size_t i = 0;
    // Each pass skips a run of split characters, then takes the piece up to the next one. In
    // {"speed":3,"label":"fast"} the pieces are speed, 3, label, fast, so asking for label returns
    // fast. With a repeated name, the first match decides.
    while (i < json.size()) {
        while (i < json.size() && IsSplit(json[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < json.size() && !IsSplit(json[i])) {
            ++i;
        }
        if (i == start) {
            break;
        }
        const std::string_view piece = json.substr(start, i - start);
        if (found) {
            return std::string(piece);
        }
        found = piece == propName;
    }
    return "";
}

float JsonFormat::ExtractFloat(std::string_view propName, std::string_view json) {
    const std::string text(Trimmed(Extract(propName, json)));
    // strtof would accept hexadecimal, so a text holding an x is turned away first.
    if (text.empty() || text.find_first_of("xX") != std::string::npos) {
        return 0.f;
    }
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // A number followed by other characters counts as no number: 3abc gives 0.
    return end == text.c_str() + text.size() ? value : 0.f;
}

int JsonFormat::ExtractInt(std::string_view propName, std::string_view json) {
    // Kept in a local because `text` is a view into it.
    const std::string extracted = Extract(propName, json);
    std::string_view text = Trimmed(extracted);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond the range of int, or one such as 1.5 where parsing stops at the dot, also
    // gives 0.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return 0;
    }
    return value;
}

bool JsonFormat::ExtractBool(std::string_view propName, std::string_view json) {
    return EqualsIgnoringCase(Trimmed(Extract(propName, json)), "True");
}

} // namespace music

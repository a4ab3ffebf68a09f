#include "telemetry/Json.h"

#include <array>
#include <charconv>
#include <cmath>

namespace telemetry {

namespace {

// 1 for the bytes a JSON string cannot hold as they are (quote, backslash, control characters) and
// for the start of a multi-byte UTF-8 sequence, which must be checked; 0 for plain ASCII.
constexpr std::array<uint8_t, 256> MakeAttention() {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) ? 1 : 0;
    }
    return table;
}
constexpr std::array<uint8_t, 256> kAttention = MakeAttention();

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t left = text.size() - i;
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && IsContinuation(byte(i + 1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(byte(i + 1)) || !IsContinuation(byte(i + 2))) {
            return 0;
        }
        const unsigned char second = byte(i + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
            return 0; // overlong form, or a UTF-16 surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(byte(i + 1)) || !IsContinuation(byte(i + 2)) ||
            !IsContinuation(byte(i + 3))) {
            return 0;
        }
        const unsigned char second = byte(i + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return 0; // overlong form, or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

void AppendControl(std::string& out, unsigned char c) {
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    out.append(escaped, sizeof escaped);
}

} // namespace

void AppendJsonEscaped(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kAttention[c] == 0) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text, i);
            if (length != 0) {
                i += length; // well-formed: stays in the run, copied as it is
                continue;
            }
        }
        out.append(text.data() + runStart, i - runStart);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20) {
            AppendControl(out, c);
        } else {
            out += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
        }
        ++i;
        runStart = i;
    }
    out.append(text.data() + runStart, n - runStart);
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    AppendJsonEscaped(out, text);
    out += '"';
}

void AppendJsonInteger(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendJsonFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Correctly rounded digits in scientific form, "d.ddddddde+XX", first with 7 significant digits.
    char buffer[32];
    int precision = 7;
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    float readBack = 0.f;
    std::from_chars(buffer, result.ptr, readBack);
    if (readBack != value) {
        precision = 9;
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                               precision - 1);
    }
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') {
            digits += text[i];
        }
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(e + 1);
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    if (digits == "0") {
        exponent = 0;
    }

    const std::size_t start = out.size();
    if (negative) {
        out += '-';
    }
    if (exponent >= precision || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            out += '0';
        }
        out += std::to_string(magnitude);
        return;
    }
    if (exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, integerDigits);
            out += '.';
            out.append(digits, integerDigits);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    if (out.find('.', start) == std::string::npos) {
        out += ".0";
    }
}

ValueMap& ValueMap::Set(std::string_view key, Value value) {
    for (auto& entry : _entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    _entries.emplace_back(std::string(key), std::move(value));
    return *this;
}

ValueMap& ValueMap::SetMap(std::string_view key, std::shared_ptr<const ValueMap> value) {
    return Set(key, std::move(value));
}

void ValueMap::AppendJson(std::string& out) const {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : _entries) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendJsonString(out, key);
        out += ':';
        std::visit(
            [&out](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    out += "null";
                } else if constexpr (std::is_same_v<T, bool>) {
                    out += v ? "true" : "false";
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    AppendJsonInteger(out, v);
                } else if constexpr (std::is_same_v<T, float>) {
                    AppendJsonFloat(out, v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    AppendJsonString(out, v);
                } else if (v) {
                    v->AppendJson(out);
                } else {
                    out += "null";
                }
            },
            value);
    }
    out += '}';
}

std::string ValueMap::ToJson() const {
    std::string out;
    AppendJson(out);
    return out;
}

} // namespace telemetry

#include "telemetry/Json.h"

#include "telemetry/JsonInternal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace telemetry {

namespace {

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

} // namespace

namespace detail {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

} // namespace

// Whether any of the eight bytes of `w` needs attention: below 0x20, a quote, a backslash, or
// 0x80 and up. Bit tricks on the whole word, so runs of plain text cost one test per eight bytes.
bool AnyAttention(uint64_t w) {
    const uint64_t below20 = (w - kOnes * 0x20) & ~w;
    const uint64_t quote = w ^ (kOnes * 0x22);
    const uint64_t backslash = w ^ (kOnes * 0x5C);
    const uint64_t isQuote = (quote - kOnes) & ~quote;
    const uint64_t isBackslash = (backslash - kOnes) & ~backslash;
    return ((below20 | isQuote | isBackslash | w) & kHighs) != 0;
}

namespace {

// What each ASCII byte becomes inside a JSON string, padded to eight bytes so that a write is one
// unconditional 8-byte store followed by an advance of the real length (no branch per byte).
struct AsciiEscapes {
    char bytes[128][8];
    uint8_t length[128];
};

constexpr AsciiEscapes MakeAsciiEscapes() {
    AsciiEscapes table{};
    constexpr char kHex[] = "0123456789abcdef";
    for (int c = 0; c < 128; ++c) {
        char* b = table.bytes[c];
        const auto set = [&](std::initializer_list<char> text) {
            int k = 0;
            for (char t : text) {
                b[k++] = t;
            }
            table.length[c] = static_cast<uint8_t>(k);
        };
        switch (c) {
        case '"':
            set({'\\', '"'});
            break;
        case '\\':
            set({'\\', '\\'});
            break;
        case '\b':
            set({'\\', 'b'});
            break;
        case '\t':
            set({'\\', 't'});
            break;
        case '\n':
            set({'\\', 'n'});
            break;
        case '\f':
            set({'\\', 'f'});
            break;
        case '\r':
            set({'\\', 'r'});
            break;
        default:
            if (c < 0x20) {
                set({'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]});
            } else {
                set({static_cast<char>(c)});
            }
        }
    }
    return table;
}
constexpr AsciiEscapes kAscii = MakeAsciiEscapes();

// Byte by byte from text[i] up to `stop` (or just past it, to finish a UTF-8 sequence).
char* WriteBytes(char* out, std::string_view text, std::size_t& i, std::size_t stop) {
    while (i < stop) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            std::memcpy(out, kAscii.bytes[c], 8);
            out += kAscii.length[c];
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length != 0) {
            std::memcpy(out, text.data() + i, length); // well-formed: copied as it is
            out += length;
            i += length;
        } else {
            std::memcpy(out, "\xEF\xBF\xBD", 3); // U+FFFD REPLACEMENT CHARACTER
            out += 3;
            ++i;
        }
    }
    return out;
}

} // namespace

char* WriteJsonEscaped(char* out, std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (!AnyAttention(w)) {
            std::memcpy(out, &w, 8); // eight plain bytes
            out += 8;
            i += 8;
        } else if ((w & kHighs) == 0) {
            for (std::size_t k = 0; k < 8; ++k) { // ASCII with something to escape
                const auto c = static_cast<unsigned char>(s[i + k]);
                std::memcpy(out, kAscii.bytes[c], 8);
                out += kAscii.length[c];
            }
            i += 8;
        } else {
            out = WriteBytes(out, text, i, i + 8);
        }
    }
    return WriteBytes(out, text, i, n);
}

char* WriteJsonString(char* out, std::string_view text) {
    *out++ = '"';
    out = WriteJsonEscaped(out, text);
    *out++ = '"';
    return out;
}

char* WriteJsonInteger(char* out, int64_t value) {
    return std::to_chars(out, out + kMaxIntegerBytes, value).ptr;
}

} // namespace detail

namespace {

// Whether every byte of `text` is written as it is (plain ASCII, no quote, backslash or control
// character), as for nearly every key and value the kit writes.
bool IsPlain(std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (detail::AnyAttention(w)) {
            return false;
        }
    }
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
            return false;
        }
    }
    return true;
}

// The escaping writer into room for the worst case, then cut to what it wrote. Only for texts
// that need it: sizing the string for the worst case writes (zeroes) six times the text.
void AppendEscapedSlow(std::string& out, std::string_view text, bool quoted) {
    const std::size_t old = out.size();
    out.resize(old + detail::JsonStringBound(text));
    char* p = out.data() + old;
    if (quoted) {
        p = detail::WriteJsonString(p, text);
    } else {
        p = detail::WriteJsonEscaped(p, text);
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

} // namespace

void AppendJsonEscaped(std::string& out, std::string_view text) {
    if (IsPlain(text)) {
        out.append(text);
    } else {
        AppendEscapedSlow(out, text, false);
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    if (IsPlain(text)) {
        out += '"';
        out.append(text);
        out += '"';
    } else {
        AppendEscapedSlow(out, text, true);
    }
}

void AppendJsonInteger(std::string& out, int64_t value) {
    char buffer[detail::kMaxIntegerBytes];
    out.append(buffer, detail::WriteJsonInteger(buffer, value));
}

namespace {

// A float's text as the backend wants it, before layout: its significant digits (no trailing
// zeros), the decimal exponent of the first and the precision (7 or 9) that gave them.
struct FloatDigits {
    char digits[12];
    std::size_t count = 0;
    int exponent = 0;
    int precision = 7;
    bool negative = false;
};

// Splits scientific text ("-d.ddde+XX") into `f`.
void ReadScientific(std::string_view text, FloatDigits& f) {
    f.negative = text.front() == '-';
    const std::size_t e = text.find('e');
    f.count = 0;
    for (std::size_t i = f.negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') {
            f.digits[f.count++] = text[i];
        }
    }
    const std::string_view exponentText = text.substr(e + 1);
    f.exponent = 0;
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), f.exponent);
    while (f.count > 1 && f.digits[f.count - 1] == '0') {
        --f.count;
    }
    if (f.count == 1 && f.digits[0] == '0') {
        f.exponent = 0;
    }
}

// The correctly rounded digits at 7 significant digits when they read back as `value`, else at 9.
// The shortest digits that read back (one fast call) are those 7 when they number at most 7 and
// a step of the float there is shorter than a unit of the 7th digit: two 7-digit decimals are then
// never both within half a step of the value, so the nearest one is the shortest one padded. Only
// where that cannot be shown is the value written at 7 digits and read back.
FloatDigits Digits(float value) {
    FloatDigits f;
    char buffer[32];
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    ReadScientific(std::string_view(buffer, static_cast<std::size_t>(shortest.ptr - buffer)), f);
    if (f.count <= 7) {
        if (value == 0.f) {
            return f;
        }
        if (std::fabs(value) >= std::numeric_limits<float>::min()) {
            int binaryExponent = 0;
            std::frexp(value, &binaryExponent); // a step is 2^(binaryExponent - 24)
            constexpr double kLog2Of10 = 3.321928094887362;
            if (static_cast<double>(f.exponent - 6) * kLog2Of10 > static_cast<double>(binaryExponent - 24)) {
                return f;
            }
        }
    }
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    float readBack = 0.f;
    std::from_chars(buffer, result.ptr, readBack);
    f.precision = 7;
    if (readBack != value) {
        f.precision = 9;
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8);
    }
    ReadScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), f);
    return f;
}

} // namespace

void AppendJsonFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const FloatDigits f = Digits(value);
    const std::string_view digits(f.digits, f.count);
    const int exponent = f.exponent;
    const std::size_t start = out.size();
    if (f.negative) {
        out += '-';
    }
    if (exponent >= f.precision || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits.substr(1));
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            out += '0';
        }
        AppendJsonInteger(out, magnitude);
        return;
    }
    if (exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
        } else {
            out.append(digits.substr(0, integerDigits));
            out += '.';
            out.append(digits.substr(integerDigits));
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

ValueMap::Value& ValueMap::Slot(std::string_view key) {
    for (std::size_t i = 0; i < _size; ++i) {
        if (_entries[i].first == key) {
            return _entries[i].second;
        }
    }
    if (_size < _entries.size()) {
        _entries[_size].first.assign(key); // the old key's room is reused
    } else {
        _entries.emplace_back(std::string(key), nullptr);
    }
    return _entries[_size++].second;
}

ValueMap& ValueMap::Set(std::string_view key, Value value) {
    Slot(key) = std::move(value);
    return *this;
}

ValueMap& ValueMap::SetText(std::string_view key, std::string_view value) {
    Value& slot = Slot(key);
    if (std::string* text = std::get_if<std::string>(&slot)) {
        text->assign(value);
    } else {
        slot = std::string(value);
    }
    return *this;
}

void ValueMap::Clear() {
    for (std::size_t i = 0; i < _size; ++i) {
        // A nested map is the caller's: it is let go now, not when the entry is next reused.
        if (std::holds_alternative<std::shared_ptr<const ValueMap>>(_entries[i].second)) {
            _entries[i].second = nullptr;
        }
    }
    _size = 0;
}

ValueMap& ValueMap::SetMap(std::string_view key, std::shared_ptr<const ValueMap> value) {
    return Set(key, std::move(value));
}

void ValueMap::AppendJson(std::string& out) const {
    out += '{';
    bool first = true;
    for (std::size_t i = 0; i < _size; ++i) {
        const auto& [key, value] = _entries[i];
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

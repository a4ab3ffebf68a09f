#pragma once
// Internal to the telemetry kit (Json.cpp, Event.cpp); callers keep out. Pointer-based writers for
// the encoders' hot paths: the caller guarantees room for the worst case, so no write checks or
// grows a buffer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace telemetry::detail {

// The most bytes one input byte can become (a control character written as \u00XX).
inline constexpr std::size_t kMaxEscapedBytesPerByte = 6;
// The most bytes an integer can take in decimal.
inline constexpr std::size_t kMaxIntegerBytes = 20;

// The escapers store eight bytes at a time and may write (not keep) up to this many bytes past the
// end of what they produce.
inline constexpr std::size_t kWriteSlack = 8;

// Room WriteJsonString may need for `text`, slack included.
inline std::size_t JsonStringBound(std::string_view text) {
    return text.size() * kMaxEscapedBytesPerByte + 2 + kWriteSlack;
}

// Whether any of the eight bytes of `w` is not copied as it is (a control character, a quote, a
// backslash, or a byte of 0x80 and up).
bool AnyAttention(uint64_t w);

char* WriteJsonEscaped(char* out, std::string_view text);
char* WriteJsonString(char* out, std::string_view text);
char* WriteJsonInteger(char* out, int64_t value);

} // namespace telemetry::detail

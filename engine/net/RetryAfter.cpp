/*
 * Turns the text of a Retry-After header into a wait in seconds. The trimmed text is first read as
 * a plain count; only if that fails is it parsed as a fixed-layout date, converted to Unix seconds
 * and compared with the caller's clock. No state is kept between calls, and text that fits neither
 * form gives an empty result instead of an error.
 */
#include "engine/net/RetryAfter.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace engine::net {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Succeeds only if the whole text is one number, so "12x" and values too large for int64_t fail. A
// leading minus is accepted, a plus or a space is not.
bool ReadNumber(std::string_view text, int64_t& out) {
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so the 399 makes negative years round down: -1 lands in era
    // -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Days since 1 March: 6 November gives (153 * 8 + 2) / 5 + 5 = 250.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// IMF-fixdate, the only date form servers are asked to send: "Sun, 06 Nov 1994 08:49:37 GMT".
std::optional<int64_t> ParseHttpDate(std::string_view text) {
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first; the fixed positions read here and below rely on it.
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
        return std::nullopt;
    }
    int64_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(text.substr(5, 2), day) || !ReadNumber(text.substr(12, 4), year) ||
        !ReadNumber(text.substr(17, 2), hour) || !ReadNumber(text.substr(20, 2), minute) ||
        !ReadNumber(text.substr(23, 2), second)) {
        return std::nullopt;
    }
    int64_t month = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (text.substr(8, 3) == kMonths[i]) {
            month = static_cast<int64_t>(i) + 1;
        }
    }
    // Second 60 admits a leap second, which counts as the first second of the next minute.
    if (month == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

std::optional<double> ParseRetryAfter(std::string_view value, std::time_t now) {
    value = Trim(value);
    int64_t seconds = 0;
    if (ReadNumber(value, seconds)) {
        if (seconds < 0) {
            return std::nullopt;
        }
        return static_cast<double>(seconds);
    }
    const std::optional<int64_t> date = ParseHttpDate(value);
    if (!date) {
        return std::nullopt;
    }
    const int64_t wait = *date - static_cast<int64_t>(now);
    return wait > 0 ? static_cast<double>(wait) : 0.0;
}

} // namespace engine::net

#pragma once
// Reading of the Retry-After response header, which a server sends with 429 and 503 answers.

#include <ctime>
#include <optional>
#include <string_view>

namespace engine::net {

// Seconds to wait from `now` (Unix seconds): the header is either a count of seconds ("120") or an
// HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT"); a date in the past gives 0. Absent when the text is
// neither.
std::optional<double> ParseRetryAfter(std::string_view value, std::time_t now);

} // namespace engine::net

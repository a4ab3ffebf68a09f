#pragma once
// What the SDK stand-ins (and anyone else) write to the log in place of a key or an identifier.

#include <string>
#include <string_view>

namespace engine::sdk {

// "(empty)" for an empty text; otherwise "***" followed by the last four characters when the text
// has at least twelve, else only "***". Enough to tell two settings apart, not to use one.
std::string Mask(std::string_view secret);

} // namespace engine::sdk

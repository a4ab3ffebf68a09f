#pragma once
// Window tests need an X display; without one (a plain ctest run outside xvfb-run) they skip.

#include <cstdlib>

namespace test {

inline bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

} // namespace test

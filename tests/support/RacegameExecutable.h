#pragma once
// The game executable built beside the running test binary (build/<dir>/app/racegame): the tests
// that play the real program from outside run this one.

#include <filesystem>

namespace test {

inline std::filesystem::path Racegame() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "racegame";
}

} // namespace test

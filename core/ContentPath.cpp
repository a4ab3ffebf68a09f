/*
 * Keeps one process-wide content folder and prefixes relative paths with it.
 */
#include "core/ContentPath.h"

namespace {
// Built on first call, so static initialisers elsewhere may use it.
std::string& Dir() {
#ifdef RACE_DEFAULT_CONTENT_DIR
    static std::string dir = RACE_DEFAULT_CONTENT_DIR;
#else
    static std::string dir = "content/";
#endif
    return dir;
}
} // namespace

const std::string& ContentDir() { return Dir(); }

void SetContentDir(std::string dir) {
    // "data" becomes "data/"; an empty folder stays empty, leaving paths relative.
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    Dir() = std::move(dir);
}

std::string ContentPath(const std::string& relative) { return Dir() + relative; }

#pragma once
// Path helpers of the kit (not used by the game itself).

#include <string>
#include <string_view>

namespace telemetry {

class DirectoryUtility {
public:
    // The element of `path` (split at "/") `index` places from the end, 0 being the last. For the
    // last element with `keepExtention` false, only the text before its first ".". An index beyond
    // the elements (or negative) throws std::out_of_range naming "index".
    static std::string GetPathElement(std::string_view path, int index, bool keepExtention);
};

} // namespace telemetry

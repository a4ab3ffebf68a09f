/*
 * Splits the path at each slash, then counts back from the last piece.
 */
#include "telemetry/DirectoryUtility.h"

#include <stdexcept>
#include <vector>

namespace telemetry {

std::string DirectoryUtility::GetPathElement(std::string_view path, int index, bool keepExtention) {
    std::vector<std::string_view> elements;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        // A path without a slash gives one element, and a trailing slash an empty last one: "a/b/"
        // yields "a", "b" and "".
        elements.push_back(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) {
        throw std::out_of_range("index: " + std::to_string(index) + " is beyond the " +
                                std::to_string(elements.size()) + " elements of the path");
    }
    // For "a/b/c.tar.gz", index 1 picks elements[1], "b"; index 0 without the extension gives "c".
    std::string_view element = elements[elements.size() - 1 - static_cast<std::size_t>(index)];
    if (index == 0 && !keepExtention) {
        element = element.substr(0, element.find('.'));
    }
    return std::string(element);
}

} // namespace telemetry

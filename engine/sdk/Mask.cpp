/*
 * Shortens a secret for logging, showing at most a third: four characters of twelve or more.
 */
#include "engine/sdk/Mask.h"

namespace engine::sdk {

std::string Mask(std::string_view secret) {
    if (secret.empty()) {
        return "(empty)";
    }
    if (secret.size() < 12) {
        return "***";
    }
    return "***" + std::string(secret.substr(secret.size() - 4));
}

} // namespace engine::sdk

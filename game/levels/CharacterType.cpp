/*
 * Converts character forms to their names and back through one table indexed by the enum's value.
 */
#include "game/levels/CharacterType.h"

#include <array>

namespace {
// Entry i names the form with value i, so the order must follow the enum.
constexpr std::array<std::string_view, kCharacterTypeCount> kNames{"muscle", "fly",   "sprint", "patin",
                                                                   "swim",   "climb", "luge"};
} // namespace

std::string CharacterTypeName(CharacterType type) {
    const int value = static_cast<int>(type);
    // 7 is out of range and gives "7".
    return IsCharacterType(value) ? std::string(kNames[static_cast<size_t>(value)]) : std::to_string(value);
}

std::optional<CharacterType> ParseCharacterType(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<CharacterType>(i);
        }
    }
    return std::nullopt;
}

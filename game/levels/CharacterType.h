#pragma once
// The racer's forms, shared by the whole race game. The controller names this type
// `Controller::CharacterType` (an alias of this one); the level table, the level files and the
// tuning file name forms by it.
//
// Values are stored in the level table as integers, so they are never renumbered. `climb` and
// `luge` have no movement behaviour of their own: a switch to them keeps the behaviour that was
// active, so they have no tuning and are never a level's starting form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class CharacterType : int32_t {
    muscle = 0, // the breaker
    fly = 1,
    sprint = 2,
    patin = 3, // the skater
    swim = 4,
    climb = 5,
    luge = 6,
};

inline constexpr int kCharacterTypeCount = 7;
// muscle .. swim: the forms with a movement behaviour (behaviours[0..4] of a racer).
inline constexpr int kBehaviourFormCount = 5;

inline bool IsCharacterType(int value) {
    return value >= 0 && value < kCharacterTypeCount;
}
inline bool HasOwnBehaviour(CharacterType type) {
    return static_cast<int>(type) >= 0 && static_cast<int>(type) < kBehaviourFormCount;
}

// "muscle", "fly", ...; the integer as text for a value outside the enumeration, so that a message
// built from it stays readable.
std::string CharacterTypeName(CharacterType type);
// The form of an exact name ("sprint"); none for anything else.
std::optional<CharacterType> ParseCharacterType(std::string_view name);

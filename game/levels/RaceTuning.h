#pragma once
// Tuning of the race (content/tuning.json): the movement values of each form's behaviour and the
// rival's reaction-delay ranges for each difficulty. Read at start; a designer changes a speed
// without a rebuild.
//
// File format (every object may also hold a "note" text, which is not read):
//   {"forms": {"muscle": form, "fly": form, "sprint": form, "patin": form, "swim": form},
//    "rivalReactionDelays": {"Easy": delays, "Medium": delays, "Hard": delays}}
//   form   = {"defaultSpeed": n, "rampSpeed": n, "waterSpeed": n, "iceSpeed": n,
//             "yGravity": n (optional, 9.81), "groundRayLength": n (optional, 0.25),
//             "speedOnTouchTop": n (fly only, required there)}
//   delays = {"notLeading": [from, to], "leading": [from, to]}
// Exactly the five forms with a movement behaviour and the three difficulties; every speed above
// 0 and at most 50 units/s, yGravity above 0 and at most 100, groundRayLength above 0 and at most
// 5 units; delays in seconds with 0 <= from <= to <= 10. Anything else is refused with
// "<file>: <place>: <problem>" and the valid range.

#include "engine/base/Math.h"
#include "game/levels/CharacterType.h"
#include "game/levels/LevelTable.h"

#include <array>
#include <string>
#include <string_view>

// The values a movement behaviour of one form reads. Speeds are world units per second; they are
// required in the file (the zeros below are never used).
struct FormTuning {
    float defaultSpeed = 0.f; // on flat ground and in the air
    float rampSpeed = 0.f;    // along sloped ground
    float waterSpeed = 0.f;   // while swimming (the flyer ignores it)
    float iceSpeed = 0.f;     // on ground tagged "Ice" (the flyer ignores it)
    float yGravity = 9.81f;   // fall acceleration in units/s^2; for the flyer, its rising speed in units/s
    float groundRayLength = 0.25f; // reach of the ground ray, cast down from 0.1 above the feet
    float speedOnTouchTop = 0.f;   // the flyer's speed while a ceiling is close above; 0 for other forms
};

// The rival's reaction delay is drawn uniformly from a range that blends from the first to the
// second as its lead over the player grows from 0 to 40 units.
struct RivalReactionDelays {
    engine::Vector2 reactionIntervalMin{0.f, 0.f}; // (from, to) seconds when it does not lead
    engine::Vector2 reactionIntervalMax{0.f, 0.f}; // (from, to) seconds when it leads by 40 or more
};

struct RaceTuning {
    std::array<FormTuning, kBehaviourFormCount> forms; // by CharacterType, muscle .. swim
    std::array<RivalReactionDelays, kAiDifficultyCount> rivalReactionDelays; // by AiDifficulty

    // Throws std::out_of_range naming "type" for climb, luge and values outside the enumeration.
    const FormTuning& Form(CharacterType type) const;
    // Throws std::out_of_range naming "difficulty" for a value outside the enumeration.
    const RivalReactionDelays& ReactionDelays(AiDifficulty difficulty) const;
};

// On success fills `out`; otherwise returns false with `error` and leaves `out` as it was.
bool ParseRaceTuning(std::string_view json, const std::string& file, RaceTuning& out, std::string& error);
bool ReadRaceTuning(const std::string& path, RaceTuning& out, std::string& error);

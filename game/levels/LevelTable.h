#pragma once
// The level table (content/levels.csv): for each level, how quick the rival is, which form both
// racers start in and which forms the player is offered.
//
// Format (text, split into lines on line feed only; no quoting):
//   line 1            the header, exactly "level,difficulty,startType,forms" (kHeader)
//   one line a level  level,difficulty,starting form,form,form,...
//   a line feed after the last row (the text ends with "\n")
// Row k (0-based among the rows) is the level whose scene object and level file are named
// "Level" + k: the first row is Level0, the tutorial. Its first column is the level number the
// player sees, k + 1: 1, 2, 3, ... in order.
// Difficulty is an AiDifficulty number (0 Easy, 1 Medium, 2 Hard), the starting form a
// CharacterType number from 0 to 4 (a form with a movement behaviour), the offered forms
// CharacterType numbers (0 to 6), in the order their buttons are listed. Numbers may carry a sign
// and white space around them (a carriage return included, so a table saved with CR LF reads the
// same). Example: "1,0,2,2,4,0" is level "1", Easy, starting as sprint, offering sprint, swim and
// muscle.
//
// Accepted with a warning in the log ("<file>: line N: ..."): an offered-form cell that is not a
// number (an empty cell is skipped without one), and a difficulty outside 0..2, which gives that
// level's rival a zero reaction-delay range (instant reactions).
//
// A table that breaks the other rules is refused whole, with "<file>: line N: <problem>": a
// difficulty or starting form that is not a whole number, a starting form that is not a form with
// a movement behaviour, an offered form number that is not a form, a row with too few columns, an
// empty line between rows, a missing line feed after the last row, a table with no rows, another
// header, a level number out of order.

#include "game/levels/CharacterType.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How quick the rival reacts (its reaction-delay ranges are in the tuning file). The level record
// names this type `Level::AiDifficulty`.
enum class AiDifficulty : int32_t { Easy = 0, Medium = 1, Hard = 2 };
inline constexpr int kAiDifficultyCount = 3;

// "Easy", "Medium", "Hard"; the integer as text for a value outside the enumeration.
std::string AiDifficultyName(AiDifficulty difficulty);

// One row of the table: one level.
struct LevelRow {
    std::string label;                                 // column 1: the level number, "1" for row 0
    AiDifficulty aiDifficulty = AiDifficulty::Easy;    // column 2
    CharacterType defaultType = CharacterType::muscle; // column 3: the form both racers start in
    std::vector<CharacterType> characterTypes;         // columns 4..: the forms offered, in table order
    int line = 0;                                      // 1-based line of the file, for messages
    std::string text;                                  // the row as written, without its line end

    bool Offers(CharacterType type) const;
};

// The header line of the table.
inline constexpr std::string_view kHeader = "level,difficulty,startType,forms";

struct LevelTable {
    std::vector<LevelRow> levels; // index k is the level named LevelName(k)

    // "Level" + index: the name of the level's scene object and of its file (without ".json").
    static std::string LevelName(int index);
};

// Parses the text of a table; `file` names it in messages. On success fills `out`; otherwise
// returns false with `error` and leaves `out` as it was.
bool ParseLevelTable(std::string_view text, const std::string& file, LevelTable& out, std::string& error);
// Reads and parses the file at `path` (named by its path in messages).
bool ReadLevelTable(const std::string& path, LevelTable& out, std::string& error);

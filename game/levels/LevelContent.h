#pragma once
// All level data of the race, read and checked together at start: the level table, one level file
// per row and the tuning file.

#include "game/levels/LevelDefinition.h"
#include "game/levels/LevelTable.h"
#include "game/levels/RaceTuning.h"

#include <string>
#include <vector>

struct LevelContent {
    LevelTable table;
    std::vector<LevelDefinition> levels; // levels[k]: the file of the table's row k
    RaceTuning tuning;
};

// Reads <contentDir>levels.csv, then <contentDir>levels/Level<k>.json for each row k, then
// <contentDir>tuning.json (the game passes ContentDir()), and checks them against each other:
//  - every row has its level file;
//  - every perfect-switch zone wants a form its level offers;
//  - only the first level (Level0) has tutorial zones, and none wants the level's starting form
//    (the tutorial shows that form's button greyed, so it could not be pressed).
// On success fills `out`. Otherwise logs "[Levels] " + the problem as an error ("<file>: <place>:
// <problem>"), returns false with `error` = the problem and leaves `out` as it was.
bool LoadLevelContent(const std::string& contentDir, LevelContent& out, std::string& error);

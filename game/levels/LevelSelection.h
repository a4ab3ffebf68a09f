#pragma once
// Which level of the table is played at a given level number, the table's last row included and
// beyond it.

#include "engine/base/Random.h"

// 0-based index into the level table of the level played at `realLevel` (the framework's 1-based
// level number), for a table of `levelCount` levels.
//
// `random` is first seeded with realLevel - 1 and is left in that state (the level manager hands
// the generator its level selection draws from). Within the table the result is realLevel - 1.
// Past the last row one integer is drawn uniformly from [1, levelCount - 1]: the first level,
// which holds the tutorial, is never drawn, and because of the seeding a given level number always
// plays the same level. With a table of one level, that level is replayed.
//
// Throws std::out_of_range naming "realLevel" when realLevel < 1 and naming "levelCount" when
// levelCount < 1.
int SelectLevelIndex(int realLevel, int levelCount, engine::Random& random);

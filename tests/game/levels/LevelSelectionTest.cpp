// Which level is played at each level number, within the table and beyond its last row.
#include "game/levels/LevelSelection.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

TEST(LevelSelection, WithinTheTableTheLevelNumberNamesTheRow) {
    engine::Random random(7);
    for (int realLevel = 1; realLevel <= 10; ++realLevel) {
        EXPECT_EQ(SelectLevelIndex(realLevel, 10, random), realLevel - 1);
    }
}

TEST(LevelSelection, BeyondTheTableLevelsComeFromAllButTheTutorial) {
    engine::Random random(7);
    std::set<int> seen;
    for (int realLevel = 11; realLevel <= 400; ++realLevel) {
        const int index = SelectLevelIndex(realLevel, 10, random);
        ASSERT_GE(index, 1) << "level " << realLevel << " must not replay the tutorial";
        ASSERT_LE(index, 9) << realLevel;
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 9u) << "every level but the first comes up";
}

TEST(LevelSelection, ALevelNumberAlwaysPlaysTheSameLevel) {
    // Whatever the generator drew before, the pick depends on the level number only.
    for (int realLevel : {11, 12, 57, 300}) {
        engine::Random fresh(1);
        engine::Random used(12345);
        for (int i = 0; i < 17; ++i) {
            used.NextU64();
        }
        const int first = SelectLevelIndex(realLevel, 10, fresh);
        EXPECT_EQ(SelectLevelIndex(realLevel, 10, used), first) << realLevel;
        // The generator is left seeded with the level index, as the level manager expects.
        engine::Random seeded(static_cast<uint64_t>(realLevel - 1));
        seeded.NextInt(1, 10);
        EXPECT_EQ(used.NextU64(), seeded.NextU64()) << realLevel;
    }
}

TEST(LevelSelection, ATableOfOneLevelReplaysIt) {
    engine::Random random(3);
    EXPECT_EQ(SelectLevelIndex(1, 1, random), 0);
    EXPECT_EQ(SelectLevelIndex(5, 1, random), 0);
}

TEST(LevelSelection, RefusesLevelNumbersAndTablesOutOfRange) {
    engine::Random random(3);
    try {
        SelectLevelIndex(0, 10, random);
        FAIL() << "level 0 accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "realLevel");
    }
    try {
        SelectLevelIndex(3, 0, random);
        FAIL() << "an empty table accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "levelCount");
    }
}

} // namespace

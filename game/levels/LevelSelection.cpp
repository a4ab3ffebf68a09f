#include "game/levels/LevelSelection.h"

#include <stdexcept>

int SelectLevelIndex(int realLevel, int levelCount, engine::Random& random) {
    if (realLevel < 1) {
        throw std::out_of_range("realLevel");
    }
    if (levelCount < 1) {
        throw std::out_of_range("levelCount");
    }
    const int currentLvl = realLevel - 1;
    random.Seed(static_cast<uint64_t>(currentLvl));
    if (currentLvl <= levelCount - 1) {
        return currentLvl;
    }
    // No level but the tutorial to pick from: replaying it is the only choice left.
    if (levelCount == 1) {
        return 0;
    }
    return random.NextInt(1, levelCount);
}

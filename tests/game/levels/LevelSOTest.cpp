// Levels as data assets: the next level replaces the one on screen, past the end of the list a
// repeatable level other than the last played is drawn, and without one the load is refused with
// its message.
#include "game/levels/LevelSO.h"

#include "EngineFixture.h"

#include "engine/object/GameObject.h"

#include <map>
#include <stdexcept>
#include <string>

namespace {

class LevelSOTest : public test::EngineFixture {
protected:
    // A level whose template builds an object named `name`.
    LevelSO& Level(const std::string& name, bool repeat) {
        // The manager keeps plain pointers to these assets. A map does not move its entries when
        // others are added, so earlier pointers stay good; a vector could move them. Use a new
        // name for each level, as a repeated one would list the same asset twice.
        LevelSO& level = assets[name];
        level.repeat = repeat;
        // The name is captured by copy because the template runs later, when the level is loaded
        // and the argument may be gone.
        level.levelTemplate = [name](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
            engine::GameObject& root = s.CreateGameObject(name);
            if (parent != nullptr) {
                root.GetTransform().SetParent(parent);
            }
            return root;
        };
        // The order of the calls to Level() gives each level its number, from 0.
        manager.levels.push_back(&level);
        return level;
    }
    std::string Shown() const {
        const engine::GameObject* shown = manager.currentLevelGO();
        return shown != nullptr ? shown->Name() : "";
    }
    int Count(const std::string& name) const {
        int count = 0;
        for (const auto& object : scene->Objects()) {
            // An object already marked as destroyed can stay in the scene until the frame ends, so
            // it is left out.
            count += object->Name() == name && !object->IsDestroyed() ? 1 : 0;
        }
        return count;
    }

    // Declared before the manager, and so destroyed after it, because the manager points into this
    // map.
    std::map<std::string, LevelSO> assets;
    LevelManagerSO manager;
};

TEST_F(LevelSOTest, NextLevelReplacesTheOneOnScreen) {
    Level("A", false);
    LevelSO& b = Level("B", false);
    manager.LoadNextLevel(0, 0);
    EXPECT_EQ(Shown(), "A");
    manager.LoadNextLevel(0, 1);
    StepFrames(); // destruction is carried out at the end of the frame
    EXPECT_EQ(Shown(), "B");
    EXPECT_EQ(manager.lastLevelPlayed(), &b);
    EXPECT_EQ(Count("A"), 0);
    EXPECT_EQ(Count("B"), 1);
}

TEST_F(LevelSOTest, PastTheEndARepeatableLevelOtherThanTheLastIsDrawn) {
    Level("Tutorial", false);
    Level("R1", true);
    Level("R2", true);
    Level("R3", true);
    // Number 3 is R3, the last of the list, so the draws below start with a repeatable level on
    // screen.
    manager.LoadNextLevel(0, 3);
    std::map<std::string, int> drawn;
    for (int i = 0; i < 60; ++i) {
        const std::string before = Shown();
        // With four levels, 4 and above is past the end, so every turn is a draw.
        manager.LoadNextLevel(0, 4 + i);
        StepFrames();
        ASSERT_NE(Shown(), before) << "the level just played is never drawn again at once";
        ASSERT_NE(Shown(), "Tutorial") << "a level that does not repeat is never drawn";
        ++drawn[Shown()];
        ASSERT_EQ(Count(Shown()), 1);
    }
    EXPECT_EQ(drawn.size(), 3u);
    for (const auto& [name, times] : drawn) {
        // Each draw is between the two repeatable levels not on screen, which gives each about 20
        // of the 60. Asking for 10 leaves room for chance.
        EXPECT_GE(times, 10) << name << ": drawn uniformly";
    }
}

TEST_F(LevelSOTest, WithoutARepeatableLevelToDrawTheLoadIsRefused) {
    struct Case {
        const char* name;
        bool firstRepeats;
        bool secondRepeats;
    };
    for (const Case& c : {Case{"none repeats", false, false}, Case{"only the last played repeats", false, true}}) {
        SCOPED_TRACE(c.name);
        // The assets and the manager are emptied together, or the manager would keep pointers to
        // levels that are gone.
        assets.clear();
        manager = LevelManagerSO{};
        Level("L0", c.firstRepeats);
        Level("L1", c.secondRepeats);
        // Makes L1 the last played. Number 2 is then past the end, and in the second case the only
        // level that repeats is the one just played.
        manager.LoadNextLevel(0, 1);
        try {
            manager.LoadNextLevel(0, 2);
            FAIL() << "no level to draw, yet the load went on";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "there must be at least 2 level repeatable");
        }
    }
    // One repeatable level that is not the last played is drawn.
    assets.clear();
    manager = LevelManagerSO{};
    Level("Once", false);
    Level("Again", true);
    manager.LoadNextLevel(0, 0);
    // Number 5 is past the two levels, and Once was the last played, so Again is the only one left
    // to draw whatever the chance.
    manager.LoadNextLevel(0, 5);
    EXPECT_EQ(Shown(), "Again");
}

TEST_F(LevelSOTest, ANegativeLevelIsACallerError) {
    Level("A", true);
    EXPECT_THROW(manager.LoadNextLevel(0, -1), std::out_of_range);
    // The refusal comes before any level is built, so nothing is on screen.
    EXPECT_EQ(manager.currentLevelGO(), nullptr);
}

} // namespace

/*
 * Checks how a ProgressSimulator replaces saved statistics with chosen values at start-up. A test
 * first loads the scene with a simulator attached, then runs the start-up, and reads the resulting
 * level from the core manager.
 */
#include "GameCycleFixture.h"

#include "core/ProgressSimulator.h"

using namespace shelltest;

namespace {
class ProgressSimulation : public GameCycleFixture {
protected:
    // Adds a simulator to the game scene before its start-up runs.
    ProgressSimulator& AddSimulator(std::vector<OverrideGamestat> overrides) {
        // Loading builds the managers but leaves the start-up to the frames stepped later. The
        // simulator has to be attached in between, or its overrides would come too late to be
        // applied.
        engine::SceneManager::LoadSceneNow(1, engine::LoadSceneMode::Additive);
        auto& sim = game.Core().GetGameObject().AddComponent<ProgressSimulator>();
        sim.allGamestatOverride = std::move(overrides);
        game.Core().ProgressSimulator = &sim;
        return sim;
    }
    void RunStartUp() { ASSERT_TRUE(driver.RunUntil([this] { return game.Core().HasGameLoaded(); }, 120)); }
};

OverrideGamestat Override(EnumGamestatTypeStd type, float value, bool enabled) {
    OverrideGamestat o;
    o.Type = TypeOfGamestat(type);
    o.defaultValue = value;
    o.isEnabled = enabled;
    return o;
}
} // namespace

TEST_F(ProgressSimulation, EnabledOverrideSetsTheLevelAtLoadOutsideRelease) {
    AddSimulator({Override(EnumGamestatTypeStd::Level, 7.f, true)});
    RunStartUp();
    EXPECT_EQ(game.Core().RealLevel(), 7);
    // The test game has 5 levels, so real level 7 is displayed as 2.
    EXPECT_EQ(game.Core().DisplayedLevel(), 2);
}

TEST_F(ProgressSimulation, DisabledOverrideIsFoundButNotApplied) {
    ProgressSimulator& sim = AddSimulator({Override(EnumGamestatTypeStd::Level, 7.f, false),
                                           Override(EnumGamestatTypeStd::Level, 9.f, true)});
    const TypeOfGamestat level(EnumGamestatTypeStd::Level);
    EXPECT_FALSE(sim.HasOverride(level)); // the first one in list order decides
    ASSERT_NE(sim.GetSimulatedGameStatInfo(level), nullptr);
    EXPECT_EQ(sim.GetSimulatedGameStatInfo(level)->defaultValue, 7.f);
    EXPECT_EQ(sim.GetSimulatedGameStatInfo(TypeOfGamestat(EnumGamestatTypeStd::Score)), nullptr);
    RunStartUp();
    // The disabled entry with 7 is not applied, and it also hides the enabled entry with 9 behind
    // it.
    EXPECT_NE(game.Core().RealLevel(), 7);
    EXPECT_NE(game.Core().RealLevel(), 9);
}

/*
 * Plays whole games on the real framework managers through the fixture's small test game and
 * checks what the core does around them. Most tests load the scene with StartGame, press play, end
 * a level by a win or a failure, and then look at the screens, the statistics, the telemetry
 * events and the store. Other tests cover the gate that says why the game is stopped, the pause
 * and its clocks, the random draws and the choice of an advancement metric. The start screen stops
 * the game, so ClickPlay has to come before anything that needs it running.
 */
#include "GameCycleFixture.h"

#include "core/data/SaveManager.h"

#include <map>
#include <stdexcept>

using namespace shelltest;

using GameCycle = GameCycleFixture;

TEST_F(GameCycle, RunningGateGivesTheFirstReasonThatStopsTheGame) {
    StartGame();
    CoreGameManager& core = game.Core();
    CoreUIManager& ui = *core.UIManager;
    ClickPlay();
    ASSERT_TRUE(core.IsGameRunning());
    EXPECT_EQ(core.StoppedAt(), "game running !");

    // One way to stop the game, the way to lift it, and the reason expected from StoppedAt. All
    // cases share one running game, so undo must bring it back to running before the next case
    // starts.
    struct Case {
        const char* what;
        std::function<void()> stop;
        std::function<void()> undo;
        const char* reason;
    };
    const Case cases[] = {
        {"paused", [&] { core.TogglePause(true, false); }, [&] { core.TogglePause(false, false); },
         "game paused or tuto"},
        {"popup", [&] { ui.SetIsShowingPopUp(true); }, [&] { ui.SetIsShowingPopUp(false); }, "showing popup"},
        {"start screen", [&] { ui.SetIsShowingStartScreen(true); },
         [&] { ui.SetIsShowingStartScreen(false); }, "showing start screen"},
        {"end screen", [&] { ui.SetIsShowingDeathScreen(true); }, [&] { ui.SetIsShowingDeathScreen(false); },
         "showing end screen"},
        {"game says no", [&] { game.specific->running = false; }, [&] { game.specific->running = true; },
         "game not running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.stop();
        EXPECT_FALSE(core.IsGameRunning());
        EXPECT_EQ(core.StoppedAt(), c.reason);
        c.undo();
        EXPECT_TRUE(core.IsGameRunning());
    }
    // The earlier test wins when two stop the game.
    core.TogglePause(true, false);
    ui.SetIsShowingPopUp(true);
    EXPECT_FALSE(core.IsGameRunning());
    EXPECT_EQ(core.StoppedAt(), "game paused or tuto");
}

TEST_F(GameCycle, WinRaisesTheLevelShowsTheEndScreenAndContinueStartsANewGame) {
    StartGame();
    CoreGameManager& core = game.Core();
    const int level = core.RealLevel();
    ClickPlay();
    game.Sent().clear();
    // A progress above zero makes the 0 expected after the win proof of a reset.
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 0.6f);

    core.CompletedLevel(core.RealLevel());
    EXPECT_EQ(core.RealLevel(), level + 1);
    EXPECT_FLOAT_EQ(core.LevelProgression(), 0.f);
    EXPECT_TRUE(core.UIManager->IsShowingDeathScreen());
    EXPECT_FALSE(core.IsGameRunning());
    EXPECT_EQ(core.StoppedAt(), "game paused or tuto"); // the end screen pauses
    // The list was cleared after play was pressed, so these are the win's events alone, in order.
    // The 5 is the max_level_app fact, the same as the test game's GetNbMaxLevel.
    EXPECT_EQ(game.Sent(), (std::vector<std::string>{"end_level win", "current_user_status 5",
                                                     "enter_menu core_end_screen"}));
    EXPECT_EQ(game.hud->calls.back(), "ShowScreenEnd success");

    core.UIManager->HideDeathScreen(); // the continue button
    StepFrames(2);
    // The first new game came from StartGame, the second from the continue button.
    EXPECT_EQ(game.specific->newGames, 2);
    EXPECT_TRUE(core.UIManager->IsShowingStartScreen());
    EXPECT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::NbGames), 1.f); // reset, then +1
}

TEST_F(GameCycle, FinishingTheLastLevelSendsTheEventOnlyWhileTheLevelEqualsTheCount) {
    StartGame();
    CoreGameManager& core = game.Core();
    InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::Level, 5);
    ASSERT_EQ(core.RealLevel(), 5);
    // The displayed level starts again at the count of 5: level 5 shows as 0, and level 7 below
    // shows as 2.
    EXPECT_EQ(core.DisplayedLevel(), 0);
    core.CompletedLevel(core.RealLevel());
    EXPECT_EQ(core.RealLevel(), 6);
    core.UIManager->HideDeathScreen();
    StepFrames(2);
    // The first win happened at level 5, equal to the count, and sent finish_game. This one
    // happens at level 6 and must add no second event.
    core.CompletedLevel(core.RealLevel());
    const auto& sent = game.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "finish_game"), 1);
    InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::Level, 7);
    EXPECT_EQ(core.DisplayedLevel(), 2);
}

TEST_F(GameCycle, FailureWhileNotPlayingCountsNoDeathAndSkipsTheEndScreen) {
    StartGame();
    CoreGameManager& core = game.Core();
    ClickPlay();
    const float deaths = InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Death);
    game.specific->playing = false;
    game.Sent().clear();
    core.FailedLevel();
    EXPECT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Death), deaths);
    EXPECT_FALSE(core.UIManager->IsShowingDeathScreen());
    // No frame has been stepped: the test game counts the new game before its routine first waits,
    // so the count is already 2.
    EXPECT_EQ(game.specific->newGames, 2); // a new game started at once instead
    // The loss is still reported although no death is counted. Only the first two events are
    // compared, as the new game may add its own after them.
    EXPECT_EQ(game.Sent()[0], "end_level loss");
    EXPECT_EQ(game.Sent()[1], "current_user_status 5");

    game.specific->playing = true;
    // The new game put the start screen back, so play must be pressed again before this failure
    // can count.
    ClickPlay();
    core.FailedLevel();
    EXPECT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Death), 1.f);
    EXPECT_TRUE(core.UIManager->IsShowingDeathScreen());
}

TEST_F(GameCycle, EndScreenShownTwiceAnnouncesItOnce) {
    StartGame();
    ClickPlay();
    game.Sent().clear();
    game.Core().UIManager->ShowDeathScreen(false);
    game.Core().UIManager->ShowDeathScreen(false);
    // This is a reference to the live list, so the count at the end of the test also sees the
    // events sent by hiding the screen.
    const auto& sent = game.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "enter_menu core_end_screen"), 1);

    engine::ScopedLogCapture logs;
    game.Core().UIManager->HideDeathScreen();
    game.Core().UIManager->HideDeathScreen(); // nothing shown any more: only its line
    // Both calls write the log line, but only the first has a screen to close and sends exit_menu.
    EXPECT_EQ(logs->Count("Template-Hide death screen"), 2);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "exit_menu core_end_screen"), 1);
}

TEST_F(GameCycle, StatisticsReachTheStoreOneFrameAfterTheEndScreen) {
    StartGame();
    CoreGameManager& core = game.Core();
    ClickPlay();
    core.CompletedLevel(core.RealLevel());
    const std::string levelKey =
        InfoGamestat::GetGameStat(EnumGamestatTypeStd::Level)->KeySaveValueCurrentPersistent();
    const std::string gamesKey =
        InfoGamestat::GetGameStat(EnumGamestatTypeStd::NbGames)->KeySaveValueCumulated();
    // Opens the file through a second store, so it sees what has reached the disk and not what the
    // main store still holds in memory. A key that is absent reads as -99.
    auto readBack = [&](const std::string& key) {
        engine::KeyValueStore other;
        other.Open(StorePath());
        return other.HasKey(key) ? other.GetFloat(key, -99.f) : -99.f;
    };
    EXPECT_EQ(readBack(levelKey), -99.f); // not yet: the save waits one frame
    const uint64_t before = core.CoreData->StatisticsSaveTicket();
    StepFrames(1);
    const uint64_t saved = core.CoreData->StatisticsSaveTicket();
    EXPECT_GT(saved, before) << "saved in that frame";
    // The ticket can rise before the data is on disk, so the file is read only once that ticket is
    // durable.
    ASSERT_TRUE(engine::KeyValueStore::Main().WaitUntilDurable(saved));
    EXPECT_FLOAT_EQ(readBack(levelKey), static_cast<float>(core.RealLevel()));
    EXPECT_FLOAT_EQ(readBack(gamesKey), 1.f);
}

TEST_F(GameCycle, TogglePauseWithTimeChangeRestoresTheClocks) {
    StartGame();
    CoreGameManager& core = game.Core();
    // Unusual clock values, so that a resume which merely set normal speed would not pass.
    engine::Time::SetTimeScale(0.7f);
    engine::Time::SetFixedDeltaTime(0.01f);
    core.TogglePause(true, true);
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    EXPECT_EQ(engine::Time::FixedDeltaTime(), 0.f);
    EXPECT_TRUE(core.IsPaused());
    core.TogglePause(false, true);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.7f);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.01f);
    // A resume with no saved values leaves the clocks alone.
    engine::Time::SetTimeScale(0.3f);
    core.TogglePause(false, false);
    // The first resume used up the saved 0.7, so it must not come back over the 0.3.
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.3f);
}

TEST_F(GameCycle, RandomRangeWeighsTheEndsHalfAndAFixedSeedReplaysEachGame) {
    StartGame();
    CoreGameManager& core = game.Core();
    std::map<int, int> counts;
    for (int i = 0; i < 20000; ++i) {
        // Both ends can be drawn. The shares match rounding an even draw from 0 to 2: 0 and 2 each
        // get a stretch of 0.5, and 1 gets the stretch from 0.5 to 1.5, hence 1/4, 1/2, 1/4. The
        // tolerance of 0.02 is more than five standard deviations for 20000 draws.
        ++counts[core.RandomRange(0, 2)];
    }
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_NEAR(counts[1] / 20000.0, 0.5, 0.02);
    EXPECT_NEAR(counts[0] / 20000.0, 0.25, 0.02);
    EXPECT_NEAR(counts[2] / 20000.0, 0.25, 0.02);

    core.GameOptions()->isUseFixedSeed = true;
    core.GameOptions()->seed = 1234;
    auto drawGame = [&] {
        // No frame passes between starting the routine and drawing, so the seed has to be applied
        // before the routine first waits. Otherwise the second game would carry on the first one's
        // sequence.
        engine::StartRoutine(core, core.ctrn_NewGame());
        std::vector<double> draws;
        for (int i = 0; i < 5; ++i) {
            draws.push_back(core.RandomDouble());
        }
        return draws;
    };
    EXPECT_EQ(drawGame(), drawGame());
}

TEST_F(GameCycle, AdvancementStrategyRefusesAnUnknownMetric) {
    StartGame();
    // The cast makes a metric outside the known values. The throw must leave the event manager
    // uninitialised, and a valid set-up on the same core must still work afterwards.
    EXPECT_THROW(game.Core().SetupAdvancementStrategy(static_cast<AdvancementMetric>(7), std::nullopt, 0.f),
                 std::out_of_range);
    EXPECT_FALSE(game.Core().GetAdvancementEventManager()->IsInit());
    game.Core().SetupAdvancementStrategy(AdvancementMetric::Score, std::vector<float>{10.f, 20.f}, 5.f);
    EXPECT_TRUE(game.Core().GetAdvancementEventManager()->IsInit());
}

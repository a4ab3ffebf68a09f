/*
 * Drives the game's start-up frame by frame and checks its order, its progress values, the gate
 * that decides whether the game runs, the time statistics and the loading screen's gauge and fade.
 * Some tests load scene 1 directly, or through StartGame, while the loader test enters by scene 0
 * and lets the loading scene bring the game up. Order is read from the captured log by comparing
 * message positions, and events from the list the game sent. The gate opens only after loading has
 * ended and the start screen is dismissed with ClickPlay.
 */
#include "GameCycleFixture.h"

#include "core/SceneLoader.h"
#include "telemetry/PublishingConfig.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

using namespace shelltest;
using engine::CaptureSink;
using engine::ScopedLogCapture;

namespace {
// Index of the first message containing `text`, or -1.
int IndexOf(const CaptureSink& sink, const std::string& text) {
    // Only the first match counts, so comparing two indices compares when each message first
    // appeared.
    const auto& entries = sink.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].message.find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
} // namespace

using StartUp = GameCycleFixture;

TEST_F(StartUp, SixStagesRunInOrderAndTheGateStaysShutUntilTheEnd) {
    ScopedLogCapture logs;
    engine::SceneManager::LoadSceneNow(1, engine::LoadSceneMode::Additive);
    CoreGameManager& core = game.Core();
    EXPECT_FALSE(core.IsGameRunning());
    EXPECT_EQ(core.StoppedAt(), "game loading");

    std::vector<float> progress;
    while (!core.HasGameLoaded()) {
        StepFrames(1);
        // On the frame that reports the game as loaded, the loader must already have stopped; the
        // two states may not overlap.
        EXPECT_FALSE(core.HasGameLoaded() && core.Loader->IsLoading());
        if (!core.HasGameLoaded()) {
            EXPECT_FALSE(core.IsGameRunning());
            EXPECT_EQ(core.StoppedAt(), "game loading");
            EXPECT_EQ(game.specific->updates, 0); // the per-frame update waits for the loader
            // Recorded only while loading, so the value reached on the final frame is missing from
            // the list and is checked on the loader itself.
            progress.push_back(core.Loader->Progress());
        }
        // One value is added per unfinished frame, so a start-up that never completes fails after
        // 100 frames instead of looping for ever.
        ASSERT_LT(progress.size(), 100u);
    }
    // Stage 1 announces five steps; stages 2 and 4 add one each; the end adds the last.
    EXPECT_EQ(progress.front(), 0.f);
    // With five steps announced, the values are 1/5 = 0.2, 2/5 = 0.4 and finally 3/5 = 0.6.
    // Loading thus ends without the progress reaching 1, and IsLoading is what tells that it is
    // over.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 0.4f);
    EXPECT_FLOAT_EQ(core.Loader->Progress(), 0.6f);
    EXPECT_FALSE(core.Loader->IsLoading());

    const int loadAtStart = IndexOf(*logs, "[BaseGameManager] ***** LOAD AT START ***** FRAME: ");
    const int noStrategy = IndexOf(*logs, "[AdvancementStrategy] You haven't called "
                                          "CoreGameManager.SetupAdvancementStrategy(), is this intended ?");
    const int resume = IndexOf(*logs, "-------------Pause to :False");
    const int startScreen = IndexOf(*logs, "Template-Show start screen");
    // IndexOf gives -1 for a missing message. Checking the first index is enough, because each
    // later one must be greater than the one before and so cannot be -1.
    ASSERT_GE(loadAtStart, 0);
    EXPECT_LT(loadAtStart, noStrategy); // stage 3 before stage 5
    EXPECT_LT(noStrategy, resume);
    EXPECT_LT(resume, startScreen); // the first game comes last
    EXPECT_EQ(game.specific->newGames, 1);

    // Stage 5's two events, then the first game's start screen and its events.
    EXPECT_EQ(game.Sent(), (std::vector<std::string>{"application_start 5", "current_user_status 5",
                                                     "enter_menu core_start_screen", "start_level",
                                                     "current_user_status 5"}));
    // The sender's own identification, sent once when stage 2 starts it.
    const auto& ids = game.telemetry.identification;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "app_ids"), 1);
    EXPECT_FALSE(core.IsGameRunning());
    EXPECT_EQ(core.StoppedAt(), "showing start screen");
    EXPECT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::NbGames), 1.f);
    EXPECT_NE(Options::Instance(), nullptr);
}

TEST_F(StartUp, TimeStatisticsGrowOnlyAsTheGateAllows) {
    StartGame();
    // The statistic may already have grown during start-up, so only the difference over the next
    // 60 frames, one second, is compared.
    const float launch0 = InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::TimeSinceAppLaunchSecs);
    StepFrames(60); // on the start screen
    EXPECT_NEAR(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::TimeSinceAppLaunchSecs) - launch0, 1.f,
                1e-3f);
    EXPECT_FLOAT_EQ(game.Core().TimeThisGame(), 0.f);
    ClickPlay();
    // The same clock that stood at 0 on the start screen now gains 30/60 = 0.5 s, because
    // ClickPlay opened the gate.
    StepFrames(30);
    EXPECT_NEAR(game.Core().TimeThisGame(), 0.5f, 1e-3f);
}

namespace {
class LoaderScene : public GameCycleFixture {
protected:
    void SetUp() override {
        GameCycleFixture::SetUp();
        engine::SceneManager::Register(
            0, {"Loader", {[this](engine::Scene& s) { loader = &BuildLoaderScene(s); }}});
    }
    SceneLoader* loader = nullptr;
};
} // namespace

TEST_F(LoaderScene, GaugeNeverGoesBackAndTheFadeEndsInRealTimeUnderTimeScaleZero) {
    engine::SceneManager::LoadSceneNow(0, engine::LoadSceneMode::Single);
    // Both pointers belong to the loading scene and may be read only while that scene exists.
    engine::Image* gauge = loader->imgLoadingGaugeFiller;
    engine::CanvasGroup* group = loader->canvasGrpLoading;
    std::vector<float> fills;
    std::vector<float> alphas;
    double fadeStart = -1.0;
    for (int frame = 0; frame < 200 && engine::SceneManager::GetSceneByName("Loader") != nullptr; ++frame) {
        StepFrames(1);
        // The step just taken may have unloaded the scene, so this second check has to come before
        // `gauge` and `group` are read.
        if (engine::SceneManager::GetSceneByName("Loader") == nullptr) {
            break;
        }
        fills.push_back(gauge->fillAmount);
        // A full gauge marks the start of the fade. The test `fadeStart < 0` makes this happen
        // once, so later frames do not move the start time.
        if (gauge->fillAmount == 1.f && fadeStart < 0.0) {
            fadeStart = engine::Time::RealtimeSinceStartup();
            engine::Time::SetTimeScale(0.f); // the fade must not depend on game time
        }
        if (fadeStart >= 0.0) {
            alphas.push_back(group->alpha);
        }
    }
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills.front(), 0.05f);
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << "the gauge went backwards";
    // The search compares floats exactly, so the gauge must show this very value on some frame,
    // not merely pass it.
    EXPECT_NE(std::find(fills.begin(), fills.end(), 0.6f), fills.end()); // step 1 of 5 of the start-up
    EXPECT_FLOAT_EQ(fills.back(), 1.f);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Loader"), nullptr) << "the loading scene never unloaded";
    EXPECT_EQ(SceneLoader::Instance(), nullptr);
    ASSERT_GE(fadeStart, 0.0);
    // The loop ends on the frame the scene disappears, so the time elapsed is the length of the
    // fade. Three frames, 0.05 s, are allowed for rounding to whole frames.
    EXPECT_NEAR(engine::Time::RealtimeSinceStartup() - fadeStart, SceneLoader::TimeFadeOut, 3.0 / 60.0);
    // Rising when read backwards means falling in time; equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend())); // fading out only
    // Gone with its scene: the gate opens once the start screen is dismissed.
    CoreGameManager& core = game.Core();
    ClickPlay();
    EXPECT_TRUE(core.IsGameRunning()) << core.StoppedAt();
}

// The catalogue's publishing configuration is a component of the core's scene that reads the
// game's settings by name once.
TEST_F(StartUp, ThePublishingConfigurationComesFromItsSceneComponent) {
    StartGame();
    telemetry::PublishingConfig* component = game.Core().CoreData->publishingConfig;
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetGameObject().Name(), "PublishingConfig");
    telemetry::KovPublishingConfig* config = component->ConfigObject();
    ASSERT_NE(config, nullptr);
    // The same pointer from a second call shows that the object is kept and not built anew.
    EXPECT_EQ(component->ConfigObject(), config) << "read once";
    EXPECT_FALSE(component->GetSetting(telemetry::KovPublishingConfig::PropertiesEnum::PrototypeKey).empty());
}

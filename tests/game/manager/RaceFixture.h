#pragma once
// The real game scene as racegame builds it (framework managers, levels from content/, racers,
// race manager, cameras, HUD), loaded at once and started up, with a fresh store per test. Frames
// are stepped on the virtual clock; helpers press the HUD's buttons and touch the screen through
// the input state, and place racers along the course.

#include "EngineFixture.h"

#include "game/manager/CanvasManager.h"
#include "game/manager/EndLevel.h"
#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/manager/RaceSession.h"
#include "game/manager/UIManager.h"

#include "game/race/AiController.h"
#include "game/race/BehaviourBase.h"
#include "game/race/Controller.h"

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"
#include "core/data/Options.h"
#include "core/ui/CoreUIManager.h"

#include "engine/anim/Animator.h"
#include "engine/base/Application.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiElements.h"

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace racetest {

class RaceFixture : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        InstallBotInput();
        engine::Input::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(::testing::TempDir()) /
              ("race_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        ASSERT_TRUE(engine::KeyValueStore::Main().Open((dir / "store.db").string()));
    }
    void TearDown() override {
        CanvasManager::SetDeviceSafeArea(std::nullopt);
        test::EngineFixture::TearDown();
        if (Options* kept = Options::Instance()) {
            engine::Destroy(kept->GetGameObject());
        }
        engine::Runtime::Instance().ResetWorld();
        engine::KeyValueStore::Main().Close();
        engine::Input::Reset();
        std::filesystem::remove_all(dir);
    }

    // Builds the game scene and runs the start-up to its end: the first race waits on its start
    // screen.
    void StartGame(int startAtLevel = 0) {
        options.startAtLevel = startAtLevel;
        options.seed = 5;
        engine::SceneManager::Register(
            1, {"Game", {[this](engine::Scene& s) { BuildGameScene(s, options, race); }}});
        engine::SceneManager::LoadSceneNow(1, engine::LoadSceneMode::Additive);
        ASSERT_TRUE(race.contentComplete);
        ASSERT_TRUE(driver.RunUntil([] { return CoreGameManager::Instance()->HasGameLoaded(); }, 120));
        StepFrames(2); // the start screen appears
    }

    CoreGameManager& Core() const { return *CoreGameManager::Instance(); }
    CoreUIManager& FrameworkUI() const { return *Core().UIManager; }
    CustomGame::GameManager& Game() const { return *race.game; }

    // Presses the start screen's play button, then touches the screen (the race starts).
    void PlayAndTouch() {
        ASSERT_TRUE(race.playButton->Click());
        StepFrames(1);
        Touch();
        ASSERT_TRUE(Game().hasTouchScreen);
    }
    void Touch() {
        engine::Input::InjectTouchDown(7, 540.f, 960.f);
        StepFrames(1);
        engine::Input::InjectTouchUp(7, 540.f, 960.f);
        StepFrames(1);
    }
    // Presses continue on the end screen once it can be pressed; the next race waits on its start
    // screen afterwards.
    void Continue() {
        ASSERT_TRUE(driver.RunUntil([this] { return race.continueButton->IsInteractableInHierarchy(); }, 60));
        ASSERT_TRUE(race.continueButton->Click());
        StepFrames(2);
    }
    bool RunUntil(const std::function<bool()>& predicate, float seconds) {
        return driver.RunUntil(predicate, static_cast<int>(seconds * 60.f));
    }

    // The racer's object placed on the course at x, on the ground of the current level.
    void Place(Controller& racer, float x, float y = 0.f) {
        engine::Vector3 p = racer.GetTransform().Position();
        racer.GetTransform().SetPosition({x, y, p.z});
    }
    void Freeze(Controller& racer) {
        for (BehaviourBase* b : racer.behaviours) {
            b->freezePlayerControl = true;
        }
    }
    engine::Animator& AnimatorOf(Controller& racer) {
        return *racer.GetGameObject().GetComponentInChildren<engine::Animator>(true);
    }
    EndLevel& Finish() const { return *Game().CurrentEndLevel(); }
    float FinishX() const { return Game().EndLevelPosX(); }
    int RealLevel() const { return Core().RealLevel(); }
    bool IsEndScreenShown() const { return FrameworkUI().IsShowingDeathScreen(); }

    std::filesystem::path dir;
    RaceSceneOptions options;
    RaceScene race;
};

} // namespace racetest

#pragma once
// A small game on the real framework: scene 1 holds the framework's managers (built by the core
// scene builder, catalogues read from content/) and a test game whose manager shows the start
// screen at each new game and the end screen at each result, like a real game. The store is a
// fresh file per test. Frames are stepped on the virtual clock.

#include "EngineFixture.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/CoreSceneBuilder.h"
#include "core/Loader.h"
#include "core/data/CoreData.h"
#include "core/data/InfoGamestat.h"
#include "core/data/Options.h"
#include "core/things/BaseCameraManager.h"
#include "core/ui/BaseUIManager.h"
#include "core/ui/CoreUIManager.h"
#include "telemetry/GameEventSender.h"

#include "engine/base/Application.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/store/KeyValueStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace shelltest {

class TestHud : public engine::Component, public CanvasScreens {
public:
    void Reset() override { calls.push_back("Reset"); }
    void ShowScreenPlay(bool show) override { calls.push_back(show ? "ShowScreenPlay" : "HideScreenPlay"); }
    void ClickPlay() override { calls.push_back("ClickPlay"); }
    bool ShowScreenEnd(bool, bool success) override {
        calls.push_back(success ? "ShowScreenEnd success" : "ShowScreenEnd fail");
        return true;
    }
    void ClickContinue() override { calls.push_back("ClickContinue"); }
    std::vector<std::string> calls;
};

class TestUIManager : public BaseUIManager {
public:
    void OnClickPlay_TitleScreen() override { _game->OnRealGameStarts(); }
    void HideDeathScreen() override { _game->OnNewGame(); }
};

class TestCameraManager : public BaseCameraManager {};

class TestGameManager : public BaseGameManager {
public:
    TestUIManager* ui = nullptr;
    TestCameraManager* camera = nullptr;
    bool playing = true;
    bool running = true;
    int updates = 0;
    int newGames = 0;

    BaseUIManager* GetUIManager() override { return ui; }
    BaseCameraManager* GetCameraManager() override { return camera; }
    engine::Routine ctrn_NewGame() override {
        ++newGames;
        _gameCore->UIManager->ShowStartScreen();
        co_await engine::NextFrame{};
    }
    int GetNbMaxLevel() const override { return 5; }
    void DoUpdate() override { ++updates; }
    void CompletedLevel() override { _gameCore->UIManager->ShowDeathScreen(true); }
    void FailedLevel() override { _gameCore->UIManager->ShowDeathScreen(false); }
    bool IsGameRunning() const override { return running; }
    bool IsPlayerPlaying() const override { return playing; }

    // Contacts reaching the game, with what the base said about acting on them.
    bool OnFinalTriggerEnter(ColliderLink& link, engine::Collider& other) override {
        const bool act = BaseGameManager::OnFinalTriggerEnter(link, other);
        contacts.push_back(std::string("enter ") + (act ? "act" : "ignore"));
        return act;
    }
    bool OnFinalTriggerStay(ColliderLink& link, engine::Collider& other) override {
        const bool act = BaseGameManager::OnFinalTriggerStay(link, other);
        contacts.push_back(std::string("stay ") + (act ? "act" : "ignore"));
        return act;
    }
    std::vector<std::string> contacts;
};

// What the telemetry catalogue hands the real sender, read back as the sender sees it: the event
// type and the facts of its value the tests look at ("end_level win", "current_user_status 5",
// "enter_menu core_end_screen"). The sender's own identification events are kept apart.
class SentEvents : public telemetry::EventInterceptor {
public:
    void Intercept(telemetry::Event::Builder& builder) override {
        std::string type;
        std::string value;
        for (const auto& [name, text] : builder.StringFields()) {
            if (name == "event_type") {
                type = text;
            } else if (name == "value") {
                value = text;
            }
        }
        if (type == "app_ids" || type == "advertising_id") {
            identification.push_back(type);
            return;
        }
        const nlohmann::json facts = value.empty() ? nlohmann::json::object() : nlohmann::json::parse(value);
        std::string summary = type;
        if (facts.contains("max_level_app")) {
            summary += " " + std::to_string(facts["max_level_app"].get<int>());
        }
        if (facts.contains("win")) {
            summary += facts["win"].get<bool>() ? " win" : " loss";
        }
        if (facts.contains("menu_name")) {
            summary += " " + facts["menu_name"].get<std::string>();
        }
        sent.push_back(summary);
    }
    std::vector<std::string> sent;           // catalogue events, in order
    std::vector<std::string> identification; // app_ids, advertising_id
};

// Builds the framework managers and the test game into a scene.
struct TestGame {
    CoreSceneParts parts;
    TestGameManager* specific = nullptr;
    TestHud* hud = nullptr;
    SentEvents telemetry; // outlives the scene's sender (the fixture resets the world first)

    void Build(engine::Scene& scene) {
        parts = BuildCoreManagers(scene);
        // The event catalogue's sender, as a scene would carry it; the catalogue takes it at Awake.
        auto& sender = parts.core->_eventManager->GetGameObject().AddComponent<telemetry::GameEventSender>();
        sender.AddInterceptor(&telemetry);
        engine::GameObject& game = scene.CreateGameObject("TestGame");
        specific = &game.AddComponent<TestGameManager>();
        specific->ui = &game.AddComponent<TestUIManager>();
        engine::GameObject& cameraObject = scene.CreateGameObject("Camera");
        auto& camera = cameraObject.AddComponent<engine::Camera>();
        specific->camera = &cameraObject.AddComponent<TestCameraManager>();
        specific->camera->CamCurrent = &camera;
        hud = &game.AddComponent<TestHud>();
        parts.ConnectGame(*specific, *hud);
    }
    CoreGameManager& Core() const { return *parts.core; }
    EventManagerBehavior& Events() const { return *parts.core->_eventManager; }
    std::vector<std::string>& Sent() { return telemetry.sent; }
};

class GameCycleFixture : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(::testing::TempDir()) /
              ("shell_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        ASSERT_TRUE(engine::KeyValueStore::Main().Open(StorePath()));
        engine::SceneManager::Register(1, {"Game", {[this](engine::Scene& s) { game.Build(s); }}});
    }
    void TearDown() override {
        test::EngineFixture::TearDown();
        if (Options* options = Options::Instance()) {
            engine::Destroy(options->GetGameObject());
        }
        engine::Runtime::Instance().ResetWorld();
        engine::KeyValueStore::Main().Close();
        std::filesystem::remove_all(dir);
    }
    std::string StorePath() const { return (dir / "store.db").string(); }

    // Loads the game scene at once (no loading scene) and runs the start-up to its end.
    void StartGame() {
        engine::SceneManager::LoadSceneNow(1, engine::LoadSceneMode::Additive);
        ASSERT_TRUE(driver.RunUntil([this] { return game.Core().HasGameLoaded(); }, 120));
    }
    // Presses play on the start screen, as the HUD's button does.
    void ClickPlay() { game.Core().UIManager->OnClickPlay_TitleScreen(); }

    std::filesystem::path dir;
    TestGame game;
};

} // namespace shelltest

/*
 * Loads scene 0 through the scene manager and checks the loading screen: its texts, background,
 * spinner, canvas order, fade, and what it shows when its content file is refused. The fixture
 * registers a builder that stores the new SceneLoader in `loader`, so a test has to load scene 0
 * before it reads texts or components. The pointer goes stale once the "Loader" scene unloads.
 * Content folder and system language are shared state, so tests that change them put them back.
 */
#include "GameCycleFixture.h"

#include "core/ContentPath.h"
#include "core/SceneLoader.h"

#include "engine/object/Scene.h"
#include "engine/ui/UiElements.h"

#include <cmath>
#include <fstream>

using namespace shelltest;

namespace {

class LoadingScreen : public GameCycleFixture {
protected:
    void SetUp() override {
        GameCycleFixture::SetUp();
        // The lambda captures `this`, so this registration may only be used to load scene 0 while
        // the fixture is alive. Each load points `loader` at the newest screen.
        engine::SceneManager::Register(
            0, {"Loader", {[this](engine::Scene& s) { loader = &BuildLoaderScene(s); }}});
    }
    void TearDown() override {
        // Repeated here because a failed ASSERT leaves a test before its own restoring line.
        SetContentDir(savedContentDir);
        GameCycleFixture::TearDown();
    }
    // The texts of the loading screen, in building order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        std::vector<engine::Text*> found;
        loader->GetGameObject().GetComponentsInChildren<engine::Text>(found);
        for (engine::Text* text : found) {
            texts.push_back(text->text);
        }
        return texts;
    }
    SceneLoader* loader = nullptr;
    // Read when the fixture is constructed, before a test can redirect the content folder.
    std::string savedContentDir = ContentDir();
};

TEST_F(LoadingScreen, CoversTheScreenAboveTheGameAndSaysWhatItsContentSays) {
    // The expected texts come from the content file itself, so rewording it does not break the
    // test. Only the order, title before caption, is fixed here.
    std::ifstream file(ContentPath("loading.json"));
    const nlohmann::json authored = nlohmann::json::parse(file);
    engine::SceneManager::LoadSceneNow(0, engine::LoadSceneMode::Single);
    EXPECT_EQ(Texts(), (std::vector<std::string>{authored["title"], authored["caption"]}));

    auto* background = loader->GetGameObject()
                           .GetTransform()
                           .GetChild(0)
                           .GetGameObject()
                           .GetComponent<engine::RectTransform>();
    ASSERT_NE(background, nullptr);
    // Anchors from (0,0) to (1,1) tie the background to its parent's corners, whatever the screen
    // size.
    EXPECT_EQ(background->anchorMin, engine::Vector2(0.f));
    EXPECT_EQ(background->anchorMax, engine::Vector2(1.f));
    EXPECT_EQ(loader->imgLoadingRotate->sprite.name, "Spinner");

    // Once the game scene is there, the loading canvas still sorts above every canvas it has.
    ASSERT_TRUE(driver.RunUntil([] { return engine::SceneManager::GetSceneByName("Game") != nullptr; }, 60));
    const int loadingOrder = loader->GetGameObject().GetComponent<engine::Canvas>()->sortingOrder;
    // Counts the canvases compared; with none found, the loop would pass without having checked
    // anything.
    int seen = 0;
    for (engine::GameObject* root : engine::SceneManager::GetSceneByName("Game")->RootObjects()) {
        std::vector<engine::Canvas*> canvases;
        root->GetComponentsInChildren<engine::Canvas>(canvases, true);
        for (engine::Canvas* canvas : canvases) {
            EXPECT_LT(canvas->sortingOrder, loadingOrder) << canvas->GetGameObject().Name();
            ++seen;
        }
    }
    EXPECT_GT(seen, 0) << "the game scene should have canvases (the framework's UI effects)";
}

TEST_F(LoadingScreen, TheIconTurnsWhileLoadingAndTheScreenIsGoneAfterTheFade) {
    engine::SceneManager::LoadSceneNow(0, engine::LoadSceneMode::Single);
    engine::Transform& icon = loader->imgLoadingRotate->GetTransform();
    StepFrames(4);
    const float turned = icon.LocalEulerAngles().z;
    // 4 degrees per second of game time, about its own forward axis.
    EXPECT_GT(std::fabs(turned), 0.f);
    // Four frames of 1/60 s at 4 degrees per second give at most about 0.267 degrees. The sign is
    // left open, so either turning direction passes.
    EXPECT_LE(std::fabs(turned), 4.f * 4.f / 60.f + 1e-3f);
    EXPECT_NEAR(icon.LocalEulerAngles().x, 0.f, 1e-3f);
    ASSERT_TRUE(
        driver.RunUntil([] { return engine::SceneManager::GetSceneByName("Loader") == nullptr; }, 200));
    EXPECT_TRUE(game.Core().HasGameLoaded());
}

TEST_F(LoadingScreen, RefusedContentIsLoggedAndTheScreenStillShows) {
    const std::filesystem::path bad = dir / "content";
    std::filesystem::create_directories(bad);
    // The title is valid and only "subtitle" is unknown. A loader that applied fields while
    // reading would already show "X".
    std::ofstream(bad / "loading.json") << R"({"title": "X", "subtitle": "Y"})";
    SetContentDir(bad.string() + "/");
    engine::ScopedLogCapture log;
    engine::SceneManager::LoadSceneNow(0, engine::LoadSceneMode::Single);
    // The scene is built inside LoadSceneNow, so the file has been read by now and the folder can
    // go back before the frames run on.
    SetContentDir(savedContentDir);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[SceneLoader] " + (bad / "loading.json").string() + ": subtitle: unknown field"),
              1);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0], "X") << "a refused file is not half read";
    EXPECT_FALSE(texts[0].empty());
    ASSERT_TRUE(
        driver.RunUntil([] { return engine::SceneManager::GetSceneByName("Loader") == nullptr; }, 200));
}

// The caption follows the device's language where the file has it, else it stays the English one;
// a language the game does not know is refused.
TEST_F(LoadingScreen, TheCaptionIsInTheDevicesLanguage) {
    const std::filesystem::path folder = dir / "content";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "loading.json")
        << R"({"title": "T", "caption": "Loading", "captionByLanguage": {"French": "Chargement"}})";
    SetContentDir(folder.string() + "/");
    struct Case {
        const char* language;
        const char* caption;
    };
    // French has an entry in captionByLanguage and gets "Chargement"; German has none and English
    // needs none, so both get the plain caption. The language is set before the load because the
    // caption is chosen while the scene is built.
    for (const Case& c : {Case{"fr", "Chargement"}, Case{"de", "Loading"}, Case{"en", "Loading"}}) {
        engine::Application::SetSystemLanguage(c.language);
        engine::SceneManager::LoadSceneNow(0, engine::LoadSceneMode::Single);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"T", c.caption})) << c.language;
    }
    // The language is still "en" from the last case, so the unknown name is refused even though
    // this device would not have used that entry.
    std::ofstream(folder / "loading.json", std::ios::trunc)
        << R"({"title": "T", "caption": "Loading", "captionByLanguage": {"Klingon": "X"}})";
    engine::ScopedLogCapture log;
    engine::SceneManager::LoadSceneNow(0, engine::LoadSceneMode::Single);
    engine::Application::SetSystemLanguage("en");
    SetContentDir(savedContentDir);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "captionByLanguage.Klingon: is not the name of a language"), 1);
}

} // namespace

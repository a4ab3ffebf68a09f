// The game's screens in a real window (under Xvfb), played as a person would, with pointer events at
// the centres of the buttons' screen rectangles: the start screen, play, the touch that starts the
// race, the switch buttons (the current form selected), the end screen's panels, continue to the next
// level, the first level's tutorial screen, the settings screen that pauses the game and whose
// sound toggle changes the stored effects volume, and the safe area of a phone with a notch. Each
// screen is photographed and the picture checked where the buttons and panels must be.
#include "RacegameExecutable.h"
#include "Display.h"
#include "game/manager/RaceFixture.h"

#include "game/manager/HudBindings.h"
#include "game/manager/HudBuilder.h"

#include "core/TutorialManager.h"
#include "core/data/SaveManager.h"
#include "core/tools/AdminScreenManager.h"
#include "core/tools/FakeAdManager.h"
#include "core/ui/StatWidgets.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/UiLayout.h"
#include "engine/runtime/WindowDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace racetest {
namespace {

using engine::Color;
using engine::Vector2;

using test::HasDisplay;

class ScreensTest : public RaceFixture {
protected:
    void SetUp() override {
        if (!HasDisplay()) {
            GTEST_SKIP() << "no DISPLAY: the screens' tests run under xvfb-run";
        }
        RaceFixture::SetUp();
        engine::WindowOptions windowOptions;
        windowOptions.openAudio = false;
        windowOptions.vsync = false;
        windowOptions.fixedFrameTime = 1.f / 60.f;
        windowOptions.ignoreDevicePointer = true; // the pointer is scripted
        ASSERT_TRUE(window.Open(windowOptions));
    }
    void TearDown() override {
        if (!HasDisplay()) {
            return;
        }
        engine::Runtime::Instance().ResetWorld();
        window.Close();
        engine::Screen::ResetSafeArea();
        RaceFixture::TearDown();
        engine::Platform::Uninstall();
        engine::Camera::SetScreenSize(1080, 1920);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window.Frame());
        }
    }
    bool FramesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            if (!window.Frame()) {
                return false;
            }
        }
        return done();
    }

    // The game scene built and started in the window; the first race waits on its start screen,
    // shown whole.
    void Launch(int level) {
        options.startAtLevel = level;
        options.seed = 5;
        options.firstLevelTutorialScreen = true;
        engine::SceneManager::Register(
            1, {"Game", {[this](engine::Scene& s) { BuildGameScene(s, options, race); }}});
        engine::SceneManager::LoadSceneNow(1, engine::LoadSceneMode::Additive);
        ASSERT_TRUE(race.contentComplete);
        ASSERT_TRUE(FramesUntil([] { return CoreGameManager::Instance()->HasGameLoaded(); }, 600));
        ASSERT_TRUE(FramesUntil([this] { return Animations().PlayShown() >= 1.f; }, 120));
    }

    HudScreenAnimations& Animations() {
        return *race.hud->CanvasObject->GetGameObject().GetComponent<HudScreenAnimations>();
    }

    static Vector2 CentreOf(const engine::GameObject& o) {
        return engine::RectTransformUtility::ScreenRect(*o.GetComponent<engine::RectTransform>()).Center();
    }
    // A point of an element: `offset` in canvas units from its centre.
    Vector2 PointOf(const engine::GameObject& o, Vector2 offset) const {
        const float scale = engine::RectTransformUtility::CanvasScale(
            *race.hud->CanvasObject->GetGameObject().GetComponent<engine::Canvas>());
        return CentreOf(o) + offset * scale;
    }

    // The pointer goes down and up at a screen point, a frame apart.
    void ClickAt(Vector2 p) {
        engine::Input::InjectPointerMove(p.x, p.y);
        engine::Input::InjectPointerDown(p.x, p.y);
        Frames(1);
        engine::Input::InjectPointerUp(p.x, p.y);
        Frames(1);
    }
    void ClickOn(const engine::Button& button) { ClickAt(CentreOf(button.GetGameObject())); }

    // A picture of the window now, kept in the test's temporary folder.
    std::shared_ptr<engine::Texture> Shot(const std::string& name) {
        const std::string path = ::testing::TempDir() + "screens_" + name + ".png";
        if (!engine::RenderSystem::Instance().Screenshot(path)) {
            return nullptr;
        }
        std::printf("screenshot: %s\n", path.c_str());
        return engine::Texture::Load(path);
    }
    static Color At(const engine::Texture& shot, Vector2 p) {
        return shot.GetPixel(static_cast<int>(p.x), shot.Height() - 1 - static_cast<int>(p.y));
    }

    // The game put away as a quit would (the world gone, the store closed), so that another process
    // may use the store.
    void Quit() {
        engine::Runtime::Instance().ResetWorld();
        if (Options* kept = Options::Instance()) {
            engine::Destroy(kept->GetGameObject());
        }
        engine::Runtime::Instance().ResetWorld();
        engine::KeyValueStore::Main().Close();
        engine::SceneManager::ClearRegistry();
        engine::SceneManager::Register(0, {"Test", {}});
        engine::SceneManager::LoadSceneNow(0);
        race = RaceScene{};
    }

    engine::Button& SwitchButton(CharacterType form) const {
        return *race.switchButtons[static_cast<size_t>(form)];
    }

    engine::WindowDriver window;
};

// Colour tests loose enough for blending over the scene and the font's edges.
bool Greenish(const Color& c) {
    return c.g > c.r + 0.3f && c.g > c.b + 0.2f;
}
bool Bluish(const Color& c) {
    return c.b > c.r + 0.35f && c.b > c.g + 0.1f;
}
bool Yellowish(const Color& c) {
    return c.r > 0.75f && c.g > 0.7f && c.b < 0.55f;
}
bool Grey(const Color& c) {
    return std::abs(c.r - c.g) < 0.08f && std::abs(c.g - c.b) < 0.12f && c.r > 0.25f && c.r < 0.65f;
}
bool DarkBlue(const Color& c) {
    return c.b > c.r + 0.1f && c.r < 0.3f && c.g < 0.35f;
}
bool CloseTo(const Color& c, const Color& want, float tolerance) {
    return std::abs(c.r - want.r) < tolerance && std::abs(c.g - want.g) < tolerance &&
           std::abs(c.b - want.b) < tolerance;
}
std::string Describe(const Color& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

TEST_F(ScreensTest, APlayerWinsALevelWithTheMouseAndContinuesToTheNext) {
    Launch(2);
    // The start screen: the title on its band and the green play button.
    auto start = Shot("start");
    ASSERT_NE(start, nullptr);
    const engine::GameObject& play = race.playButton->GetGameObject();
    const Color playTile = At(*start, PointOf(play, {0.f, 70.f}));
    EXPECT_TRUE(Greenish(playTile)) << Describe(playTile);
    const engine::GameObject& band = race.hud->StartObjectSpawned->GetTransform().GetChild(0).GetGameObject();
    EXPECT_TRUE(DarkBlue(At(*start, PointOf(band, {-420.f, -140.f})))) << "the title's band";
    EXPECT_FALSE(Core().IsGameRunning());
    const auto* levelLabel = race.hud->StartObjectSpawned->GetComponent<HudLevelLabel>();
    ASSERT_NE(levelLabel, nullptr);
    EXPECT_EQ(levelLabel->text->text, "LEVEL 2");

    // Play: the start screen goes after its animation, the header comes down.
    ClickOn(*race.playButton);
    ASSERT_TRUE(FramesUntil([this] { return !race.hud->StartObjectSpawned->ActiveSelf(); }, 60));
    ASSERT_TRUE(FramesUntil([this] { return Animations().HeaderShown() >= 1.f; }, 60));
    EXPECT_FALSE(Game().hasTouchScreen);
    EXPECT_EQ(race.ui->switchButtonGroup->alpha, 0.f);
    // The race waits for its touch and says so.
    engine::Transform* prompt = race.hud->CanvasObject->Find("SafeArea/TapPrompt");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(FramesUntil(
        [prompt] { return prompt->GetGameObject().GetComponent<engine::CanvasGroup>()->alpha >= 1.f; }, 60));
    auto waiting = Shot("tap_to_start");
    ASSERT_NE(waiting, nullptr);
    const Color promptText = At(*waiting, PointOf(prompt->GetGameObject(), {0.f, 0.f}));
    EXPECT_FALSE(Bluish(promptText)) << "the prompt's band over the sky: " << Describe(promptText);

    // A click on the gear opens the settings and is not the touch that starts the race; closing
    // them neither; a click in the middle is.
    const Vector2 gear = CentreOf(race.settingsButton->GetGameObject());
    engine::Input::InjectPointerMove(gear.x, gear.y);
    Frames(1);
    EXPECT_FALSE(Core().InputManager->IsInPlayableArea()) << "a button is not the playable area";
    ClickOn(*race.settingsButton);
    EXPECT_TRUE(race.hud->SettingsScreen->ActiveSelf());
    ClickOn(*race.closeSettingsButton);
    EXPECT_FALSE(race.hud->SettingsScreen->ActiveSelf());
    EXPECT_FALSE(Game().hasTouchScreen);
    ClickAt({static_cast<float>(window.DrawableWidth()) * 0.5f,
             static_cast<float>(window.DrawableHeight()) * 0.5f});
    ASSERT_TRUE(Game().hasTouchScreen);
    EXPECT_EQ(race.ui->switchButtonGroup->alpha, 1.f);
    Frames(20);
    EXPECT_EQ(prompt->GetGameObject().GetComponent<engine::CanvasGroup>()->alpha, 0.f)
        << "gone with the touch";

    // The level's forms show; the racer's form is selected and cannot be pressed.
    const CharacterType current = race.player->currentCharacterType;
    engine::Button* other = nullptr;
    for (engine::Button* b : race.switchButtons) {
        if (b != nullptr && b->GetGameObject().ActiveSelf() && b != &SwitchButton(current)) {
            other = b;
        }
    }
    ASSERT_NE(other, nullptr) << "level 2 offers a second form";
    auto racing = Shot("race");
    ASSERT_NE(racing, nullptr);
    // The current form's button is selected, not greyed: its tile in its colour inside a bright
    // rim, a little larger; the other's tile as bright, in its dark rim.
    const Color selectedTile = At(*racing, PointOf(SwitchButton(current).GetGameObject(), {-40.f, 0.f}));
    EXPECT_FALSE(Grey(selectedTile)) << Describe(selectedTile);
    const Color selectedRim = At(*racing, PointOf(SwitchButton(current).GetGameObject(), {-72.f, 0.f}));
    EXPECT_TRUE(Yellowish(selectedRim)) << Describe(selectedRim);
    const Color live = At(*racing, PointOf(other->GetGameObject(), {-40.f, 0.f}));
    EXPECT_FALSE(Grey(live)) << Describe(live);
    const Color liveRim = At(*racing, PointOf(other->GetGameObject(), {-64.f, 0.f}));
    EXPECT_FALSE(Yellowish(liveRim)) << Describe(liveRim);
    const Color header = At(*racing, PointOf(*race.hud->HeaderBG, {-200.f, 80.f}));
    EXPECT_TRUE(DarkBlue(header)) << Describe(header);

    // Pressing the other form switches to it; its button is the selected one now.
    int otherForm = -1;
    for (size_t i = 0; i < race.switchButtons.size(); ++i) {
        otherForm = race.switchButtons[i] == other ? static_cast<int>(i) : otherForm;
    }
    ClickOn(*other);
    Frames(2);
    EXPECT_EQ(static_cast<int>(race.player->currentCharacterType), otherForm);
    EXPECT_FALSE(other->interactable);
    EXPECT_TRUE(SwitchButton(current).interactable);
    auto switched = Shot("switched");
    ASSERT_NE(switched, nullptr);
    const Color pressed = At(*switched, PointOf(other->GetGameObject(), {-72.f, 0.f}));
    EXPECT_TRUE(Yellowish(pressed)) << Describe(pressed);
    EXPECT_FALSE(Yellowish(At(*switched, PointOf(SwitchButton(current).GetGameObject(), {-64.f, 0.f}))));

    // The finish: the end screen with the success panel and the continue button over a dimmed
    // race (not a white picture).
    Place(*race.player, FinishX() - 2.f);
    ASSERT_TRUE(FramesUntil([this] { return IsEndScreenShown(); }, 600));
    ASSERT_TRUE(FramesUntil([this] { return Animations().EndShown() >= 1.f; }, 60));
    engine::Transform& end = race.hud->EndObjectSpawned->GetTransform();
    EXPECT_FALSE(end.GetChild(1).GetGameObject().ActiveSelf());
    EXPECT_TRUE(end.GetChild(2).GetGameObject().ActiveSelf());
    auto won = Shot("end_success");
    ASSERT_NE(won, nullptr);
    const Color card = At(*won, PointOf(end.GetChild(2).GetGameObject(), {-380.f, 0.f}));
    EXPECT_TRUE(DarkBlue(card)) << Describe(card);
    const Color next = At(*won, PointOf(race.continueButton->GetGameObject(), {0.f, 70.f}));
    EXPECT_TRUE(Bluish(next)) << Describe(next);
    const Color corner = At(*won, {4.f, 4.f});
    EXPECT_LT(corner.r + corner.g + corner.b, 2.4f) << "the race behind is dimmed: " << Describe(corner);

    ClickOn(*race.continueButton);
    ASSERT_TRUE(FramesUntil([this] { return !race.hud->EndObjectSpawned->ActiveSelf(); }, 60));
    ASSERT_TRUE(FramesUntil([this] { return Animations().PlayShown() >= 1.f; }, 60));
    EXPECT_EQ(RealLevel(), 3);
    EXPECT_TRUE(FrameworkUI().IsShowingStartScreen());
    EXPECT_EQ(levelLabel->text->text, "LEVEL 3");
}

TEST_F(ScreensTest, ALostRaceShowsTheFailurePanelAndReplaysTheLevel) {
    Launch(2);
    ClickOn(*race.playButton);
    Frames(30);
    ClickAt({static_cast<float>(window.DrawableWidth()) * 0.5f,
             static_cast<float>(window.DrawableHeight()) * 0.5f});
    ASSERT_TRUE(Game().hasTouchScreen);
    Place(*race.rival, FinishX() - 1.f);
    ASSERT_TRUE(FramesUntil([this] { return Finish().RivalHasReachEnd(); }, 60));
    Place(*race.player, FinishX() - 2.f); // the race ends when the player arrives too
    ASSERT_TRUE(FramesUntil([this] { return IsEndScreenShown(); }, 600));
    ASSERT_TRUE(FramesUntil([this] { return Animations().EndShown() >= 1.f; }, 60));
    engine::Transform& end = race.hud->EndObjectSpawned->GetTransform();
    EXPECT_TRUE(end.GetChild(1).GetGameObject().ActiveSelf());
    EXPECT_FALSE(end.GetChild(2).GetGameObject().ActiveSelf());
    auto lost = Shot("end_failure");
    ASSERT_NE(lost, nullptr);
    // The failure panel's icon, in its red (whatever its shape, a good part of its box).
    const engine::GameObject& icon = end.GetChild(1).GetChild(1).GetGameObject();
    const engine::Rect box =
        engine::RectTransformUtility::ScreenRect(*icon.GetComponent<engine::RectTransform>());
    int red = 0;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const Color c = At(*lost, {box.x + box.width * (static_cast<float>(i) + 0.5f) / 10.f,
                                       box.y + box.height * (static_cast<float>(j) + 0.5f) / 10.f});
            red += CloseTo(c, HudColors::kFailure, 0.2f) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 15) << "of 100 points of the icon";

    ClickOn(*race.continueButton);
    ASSERT_TRUE(FramesUntil([this] { return FrameworkUI().IsShowingStartScreen(); }, 60));
    EXPECT_EQ(RealLevel(), 2);
}

TEST_F(ScreensTest, SettingsPauseTheGameAndTheSoundToggleChangesTheStoredVolume) {
    Launch(2);
    ClickOn(*race.playButton);
    Frames(30);
    ClickAt({static_cast<float>(window.DrawableWidth()) * 0.5f,
             static_cast<float>(window.DrawableHeight()) * 0.5f});
    ASSERT_TRUE(Game().hasTouchScreen);
    Frames(10);

    ClickOn(*race.settingsButton);
    ASSERT_TRUE(race.hud->SettingsScreen->ActiveSelf());
    EXPECT_TRUE(Core().IsPaused());
    EXPECT_FALSE(Core().IsGameRunning());
    const float x = race.player->GetTransform().Position().x;
    Frames(30); // the screen fades in on real time while the race stands still
    EXPECT_FLOAT_EQ(race.player->GetTransform().Position().x, x);
    auto settings = Shot("settings");
    ASSERT_NE(settings, nullptr);
    const engine::GameObject& windowCard = race.hud->SettingsWindow->GetGameObject();
    const Color card = At(*settings, PointOf(windowCard, {-330.f, 0.f}));
    EXPECT_TRUE(DarkBlue(card)) << Describe(card);
    const Color sound = At(*settings, PointOf(race.soundButton->GetGameObject(), {-80.f, 0.f}));
    EXPECT_TRUE(Bluish(sound)) << Describe(sound);
    const Color close = At(*settings, PointOf(race.closeSettingsButton->GetGameObject(), {0.f, 55.f}));
    EXPECT_GT(close.r, close.g + 0.4f) << Describe(close);

    // The toggle: off, then on again; the store has each value at once.
    ASSERT_TRUE(race.hud->IsSoundOn());
    ClickOn(*race.soundButton);
    EXPECT_FALSE(race.hud->IsSoundOn());
    EXPECT_EQ(race.hud->SoundIcon->sprite, race.hud->SoundOff);
    EXPECT_FLOAT_EQ(engine::KeyValueStore::Main().GetFloat(SaveManager::keySaveVolumeSFX, -1.f), 0.f);
    ClickOn(*race.soundButton);
    EXPECT_TRUE(race.hud->IsSoundOn());
    EXPECT_FLOAT_EQ(engine::KeyValueStore::Main().GetFloat(SaveManager::keySaveVolumeSFX, -1.f), 1.f);
    ClickOn(*race.soundButton);

    ClickOn(*race.closeSettingsButton);
    EXPECT_FALSE(race.hud->SettingsScreen->ActiveSelf());
    EXPECT_FALSE(Core().IsPaused());
    Frames(10);
    EXPECT_GT(race.player->GetTransform().Position().x, x);
    EXPECT_FLOAT_EQ(engine::KeyValueStore::Main().GetFloat(SaveManager::keySaveVolumeSFX, -1.f), 0.f);
}

TEST_F(ScreensTest, TheFirstLevelShowsItsTutorialScreenUntilItsButtonIsPressed) {
    Launch(1);
    ClickOn(*race.playButton);
    ASSERT_TRUE(FramesUntil([this] { return Animations().TutoShown() >= 1.f; }, 60));
    EXPECT_EQ(race.hud->CanvasObject->GetGameObject().GetComponent<engine::Animator>()->GetInteger(
                  CanvasManager::kShowTutoID),
              static_cast<int>(CanvasManager::TutoType::Tap));
    auto tuto = Shot("tutorial");
    ASSERT_NE(tuto, nullptr);
    const Color ok = At(*tuto, PointOf(race.tutoButton->GetGameObject(), {0.f, 55.f}));
    EXPECT_TRUE(Greenish(ok)) << Describe(ok);
    // The tutorial entry's picture (a green button under a finger), loaded for the screen.
    InfoTutorial* entry = Core().TutoManager->TutorialFor(HudTutoPicture::kTutorialKey);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->assetPopup.IsLoaded());
    const engine::Rect box = engine::RectTransformUtility::ScreenRect(
        *race.tutoPicture->GetGameObject().GetComponent<engine::RectTransform>());
    int green = 0;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            green += Greenish(At(*tuto, {box.x + box.width * (static_cast<float>(i) + 0.5f) / 10.f,
                                         box.y + box.height * (static_cast<float>(j) + 0.5f) / 10.f}))
                         ? 1
                         : 0;
        }
    }
    EXPECT_GT(green, 8) << "of 100 points of the picture";

    // The screen holds the race back: a touch in the middle does not start it.
    const Vector2 middle{static_cast<float>(window.DrawableWidth()) * 0.5f,
                         static_cast<float>(window.DrawableHeight()) * 0.5f};
    ClickAt(middle + Vector2(0.f, 300.f));
    EXPECT_FALSE(Game().hasTouchScreen);

    ClickOn(*race.tutoButton);
    ASSERT_TRUE(FramesUntil([this] { return !race.hud->TutoObjectSpawned->ActiveSelf(); }, 60));
    EXPECT_FALSE(entry->assetPopup.IsLoaded()) << "the picture is in memory only while shown";
    ClickAt(middle);
    EXPECT_TRUE(Game().hasTouchScreen);
}

TEST_F(ScreensTest, TheFirstLevelsFreezeShowsItsPanelAndTheHandOverThePulsingButton) {
    Launch(1);
    ClickOn(*race.playButton);
    ASSERT_TRUE(FramesUntil([this] { return race.tutoButton->IsInteractableInHierarchy(); }, 60));
    ClickOn(*race.tutoButton);
    ASSERT_TRUE(FramesUntil([this] { return !race.hud->TutoObjectSpawned->ActiveSelf(); }, 60));
    ClickAt({static_cast<float>(window.DrawableWidth()) * 0.5f,
             static_cast<float>(window.DrawableHeight()) * 0.5f});
    ASSERT_TRUE(Game().hasTouchScreen);
    engine::GameObject& hand = race.ui->tutoHand->GetGameObject();
    ASSERT_TRUE(FramesUntil([&] { return hand.ActiveSelf(); }, 1800)) << "the tutorial zone is reached";
    Frames(40); // the freeze has set in; the panel and the hand move on real time

    EXPECT_FLOAT_EQ(race.ui->tutoLevelGroup->alpha, 1.f) << "the panel is whole while the game is frozen";
    // The pulsing button is the one the hand goes to.
    const engine::Button* pulsing = nullptr;
    for (const engine::Button* b : race.switchButtons) {
        if (b != nullptr && b->GetGameObject().ActiveSelf() && b->GetTransform().LocalScale().x > 1.02f) {
            pulsing = b;
        }
    }
    ASSERT_NE(pulsing, nullptr);
    const engine::Rect button = engine::RectTransformUtility::ScreenRect(
        *pulsing->GetGameObject().GetComponent<engine::RectTransform>());
    const engine::Rect handBox = engine::RectTransformUtility::ScreenRect(
        *hand.GetTransform().GetChild(0).GetGameObject().GetComponent<engine::RectTransform>());
    auto frozen = Shot("tutorial_freeze");
    ASSERT_NE(frozen, nullptr);
    EXPECT_NEAR(handBox.Center().x, button.Center().x, button.width) << "the hand is over the button";
    // The panel's text in its yellow, full strength.
    const engine::Rect panel = engine::RectTransformUtility::ScreenRect(
        *race.ui->tutoLevelGroup->GetGameObject().GetComponent<engine::RectTransform>());
    int yellow = 0;
    for (int i = 0; i < 40; ++i) {
        const Color c =
            At(*frozen, {panel.x + panel.width * (static_cast<float>(i) + 0.5f) / 40.f, panel.Center().y});
        yellow += CloseTo(c, HudColors::kTitle, 0.12f) ? 1 : 0;
    }
    EXPECT_GT(yellow, 3) << "of 40 points across the panel's text";
}

TEST_F(ScreensTest, ANotchedScreenKeepsTheHeaderAndButtonsInItsSafeArea) {
    Launch(2);
    const auto w = static_cast<float>(window.DrawableWidth());
    const auto h = static_cast<float>(window.DrawableHeight());
    const float top = 0.06f * h, bottom = 0.03f * h;
    engine::Screen::SimulateNotch(top, bottom);
    ClickOn(*race.playButton);
    ASSERT_TRUE(FramesUntil([this] { return Animations().HeaderShown() >= 1.f; }, 60));
    EXPECT_EQ(race.hud->LastSafeArea, (ScreenRect{0.f, bottom, w, h - top - bottom}));

    const engine::Rect header =
        engine::RectTransformUtility::ScreenRect(*race.hud->HeaderBG->GetComponent<engine::RectTransform>());
    EXPECT_LE(header.y + header.height, h - top + 0.5f);
    EXPECT_GT(header.y + header.height, h - top - 0.05f * h) << "the header stays at the top";
    ClickAt({w * 0.5f, h * 0.5f});
    ASSERT_TRUE(Game().hasTouchScreen);
    Frames(2);
    for (const engine::Button* b : race.switchButtons) {
        if (b != nullptr && b->GetGameObject().ActiveInHierarchy()) {
            const engine::Rect r = engine::RectTransformUtility::ScreenRect(
                *b->GetGameObject().GetComponent<engine::RectTransform>());
            EXPECT_GE(r.y, bottom - 0.5f);
        }
    }
    auto notched = Shot("notch");
    ASSERT_NE(notched, nullptr);
    // Under the notch the sky shows, just below it the header's panel.
    const Color sky = At(*notched, {w * 0.3f, h - top * 0.5f});
    EXPECT_FALSE(DarkBlue(sky)) << Describe(sky);
    const Color panel = At(*notched, {w * 0.3f, h - top - 0.03f * h});
    EXPECT_TRUE(DarkBlue(panel)) << Describe(panel);
}

using test::Racegame;

TEST_F(ScreensTest, TheLevelCoinsAndSoundSettingComeBackAfterAQuit) {
    ASSERT_TRUE(std::filesystem::exists(Racegame()))
        << Racegame() << " is missing: build the racegame target";
    // This session turns the sound off and quits.
    Launch(1);
    race.hud->ShowSettings();
    Frames(1);
    ClickOn(*race.soundButton);
    ASSERT_FALSE(race.hud->IsSoundOn());
    Quit();

    // Another run of the game wins the first level with the same store.
    const std::string command = Racegame().string() +
                                " --headless --offline --bot terrain --level 1 --seed 3" + " --data-dir " +
                                dir.string() + " > " + (dir / "run.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "run.txt");

    // Back in the window: level 2, the coins of that race and the sound still off.
    ASSERT_TRUE(engine::KeyValueStore::Main().Open((dir / "store.db").string()));
    Launch(0);
    Frames(70); // the counters' count-up
    EXPECT_EQ(RealLevel(), 2);
    EXPECT_EQ(race.hud->LevelBar->GetTransform()
                  .GetChild(1)
                  .GetGameObject()
                  .GetComponentInChildren<engine::Text>(true)
                  ->text,
              "2");
    const float coins = InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency);
    EXPECT_GT(coins, 0.f) << "the won race picked up coins";
    EXPECT_EQ(race.hud->Coins->GetTransform().GetChild(1).GetGameObject().GetComponent<engine::Text>()->text,
              std::to_string(static_cast<int>(coins)));
    EXPECT_FALSE(race.hud->IsSoundOn());
    EXPECT_EQ(race.hud->SoundIcon->sprite, race.hud->SoundOff);
}

// The admin screen in the window: the floating button opens it, each tab button shows its tab in
// the selected colour; a picture of every tab is kept.
TEST_F(ScreensTest, AdminScreenOpensFromItsButtonAndShowsEachTab) {
    Launch(1);
    AdminScreenManager& admin = *FrameworkUI().AdminPanel;
    ClickAt(admin._popupManager->ScreenPosition());
    ASSERT_TRUE(admin.IsPanelOpen);
    Frames(2);
    engine::Image* buttons[] = {admin._infoButton, admin._logButton, admin._customButton, admin._tweakableButton,
                                admin._gameStatsButton};
    const char* names[] = {"admin_info", "admin_logs", "admin_custom", "admin_tweakables", "admin_stats"};
    for (int tab = 0; tab < 5; ++tab) {
        const Vector2 at = CentreOf(buttons[tab]->GetGameObject());
        ClickAt(at + Vector2{0.f, 20.f}); // off the caption
        EXPECT_EQ(static_cast<int>(admin._currentTab), tab);
        Frames(1);
        const auto shot = Shot(names[tab]);
        ASSERT_NE(shot, nullptr);
        const Color c = At(*shot, at + Vector2{0.f, 20.f});
        EXPECT_NEAR(c.b, admin._selectedTabColor.b, 0.06f) << names[tab];
        EXPECT_NEAR(c.r, admin._selectedTabColor.r, 0.06f) << names[tab];
    }
    ClickOn(*race.playButton); // under the window: the press stays on the window
    EXPECT_TRUE(FrameworkUI().IsShowingStartScreen());

    // The statistics menu over the window, from the information tab.
    ClickAt(CentreOf(buttons[0]->GetGameObject()) + Vector2{0.f, 20.f});
    ClickAt(CentreOf(admin._infoTab->GetTransform().Find("StatsMenu")->GetGameObject()));
    ASSERT_TRUE(admin._menuStats->GetGameObject().ActiveInHierarchy());
    Frames(1);
    ASSERT_NE(Shot("admin_stats_menu"), nullptr);
    ClickAt(CentreOf(admin._menuStats->GetTransform().Find("Close")->GetGameObject()));
    EXPECT_FALSE(admin._menuStats->GetGameObject().ActiveSelf());

    // The game tab's simulated ad plays full-screen, then offers its close button.
    ClickAt(CentreOf(buttons[2]->GetGameObject()) + Vector2{0.f, 20.f});
    engine::Transform* adButton = admin._customTab->GetTransform().Find("Show an ad");
    ASSERT_NE(adButton, nullptr);
    ClickAt(CentreOf(adButton->GetGameObject()));
    FakeAdManager* ads = FakeAdManager::Instance();
    ASSERT_TRUE(ads != nullptr && ads->IsWatching());
    Frames(60);
    const auto playing = Shot("ad_playing");
    ASSERT_NE(playing, nullptr);
    ASSERT_TRUE(FramesUntil([ads] { return ads->fakeAdInstance->IsCloseOffered(); }, 600));
    Frames(2);
    ASSERT_NE(Shot("ad_close"), nullptr);
    ClickOn(*ads->fakeAdInstance->closeButton);
    EXPECT_FALSE(ads->IsWatching());
}

} // namespace
} // namespace racetest

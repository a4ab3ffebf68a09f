// The race HUD in the game scene: counters, the canvas animator's screen parameters through a race,
// HUDs without start or end screen, the sound toggle, the safe area, and the race widgets.
#include "RaceFixture.h"

#include "game/manager/HudBindings.h"
#include "game/manager/HudBuilder.h"
#include "game/manager/RaceSceneObjects.h"
#include "game/view/RaceCamera.h"
#include "game/view/RaceLook.h"

#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/SoundManager.h"

#include "engine/audio/AudioMixer.h"

#include "engine/base/Time.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/render/Camera.h"
#include "engine/render/UiLayout.h"
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

namespace racetest {
namespace {

using engine::GameObject;

// Plays the whole game in simulated frames and checks what the race HUD shows. A test starts a
// game, acts on it through HUD setters, button clicks, injected pointer events or moved racers,
// steps some frames, then reads back texts, fills, animator parameters or cameras. Sixty frames
// make one second, so frame counts stand for durations. The tests reach the scene through the
// fixture's `race` handles once StartGame has run; an option or saved value that the start must
// see is set before it. The accessors find texts by child position, so reordering the HUD's
// children breaks them.
class HudTest : public RaceFixture {
protected:
    engine::Text& LevelBarText(int child) {
        return *race.hud->LevelBar->GetTransform()
                    .GetChild(child)
                    .GetGameObject()
                    .GetComponentInChildren<engine::Text>(true);
    }
    engine::Text& ScoreText() { return *race.hud->ScoreObject()->GetComponent<engine::Text>(); }
    engine::Text& CoinText() {
        return *race.hud->Coins->GetTransform().GetChild(1).GetGameObject().GetComponent<engine::Text>();
    }
    engine::Animator& CanvasAnimator() {
        return *race.hud->CanvasObject->GetGameObject().GetComponent<engine::Animator>();
    }
};

TEST_F(HudTest, CountersCountUpOverOneSecondWithAPop) {
    StartGame();
    // Seventy frames outlast a one-second count; a count still running from the start would mix
    // with the one measured below.
    StepFrames(70); // the start-up's counters have settled
    ASSERT_EQ(ScoreText().text, "0");
    race.hud->SetScore(100);
    StepFrames(29); // the first step runs at once: 30 frames, 0.5 s
    EXPECT_EQ(ScoreText().text, "50");
    // The expected scale is 1 plus the shake curve's value half-way through, times the pop's size,
    // so a changed curve or constant moves the expectation along with it.
    const float pop =
        1.f + CurveManager::Instance()->curveShakeCam.Evaluate(0.5f) * CanvasManager::kCounterPop;
    EXPECT_NEAR(ScoreText().GetTransform().LocalScale().x, pop, 1e-4f);
    StepFrames(31);
    EXPECT_EQ(ScoreText().text, "100");
    EXPECT_EQ(race.hud->Score(), 100);

    // A second change within the second counts from the value last set, not from the one shown.
    race.hud->SetScore(200);
    StepFrames(10);
    // Ten frames into the count from 100 to 200 the text stands near 117; the new count starts at
    // 200 at once, with no frame stepped in between.
    race.hud->SetScore(300);
    EXPECT_EQ(ScoreText().text, "200");
    StepFrames(60);
    EXPECT_EQ(ScoreText().text, "300");

    // Coins: the icon turns three times over the second (540 degrees half-way).
    engine::Transform& icon = race.hud->Coins->GetTransform().GetChild(0);
    race.hud->SetResources(race.hud->Resources() + 10);
    StepFrames(29);
    // Half of 1080 degrees is 540, which reads back as 540 - 360 = 180.
    EXPECT_NEAR(icon.LocalEulerAngles().y, 180.f, 0.5f);
    StepFrames(31);
    EXPECT_EQ(CoinText().text, std::to_string(race.hud->Resources()));

    // Level: the next-level text follows one above.
    race.hud->SetLevel(7);
    StepFrames(60);
    // Child 1 of the level bar holds the current level and child 3 the next one, so 7 gives "7"
    // and "8".
    EXPECT_EQ(LevelBarText(1).text, "7");
    EXPECT_EQ(LevelBarText(3).text, "8");
}

TEST_F(HudTest, ProgressFillAnimatesOnlyForItsHeaderLayouts) {
    StartGame();
    engine::Image& fill = *race.hud->_progressFill;
    // Starting from an empty fill makes the half-way value plain: 30 of 60 frames towards 1 give
    // 0.5.
    fill.fillAmount = 0.f;
    race.hud->SetProgress(1.f);
    StepFrames(29);
    EXPECT_NEAR(fill.fillAmount, 0.5f, 1e-3f);
    race.hud->SetProgress(0.f); // restarts from the fill shown
    StepFrames(60);
    EXPECT_NEAR(fill.fillAmount, 0.f, 1e-5f);

    // With this header layout the fill stays at the 0 it reached above, while Progress() still
    // returns the value set: storing the progress and drawing it are separate.
    race.hud->LevelBarType = 1;
    race.hud->SetProgress(0.75f);
    StepFrames(60);
    EXPECT_NEAR(fill.fillAmount, 0.f, 1e-5f);
    EXPECT_FLOAT_EQ(race.hud->Progress(), 0.75f);
}

TEST_F(HudTest, ScreenParametersFollowTheRaceCycle) {
    StartGame();
    engine::Animator& animator = CanvasAnimator();
    EXPECT_TRUE(animator.GetBool("ShowScreenPlay"));
    EXPECT_TRUE(race.hud->StartObjectSpawned->ActiveSelf());
    EXPECT_FALSE(race.hud->TutoObjectSpawned->ActiveSelf()); // hidden at creation

    // Leaving the start screen takes two steps: the animator parameter falls within a frame, but
    // the object stays active until the hide animation is over. Hence the two separate waits.
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(1);
    EXPECT_FALSE(animator.GetBool("ShowScreenPlay"));
    EXPECT_TRUE(animator.GetBool("ShowHeader"));
    EXPECT_FALSE(animator.GetBool("ShowTuto")); // no tutorial screen configured for the race
    StepFrames(30);                             // the hide animation ends
    EXPECT_FALSE(race.hud->StartObjectSpawned->ActiveSelf());

    // The end screen replaces the header in the frame after the loss, and its object is active
    // from then on.
    Core().FailedLevel();
    StepFrames(1);
    EXPECT_TRUE(animator.GetBool("ShowScreenEnd"));
    EXPECT_FALSE(animator.GetBool("ShowHeader"));
    EXPECT_TRUE(race.hud->EndObjectSpawned->ActiveSelf());
    Continue();
    EXPECT_FALSE(animator.GetBool("ShowScreenEnd"));
    EXPECT_TRUE(animator.GetBool("ShowScreenPlay")); // the next race's start screen
}

TEST_F(HudTest, TutorialScreenShowsItsAnimationAndHidesWithTheHeaderBack) {
    StartGame();
    // Set before the click, because leaving the start screen is what shows the tutorial; Tap
    // reaches the animator as ShowTutoID 1.
    race.hud->TypeTuto = CanvasManager::TutoType::Tap;
    ASSERT_TRUE(race.playButton->Click());
    engine::Animator& animator = CanvasAnimator();
    EXPECT_TRUE(animator.GetBool("ShowTuto"));
    EXPECT_EQ(animator.GetInteger("ShowTutoID"), 1);
    StepFrames(1);
    EXPECT_TRUE(race.hud->TutoObjectSpawned->ActiveSelf());
    // Hiding the tutorial acts on the parameters at once, without a frame in between, and must
    // leave the game unpaused.
    race.hud->HideTuto();
    EXPECT_FALSE(animator.GetBool("ShowTuto"));
    EXPECT_TRUE(animator.GetBool("ShowHeader"));
    EXPECT_FALSE(Core().IsPaused());
}

TEST_F(HudTest, WithoutStartAndEndScreensPlayStartsAtOnceAndTheNextRaceFollowsTheEnd) {
    StartGame();
    PlayAndTouch();
    // Removed after the first race has begun, so that race starts in the normal way and just the
    // end and the restart run without screens.
    race.hud->StartObjectSpawned = nullptr;
    race.hud->EndObjectSpawned = nullptr;
    // The count of games is persistent, so the test compares it with its value before the loss:
    // exactly one new game must have begun.
    const float games = InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::NbGames);
    Core().FailedLevel();
    StepFrames(2);
    // No end screen: straight to the next new game, whose start screen is left at once too.
    EXPECT_FALSE(IsEndScreenShown());
    EXPECT_FALSE(FrameworkUI().IsShowingStartScreen());
    EXPECT_FLOAT_EQ(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::NbGames), games + 1.f);
    EXPECT_TRUE(Core().IsGameRunning());
    EXPECT_FALSE(Game().hasTouchScreen); // the race itself still waits for the touch
}

TEST_F(HudTest, SoundToggleFollowsTheSavedVolume) {
    // Stored before the game starts, so that the toggle comes up off and the first click has to
    // switch it on.
    engine::KeyValueStore::Main().SetFloat(SaveManager::keySaveVolumeSFX, 0.f);
    StartGame();
    EXPECT_FALSE(race.hud->IsSoundOn());
    EXPECT_EQ(race.hud->SoundIcon->sprite, race.hud->SoundOff);
    EXPECT_FALSE(race.soundButton->Click()); // on the settings screen, which is closed
    race.hud->ShowSettings();
    StepFrames(1);
    // The same click that failed with the settings closed works one frame after they open, and
    // takes the saved volume from 0 to 1.
    ASSERT_TRUE(race.soundButton->Click());
    EXPECT_TRUE(race.hud->IsSoundOn());
    EXPECT_EQ(race.hud->SoundIcon->sprite, race.hud->SoundOn);
    EXPECT_FLOAT_EQ(Core().SaveManager->VolumeSFX(), 1.f);
    // The sound manager was told: the mixer's effects volume follows the toggle.
    ASSERT_NE(Core().SoundManager->mixerMaster, nullptr);
    float onDb = 0.f, offDb = 0.f;
    ASSERT_TRUE(Core().SoundManager->mixerMaster->GetFloat(SoundManager::kVolumeParameter, onDb));
    // The level is read while the sound is on and again after this click. A drop of more than 20
    // dB is over a factor of ten in amplitude, so a slight dip would not pass.
    ASSERT_TRUE(race.soundButton->Click());
    EXPECT_FLOAT_EQ(Core().SaveManager->VolumeSFX(), 0.f);
    ASSERT_TRUE(Core().SoundManager->mixerMaster->GetFloat(SoundManager::kVolumeParameter, offDb));
    EXPECT_LT(offDb, onDb - 20.f);
    ASSERT_TRUE(race.closeSettingsButton->Click());
    EXPECT_FALSE(race.hud->SettingsScreen->ActiveSelf());
}

TEST_F(HudTest, SafeAreaChangeIsAppliedWithinAFrameAndLoggedOnce) {
    StartGame();
    engine::ScopedLogCapture log;
    // On a 1080 x 1920 screen this leaves 96 pixels free at the bottom and 1920 - 1824 = 96 at the
    // top, so the panel's vertical anchors become 0.05 and 0.95.
    CanvasManager::SetDeviceSafeArea(ScreenRect{0.f, 96.f, 1080.f, 1728.f});
    // More frames than the change needs: if the area were applied again in each frame, the message
    // would be counted more than once.
    StepFrames(3);
    const engine::RectTransform& panel = *race.hud->Panel;
    EXPECT_NEAR(panel.anchorMin.x, 0.f, 1e-6f);
    EXPECT_NEAR(panel.anchorMin.y, 96.f / 1920.f, 1e-6f);
    EXPECT_NEAR(panel.anchorMax.x, 1.f, 1e-6f);
    EXPECT_NEAR(panel.anchorMax.y, 1824.f / 1920.f, 1e-6f);
    EXPECT_EQ(
        log->Count(
            "New safe area applied to Canvas: x=0, y=96, w=1080, h=1728 on full extents w=1080, h=1920"),
        1);
    // Half of the screen's height of 1920, so the effect camera covers the full screen and not
    // just the safe area.
    EXPECT_FLOAT_EQ(race.hud->EffectCamera->OrthographicSize(), 960.f);
}

TEST_F(HudTest, LevelCounterShowsTheSavedLevelInTheRaceAfterAWin) {
    StartGame();
    StepFrames(60);
    EXPECT_EQ(LevelBarText(1).text, "1");
    PlayAndTouch();
    // Two units before the finish, so the player crosses first and wins; RunUntil gives up after 6
    // s and returns false.
    Place(*race.player, FinishX() - 2.f);
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 6.f));
    Continue();
    // The counter needs its second of counting to reach the new level before the texts are read.
    StepFrames(61);
    EXPECT_EQ(RealLevel(), 2);
    EXPECT_EQ(LevelBarText(1).text, "2");
    EXPECT_EQ(LevelBarText(3).text, "3");
}

TEST_F(HudTest, ProgressBarAndCursorsFollowTheRacers) {
    StartGame();
    CustomGame::UIManager& ui = *race.ui;
    // The ends of the bar are read from the scene, so the test holds for another layout of the
    // HUD.
    const float startX = ui.progressStartPos->Position().x;
    const float endX = ui.progressEndPos->Position().x;
    struct Case {
        float posX;
        float fill;
    };
    // The fill is the position's share of the way from 0 to 100, held within 0 and 1: 50 gives
    // 0.5, -5 gives 0 and 120 gives 1. The cursor uses the same share between the two end markers.
    for (const Case c :
         {Case{-5.f, 0.f}, Case{0.f, 0.f}, Case{50.f, 0.5f}, Case{100.f, 1.f}, Case{120.f, 1.f}}) {
        ui.updateUIProgressPlayer(c.posX, 0.f, 100.f);
        EXPECT_NEAR(ui.fillProgressBar->fillAmount, c.fill, 1e-6f) << c.posX;
        EXPECT_NEAR(ui.playerCursor->Position().x, engine::math::Lerp(startX, endX, c.fill), 1e-3f) << c.posX;
    }
    // The last case left the bar full, so a rival at 25 that wrongly drove the bar would show as
    // 0.25.
    const float fill = ui.fillProgressBar->fillAmount;
    const float cursorY = ui.aiCursor->Position().y;
    ui.updateUIProgressAi(25.f, 0.f, 100.f);
    EXPECT_NEAR(ui.aiCursor->Position().x, engine::math::Lerp(startX, endX, 0.25f), 1e-3f);
    EXPECT_FLOAT_EQ(ui.aiCursor->Position().y, cursorY);
    EXPECT_FLOAT_EQ(ui.fillProgressBar->fillAmount, fill); // the bar shows the player only

    ui.resetUiProgress();
    EXPECT_FLOAT_EQ(ui.fillProgressBar->fillAmount, 0.f);
    EXPECT_NEAR(ui.playerCursor->Position().x, startX, 1e-4f);
    EXPECT_NEAR(ui.aiCursor->Position().x, startX, 1e-4f);
}

TEST_F(HudTest, PerfectBadgeGrowsShrinksAndGoes) {
    StartGame();
    CustomGame::UIManager& ui = *race.ui;
    // A new badge is appended, so its index is the child count before the spawn.
    const int before = ui.fxHolder->ChildCount();
    ui.spawnPerfectOnScreen({300.f, 400.f, 0.f});
    ASSERT_EQ(ui.fxHolder->ChildCount(), before + 1);
    // This reference is good until the shrink ends: the badge is destroyed then, and the checks
    // after that use the holder and the counter instead.
    engine::Transform& badge = ui.fxHolder->GetChild(before);
    EXPECT_EQ(badge.LocalScale(), engine::Vector3(0.f));
    EXPECT_EQ(badge.Position(), engine::Vector3(300.f, 400.f, 0.f));
    StepFrames(18); // 0.3 s: grown
    EXPECT_NEAR(badge.LocalScale().x, 1.f, 1e-3f);
    // Where it shows: at that screen point, not at that offset from the HUD's middle.
    const engine::Vector2 shown =
        engine::RectTransformUtility::ScreenRect(*badge.GetGameObject().GetComponent<engine::RectTransform>())
            .Center();
    EXPECT_NEAR(shown.x, 300.f, 1.f);
    EXPECT_NEAR(shown.y, 400.f, 1.f);
    StepFrames(14); // shrunk and destroyed at the end of that frame
    // One more frame lets the deferred destruction take effect before the children are counted;
    // the number of badges shown stays at 1.
    StepFrames(1);
    EXPECT_EQ(ui.fxHolder->ChildCount(), before);
    EXPECT_EQ(ui.PerfectBadgesShown(), 1);
}

TEST_F(HudTest, TutorialPanelFadesInWhileTheGameIsFrozenAndHidesAtOnce) {
    StartGame();
    CustomGame::UIManager& ui = *race.ui;
    engine::Time::SetTimeScale(0.f); // the tutorial's freeze
    ui.showTutoLevel1();
    // With time scale 0, scaled time stands still, so the fade has to run on unscaled time. After
    // 8 frames (0.13 s) it is part of the way, after 18 (0.3 s) complete.
    StepFrames(8);
    EXPECT_GT(ui.tutoLevelGroup->alpha, 0.3f);
    EXPECT_LT(ui.tutoLevelGroup->alpha, 0.8f);
    StepFrames(10);
    EXPECT_FLOAT_EQ(ui.tutoLevelGroup->alpha, 1.f);
    engine::Time::SetTimeScale(1.f);
    // No frame is stepped before the check: hiding has no fade.
    ui.hideTutoLevel1();
    EXPECT_FLOAT_EQ(ui.tutoLevelGroup->alpha, 0.f);
    // Visibility and interactability switch together, so a hidden group cannot take clicks.
    ui.toggleSwitchButton(true);
    EXPECT_TRUE(ui.switchButtonGroup->interactable);
    EXPECT_FLOAT_EQ(ui.switchButtonGroup->alpha, 1.f);
    ui.toggleSwitchButton(false);
    EXPECT_FALSE(ui.switchButtonGroup->interactable);
    EXPECT_FLOAT_EQ(ui.switchButtonGroup->alpha, 0.f);
}

} // namespace
} // namespace racetest

namespace racetest {
namespace {

// The parameter chooses how the pointer is released: true puts press and release in the same
// frame, false leaves one frame between them.
class HudPressTest : public RaceFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The button's middle in screen coordinates, the same space in which the pointer events are
    // injected.
    static engine::Vector2 CentreOf(const engine::Button& button) {
        return engine::RectTransformUtility::ScreenRect(
                   *button.GetGameObject().GetComponent<engine::RectTransform>())
            .Center();
    }
    // A press and a release at the button, in one frame (a quick tap) or a frame apart.
    void Tap(engine::Vector2 at, bool sameFrame) {
        // The pointer is moved first so that the press already has its position; the last step
        // lets the game handle the release.
        engine::Input::InjectPointerMove(at.x, at.y);
        engine::Input::InjectPointerDown(at.x, at.y);
        if (!sameFrame) {
            StepFrames(1);
        }
        engine::Input::InjectPointerUp(at.x, at.y);
        StepFrames(1);
    }
};

TEST_P(HudPressTest, TheGearAndClosingTheSettingsNeverStartTheRace) {
    const bool sameFrame = GetParam();
    StartGame(2);
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(40); // the start screen gone, the header down
    Tap(CentreOf(*race.settingsButton), sameFrame);
    ASSERT_TRUE(race.hud->SettingsScreen->ActiveSelf());
    StepFrames(20);
    Tap(CentreOf(*race.closeSettingsButton), sameFrame);
    ASSERT_FALSE(race.hud->SettingsScreen->ActiveSelf());
    StepFrames(5);
    // Neither the gear, the close button nor the frames after them may count as the touch that
    // starts the race.
    EXPECT_FALSE(Game().hasTouchScreen);
    // A tap in the playable area is the touch.
    Tap({540.f, 1100.f}, sameFrame);
    StepFrames(1);
    EXPECT_TRUE(Game().hasTouchScreen);
}

INSTANTIATE_TEST_SUITE_P(PressAndRelease, HudPressTest, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "InOneFrame" : "AFrameApart"; });

TEST_F(HudTest, TheCurrentFormsButtonIsSelectedFromTheFrameOfTheSwitch) {
    StartGame(2); // sprint and fly
    PlayAndTouch();
    StepFrames(2);
    // The switch buttons are indexed by the form's enum value, as is the colour table, so the
    // enum's order must match both.
    auto tintOf = [this](CharacterType form) -> HudButtonTint& {
        return *race.switchButtons[static_cast<size_t>(form)]->GetGameObject().GetComponent<HudButtonTint>();
    };
    auto expectLook = [&](CharacterType form, bool selected) {
        const HudButtonTint& tint = tintOf(form);
        EXPECT_EQ(tint.IsSelected(), selected) << CharacterTypeName(form);
        EXPECT_EQ(tint.rim->color, selected ? HudColors::kSelected : HudColors::kPanel)
            << CharacterTypeName(form);
        EXPECT_FLOAT_EQ(tint.GetTransform().LocalScale().x, selected ? HudButtonTint::kSelectedScale : 1.f);
        // Never greyed: the tile keeps the form's colour.
        EXPECT_EQ(tint.images[0]->color, RaceLookColors::kForms[static_cast<int>(form)])
            << CharacterTypeName(form);
    };
    expectLook(CharacterType::sprint, true);
    expectLook(CharacterType::fly, false);

    ASSERT_TRUE(race.switchButtons[static_cast<size_t>(CharacterType::fly)]->Click());
    // A single frame is enough for the player's form and both buttons' looks to change together.
    StepFrames(1);
    ASSERT_EQ(race.player->currentCharacterType, CharacterType::fly);
    expectLook(CharacterType::fly, true);
    expectLook(CharacterType::sprint, false);
}

TEST_F(HudTest, TheEndScreenShowsTheRaceTimeTheRivalsGapAndTheCoinsWon) {
    StartGame(2);
    PlayAndTouch();
    // Taken right after the touch, where the race clock starts; the menu time before it must not
    // count.
    const float touchedAt = static_cast<float>(engine::Time::ScaledTime());
    // Read before coins are added, so the difference also covers what the race itself pays out;
    // that is why at least 3 are expected below.
    const float coinsBefore = InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency);
    StepFrames(120);
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::HardCurrency, 3.f);
    Place(*race.player, FinishX() - 1.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().playerHasReachEnd; }, 2.f));
    const float crossedAfter = static_cast<float>(engine::Time::ScaledTime()) - touchedAt;
    // The gap is measured as the player crosses, since the rival may go on moving until the end
    // screen appears.
    const float gap = race.player->GetTransform().Position().x - race.rival->GetTransform().Position().x;
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 10.f));
    StepFrames(2);

    auto* result = race.hud->CanvasObject->GetChild(0).GetGameObject().GetComponent<HudRaceResult>();
    ASSERT_NE(result, nullptr);
    // The tolerance of 0.05 s is three frames.
    EXPECT_NEAR(result->PlayerTime(), crossedAfter, 0.05);
    ASSERT_EQ(result->lines.size(), 2u); // the failure card's and the success card's
    for (const HudRaceResult::Lines& lines : result->lines) {
        char time[32];
        std::snprintf(time, sizeof(time), "TIME %.1f s", result->PlayerTime());
        EXPECT_EQ(lines.player->text, time);
        // A negative rival time means that the rival had not finished; the gap then stands in its
        // place, in rounded metres.
        if (result->RivalTime() < 0.0) {
            EXPECT_EQ(lines.rival->text,
                      "RIVAL " + std::to_string(static_cast<int>(std::lround(gap))) + " m behind");
        }
        const float won =
            InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency) - coinsBefore;
        EXPECT_GE(won, 3.f);
        EXPECT_EQ(lines.coins->text, "COINS +" + std::to_string(static_cast<int>(std::lround(won))));
    }
}

TEST_F(HudTest, HowToPlayShowsOnTheFirstLevelsFirstRaceOnlyNotOnItsReplay) {
    // Must be set before StartGame, which builds the race from the options.
    options.firstLevelTutorialScreen = true;
    StartGame(1);
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(2);
    EXPECT_EQ(race.hud->TypeTuto, CanvasManager::TutoType::Tap);
    EXPECT_TRUE(race.hud->TutoObjectSpawned->ActiveSelf());
    // The tutorial's button takes clicks only some time after the screen appears, so the test
    // waits for it.
    ASSERT_TRUE(RunUntil([this] { return race.tutoButton->IsInteractableInHierarchy(); }, 2.f));
    ASSERT_TRUE(race.tutoButton->Click());
    ASSERT_TRUE(RunUntil([this] { return !race.hud->TutoObjectSpawned->ActiveSelf(); }, 2.f));
    Touch();
    ASSERT_TRUE(Game().hasTouchScreen);

    // Lost: the rival first, then the player; the replay of level 1 goes straight to the touch.
    Place(*race.rival, FinishX() - 1.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().RivalHasReachEnd(); }, 2.f));
    Place(*race.player, FinishX() - 2.f);
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 6.f));
    Continue();
    ASSERT_EQ(RealLevel(), 1);
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(30);
    EXPECT_EQ(race.hud->TypeTuto, CanvasManager::TutoType::Disabled);
    EXPECT_FALSE(race.hud->TutoObjectSpawned->ActiveSelf());
}

TEST_F(HudTest, TheCameraFramesTheRivalWhenNearAndCutsToTheStartAfterContinue) {
    StartGame(2);
    PlayAndTouch();
    auto* focus = race.game->ingameCam->follow->GetGameObject().GetComponent<RaceCameraFocus>();
    ASSERT_NE(focus, nullptr) << "the in-game camera follows the race's focus";
    // Side by side at the start: both framed, the camera backed away from the player.
    StepFrames(60);
    EXPECT_GT(focus->Framing(), 0.9f);
    // The rival far behind: the player alone.
    Freeze(*race.rival);
    Place(*race.rival, race.player->GetTransform().Position().x - 60.f);
    StepFrames(120);
    EXPECT_LT(focus->Framing(), 0.05f);
    EXPECT_NEAR(focus->GetTransform().Position().x, race.player->GetTransform().Position().x, 0.5f);

    // The finish blends into the end view; after CONTINUE the start is there at once.
    Place(*race.player, FinishX() - 2.f);
    ASSERT_TRUE(RunUntil([this] { return Finish().playerHasReachEnd; }, 2.f));
    StepFrames(2);
    // The blend at the finish shows that the check after Continue means something: the camera does
    // blend between views, and must cut there.
    EXPECT_TRUE(race.game->cam->brain->IsBlending());
    ASSERT_TRUE(RunUntil([this] { return IsEndScreenShown(); }, 10.f));
    Continue();
    StepFrames(1);
    EXPECT_FALSE(race.game->cam->brain->IsBlending());
    EXPECT_EQ(race.game->cam->brain->ActiveVirtualCamera(), race.game->ingameCam);
    // The in-game camera's resting place is its target plus the offset. Being within 0.5 of it one
    // frame after Continue leaves no room for a slow glide back.
    const engine::Vector3 wanted =
        race.game->ingameCam->follow->Position() + race.game->ingameCam->followOffset;
    EXPECT_LT(glm::length(race.camera->GetTransform().Position() - wanted), 0.5f) << "at the start's view";
}

} // namespace
} // namespace racetest

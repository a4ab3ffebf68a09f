// The admin screen in the real game scene, driven through the engine's input as a player would: the
// corner taps, the floating button's drag and snap, the tabs and their buttons, the statistic
// override rows, and touches on the open window that must not reach the race.
#include "game/manager/RaceFixture.h"

#include "core/tools/AdminScreenManager.h"
#include "core/tools/LogConsole.h"
#include "core/tools/ScrollList.h"
#include "core/tools/TweakableManager.h"
#include "core/ui/StatWidgets.h"
#include "core/data/CoreData.h"

#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiInput.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace racetest {
namespace {

using engine::Input;
using engine::Vector2;

// Checks the admin window, its floating button and its menus by acting on a freshly started game
// and reading the panel's fields afterwards. The fixture starts the game before the test body and
// keeps the panel pointer and the screen size in pixels. Tests act in three ways: they inject
// pointer events, click buttons found by object name, or call the panel's methods directly.
// Injected pointer events need a following StepFrames before their result is checked. The time
// scale is global to the engine, so tests that change it set it back to 1.
class AdminScreen : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        StartGame();
        admin = FrameworkUI().AdminPanel;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use admin
        // without checking it again.
        ASSERT_NE(admin, nullptr);
        width = static_cast<float>(engine::Camera::ScreenWidth());
        height = static_cast<float>(engine::Camera::ScreenHeight());
    }
    // Takes fractions of the screen, with y growing upwards, so (0.05, 0.05) is near the bottom
    // left corner. Press and release are both queued before the single frame, which makes a tap
    // with no movement or holding time in between.
    void TapAt(float fx, float fy) {
        Input::InjectPointerDown(fx * width, fy * height);
        Input::InjectPointerUp(fx * width, fy * height);
        StepFrames(1);
    }
    // Looks at direct children only, not deeper. On a miss it records a non-fatal failure and
    // returns the root itself, because a reference has to refer to something; the test then
    // carries on with the wrong object, so the first failure reported is the one to read.
    engine::GameObject& Find(engine::GameObject& root, const std::string& name) {
        for (engine::Transform* child : root.GetTransform().Children()) {
            if (child->GetGameObject().Name() == name) {
                return child->GetGameObject();
            }
        }
        ADD_FAILURE() << "no " << name << " under " << root.Name();
        return root;
    }
    // The named child must carry a Button: the component pointer is dereferenced without a check.
    // The same holds for InputField in FieldIn.
    engine::Button& ButtonIn(engine::GameObject& root, const std::string& name) {
        return *Find(root, name).GetComponent<engine::Button>();
    }
    engine::InputField& FieldIn(engine::GameObject& root, const std::string& name) {
        return *Find(root, name).GetComponent<engine::InputField>();
    }

    AdminScreenManager* admin = nullptr;
    float width = 0.f;
    float height = 0.f;
};

TEST_F(AdminScreen, FourCornerTapsOpenTheWindowAndAWrongTapRestartsTheSequence) {
    ASSERT_TRUE(admin->_enableShortcut);
    EXPECT_FALSE(admin->IsPanelOpen);
    TapAt(0.05f, 0.05f);
    TapAt(0.15f, 0.12f);
    TapAt(0.5f, 0.5f); // the centre: back to the start
    // These two taps fit the third and fourth steps. After the reset the first step is expected
    // again, so they match nothing and the index stays at 0.
    TapAt(0.85f, 0.08f);
    TapAt(0.92f, 0.03f);
    EXPECT_FALSE(admin->IsPanelOpen);
    EXPECT_EQ(admin->_shortcutTapIndex, 0);

    TapAt(0.05f, 0.05f);
    TapAt(0.15f, 0.12f);
    TapAt(0.85f, 0.08f);
    TapAt(0.92f, 0.03f);
    EXPECT_TRUE(admin->IsPanelOpen);
    EXPECT_TRUE(admin->_adminWindowCanvasGroup->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(admin->_currentTab, AdminScreenManager::TabType::AdminTab);
    // Opening the window also rewinds the sequence, so a later run starts from the first corner.
    EXPECT_EQ(admin->_shortcutTapIndex, 0);
}

TEST_F(AdminScreen, ALateTapDoesNotCountAndTheSequenceLapses) {
    TapAt(0.05f, 0.05f);
    EXPECT_EQ(admin->_shortcutTapIndex, 1);
    // Turns the limit in seconds into frames at 60 a second. The cast drops any fraction and the 2
    // extra frames carry the wait past the limit: a limit of 1.5 s would give 92 frames.
    StepFrames(static_cast<int>(admin->_maxTimeBetweenShortcutTaps * 60.f) + 2);
    EXPECT_EQ(admin->_shortcutTapIndex, 0);
    // The remaining three taps would complete the sequence if the first one still counted.
    TapAt(0.15f, 0.12f);
    TapAt(0.85f, 0.08f);
    TapAt(0.92f, 0.03f);
    EXPECT_FALSE(admin->IsPanelOpen);
    // With the shortcut switched off, the same four well-timed taps that open the window in the
    // test above must do nothing.
    admin->ToggleShortcut();
    EXPECT_FALSE(admin->_enableShortcut);
    for (Vector2 p : {Vector2{0.05f, 0.05f}, {0.15f, 0.12f}, {0.85f, 0.08f}, {0.92f, 0.03f}}) {
        TapAt(p.x, p.y);
    }
    EXPECT_FALSE(admin->IsPanelOpen);
}

TEST_F(AdminScreen, TheDraggedButtonSnapsToTheNearestEdgeInAQuarterSecondOfRealTime) {
    AdminPopup& popup = *admin->_popupManager;
    engine::Time::SetTimeScale(0.25f); // game time is slow; the glide runs on real time
    const Vector2 from = popup.ScreenPosition();
    // On a 1080 by 1920 screen this is (918, 1056): 162 pixels from the right edge, 864 from the
    // top and 1056 from the bottom, so right wins clearly.
    const Vector2 release{width - 0.15f * width, 0.55f * height}; // nearer the right edge than top or bottom
    Input::InjectPointerDown(from.x, from.y);
    StepFrames(1);
    // A first short move starts the drag before the jump to the release point. Frames are stepped
    // between the events so that press, move and release are handled separately, unlike in TapAt.
    Input::InjectPointerMove(from.x + 100.f, from.y);
    StepFrames(1);
    EXPECT_TRUE(popup._isPopupBeingDragged);
    Input::InjectPointerMove(release.x, release.y);
    StepFrames(1);
    EXPECT_NEAR(popup.ScreenPosition().x, release.x, 1.f);
    Input::InjectPointerUp(release.x, release.y);
    StepFrames(1);
    EXPECT_FALSE(popup._isPopupBeingDragged);
    EXPECT_FALSE(admin->IsPanelOpen); // a drag is not a click
    // The snap stops with the button's centre half its width inside the edge, and keeps the
    // release height.
    const Vector2 target{width - popup._halfSize.x, release.y};
    // With the release frame this makes 8 frames, about 0.13 s at 60 a second, so the button must
    // still be on its way. The next 8 bring it to about 0.27 s, past the quarter second. On game
    // time at scale 0.25 only about 0.07 s would have passed and the button would not have
    // arrived.
    StepFrames(7); // under a quarter second
    EXPECT_LT(popup.ScreenPosition().x, target.x - 1.f);
    StepFrames(8);
    EXPECT_NEAR(popup.ScreenPosition().x, target.x, 0.5f);
    EXPECT_NEAR(popup.ScreenPosition().y, target.y, 0.5f);
    engine::Time::SetTimeScale(1.f);

    // A press and release on the button without moving opens the window.
    const Vector2 at = popup.ScreenPosition();
    Input::InjectPointerDown(at.x, at.y);
    Input::InjectPointerUp(at.x, at.y);
    StepFrames(1);
    EXPECT_TRUE(admin->IsPanelOpen);
}

// Needs no running game, since SnapTarget works from its arguments alone. With a half size of 30
// on 1080 by 1920, the centre may lie between 30 and 1050 across and between 30 and 1890 up. For
// example (900, 1000) is 180 from the right edge and at least 900 from the others, so x becomes
// 1050 and y stays.
TEST(AdminPopupSnap, TargetsTheNearestEdgeClampedInsideTheScreen) {
    const Vector2 half{30.f, 30.f};
    struct Case {
        Vector2 release;
        Vector2 target;
    };
    const Case cases[] = {
        {{900.f, 1000.f}, {1050.f, 1000.f}}, // right
        {{100.f, 900.f}, {30.f, 900.f}},     // left
        {{500.f, 1850.f}, {500.f, 1890.f}},  // top
        {{500.f, 40.f}, {500.f, 30.f}},      // bottom
        {{1079.f, 1919.f}, {1049.f, 1890.f}}, // the corner: right (the nearer), clamped below the top
        {{1200.f, -50.f}, {1050.f, 30.f}},  // outside the screen: back in
    };
    for (const Case& c : cases) {
        const Vector2 t = AdminPopup::SnapTarget(c.release, half, 1080.f, 1920.f);
        // The tolerance of one pixel matters for the corner row: its 1049 also accepts 1050, the
        // furthest right the centre can go.
        EXPECT_NEAR(t.x, c.target.x, 1.f) << c.release.x << "," << c.release.y;
        EXPECT_NEAR(t.y, c.target.y, 1.f) << c.release.x << "," << c.release.y;
    }
}

// Runs the buttons of one tab in sequence on the same game, so each part builds on the level the
// previous one left: 1 at the start, 2 after Win, 7 after the override.
TEST_F(AdminScreen, InfoTabWinsOverridesTheLevelAndSetsTheTimeScale) {
    engine::GameObject& info = *admin->_infoTab;
    EXPECT_EQ(admin->_buildVersion->text, "Version : 1");
    EXPECT_EQ(admin->_isReleaseText->text, "Is release ? No");
    PlayAndTouch();
    admin->ShowAdminWindow();
    ASSERT_TRUE(ButtonIn(info, "Win").Click());
    StepFrames(2);
    EXPECT_EQ(RealLevel(), 2);
    EXPECT_TRUE(IsEndScreenShown());
    Continue();

    engine::InputField& level = FieldIn(info, "LevelField");
    level.SetText("seven");
    {
        // The capture lives in its own block, so it counts only what this click logs.
        engine::ScopedLogCapture log;
        ButtonIn(info, "OverrideLevel").Click();
        EXPECT_EQ(log->Count(engine::LogLevel::Error, "not an integer"), 1);
    }
    // Frames are stepped before the level is read again, so that a change arriving a frame late
    // would be caught too. Text that is not a number must leave the level at 2.
    StepFrames(2);
    EXPECT_EQ(RealLevel(), 2);
    level.SetText("7");
    ButtonIn(info, "OverrideLevel").Click();
    StepFrames(3);
    EXPECT_EQ(RealLevel(), 7);
    EXPECT_TRUE(FrameworkUI().IsShowingStartScreen()); // a new game at that level

    engine::InputField& scale = FieldIn(info, "TimeScaleField");
    scale.SetText("2.5");
    ButtonIn(info, "SetTimeScale").Click();
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 2.5f);
    scale.SetText("fast");
    ButtonIn(info, "SetTimeScale").Click();
    // Unlike the level field, this one does not keep the old value on unreadable text: 2.5 becomes
    // 0, which stops game time until the scale is set back below.
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.f);
    engine::Time::SetTimeScale(1.f);
}

TEST_F(AdminScreen, FailButtonLosesTheRace) {
    PlayAndTouch();
    admin->ShowAdminWindow();
    ASSERT_TRUE(ButtonIn(*admin->_infoTab, "Fail").Click());
    StepFrames(2);
    // A lost race shows the end screen too, so the level staying at 1 is what tells this result
    // from a win.
    EXPECT_EQ(RealLevel(), 1);
    EXPECT_TRUE(IsEndScreenShown());
}

TEST_F(AdminScreen, TabsShowOnePanelAndColourTheirButton) {
    admin->ShowAdminWindow();
    using T = AdminScreenManager::TabType;
    // Both arrays are indexed by the numeric value of TabType, so their order must follow the
    // enum. A tab added or moved there needs the same change here and in the loop bounds.
    engine::GameObject* panels[] = {admin->_infoTab, admin->_logTab, admin->_customTab, admin->_tweakableTab,
                                    admin->_gameStatsTab};
    engine::Image* buttons[] = {admin->_infoButton, admin->_logButton, admin->_customButton, admin->_tweakableButton,
                                admin->_gameStatsButton};
    for (int tab = 0; tab < 5; ++tab) {
        admin->ShowTab(static_cast<T>(tab));
        for (int other = 0; other < 5; ++other) {
            EXPECT_EQ(panels[other]->ActiveSelf(), other == tab) << tab << " " << other;
            EXPECT_EQ(buttons[other]->color, other == tab ? admin->_selectedTabColor : admin->_unselectedTabColor);
        }
    }
    // The loop ended on tab 4, so GameStatsTab must still be the current one after the invalid
    // value.
    admin->ShowTab(static_cast<T>(9)); // not a tab: nothing changes
    EXPECT_EQ(admin->_currentTab, T::GameStatsTab);

    // The race's tweakable fields are listed and refreshed while their tab is shown.
    TweakableManager& tweaks = *Core().TweakableManager;
    EXPECT_TRUE(tweaks.UIContainer->ActiveInHierarchy() == false);
    admin->ShowTweakableTab();
    StepFrames(1);
    // Counts rows switched on in themselves, whether or not they fit the scrolled area. The check
    // is a lower bound, so adding tweakable fields does not break it.
    size_t shownRows = 0;
    for (engine::Transform* row : tweaks.UIContainer->GetTransform().Children()) {
        shownRows += row->GetGameObject().ActiveSelf() ? 1u : 0u;
    }
    EXPECT_GE(shownRows, 10u);

    admin->ToggleFps();
    // Compared with the flag instead of a fixed value, so the text and the toggle must agree with
    // it whichever state the toggle started from.
    EXPECT_EQ(admin->_fpsText->ActiveSelf(), admin->_fpsOn);
    EXPECT_EQ(admin->_fpsToggle->State, admin->_fpsOn);
    admin->ToggleAdminButtonVisibility();
    EXPECT_FALSE(admin->_popupManager->GetGameObject().ActiveSelf());
    admin->ShowPopup();
    EXPECT_FALSE(admin->IsPanelOpen);
    EXPECT_FALSE(admin->_adminWindowCanvasGroup->GetGameObject().ActiveInHierarchy());
}

TEST_F(AdminScreen, TwelveOverrideRowsFromScoreToHardCurrencyAndLevelStartsANewGame) {
    const auto& rows = admin->GameStatRows();
    ASSERT_EQ(rows.size(), 12u);
    // Reads the text below the button, so that other text in the row, such as the input field's,
    // is not taken for the label. The true arguments take in inactive objects, as the labels are
    // read before the window is opened.
    const auto label = [](engine::GameObject* row) {
        return row->GetComponentInChildren<engine::Button>(true)
            ->GetGameObject()
            .GetComponentInChildren<engine::Text>(true)
            ->text;
    };
    EXPECT_EQ(label(rows.front()), "Override Score");
    EXPECT_EQ(label(rows.back()), "Override HardCurrency");
    admin->ShowAdminWindow();
    admin->ShowGameStatsTab();
    const auto press = [](engine::GameObject* row, const char* text) {
        row->GetComponentInChildren<engine::InputField>(true)->SetText(text);
        row->GetComponentInChildren<engine::Button>(true)->Click();
    };
    // The rows start at the statistic with enum value 1, so value n sits at index n - 1.
    engine::GameObject* coins = rows[static_cast<size_t>(EnumGamestatTypeStd::HardCurrency) - 1];
    press(coins, "250");
    EXPECT_EQ(static_cast<int>(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency)), 250);
    // Unreadable text overwrites the stored 250 with 0; it does not leave the old amount in place.
    press(coins, "lots");
    EXPECT_EQ(static_cast<int>(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency)), 0);
    press(rows[static_cast<size_t>(EnumGamestatTypeStd::Level) - 1], "4");
    StepFrames(3);
    EXPECT_EQ(RealLevel(), 4);
}

TEST_F(AdminScreen, TouchesOnTheOpenWindowDoNotReachTheRace) {
    ASSERT_TRUE(race.playButton->Click());
    StepFrames(1);
    admin->ShowAdminWindow();
    StepFrames(1);
    // The race is already waiting for a touch here, so only the open window can hold this one
    // back. The same touch after ShowPopup is the control: it must get through.
    Touch();
    EXPECT_FALSE(Game().hasTouchScreen);
    admin->ShowPopup();
    StepFrames(1);
    Touch();
    EXPECT_TRUE(Game().hasTouchScreen);
}

TEST_F(AdminScreen, StatisticsMenuListsTheMarkedStatisticsWithLiveValues) {
    CoreData& data = *Core().CoreData;
    // Three best lines, four total lines; Death in neither.
    for (InfoGamestat& stat : data.allInfosGamestat) {
        stat.isShowStatMenu_BestSection = false;
        stat.isShowStatMenu_TotalSection = false;
    }
    for (auto s : {EnumGamestatTypeStd::Score, EnumGamestatTypeStd::Level, EnumGamestatTypeStd::HardCurrency}) {
        // This list is indexed by the enum value itself, without the 1 subtracted for the override
        // rows.
        data.allInfosGamestat[static_cast<size_t>(s)].isShowStatMenu_BestSection = true;
    }
    for (auto s : {EnumGamestatTypeStd::Score, EnumGamestatTypeStd::NbGames, EnumGamestatTypeStd::HardCurrency,
                   EnumGamestatTypeStd::Obstacle}) {
        data.allInfosGamestat[static_cast<size_t>(s)].isShowStatMenu_TotalSection = true;
    }
    InfoGamestat& score = data.allInfosGamestat[static_cast<size_t>(EnumGamestatTypeStd::Score)];
    score.ValueMax = 1234.f;
    // Set before the menu is shown, because the title is compared with its English text.
    engine::Application::SetSystemLanguage("en");
    admin->ShowStatsMenu();
    MenuStats& menu = *admin->_menuStats;
    ASSERT_TRUE(menu.GetGameObject().ActiveInHierarchy());
    ASSERT_EQ(menu.allUIGameStatBest.size(), 3u);
    ASSERT_EQ(menu.allUIGameStatTotal.size(), 4u);
    for (UIGamestat* line : menu.allUIGameStatTotal) {
        EXPECT_NE(line->GamestatLinked->Type.valStandard, EnumGamestatTypeStd::Death);
    }
    // Seven lines, three best and four total, add 350 to the base height, which works out at 50 a
    // line.
    EXPECT_FLOAT_EQ(menu.container->GetGameObject().GetComponent<engine::RectTransform>()->sizeDelta.y,
                    menu.baseHeight + 350.f);
    // The column: best header, the three best lines, spacing, separator, spacing, all-times header.
    const auto& column = menu.container->GetTransform().Children();
    // One header, three best lines, two spacings around a separator, the second header and four
    // total lines: 1 + 3 + 3 + 1 + 4 = 12. The total lines therefore take indices 8 to 11.
    ASSERT_EQ(column.size(), 12u);
    EXPECT_EQ(column[0], menu.tsfmTxtBest);
    EXPECT_EQ(column[4], menu.tsfmSpacing1);
    EXPECT_EQ(column[5], menu.tsfmHorizSeparator);
    EXPECT_EQ(column[6], menu.tsfmSpacing2);
    EXPECT_EQ(column[7], menu.tsfmTxtAllTimes);
    EXPECT_EQ(menu.txtTitle->text, "Statistics");

    UIGamestat& bestScore = *menu.allUIGameStatBest[0];
    EXPECT_EQ(bestScore._txtValue->text, score.FormatMyValue(1234.f));
    EXPECT_EQ(bestScore._txtValue->color, bestScore._colRecord);
    EXPECT_TRUE(bestScore._imgCrown->Enabled());
    UIGamestat& coinsTotal = *menu.allUIGameStatTotal[2];
    // The crown and the record colour belong to the best section; a total line shows neither.
    EXPECT_FALSE(coinsTotal._imgCrown->Enabled());
    EXPECT_EQ(coinsTotal._txtValue->color, coinsTotal._colNormal);

    // Shown again, the values are fresh.
    menu.Hide();
    // Changed while the menu is hidden, so the new value can only appear if showing the menu
    // refreshes its lines. The reference taken before hiding is read again below, which also
    // relies on the line objects being reused.
    InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::HardCurrency, 77);
    admin->ShowStatsMenu();
    EXPECT_EQ(coinsTotal._txtValue->text,
              coinsTotal.GamestatLinked->FormatMyValue(coinsTotal.GamestatLinked->ValueCumulated()));
    EXPECT_EQ(menu.allUIGameStatBest.size(), 3u); // built once
    admin->ShowPopup();
    EXPECT_FALSE(menu.GetGameObject().ActiveSelf());
}

TEST_F(AdminScreen, StatisticLineShowsARecordInTheRecordColour) {
    engine::GameObject& holder = *admin->_customTab;
    UIGamestat* line = BaseUIElement::Create<UIGamestat>(UIGamestatLineTemplate(), holder.GetTransform(), false);
    ASSERT_NE(line, nullptr);
    engine::Text& best = *line->_txtValue; // the template's value text stands in for the best value too
    line->_txtBestValue = &best;
    InfoGamestat& score = *InfoGamestat::GetGameStat(EnumGamestatTypeStd::Score);
    // The same line is set up twice, first with a record and then without, so the second pass also
    // proves that the colours go back to normal. Each Setup counts as one showing of the
    // statistic.
    for (bool record : {true, false}) {
        score.IsNewMaxRecord = record;
        const int shownBefore = score.NbTimeShown;
        line->Setup(score);
        const engine::Color expected = record ? line->_colRecord : line->_colNormal;
        EXPECT_EQ(best.color, expected);
        EXPECT_EQ(line->_imgCrown->color, expected);
        EXPECT_EQ(score.NbTimeShown, shownBefore + 1);
    }
}

TEST_F(AdminScreen, LevelGroupFollowsTheLevelStatisticsUnlessToldNotTo) {
    MenuStats& menu = *admin->_menuStats;
    UIGroupLevel& group = *menu.GetGameObject().GetComponentInChildren<UIGroupLevel>(true);
    group.Init();
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 0.4f);
    EXPECT_FLOAT_EQ(group.imgToFillWithProgress->fillAmount, 0.4f);
    // The left text shows the current level and the right one the next, so 6 gives "6" and "7".
    InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::Level, 6);
    EXPECT_EQ(group.txtLvlLeft->text, "6");
    EXPECT_EQ(group.txtLvlRight->text, "7");

    engine::GameObject& other = scene->CreateGameObject("Manual");
    auto& manual = other.AddComponent<UIGroupLevel>();
    // Set before Init, so that the group is already marked as manual when it is initialised.
    manual._isAutoChangedFromGamestat = false;
    manual.imgToFillWithProgress = group.imgToFillWithProgress;
    manual.Init();
    // Both groups point at the same image. If the first were still listening, it would write 0.9
    // there and the check that the manual group ignores the change would fail for the wrong
    // reason.
    group.OnDestroy(); // the first one stops listening
    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 0.9f);
    EXPECT_FLOAT_EQ(manual.imgToFillWithProgress->fillAmount, 0.4f);
    // A manual group ignores the statistic but still accepts a direct call.
    manual.UpdateProgress(0.7f);
    EXPECT_FLOAT_EQ(manual.imgToFillWithProgress->fillAmount, 0.7f);
}

TEST_F(AdminScreen, WithoutPanelDisplayTheScreenStaysInactiveAndTheTapsDoNothing) {
    admin->_allowPanelDisplay = false;
    // SetUp has already started the panel with the display allowed, so Init is run again for the
    // changed flag to take effect.
    admin->Init(&Core());
    EXPECT_FALSE(admin->GetGameObject().ActiveSelf());
    EXPECT_FALSE(admin->_enableShortcut);
    for (Vector2 p : {Vector2{0.05f, 0.05f}, {0.15f, 0.12f}, {0.85f, 0.08f}, {0.92f, 0.03f}}) {
        TapAt(p.x, p.y);
    }
    EXPECT_FALSE(admin->IsPanelOpen);
}

TEST_F(AdminScreen, TheDebugLineShowsATimeScaleOtherThanOne) {
    engine::Time::SetTimeScale(0.5f);
    StepFrames(1);
    EXPECT_EQ(FrameworkUI().txtDebug->text, "time x0.50");
    engine::Time::SetTimeScale(1.f);
    StepFrames(1);
    EXPECT_EQ(FrameworkUI().txtDebug->text, "");
}

TEST_F(AdminScreen, TheFrameRateReadOutShowsTheMetersFigureWhenSwitchedOn) {
    EXPECT_FALSE(admin->_fpsText->ActiveSelf());
    admin->ToggleFps();
    ASSERT_TRUE(admin->_fpsText->ActiveInHierarchy());
    // Gives the meter enough frames to have a figure above 0, which the last check asks for.
    StepFrames(40);
    const int fps = Core().FpsManager()->GetFps();
    char expected[16];
    // Pads to two digits, so 7 would read "07".
    std::snprintf(expected, sizeof expected, "%02d", fps);
    EXPECT_EQ(FrameworkUI().txtFPS->text, expected);
    EXPECT_GT(fps, 0);
}

TEST_F(AdminScreen, TheLogBadgeCountsNewWarningsAndErrorsUntilTheButtonShowsAgain) {
    LogConsole& console = *admin->_logConsole;
    StepFrames(1);
    // Clears whatever starting the game has logged, so that only the three lines below count. The
    // ordinary line is stored but is no problem, which makes the figure 2.
    console.ResetBadge();
    engine::Log::Info("[Test] an ordinary line");
    engine::Log::Warning("[Test] a warning");
    engine::Log::Error("[Test] an error");
    StepFrames(1);
    EXPECT_EQ(console.NewProblems(), 2);
    EXPECT_TRUE(console.badge->ActiveSelf());
    EXPECT_EQ(console.badgeText->text, "2");
    EXPECT_EQ(console.Line(console.LineCount() - 1), "[Test] an error");
    admin->ShowAdminWindow();
    admin->ShowLogTab();
    StepFrames(1);
    // The newest line is the last of the shown ones.
    EXPECT_EQ(console.lines.back()->text, "[Test] an error");
    admin->ShowPopup(); // the button shows again: the badge starts from 0
    EXPECT_EQ(console.NewProblems(), 0);
    EXPECT_FALSE(console.badge->ActiveSelf());
}

TEST_F(AdminScreen, TheTweakableListScrollsByDraggingAndShowsOnlyTheRowsThatFit) {
    admin->ShowAdminWindow();
    admin->ShowTweakableTab();
    StepFrames(2);
    TweakableManager& tweaks = *Core().TweakableManager;
    ScrollList& list = *tweaks.UIContainer->GetComponent<ScrollList>();
    // A row counts as visible when it is active and its CanvasGroup takes touches. Being active is
    // not enough, since rows scrolled out of the area are told apart by blocksRaycasts; a row
    // without a group is left out.
    const auto visibleRows = [&] {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* row : tweaks.UIContainer->GetTransform().Children()) {
            auto* group = row->GetGameObject().GetComponent<engine::CanvasGroup>();
            if (row->GetGameObject().ActiveSelf() && group != nullptr && group->blocksRaycasts) {
                out.push_back(&row->GetGameObject());
            }
        }
        return out;
    };
    const auto before = visibleRows();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(list.Offset(), 0.f);
    const engine::Rect area = engine::RectTransformUtility::ScreenRect(*tweaks.UIContainer->GetComponent<engine::RectTransform>());
    const Vector2 from = area.Center();
    Input::InjectPointerDown(from.x, from.y);
    StepFrames(1);
    // Moves up by 30% of the area's height, 300 pixels for an area 1000 high, which must be enough
    // to push the first row out of view.
    Input::InjectPointerMove(from.x, from.y + area.height * 0.3f); // the finger goes up: rows further down
    StepFrames(1);
    Input::InjectPointerUp(from.x, from.y + area.height * 0.3f);
    StepFrames(1);
    EXPECT_GT(list.Offset(), 0.f);
    const auto after = visibleRows();
    EXPECT_NE(after.front(), before.front());
    // Dragging far back clamps at the top.
    Input::InjectPointerDown(from.x, from.y);
    StepFrames(1);
    // Pulls down far beyond the distance scrolled before. The offset must stop at exactly 0 and
    // not go negative, with the original first row back in front.
    Input::InjectPointerMove(from.x, area.y - 2000.f);
    StepFrames(1);
    Input::InjectPointerUp(from.x, area.y - 2000.f);
    StepFrames(1);
    EXPECT_EQ(list.Offset(), 0.f);
    EXPECT_EQ(visibleRows().front(), before.front());
}

} // namespace
} // namespace racetest

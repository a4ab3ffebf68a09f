/*
 * Drives a screen and a toggle button inside the scene that the engine fixture provides. The
 * screen tests subscribe to the visibility event and compare the recorded states with the object's
 * active flag. They show that Init must come first and that one call carries a screen through both
 * of its transitions. The toggle test wires the widget by hand and reads back its sprite and label
 * objects.
 */
#include "EngineFixture.h"

#include "core/ui/BaseScreen.h"
#include "core/ui/ToggleButton.h"

#include "engine/object/GameObject.h"

#include <stdexcept>
#include <vector>

using engine::GameObject;

namespace {
class Screens : public test::EngineFixture {
protected:
    BaseScreen& MakeScreen() {
        BaseScreen& s = scene->CreateGameObject("Screen").AddComponent<BaseScreen>();
        s.ScreenVisibilityChanged.Subscribe([this](ScreenVisibilityState st) { seen.push_back(st); });
        return s;
    }
    std::vector<ScreenVisibilityState> seen;
};
} // namespace

TEST_F(Screens, UsedBeforeInitFailsWithItsMessage) {
    BaseScreen& s = MakeScreen();
    // A plain try block is used because the message is compared as well as the type; FAIL()
    // returns from the test if nothing is thrown.
    try {
        s.DisplayScreen();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Init screen before calling DisplayScreen()");
    }
    try {
        s.HideScreen();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Init screen before calling HideScreen()");
    }
}

TEST_F(Screens, DisplayAndHideRaiseBothTransitionsInOneCallAndRepeatsRaiseNothing) {
    using S = ScreenVisibilityState;
    BaseScreen& s = MakeScreen();
    s.Init();
    EXPECT_FALSE(s.GetGameObject().ActiveSelf());
    s.HideScreen(); // already hidden
    EXPECT_TRUE(seen.empty());
    s.DisplayScreen();
    // Both states are there as soon as the call returns, with no frame run in between.
    EXPECT_EQ(seen, (std::vector<S>{S::Displaying, S::Displayed}));
    EXPECT_TRUE(s.GetGameObject().ActiveSelf());
    s.DisplayScreen();
    EXPECT_EQ(seen.size(), 2u);
    s.HideScreen();
    EXPECT_EQ(seen, (std::vector<S>{S::Displaying, S::Displayed, S::Hiding, S::Hidden}));
    EXPECT_FALSE(s.GetGameObject().ActiveSelf());
    EXPECT_EQ(s.GetVisibilityState(), S::Hidden);
}

TEST_F(Screens, ToggleSwapsSpriteAndLabel) {
    GameObject& button = scene->CreateGameObject("Sound");
    auto& t = button.AddComponent<ToggleButton>();
    t._buttonImage = &button.AddComponent<engine::Image>();
    t._toggleOn = {"sound_on"};
    t._toggleOff = {"sound_off"};
    t._useText = true;
    t._textOn = &scene->CreateGameObject("On", &button.GetTransform()).AddComponent<engine::Text>();
    t._textOff = &scene->CreateGameObject("Off", &button.GetTransform()).AddComponent<engine::Text>();
    t.State = true;
    // InitToggle comes after the fields and State are set, since it shows the sprite for the
    // current State.
    t.InitToggle();
    EXPECT_EQ(t._buttonImage->sprite.name, "sound_on");
    t.Toggle();
    EXPECT_FALSE(t.State);
    EXPECT_EQ(t._buttonImage->sprite.name, "sound_off");
    EXPECT_FALSE(t._textOn->GetGameObject().ActiveSelf());
    EXPECT_TRUE(t._textOff->GetGameObject().ActiveSelf());
}

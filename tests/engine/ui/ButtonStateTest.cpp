// A button's look and click as the pointer goes down, moves off and back, and comes up, through the
// platform's pointer dispatch on a headless frame loop.
#include "EngineFixture.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiRegistry.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

class ButtonState : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Half of 1080 x 1920 in each direction, so one canvas unit is half a pixel and the canvas
        // centre lies at pixel (270, 480), the point most tests press.
        Camera::SetScreenSize(540, 960);
        RenderSystem::Instance().UseNull();
        // DrawnColor() reads the geometry of the last UI draw, so drawing has to be on although no
        // window is open.
        RenderSystem::Instance().SetDrawHeadless(true);
        Platform::Install();
        GameObject& root = scene->CreateGameObject("Canvas");
        root.AddComponent<Canvas>();
        panel = &scene->CreateGameObject("Panel", &root.GetTransform());
        group = &panel->AddComponent<CanvasGroup>();
        // 300 x 200 canvas units at the centre: screen pixels 195..345 x 430..530.
        GameObject& go = scene->CreateGameObject("Play", &panel->GetTransform());
        go.AddComponent<RectTransform>().sizeDelta = {300.f, 200.f};
        image = &go.AddComponent<Image>();
        image->color = {0.2f, 0.6f, 1.f, 1.f};
        button = &go.AddComponent<Button>();
        button->onClick.Subscribe([this] { ++clicks; });
    }
    // The screen size and the headless drawing flag belong to shared engine state that outlives
    // the fixture, so both are put back for the tests that follow.
    void TearDown() override {
        Platform::Uninstall();
        RenderSystem::Instance().SetDrawHeadless(false);
        EngineFixture::TearDown();
        Camera::SetScreenSize(1080, 1920);
    }
    // The colour the image was last drawn in.
    Color DrawnColor() const {
        const auto v = RenderSystem::Instance().LastUiGeometry();
        // The front vertex belongs to whatever was drawn first. The fixture's only image is the
        // button's, so its colour is the one returned; with nothing drawn the result is the clear
        // colour.
        return v.empty() ? Color::Clear() : v.front().color;
    }
    // A tint multiplies channel by channel, alpha included, so a tint with a low alpha also makes
    // the image more transparent.
    static Color Expected(const Color& image, const Color& tint) {
        return {image.r * tint.r, image.g * tint.g, image.b * tint.b, image.a * tint.a};
    }
    // The frames stepped after the injection let the pointer reach the button and the new look be
    // drawn before a test checks either. Move() and Up() do the same.
    void Down(float x, float y) {
        Input::InjectPointerDown(x, y);
        StepFrames();
    }
    void Move(float x, float y) {
        Input::InjectPointerMove(x, y);
        StepFrames();
    }
    void Up(float x, float y) {
        Input::InjectPointerUp(x, y);
        StepFrames();
    }

    GameObject* panel = nullptr;
    CanvasGroup* group = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

void ExpectColor(const Color& got, const Color& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 0.01f) << what;
    EXPECT_NEAR(got.g, want.g, 0.01f) << what;
    EXPECT_NEAR(got.b, want.b, 0.01f) << what;
    EXPECT_NEAR(got.a, want.a, 0.01f) << what;
}

TEST_F(ButtonState, PressedWhileHeldOverItAndClickedOnlyWhenReleasedOverIt) {
    StepFrames();
    ExpectColor(DrawnColor(), image->color, "normal");
    // The engine:: prefix is needed, because inside these tests the plain name ButtonState means
    // the fixture class.
    EXPECT_EQ(button->CurrentState(), engine::ButtonState::Normal);

    Down(270.f, 480.f);
    EXPECT_TRUE(button->IsPressed());
    ExpectColor(DrawnColor(), Expected(image->color, button->colors.pressedColor), "held over it");

    Move(20.f, 20.f);
    EXPECT_FALSE(button->IsPressed()) << "the pointer left";
    ExpectColor(DrawnColor(), image->color, "moved off");

    Move(300.f, 500.f);
    EXPECT_TRUE(button->IsPressed()) << "and came back";

    // The release point differs from the press point (270, 480), but both lie inside the button,
    // and the trip outside in between does not cost the click.
    Up(300.f, 500.f);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(clicks, 1);

    Down(270.f, 480.f);
    Move(20.f, 20.f);
    Up(20.f, 20.f);
    EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
    EXPECT_FALSE(button->IsPressed());

    Down(20.f, 20.f);
    Move(270.f, 480.f);
    EXPECT_FALSE(button->IsPressed()) << "a press that began elsewhere does not take the button";
    Up(270.f, 480.f);
    EXPECT_EQ(clicks, 1);
}

// Either flag alone is enough to disable the button: each case turns off one and leaves the other
// on.
TEST_F(ButtonState, DisabledButtonsLookGreyAndNeverClick) {
    struct Case {
        const char* what;
        bool buttonInteractable;
        bool groupInteractable;
    };
    const Case cases[] = {{"button not interactable", false, true}, {"group not interactable", true, false}};
    for (const Case& c : cases) {
        button->interactable = c.buttonInteractable;
        group->interactable = c.groupInteractable;
        Down(270.f, 480.f);
        EXPECT_FALSE(button->IsPressed()) << c.what;
        EXPECT_EQ(button->CurrentState(), engine::ButtonState::Disabled) << c.what;
        ExpectColor(DrawnColor(), Expected(image->color, button->colors.disabledColor), c.what);
        EXPECT_LT(DrawnColor().a, 0.75f) << c.what << ": half transparent";
        Up(270.f, 480.f);
        EXPECT_EQ(clicks, 0) << c.what;
    }

    button->interactable = true;
    group->interactable = true;
    group->blocksRaycasts = false; // a screen fading out: pointers pass, the look stays
    Down(270.f, 480.f);
    // Not blocking raycasts differs from not being interactable: the state stays Normal and the
    // colour untinted, but the press never reaches the button.
    EXPECT_EQ(button->CurrentState(), engine::ButtonState::Normal);
    ExpectColor(DrawnColor(), image->color, "a group letting pointers through");
    Up(270.f, 480.f);
    EXPECT_EQ(clicks, 0) << "nor does it click";
    group->blocksRaycasts = true;

    Down(270.f, 480.f);
    EXPECT_TRUE(button->IsPressed());
    button->interactable = false; // disabled while held
    StepFrames();
    // Turning interactable off ends a press already under way, so the release that follows over
    // the button does not click.
    EXPECT_FALSE(button->IsPressed());
    Up(270.f, 480.f);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonState, AnotherObjectsImageCanCarryTheLook) {
    GameObject& icon = scene->CreateGameObject("Icon", &panel->GetTransform());
    icon.AddComponent<RectTransform>().sizeDelta = {50.f, 50.f};
    auto& iconImage = icon.AddComponent<Image>();
    iconImage.raycastTarget = false;
    button->targetGraphic = &iconImage;
    button->colors.pressedColor = {1.f, 0.f, 0.f, 1.f};
    Down(220.f, 450.f); // on the button, off the icon
    const auto v = RenderSystem::Instance().LastUiGeometry();
    // Two images of 6 vertices each, the button's first and the icon's after it. Only with this
    // count do front() and back() stand for one image each.
    ASSERT_EQ(v.size(), 12u);
    ExpectColor(v.front().color, image->color, "the button's own image keeps its colour");
    ExpectColor(v.back().color, {1.f, 0.f, 0.f, 1.f}, "the target is tinted");
    Up(220.f, 450.f);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonState, HiddenButtonLosesThePress) {
    Down(270.f, 480.f);
    ASSERT_TRUE(button->IsPressed());
    panel->SetActive(false);
    // Checked before any frame is stepped: deactivating a parent drops the press and takes the
    // button off the enabled list at once.
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(ui::EnabledButtons().empty());
    StepFrames();
    panel->SetActive(true);
    StepFrames();
    // The pointer never came up, so showing the button again must not revive the old press; only a
    // new pointer down could start one.
    EXPECT_FALSE(button->IsPressed()) << "shown again under the finger";
    Up(270.f, 480.f);
    EXPECT_EQ(clicks, 0);
}

} // namespace

// A small screen drawn by OpenGL and read back: a sliced panel, a quarter radial fill, a text with
// an outline on a white panel, a pressed and a disabled button, and the icon row.
#include "Display.h"
#include "EngineFixture.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

using test::HasDisplay;

class UiWindow : public test::EngineFixture {
protected:
    void SetUp() override {
        // The check comes before anything is set up. GoogleTest skips the test body after this but
        // still calls TearDown(), so whatever is done there must also work with a window that was
        // never opened.
        if (!HasDisplay()) {
            GTEST_SKIP() << "no DISPLAY: window tests run under xvfb-run";
        }
        EngineFixture::SetUp();
        WindowOptions options;
        options.openAudio = false;
        options.fixedFrameTime = 1.f / 60.f;
        options.ignoreDevicePointer = true; // the pointer is scripted
        // A fatal failure in SetUp() keeps the test body from running, so the body can rely on an
        // open window.
        ASSERT_TRUE(window.Open(options));
    }
    void TearDown() override {
        window.Close();
        Platform::Uninstall();
        Input::Reset();
        EngineFixture::TearDown();
        Camera::SetScreenSize(1080, 1920);
    }
    // Placed from the canvas centre, in reference pixels.
    GameObject& Element(Transform& parent, const char* name, Vector2 position, Vector2 size) {
        GameObject& go = scene->CreateGameObject(name, &parent);
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return go;
    }
    WindowDriver window;
};

// The image counts its rows from the top while the callers measure y from the bottom, so the row
// is flipped: in an image 960 high, y 0 reads row 959 and y 959 reads row 0.
Color At(const Texture& shot, float x, float yFromBottom) {
    return shot.GetPixel(static_cast<int>(x), shot.Height() - 1 - static_cast<int>(yFromBottom));
}

// Five icons in the upper row at x -400 to 400 and four in the lower at -300 to 300, both 200
// apart and centred. Index 5 starts the lower row at -300.
Vector2 IconAt(int i) {
    return i < 5 ? Vector2(-400.f + 200.f * static_cast<float>(i), -640.f)
                 : Vector2(-300.f + 200.f * static_cast<float>(i - 5), -840.f);
}

// Alpha is not compared; blending shows in the other three channels.
void ExpectNear(const Color& got, const Color& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(UiWindow, PanelFillTextAndButtonStatesShowWhereTheyShould) {
    const Color background{0.15f, 0.35f, 0.6f, 1.f};
    const Color white{0.95f, 0.95f, 0.95f, 1.f};
    const Color yellow{1.f, 0.85f, 0.1f, 1.f};
    const Color green{0.2f, 0.8f, 0.3f, 1.f};

    GameObject& root = scene->CreateGameObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& back = scene->CreateGameObject("Background", &root.GetTransform());
    back.AddComponent<Image>().color = background; // no RectTransform: fills the canvas

    GameObject& panel = Element(root.GetTransform(), "Panel", {0.f, 560.f}, {640.f, 320.f});
    auto& panelImage = panel.AddComponent<Image>();
    panelImage.sprite = {"RoundedRect"};
    panelImage.color = white;
    // The position counts from the parent's centre, so (0, 0) with the panel's size covers the
    // panel exactly.
    GameObject& label = Element(panel.GetTransform(), "Label", {0.f, 0.f}, {640.f, 320.f});
    auto& text = label.AddComponent<Text>();
    text.text = "WIN";
    text.fontSize = 200.f;
    text.color = Color::White();
    text.effect = TextEffect::Outline;
    text.effectColor = Color::Black();
    text.effectDistance = {6.f, 6.f};

    GameObject& timer = Element(root.GetTransform(), "Timer", {0.f, 100.f}, {300.f, 300.f});
    auto& timerImage = timer.AddComponent<Image>();
    timerImage.sprite = {"Circle"};
    timerImage.color = yellow;
    timerImage.type = ImageType::Filled;
    timerImage.fillMethod = FillMethod::Radial360;
    timerImage.fillAmount = 0.25f;

    GameObject& play = Element(root.GetTransform(), "Play", {-240.f, -360.f}, {400.f, 160.f});
    play.AddComponent<Image>().color = green;
    auto& playButton = play.AddComponent<Button>();
    GameObject& locked = Element(root.GetTransform(), "Locked", {240.f, -360.f}, {400.f, 160.f});
    locked.AddComponent<Image>().color = green;
    locked.AddComponent<Button>().interactable = false;

    // The icons in two rows (each 160 reference pixels: 80 on this screen).
    const char* icons[] = {"Gear",  "SoundOn", "SoundOff", "Hand", "Spinner",
                           "Retry", "Home",    "Trophy",   "Flag"};
    for (int i = 0; i < 9; ++i) {
        GameObject& icon = Element(root.GetTransform(), icons[i], IconAt(i), {160.f, 160.f});
        auto& image = icon.AddComponent<Image>();
        image.sprite = {icons[i]};
        image.raycastTarget = false;
    }

    const float w = static_cast<float>(window.DrawableWidth()),
                h = static_cast<float>(window.DrawableHeight());
    // Scale from the 1080 wide reference canvas to real pixels. On a 540 x 960 drawable it is 0.5,
    // and screen(-240, -360) gives (270 - 120, 480 - 180) = (150, 300), with y measured from the
    // bottom.
    const float s = w / 1080.f;
    const auto screen = [&](float x, float y) { return Vector2(w * 0.5f + x * s, h * 0.5f + y * s); };

    ASSERT_TRUE(window.Frame());
    const Vector2 playAt = screen(-240.f, -360.f);
    // A frame has already run with the finished scene, so the button is in place when the pointer
    // goes down. It stays down until after the screenshot, which has to show the pressed look.
    Input::InjectPointerDown(playAt.x, playAt.y); // held, not released
    ASSERT_TRUE(window.Frame());
    ASSERT_TRUE(window.Frame());
    ASSERT_TRUE(playButton.IsPressed());

    const std::string path = testing::TempDir() + "/ui_window.png";
    ASSERT_TRUE(RenderSystem::Instance().Screenshot(path));
    std::printf("screenshot: %s\n", path.c_str());
    const auto shot = Texture::Load(path);
    ASSERT_NE(shot, nullptr);
    const auto pixel = [&](float x, float y) {
        const Vector2 p = screen(x, y);
        return At(*shot, p.x, p.y);
    };

    // The sliced panel: white inside and along its edges, its rounded corners cut away.
    ExpectNear(pixel(-300.f, 560.f), white, 0.03f, "panel, left edge middle");
    ExpectNear(pixel(0.f, 560.f + 150.f), white, 0.03f, "panel, top edge middle");
    // The panel spans x -320 to 320 and y 400 to 720. This point, (-316, 712), is inside that
    // rectangle but so close to its corner that only the rounding can leave the background
    // visible.
    ExpectNear(pixel(-316.f, 556.f + 156.f), background, 0.03f, "outside the rounded corner");
    ExpectNear(pixel(0.f, 900.f), background, 0.03f, "above the panel");

    // The outlined text: white letters edged in black on the white panel.
    int black = 0, whiteText = 0;
    // The grid takes 50 rows of 140 samples, 7000 in all, well inside the panel, so neither its
    // edges nor the background can add to the counts.
    for (float y = 460.f; y < 660.f; y += 4.f) {
        for (float x = -280.f; x < 280.f; x += 4.f) {
            const Color c = pixel(x, y);
            black += c.r < 0.15f && c.g < 0.15f && c.b < 0.15f ? 1 : 0;
            // The panel is 0.95 white and the letters are 1.0, so the limit of 0.98 counts letters
            // and leaves the panel out.
            whiteText += c.r > 0.98f && c.g > 0.98f && c.b > 0.98f ? 1 : 0;
        }
    }
    EXPECT_GT(black, 150) << "the outline shows on the white panel";
    EXPECT_GT(whiteText, 50) << "the letters themselves";

    // The radial fill: the top right quarter only.
    ExpectNear(pixel(60.f, 160.f), yellow, 0.04f, "fill, top right");
    // The four points lie 60 to each side of the circle's centre at (0, 100), about 85 away from
    // it and well within the radius of 150. Background there means the fill left that quarter out,
    // not that the point missed the circle.
    ExpectNear(pixel(-60.f, 160.f), background, 0.03f, "fill, top left");
    ExpectNear(pixel(60.f, 40.f), background, 0.03f, "fill, bottom right");
    ExpectNear(pixel(-60.f, 40.f), background, 0.03f, "fill, bottom left");

    // The held button is darker; the disabled one grey and half see-through.
    const ColorBlock tints;
    // The buttons keep their default colours, so a default ColorBlock holds the same tints they
    // are drawn with.
    const Color pressed{green.r * tints.pressedColor.r, green.g * tints.pressedColor.g,
                        green.b * tints.pressedColor.b, 1.f};
    ExpectNear(pixel(-240.f, -360.f), pressed, 0.03f, "pressed button");
    const float a = tints.disabledColor.a;
    // The tinted green is blended over the background by the tint's alpha: at 0 only the
    // background would show, at 1 only the tinted green.
    const Color disabled{math::Lerp(background.r, green.r * tints.disabledColor.r, a),
                         math::Lerp(background.g, green.g * tints.disabledColor.g, a),
                         math::Lerp(background.b, green.b * tints.disabledColor.b, a), 1.f};
    ExpectNear(pixel(240.f, -360.f), disabled, 0.03f, "disabled button");

    // Every icon covers some of its cell and leaves some of it clear.
    for (int i = 0; i < 9; ++i) {
        int covered = 0, clear = 0;
        // 35 x 35 = 1225 samples, kept 10 inside the edge of the cell. Each one counts as covered
        // or clear, so the two limits together reject both an empty cell and a completely filled
        // one.
        for (float y = -70.f; y < 70.f; y += 4.f) {
            for (float x = -70.f; x < 70.f; x += 4.f) {
                const Color c = pixel(IconAt(i).x + x, IconAt(i).y + y);
                (c.r > 0.8f && c.g > 0.8f ? covered : clear) += 1;
            }
        }
        EXPECT_GT(covered, 150) << icons[i];
        EXPECT_GT(clear, 300) << icons[i];
    }
    // The release uses the same point as the press, and it takes a frame for the button to see it.
    Input::InjectPointerUp(playAt.x, playAt.y);
    ASSERT_TRUE(window.Frame());
    EXPECT_FALSE(playButton.IsPressed());
}

} // namespace

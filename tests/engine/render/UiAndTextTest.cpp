// The font atlas, UI layout and the UI pass as data on the null backend.
#include "RenderFixture.h"

#include "engine/base/Log.h"
#include "engine/render/Font.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// --- font ---

class FontTest : public ::testing::Test {
protected:
    // Loaded once for the whole suite and shared, since the tests only read from it.
    static void SetUpTestSuite() { ASSERT_TRUE(font.Load(Font::kDefaultPath)); }
    static Font font;
};
// A static data member that is not inline needs this one definition outside the class.
Font FontTest::font;

TEST_F(FontTest, MetricsScaleWithSize) {
    EXPECT_GE(font.GlyphCount(), 190);
    EXPECT_TRUE(font.HasGlyph('A'));
    EXPECT_TRUE(font.HasGlyph(0xE9));   // é
    EXPECT_TRUE(font.HasGlyph(0x20AC)); // €
    EXPECT_GT(font.Ascent(48.f), 30.f);
    EXPECT_LT(font.Descent(48.f), 0.f);
    // Descent is negative, below the baseline, so subtracting it adds its depth to the ascent.
    // Lines set one below the other then do not overlap.
    EXPECT_GE(font.LineHeight(48.f), font.Ascent(48.f) - font.Descent(48.f));
    EXPECT_NEAR(font.MeasureWidth("Race 42", 96.f), 2.f * font.MeasureWidth("Race 42", 48.f), 1e-3f);
    EXPECT_LT(font.MeasureWidth("iii", 48.f), font.MeasureWidth("WWW", 48.f));
    // The width of a text with line breaks is that of its widest line, here the second.
    EXPECT_EQ(font.MeasureWidth("ab\nabc", 48.f), font.MeasureWidth("abc", 48.f));
    // A sign the font lacks takes the place of '?'.
    EXPECT_EQ(font.Advance(0x6F22, 48.f), font.Advance('?', 48.f));
}

// Goes from the quad's texture coordinates back to atlas pixels, which shows that the glyph was
// really rasterised where the layout says it is.
TEST_F(FontTest, GlyphsAreInTheAtlas) {
    std::vector<GlyphQuad> quads;
    // Alignment 0 is left, and a width of 0 means no wrapping.
    font.Layout("A", 48.f, 0, 0.f, quads);
    ASSERT_EQ(quads.size(), 1u);
    const GlyphQuad& q = quads[0];
    const Texture& atlas = *font.Atlas();
    int covered = 0;
    for (int y = static_cast<int>(q.uvMin.y * atlas.Height());
         y < static_cast<int>(q.uvMax.y * atlas.Height()); ++y) {
        for (int x = static_cast<int>(q.uvMin.x * atlas.Width());
             x < static_cast<int>(q.uvMax.x * atlas.Width()); ++x) {
            // Coverage is in the alpha channel, and only pixels more than half covered count.
            covered += atlas.GetPixel(x, y).a > 0.5f ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 100) << "the A's pixels";
    EXPECT_GT(q.max.y, q.min.y);
    // Layout starts at y 0 and runs downwards into negative values, so the first baseline lies at
    // minus the ascent. The top of the letter has to be above it.
    EXPECT_GT(q.max.y, -font.Ascent(48.f)) << "the A stands on the first baseline";
}

TEST_F(FontTest, LayoutWrapsAndAligns) {
    std::vector<GlyphQuad> quads;
    const float one = font.Layout("hello world", 48.f, 0, 0.f, quads);
    // Eleven characters less the space leave ten quads, so index 5 is the 'w'.
    EXPECT_EQ(quads.size(), 10u) << "the space has no quad";
    quads.clear();
    // Five units more than "hello" needs: the first word fits, and the second is forced onto a new
    // line.
    const float width = font.MeasureWidth("hello", 48.f) + 5.f;
    const float two = font.Layout("hello world", 48.f, 0, width, quads);
    // Layout returns the height of the text, so two lines are twice one.
    EXPECT_NEAR(two, 2.f * one, 1e-4f);
    // The top of the 'w' sits lower than that of the 'h' even on the same line, so the drop has to
    // exceed half a line height to prove a new one.
    EXPECT_LT(quads[5].min.y, quads[0].min.y - font.LineHeight(48.f) * 0.5f) << "'w' starts the second line";
    // Both glyphs start their line, but each has its own gap on the left, hence the tolerance.
    EXPECT_NEAR(quads[5].min.x, quads[0].min.x, 6.f);

    // Centred in a box of 400, the text's middle is at 200; right aligned, it ends near 400.
    quads.clear();
    // Alignment 1 is centred and 2 is right. The vector is emptied before each layout so that its
    // front and back are the first and last glyph of this text alone.
    font.Layout("abc", 48.f, 1, 400.f, quads);
    EXPECT_NEAR((quads.front().min.x + quads.back().max.x) * 0.5f, 200.f, 6.f);
    quads.clear();
    font.Layout("abc", 48.f, 2, 400.f, quads);
    EXPECT_NEAR(quads.back().max.x, 400.f, 6.f);
}

TEST(FontLoad, MissingFileIsLoggedAndDrawsNothing) {
    ScopedLogCapture log;
    Font f;
    // A font that failed to load can still be laid out: the height is zero and no quads are added.
    // The single message counted below also shows that the layout does not log the failure again.
    EXPECT_FALSE(f.Load("/nonexistent/font.ttf"));
    EXPECT_FALSE(f.IsLoaded());
    std::vector<GlyphQuad> quads;
    EXPECT_EQ(f.Layout("x", 48.f, 0, 0.f, quads), 0.f);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(log->Count(LogLevel::Error, "[Render] cannot open font /nonexistent/font.ttf"), 1);
}

TEST(Utf8, DecodesAndReplacesBadBytes) {
    // In order: one byte for 'a', two for U+00E9, three for U+20AC, the byte FF that cannot start
    // a character, and the first two bytes of a three-byte sequence.
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xFF\xE2\x82";
    // NextCodepoint moves this index on past what it has read. The broken tail counts as one
    // replacement character, not one a byte, and the index must stop exactly at the end, 9.
    size_t i = 0;
    EXPECT_EQ(NextCodepoint(s, i), 'a');
    EXPECT_EQ(NextCodepoint(s, i), 0xE9u);
    EXPECT_EQ(NextCodepoint(s, i), 0x20ACu);
    EXPECT_EQ(NextCodepoint(s, i), 0xFFFDu);
    EXPECT_EQ(NextCodepoint(s, i), 0xFFFDu); // cut short
    EXPECT_EQ(i, s.size());
}

// --- UI layout and pass ---

class UiTest : public test::RenderFixture {
protected:
    void SetUp() override {
        // The base has to run first, because it makes the scene the canvas is added to.
        RenderFixture::SetUp();
        GameObject& root = scene->CreateGameObject("Canvas");
        canvas = &root.AddComponent<Canvas>();
        // Twice the fixture's 540 x 960 screen on both axes, so one reference unit is half a pixel
        // in these tests.
        canvas->referenceResolution = {1080.f, 1920.f};
    }
    GameObject& Element(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 pivot, Vector2 position, Vector2 size) {
        // Without a parent the element goes straight under the canvas.
        GameObject& go = scene->CreateGameObject(name, parent ? parent : &canvas->GetTransform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = anchorMin;
        rt.anchorMax = anchorMax;
        rt.pivot = pivot;
        rt.anchoredPosition = position;
        // The size is added to the span between the anchors. With both anchors at one point it is
        // the size itself; with the anchors apart it is a margin, so -40 leaves the element 40
        // units narrower than its parent.
        rt.sizeDelta = size;
        return go;
    }
    // Not owned: the scene keeps the object this component sits on.
    Canvas* canvas = nullptr;
};

// Rectangles are in screen pixels with x and y at the lower left corner and y upwards. A mismatch
// is reported at a line in here, not at the caller's.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(UiTest, RectanglesFromAnchorsPivotsAndTransforms) {
    EXPECT_FLOAT_EQ(RectTransformUtility::CanvasScale(*canvas), 0.5f);
    // Top right corner, 20 reference pixels in, 200 x 100: on a half-size screen 10 px in, 100 x 50.
    GameObject& badge =
        Element("Badge", nullptr, {1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {-20.f, -20.f}, {200.f, 100.f});
    // The anchor is the screen's corner (540, 960). Ten pixels in, the pivot is at (530, 950), and
    // since the pivot is the badge's own top right, its lower left is 100 and 50 less: (430, 900).
    ExpectRect(RectTransformUtility::ScreenRect(*badge.GetComponent<RectTransform>()), 430.f, 900.f, 100.f,
               50.f);

    // Stretched along the bottom with 20 reference pixels of margin each side.
    GameObject& bar =
        Element("Bar", nullptr, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 40.f}, {-40.f, 80.f});
    // The anchors span 540 px, less 40 units or 20 px, so 520 wide and centred from x 10. The
    // offset of 40 units lifts it 20 px.
    ExpectRect(RectTransformUtility::ScreenRect(*bar.GetComponent<RectTransform>()), 10.f, 20.f, 520.f, 40.f);

    // A child of the bar fills its left half; scaling the bar by 2 about its pivot scales it too.
    GameObject& fill =
        Element("Fill", &bar.GetTransform(), {0.f, 0.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f});
    ExpectRect(RectTransformUtility::ScreenRect(*fill.GetComponent<RectTransform>()), 10.f, 20.f, 260.f,
               40.f);
    // The pivot is at x 270 and the left edge 260 px from it. Doubled, that distance puts the edge
    // at -250, and the child's half grows from 260 to 520.
    bar.GetTransform().SetLocalScale({2.f, 1.f, 1.f});
    ExpectRect(RectTransformUtility::ScreenRect(*fill.GetComponent<RectTransform>()), -250.f, 20.f, 520.f,
               40.f);

    // A wider screen: the reference rectangle still fits (height decides).
    Camera::SetScreenSize(2160, 1920);
    // The width ratio is 2 and the height ratio 1, and the smaller one wins. The badge is now
    // placed from the corner (2160, 1920) at full size.
    EXPECT_FLOAT_EQ(RectTransformUtility::CanvasScale(*canvas), 1.f);
    ExpectRect(RectTransformUtility::ScreenRect(*badge.GetComponent<RectTransform>()), 1940.f, 1800.f, 200.f,
               100.f);
}

// The panel is 200 x 50 px around (270, 480). A point 90 px to the right is inside its half width
// of 100, and one 40 px up is outside its half height of 25. A quarter turn swaps the two.
TEST_F(UiTest, PointTestsFollowRotation) {
    GameObject& panel =
        Element("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 100.f});
    const auto& rt = *panel.GetComponent<RectTransform>();
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {270.f + 90.f, 480.f}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {270.f, 480.f + 40.f}));
    panel.GetTransform().SetLocalEulerAngles({0.f, 0.f, 90.f});
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {270.f + 90.f, 480.f}));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {270.f, 480.f + 90.f}));
    // This rectangle has no canvas above it, so it has no place on the screen and contains no
    // point.
    GameObject& loose = scene->CreateGameObject("NotUi");
    EXPECT_FALSE(
        RectTransformUtility::RectangleContainsScreenPoint(loose.AddComponent<RectTransform>(), {0.f, 0.f}));
}

TEST_F(UiTest, UiPassDrawsVisibleElementsInOneCall) {
    GameObject& panel =
        Element("Panel", nullptr, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    // The panel has no image and adds nothing to the counts. Its group sets the alpha of the
    // button and label below it, but not that of the gauge, which hangs under the canvas.
    auto& group = panel.AddComponent<CanvasGroup>();
    GameObject& button = Element("Button", &panel.GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {0.f, 0.f}, {300.f, 120.f});
    button.AddComponent<Image>().sprite = {"RoundedRect"};
    GameObject& label = Element("Label", &button.GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f},
                                {0.f, 0.f}, {0.f, 0.f});
    label.AddComponent<Text>().text = "PLAY";
    GameObject& gauge =
        Element("Gauge", nullptr, {0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}, {0.f, 0.f}, {200.f, 200.f});
    auto& ring = gauge.AddComponent<Image>();
    ring.sprite = {"Circle"};
    ring.fillMethod = FillMethod::Radial360;
    ring.fillAmount = 0.3f;
    // Two images, the button and the ring, and one text, all in a single draw call.
    StepFrames();
    EXPECT_EQ(Stats().uiElementsDrawn, 2);
    EXPECT_EQ(Stats().textsDrawn, 1);
    EXPECT_EQ(Stats().drawCalls, 1) << "shapes and glyphs share one atlas";

    // The gauge is outside the group, so it is emptied by its own fill amount. The group's zero
    // alpha takes care of the button and label, and skipped elements must not leave an empty draw
    // call behind.
    ring.fillAmount = 0.f;
    group.alpha = 0.f;
    StepFrames();
    EXPECT_EQ(Stats().uiElementsDrawn, 0);
    EXPECT_EQ(Stats().textsDrawn, 0);
    EXPECT_EQ(Stats().drawCalls, 0);

    // The button comes back with the group, the label is off, and the ring still has a fill of
    // zero, so one element is left.
    group.alpha = 1.f;
    label.SetActive(false);
    canvas->GetGameObject().SetActive(true);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 0);
    EXPECT_EQ(Stats().uiElementsDrawn, 1);
}

TEST_F(UiTest, UnknownSpriteIsLoggedOnceAndDrawnPlain) {
    ScopedLogCapture log;
    GameObject& icon =
        Element("Icon", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {50.f, 50.f});
    icon.AddComponent<Image>().sprite = {"NoSuchIcon"};
    // Three frames look the name up, but the warning appears once. The element is still drawn, so
    // a misspelt name shows up on screen instead of vanishing.
    StepFrames(3);
    EXPECT_EQ(log->Count(LogLevel::Warning, "[Render] unknown sprite \"NoSuchIcon\""), 1);
    EXPECT_EQ(Stats().uiElementsDrawn, 1);
    Vector2 lo, hi;
    EXPECT_TRUE(RenderSystem::Instance().SpriteUV("Star", lo, hi));
    EXPECT_FALSE(RenderSystem::Instance().SpriteUV("NoSuchIcon", lo, hi));
}

// Raycasts work from the scene as it stands, so no frame is stepped between the changes.
TEST_F(UiTest, RaycastFindsTheTopmostTarget) {
    GameObject& back = Element("Back", nullptr, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    back.AddComponent<Image>();
    GameObject& front =
        Element("Front", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 200.f});
    front.AddComponent<Image>();
    RenderSystem& rs = RenderSystem::Instance();
    // The front element covers 220 to 320 by 430 to 530 px and is later among its siblings, so it
    // wins at the centre. The point (10, 10) lies outside it and falls through to the full-screen
    // one.
    EXPECT_EQ(rs.RaycastUI({270.f, 480.f}), &front);
    EXPECT_EQ(rs.RaycastUI({10.f, 10.f}), &back);

    front.GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(rs.RaycastUI({270.f, 480.f}), &back);
    // A group stops raycasts on its own object as well, so with the front image already switched
    // off nothing is hit.
    back.AddComponent<CanvasGroup>().blocksRaycasts = false;
    EXPECT_EQ(rs.RaycastUI({270.f, 480.f}), nullptr);

    // A later canvas sorts on top.
    GameObject& overlayRoot = scene->CreateGameObject("Overlay");
    // The image sits on the canvas object itself, which covers the whole screen, so a canvas root
    // can be a target too.
    overlayRoot.AddComponent<Canvas>().sortingOrder = 5;
    overlayRoot.AddComponent<Image>();
    EXPECT_EQ(rs.RaycastUI({10.f, 10.f}), &overlayRoot);
}

TEST_F(UiTest, TextOutsideACanvasIsDrawnInTheWorld) {
    GameObject& score = scene->CreateGameObject("Score");
    score.AddComponent<Text>().text = "+10";
    // The fixture's canvas is empty and adds no call, so the one counted is the world text's.
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 1);
    EXPECT_EQ(Stats().drawCalls, 1);
}

} // namespace

// Where UI elements land and what geometry they become, computed headless: canvas scaling, layout
// groups, the safe area, sliced, filled and aspect-kept images, texts wrapped and fitted in their
// rectangles.
#include "RenderFixture.h"

#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

namespace {

using namespace engine;
using Vertices = std::vector<RenderSystem::UiVertex>;

// Starts inside out, so that the first point sets both corners. Used for positions and for texture
// coordinates alike.
struct Box {
    Vector2 lo{1e9f};
    Vector2 hi{-1e9f};
};

// An empty list comes back inside out, with lo at 1e9 and hi at -1e9.
Box BoundsOf(const Vertices& v) {
    Box b;
    for (const auto& p : v) {
        b.lo = glm::min(b.lo, p.position);
        b.hi = glm::max(b.hi, p.position);
    }
    return b;
}

// Sums the triangles of an unindexed list. The absolute value makes the winding irrelevant, and
// overlapping triangles count twice, so a fill that drew a part double would show up as too large
// an area.
float AreaOf(const Vertices& v) {
    float area = 0.f;
    // Written as i + 2 < size, because size - 2 would wrap around for an empty list.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const Vector2 a = v[i + 1].position - v[i].position, b = v[i + 2].position - v[i].position;
        area += 0.5f * std::fabs(a.x * b.y - a.y * b.x);
    }
    return area;
}

class UiLayoutTest : public test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The safe area is static state that outlives a test, so it is reset both before and after
        // each one.
        Screen::ResetSafeArea();
        // 540 x 960 screen, reference 1080 x 1920: one canvas unit is half a pixel.
        root = &scene->CreateGameObject("Canvas");
        // The reference resolution is left at its default here.
        canvas = &root->AddComponent<Canvas>();
    }
    void TearDown() override {
        Screen::ResetSafeArea();
        RenderFixture::TearDown();
    }
    // An element anchored at the canvas centre, `size` canvas units.
    GameObject& Element(const char* name, Vector2 size, Transform* parent = nullptr) {
        GameObject& go = scene->CreateGameObject(name, parent != nullptr ? parent : &root->GetTransform());
        // Anchors and pivot stay at their defaults, so the rectangle is centred on its parent: 400
        // x 200 units are 200 x 100 px from (170, 430).
        go.AddComponent<RectTransform>().sizeDelta = size;
        return go;
    }
    Vertices Drawn() {
        // Geometry exists only after a frame, so each call runs one. The result is a copy in
        // screen pixels, and a later frame does not change it.
        StepFrames();
        return RenderSystem::Instance().LastUiGeometry();
    }
    static Rect ScreenRectOf(GameObject& go) {
        return RectTransformUtility::ScreenRect(*go.GetComponent<RectTransform>());
    }

    // Both pointers refer to objects the scene owns.
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
};

// Fit takes the smaller ratio, so the whole reference rectangle stays on screen. The match mode
// blends from width at 0 to height at 1 by powers: halfway is the square root of 1 x 0.5625, which
// is 0.75, where a plain average would give 0.78.
TEST_F(UiLayoutTest, CanvasScaleFollowsTheChosenMatch) {
    Camera::SetScreenSize(1080, 1080); // wider than the reference: width ratio 1, height ratio 0.5625
    struct Case {
        CanvasScaleMode mode;
        float match;
        float scale;
    };
    const Case cases[] = {
        {CanvasScaleMode::Fit, 0.f, 0.5625f},
        {CanvasScaleMode::MatchWidthOrHeight, 0.f, 1.f},
        {CanvasScaleMode::MatchWidthOrHeight, 1.f, 0.5625f},
        {CanvasScaleMode::MatchWidthOrHeight, 0.5f, 0.75f},  // the geometric mean
        {CanvasScaleMode::MatchWidthOrHeight, 7.f, 0.5625f}, // clamped
    };
    for (const Case& c : cases) {
        canvas->scaleMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(RectTransformUtility::CanvasScale(*canvas), c.scale, 1e-5f)
            << "mode " << static_cast<int>(c.mode) << " match " << c.match;
        // The frame is in canvas units, so it grows as the scale shrinks: at 0.5625 it is 1920
        // units wide, which is again 1080 px.
        const UiFrame f = RectTransformUtility::CanvasFrame(*canvas);
        EXPECT_NEAR(f.rect.width * c.scale, 1080.f, 1e-2f) << "the canvas still covers the screen";
    }
}

TEST_F(UiLayoutTest, LayoutGroupsPlaceChildrenBeforeTheyAreRead) {
    // A 600 x 400 group (300 x 200 pixels) at the screen centre: its bottom left is at (120, 380).
    struct Case {
        const char* what;
        bool vertical;
        TextAnchor alignment;
        bool controlWidth;
        bool controlHeight;
        Rect first; // screen pixels of the first and second children
        Rect second;
    };
    // Padding 20 left, 40 right, 10 top, 30 bottom (10, 20, 5, 15 px): the inner room runs from
    // x 130 to 400 and y 395 to 575. Spacing 10 (5 px); children 100 x 50 (50 x 25 px).
    const Case cases[] = {
        {"row, upper left",
         false,
         TextAnchor::UpperLeft,
         false,
         false,
         {130, 550, 50, 25},
         {185, 550, 50, 25}},
        {"row, lower right",
         false,
         TextAnchor::LowerRight,
         false,
         false,
         {295, 395, 50, 25},
         {350, 395, 50, 25}},
        {"row, centred",
         false,
         TextAnchor::MiddleCenter,
         false,
         false,
         {212.5f, 472.5f, 50, 25},
         {267.5f, 472.5f, 50, 25}},
        // Inner room 540 x 360 canvas units: two widths of (540 - 10) / 2, the full height.
        {"row, sizes controlled",
         false,
         TextAnchor::UpperLeft,
         true,
         true,
         {130, 395, 132.5f, 180},
         {267.5f, 395, 132.5f, 180}},
        {"column, upper left",
         true,
         TextAnchor::UpperLeft,
         false,
         false,
         {130, 550, 50, 25},
         {130, 520, 50, 25}},
        {"column, lower centre",
         true,
         TextAnchor::LowerCenter,
         false,
         false,
         {240, 425, 50, 25},
         {240, 395, 50, 25}},
        {"column, width controlled",
         true,
         TextAnchor::UpperLeft,
         true,
         false,
         {130, 550, 270, 25},
         {130, 520, 270, 25}},
    };
    // Every case builds a fresh group with two visible children, one inactive child and one that
    // is ignored. Only A and B may take up room, so the expected places hold only if the other two
    // are skipped. Lower right, for example, puts B at 400 - 50 = 350 and A a spacing and a width
    // before it, at 295.
    for (const Case& c : cases) {
        GameObject& groupObject = Element("Group", {600.f, 400.f});
        LayoutGroup* group = nullptr;
        if (c.vertical) {
            group = &groupObject.AddComponent<VerticalLayoutGroup>();
        } else {
            group = &groupObject.AddComponent<HorizontalLayoutGroup>();
        }
        // In the order left, right, top, bottom.
        group->padding = {20.f, 40.f, 10.f, 30.f};
        group->spacing = 10.f;
        group->childAlignment = c.alignment;
        group->childControlWidth = c.controlWidth;
        group->childControlHeight = c.controlHeight;
        GameObject& a = Element("A", {100.f, 50.f}, &groupObject.GetTransform());
        GameObject& hidden = Element("Hidden", {100.f, 50.f}, &groupObject.GetTransform());
        hidden.SetActive(false); // inactive children take no room
        GameObject& ignored = Element("Ignored", {100.f, 50.f}, &groupObject.GetTransform());
        // The ignored child stands between A and B in the list, so counting it by mistake would
        // push B along by its size and a spacing.
        ignored.AddComponent<LayoutElement>().ignoreLayout = true;
        GameObject& b = Element("B", {100.f, 50.f}, &groupObject.GetTransform());

        // A raycast lays out first, as the pointer dispatch relies on.
        a.AddComponent<Image>();
        // The result is not used. The call is here for the layout pass it runs first; without it
        // the children would still be at the centre of the group.
        RenderSystem::Instance().RaycastUI({0.f, 0.f});
        for (const auto& [go, want] : {std::pair<GameObject*, Rect>{&a, c.first}, {&b, c.second}}) {
            const Rect got = ScreenRectOf(*go);
            EXPECT_NEAR(got.x, want.x, 0.01f) << c.what << ", " << go->Name();
            EXPECT_NEAR(got.y, want.y, 0.01f) << c.what << ", " << go->Name();
            EXPECT_NEAR(got.width, want.width, 0.01f) << c.what << ", " << go->Name();
            EXPECT_NEAR(got.height, want.height, 0.01f) << c.what << ", " << go->Name();
        }
        // The group's centre is x 270 and the child is 50 px wide, so untouched it starts at 245.
        EXPECT_EQ(ScreenRectOf(ignored).x, 245.f) << c.what << ": an ignored child keeps its own place";
        // The group is destroyed and a frame run before the next case builds its own, so that
        // cases do not pile up on the canvas.
        engine::Destroy(groupObject);
        StepFrames();
    }
}

// An inner group's size is set by the outer one, so parents must be laid out before their
// children. Otherwise the cell would be fitted into the inner group's old 10 units, 5 px, and not
// into the 200 px it ends up with.
TEST_F(UiLayoutTest, NestedGroupsLayOutTheOuterFirst) {
    GameObject& outer = Element("Outer", {400.f, 400.f});
    auto& column = outer.AddComponent<VerticalLayoutGroup>();
    column.childControlWidth = column.childControlHeight = true;
    // Added first, so a pass in listing order would lay the inner one out in its old size.
    GameObject& inner = Element("Inner", {10.f, 10.f}, &outer.GetTransform());
    auto& row = inner.AddComponent<HorizontalLayoutGroup>();
    row.childControlWidth = row.childControlHeight = true;
    GameObject& cell = Element("Cell", {1.f, 1.f}, &inner.GetTransform());
    // Switching the component off and on lists it again at the end, which sets up the wrong order
    // on purpose.
    outer.GetComponent<VerticalLayoutGroup>()->SetEnabled(false);
    outer.GetComponent<VerticalLayoutGroup>()->SetEnabled(true); // now listed after the inner group
    RectTransformUtility::ApplyLayouts();
    // Inner and cell are each an only child with both sizes controlled and no padding set, so the
    // full 400 units, 200 px, pass down to the cell.
    const Rect r = ScreenRectOf(cell);
    EXPECT_NEAR(r.width, 200.f, 0.01f);
    EXPECT_NEAR(r.height, 200.f, 0.01f);
}

// The bar hangs from the top edge of the safe rectangle, so its upper side shows where that
// rectangle ends. No bar size enters into it, because the pivot is on that same edge.
TEST_F(UiLayoutTest, SafeAreaKeepsItsRectangleOffTheNotch) {
    GameObject& safe = scene->CreateGameObject("Safe", &root->GetTransform());
    safe.AddComponent<SafeArea>();
    // The width of 0 is a margin once the anchors below are spread, so the bar is as wide as its
    // parent.
    GameObject& bar = Element("TopBar", {0.f, 100.f}, &safe.GetTransform());
    auto& rt = *bar.GetComponent<RectTransform>();
    rt.anchorMin = {0.f, 1.f};
    rt.anchorMax = {1.f, 1.f};
    rt.pivot = {0.5f, 1.f};

    RectTransformUtility::ApplyLayouts();
    EXPECT_FLOAT_EQ(ScreenRectOf(bar).Max().y, 960.f) << "no notch: the whole screen";

    // Insets at the top and bottom in screen pixels, not canvas units: 960 - 88 - 34 leaves 838.
    Screen::SimulateNotch(88.f, 34.f);
    const Rect area = Screen::SafeArea();
    EXPECT_FLOAT_EQ(area.y, 34.f);
    EXPECT_FLOAT_EQ(area.height, 960.f - 88.f - 34.f);
    // The rectangle follows the safe area during the layout pass, so a changed notch shows only
    // after another pass.
    RectTransformUtility::ApplyLayouts();
    EXPECT_FLOAT_EQ(ScreenRectOf(bar).Max().y, 960.f - 88.f) << "the bar hangs below the notch";
    EXPECT_FLOAT_EQ(ScreenRectOf(safe).y, 34.f);

    // Together the insets are 10000 px on a screen of 960, so a plain subtraction would go below
    // zero.
    Screen::SimulateNotch(5000.f, 5000.f);
    EXPECT_GE(Screen::SafeArea().height, 0.f) << "insets taller than the screen leave no negative area";
}

TEST_F(UiLayoutTest, SlicedImagesKeepTheirCornersAndSimpleOnesStretchWhole) {
    GameObject& panel = Element("Panel", {400.f, 200.f}); // 200 x 100 px from (170, 430)
    auto& image = panel.AddComponent<Image>();
    image.sprite = {"RoundedRect"};
    Vertices v = Drawn();
    // The type is not set, and the default slices this sprite. Nine cells of two triangles make 54
    // vertices.
    ASSERT_EQ(v.size(), 9u * 6u) << "nine cells";
    // The set reduces the 54 vertices to their distinct columns: the outer edges at 170 and 370
    // and the inner ones 16 px from each. Exact comparison works because these are whole numbers.
    std::set<float> xs;
    for (const auto& p : v) {
        xs.insert(p.position.x);
    }
    // The border is 32 canvas units: 16 pixels at this scale.
    EXPECT_EQ(xs, (std::set<float>{170.f, 186.f, 354.f, 370.f}));

    // Simple draws one quad over the whole rectangle, so the corners stretch with it.
    image.type = ImageType::Simple;
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(AreaOf(v), 200.f * 100.f);
}

// A quarter is 10000 square pixels in every case, so the area alone cannot tell the cases apart.
// The bounds show which side or quadrant was filled.
TEST_F(UiLayoutTest, FillsCoverTheirShareFromTheirOrigin) {
    GameObject& gauge = Element("Gauge", {400.f, 400.f}); // 200 x 200 px, centre (270, 480)
    auto& image = gauge.AddComponent<Image>();
    image.type = ImageType::Filled;
    image.fillAmount = 0.25f;
    struct Case {
        const char* what;
        FillMethod method;
        FillOrigin origin;
        bool clockwise;
        Box bounds;
    };
    // A straight fill of a quarter is a strip 50 px thick. A radial one is exactly one 100 px
    // quadrant, its corner included: clockwise from the top gives the upper right,
    // counter-clockwise the upper left.
    const Case cases[] = {
        {"horizontal from the left",
         FillMethod::Horizontal,
         FillOrigin::Default,
         true,
         {{170, 380}, {220, 580}}},
        {"horizontal from the right",
         FillMethod::Horizontal,
         FillOrigin::Right,
         true,
         {{320, 380}, {370, 580}}},
        {"vertical from the bottom",
         FillMethod::Vertical,
         FillOrigin::Default,
         true,
         {{170, 380}, {370, 430}}},
        {"vertical from the top", FillMethod::Vertical, FillOrigin::Top, true, {{170, 530}, {370, 580}}},
        {"radial from the top, clockwise",
         FillMethod::Radial360,
         FillOrigin::Default,
         true,
         {{270, 480}, {370, 580}}},
        {"radial from the top, counter-clockwise",
         FillMethod::Radial360,
         FillOrigin::Top,
         false,
         {{170, 480}, {270, 580}}},
        {"radial from the right, clockwise",
         FillMethod::Radial360,
         FillOrigin::Right,
         true,
         {{270, 380}, {370, 480}}},
        {"radial from the bottom, clockwise",
         FillMethod::Radial360,
         FillOrigin::Bottom,
         true,
         {{170, 380}, {270, 480}}},
    };
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        const Vertices v = Drawn();
        ASSERT_FALSE(v.empty()) << c.what;
        EXPECT_NEAR(AreaOf(v), 200.f * 200.f * 0.25f, 1.f) << c.what;
        const Box b = BoundsOf(v);
        EXPECT_NEAR(b.lo.x, c.bounds.lo.x, 0.01f) << c.what;
        EXPECT_NEAR(b.lo.y, c.bounds.lo.y, 0.01f) << c.what;
        EXPECT_NEAR(b.hi.x, c.bounds.hi.x, 0.01f) << c.what;
        EXPECT_NEAR(b.hi.y, c.bounds.hi.y, 0.01f) << c.what;
    }
    image.fillMethod = FillMethod::Radial360;
    image.fillOrigin = FillOrigin::Default;
    image.fillClockwise = true;
    image.fillAmount = 0.6f;
    // The fill runs by angle: half the square by the bottom, then 36 degrees past it.
    const float past = 0.5f * 100.f * 100.f * std::tan(0.1f * 2.f * std::numbers::pi_v<float>);
    // The last 36 degrees make a right triangle with legs of 100 and 100 x tan 36, about 72.7 px,
    // an area near 3633 on top of the 20000. Below 45 degrees it has not reached the next corner,
    // so one triangle is enough.
    EXPECT_NEAR(AreaOf(Drawn()), 200.f * 200.f * 0.5f + past, 1.f) << "past two corners";
    // An empty fill has to give no vertices at all, not triangles without area.
    image.fillAmount = 0.f;
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(UiLayoutTest, LoadedPictureIsDrawnWholeAndMayKeepItsAspect) {
    GameObject& photo = Element("Photo", {600.f, 600.f}); // 300 x 300 px, centre (270, 480)
    auto& image = photo.AddComponent<Image>();
    // The texture is made in memory with a 2 to 1 shape; no picture is read. The type is still the
    // default that sliced the panel's sprite, yet a picture of its own is drawn as one quad.
    image.sprite = {"avatar.png", std::make_shared<Texture>("avatar", 200, 100)};
    Vertices v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    // Reused for texture coordinates: 0 to 1 on both axes means the whole picture, not a part of
    // the atlas.
    Box uv;
    for (const auto& p : v) {
        uv.lo = glm::min(uv.lo, p.uv);
        uv.hi = glm::max(uv.hi, p.uv);
    }
    EXPECT_EQ(uv.lo, Vector2(0.f));
    EXPECT_EQ(uv.hi, Vector2(1.f));
    EXPECT_FLOAT_EQ(AreaOf(v), 300.f * 300.f) << "stretched to the rectangle";

    // Twice as wide as high, the picture fills the 300 px width and needs only 150 of the height.
    // The spare 150 is split evenly, so it starts 75 above the rectangle's bottom at 330.
    image.preserveAspect = true;
    const Box b = BoundsOf(Drawn());
    EXPECT_FLOAT_EQ(b.hi.x - b.lo.x, 300.f);
    EXPECT_FLOAT_EQ(b.hi.y - b.lo.y, 150.f);
    EXPECT_FLOAT_EQ(b.lo.y, 405.f) << "centred";
}

TEST_F(UiLayoutTest, TextsWrapAndAlignInsideTheirRectangle) {
    GameObject& label = Element("Label", {400.f, 600.f}); // 200 x 300 px from (170, 330)
    auto& text = label.AddComponent<Text>();
    text.text = "A text long enough to need several lines in this box";
    // Forty canvas units are 20 px on this screen.
    text.fontSize = 40.f;
    struct Case {
        TextAlignment horizontal;
        TextVerticalAlignment vertical;
    };
    const Case cases[] = {{TextAlignment::Left, TextVerticalAlignment::Top},
                          {TextAlignment::Center, TextVerticalAlignment::Middle},
                          {TextAlignment::Right, TextVerticalAlignment::Bottom}};
    // The three cases run through each horizontal and each vertical setting once, paired up, not
    // in every combination.
    for (const Case& c : cases) {
        text.alignment = c.horizontal;
        text.verticalAlignment = c.vertical;
        const Vertices v = Drawn();
        ASSERT_FALSE(v.empty());
        const Box b = BoundsOf(v);
        // The bounds come from glyph quads, which may stick out slightly, hence a pixel of slack.
        EXPECT_GE(b.lo.x, 170.f - 1.f);
        EXPECT_LE(b.hi.x, 370.f + 1.f);
        EXPECT_GT(b.hi.y - b.lo.y, 3.f * 20.f) << "at least three lines of 20 px glyphs";
        // Glyphs keep a small gap to the edge they are aligned to. The vertical checks are looser,
        // because the space a line takes is higher than the letters in it.
        if (c.horizontal == TextAlignment::Left) {
            EXPECT_NEAR(b.lo.x, 170.f, 3.f);
        } else if (c.horizontal == TextAlignment::Right) {
            EXPECT_NEAR(b.hi.x, 370.f, 3.f);
        }
        if (c.vertical == TextVerticalAlignment::Top) {
            EXPECT_NEAR(b.hi.y, 630.f, 10.f);
        } else if (c.vertical == TextVerticalAlignment::Bottom) {
            EXPECT_NEAR(b.lo.y, 330.f, 10.f);
        } else {
            EXPECT_NEAR((b.lo.y + b.hi.y) * 0.5f, 480.f, 10.f);
        }
    }
}

TEST_F(UiLayoutTest, BestFitShrinksALongTextIntoItsBoxAndEffectsDrawBehind) {
    GameObject& label = Element("Label", {300.f, 100.f}); // 150 x 50 px from (195, 455)
    auto& text = label.AddComponent<Text>();
    text.text = "Congratulations, champion";
    // The size is now searched for between the two limits, which are 4 and 60 px here, in place of
    // the fixed font size.
    text.resizeTextForBestFit = true;
    text.resizeTextMinSize = 8.f;
    text.resizeTextMaxSize = 120.f;
    const Vertices plain = Drawn();
    const Box b = BoundsOf(plain);
    EXPECT_GE(b.lo.x, 195.f - 1.f);
    EXPECT_LE(b.hi.x, 345.f + 1.f);
    EXPECT_GE(b.lo.y, 455.f - 3.f);
    EXPECT_LE(b.hi.y, 505.f + 3.f);
    // At the smallest size, 4 px, the 25 characters would have to be a full 4 px wide each to get
    // past 100, so this width needs a larger size.
    EXPECT_GT(b.hi.x - b.lo.x, 100.f) << "as large as fits, not the smallest size";

    text.text = "Go";
    // Each Drawn() steps a frame, but nothing changes between the two, so both give the same
    // geometry. The same search that shrank the long text now enlarges this one to most of the 50
    // px height.
    EXPECT_GT(BoundsOf(Drawn()).hi.y - BoundsOf(Drawn()).lo.y, 30.f) << "a short text grows";

    text.effect = TextEffect::Outline;
    text.effectColor = Color::Black();
    const Vertices outlined = Drawn();
    // An outline draws each glyph nine times, eight copies around it and the glyph itself.
    // Dividing by nine therefore gives the vertex count of the plain text, 12 for two letters of
    // six, and the check below fails if the total does not divide evenly.
    const size_t glyphs = Drawn().size() / 9;
    EXPECT_EQ(outlined.size(), glyphs * 9);
    EXPECT_EQ(outlined.front().color, Color::Black()) << "the outline is drawn first, behind";
    // The text itself comes last, in its default white, so it covers the copies.
    EXPECT_EQ(outlined.back().color, Color::White());
    text.effect = TextEffect::Shadow;
    // A shadow is a single copy behind the text, so twice the plain count.
    EXPECT_EQ(Drawn().size(), glyphs * 2);
}

} // namespace

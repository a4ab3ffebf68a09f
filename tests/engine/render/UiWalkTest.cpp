// Which canvases and world texts a frame finds: canvases and texts list themselves while enabled,
// so activity, reparenting and canvases coming and going must change exactly what is drawn.
#include "RenderFixture.h"

#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

// Each test changes the scene, steps frames and then reads Stats(), so a count shows how the
// latest hierarchy was drawn. A change made after StepFrames shows up in the counts only after
// another step.
class UiWalk : public test::RenderFixture {
protected:
    // The string is non-empty so that the text has something to draw; each enabled text in a live
    // place then adds one to textsDrawn.
    Text& TextOn(GameObject& go) {
        Text& t = go.AddComponent<Text>();
        t.text = "go";
        return t;
    }
    // Builds a child with a real size, since an Image without area would give neither geometry nor
    // a raycast hit. The raycast test relies on this 50 by 50 rect covering the screen centre by
    // default.
    Image& ImageUnder(GameObject& canvasObject) {
        GameObject& go = scene->CreateGameObject("Icon", &canvasObject.GetTransform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.sizeDelta = {50.f, 50.f};
        return go.AddComponent<Image>();
    }
};

TEST_F(UiWalk, DeepWorldTextFollowsTheActivityOfEveryAncestor) {
    GameObject& root = scene->CreateGameObject("Car");
    GameObject& body = scene->CreateGameObject("Body", &root.GetTransform());
    GameObject& label = scene->CreateGameObject("Label", &body.GetTransform());
    TextOn(label);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 1);

    root.SetActive(false);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 0) << "an inactive root hides its whole subtree";

    // The root is switched back on in the same step, so the zero below can come only from the
    // middle ancestor.
    root.SetActive(true);
    body.SetActive(false);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 0);

    // Every ancestor is active again here, which leaves the component's own enabled flag as the
    // one reason for drawing nothing.
    body.SetActive(true);
    label.GetComponent<Text>()->SetEnabled(false);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 0);
}

TEST_F(UiWalk, TextsUnderACanvasNeverReachTheWorldEvenWhenTheCanvasIsOff) {
    GameObject& hud = scene->CreateGameObject("Hud");
    Canvas& canvas = hud.AddComponent<Canvas>();
    GameObject& holder = scene->CreateGameObject("Holder", &hud.GetTransform());
    GameObject& label = scene->CreateGameObject("Label", &holder.GetTransform());
    // Holder keeps a plain transform while the label gets a RectTransform, so the canvas must be
    // found across an object that is no UI element itself.
    label.AddComponent<RectTransform>();
    TextOn(label);
    TextOn(hud); // on the canvas's own object: UI, not world
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 2) << "both drawn once, by the UI pass";

    canvas.SetEnabled(false);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 0) << "a disabled canvas still keeps its texts out of the world";
}

TEST_F(UiWalk, CanvasBelowAWorldObjectIsDrawnAndNestedCanvasesOnlyThroughTheirRoot) {
    GameObject& holder = scene->CreateGameObject("Holder");
    GameObject& outer = scene->CreateGameObject("Outer", &holder.GetTransform());
    outer.AddComponent<Canvas>();
    ImageUnder(outer);
    // The expected 2 is one image per canvas. Treating the inner canvas as a root as well would
    // draw its image twice and give 3; skipping it below the outer one would give 1.
    GameObject& inner = scene->CreateGameObject("Inner", &outer.GetTransform());
    inner.AddComponent<RectTransform>().sizeDelta = {200.f, 200.f};
    inner.AddComponent<Canvas>();
    ImageUnder(inner);
    StepFrames();
    EXPECT_EQ(Stats().uiElementsDrawn, 2) << "each image once: the inner canvas is not a second root";

    holder.SetActive(false);
    StepFrames();
    EXPECT_EQ(Stats().uiElementsDrawn, 0);
}

TEST_F(UiWalk, TextsFollowTheirPlaceAsTheyMoveAndCanvasesComeAndGo) {
    GameObject& sign = scene->CreateGameObject("Sign");
    TextOn(sign);
    GameObject& hud = scene->CreateGameObject("Hud");
    hud.AddComponent<Canvas>();
    ImageUnder(hud).color.a = 0.f; // keeps the canvas busy without drawing
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 1);

    sign.GetTransform().SetParent(&hud.GetTransform());
    sign.AddComponent<RectTransform>().sizeDelta = {300.f, 100.f};
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 1) << "moved under the canvas: drawn by the UI pass, not twice";
    // textsDrawn is 1 in either pass, so the count alone can't tell where the text went. The icon
    // has zero alpha and draws nothing, so geometry here has to come from the text.
    EXPECT_EQ(RenderSystem::Instance().LastUiGeometry().empty(), false);

    // Just the Canvas component goes; the sign stays a child of hud and keeps its RectTransform,
    // so neither of these may be what makes a text count as UI.
    Destroy(*hud.GetComponent<Canvas>());
    StepFrames();
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 1) << "the canvas gone: a world text again";
    EXPECT_TRUE(RenderSystem::Instance().LastUiGeometry().empty());

    GameObject& late = scene->CreateGameObject("Late");
    // Deactivated before the canvas is added, so that canvas has never been active when hud moves
    // under it.
    late.SetActive(false);
    late.AddComponent<Canvas>();
    hud.GetTransform().SetParent(&late.GetTransform());
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 0) << "under an inactive object";
    late.SetActive(true);
    StepFrames();
    EXPECT_EQ(Stats().textsDrawn, 1);
    EXPECT_FALSE(RenderSystem::Instance().LastUiGeometry().empty()) << "a canvas woken late takes its texts";
}

// No frame is stepped here: RaycastUI has to follow the present activity of the hierarchy, not
// what was last drawn.
TEST_F(UiWalk, RaycastsSeeOnlyActiveCanvases) {
    GameObject& holder = scene->CreateGameObject("Holder");
    GameObject& hud = scene->CreateGameObject("Hud", &holder.GetTransform());
    hud.AddComponent<Canvas>();
    Image& image = ImageUnder(hud);
    const Vector2 centre(Camera::ScreenWidth() * 0.5f, Camera::ScreenHeight() * 0.5f);
    EXPECT_EQ(RenderSystem::Instance().RaycastUI(centre), &image.GetGameObject());
    holder.SetActive(false);
    EXPECT_EQ(RenderSystem::Instance().RaycastUI(centre), nullptr);
}

} // namespace

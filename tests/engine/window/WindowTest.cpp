// The real window under a display (the test command provides one with Xvfb; without DISPLAY these
// tests are skipped): a scene of coloured primitives and a UI, drawn with OpenGL, read back from a
// screenshot.
#include "Display.h"
#include "EngineFixture.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/GlBackend_internal.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

using namespace engine;

namespace {

using test::HasDisplay;

// Opens a real window for each test and judges the engine by what reaches the screen. A test
// builds objects in the fixture's scene, runs frames through the window driver, saves a screenshot
// and loads it back as a texture, whose pixels are compared with the colours given to the
// materials and images. Pointer tests go the other way: they queue SDL events and let a frame
// deliver them. The two tests at the end do without the fixture, since they set up SDL video or
// the environment themselves.
class WindowTest : public test::EngineFixture {
protected:
    // The skip comes before the base set-up. GoogleTest still calls TearDown after a skip, so
    // TearDown also runs for a window that was never opened.
    void SetUp() override {
        if (!HasDisplay()) {
            GTEST_SKIP() << "no DISPLAY: window tests run under xvfb-run";
        }
        EngineFixture::SetUp();
        WindowOptions options;
        options.openAudio = false;
        // A fatal failure here keeps GoogleTest from running the test body, so the tests may use
        // the window without checking that it is open.
        ASSERT_TRUE(window.Open(options));
    }
    // Undoes SetUp in reverse: the window closes while the engine is still up, and the base
    // fixture goes down after it. The platform, the input and the screen size are static state
    // that outlives a test. An open window sets the screen size to its drawable size, so it is put
    // back to a fixed 1080 x 1920 for whatever runs next in the process.
    void TearDown() override {
        window.Close();
        Platform::Uninstall();
        Input::Reset();
        EngineFixture::TearDown();
        Camera::SetScreenSize(1080, 1920);
    }

    // Both anchors sit on one point of the parent, so `size` is the element's whole size and
    // `position` the offset of its centre from that point, y up. Anchor (0, 1) with position (220,
    // -160) and size (360, 200) covers x 40 to 400 and 60 to 260 down from the top left corner.
    GameObject& UiElement(Transform& parent, const char* name, Vector2 anchor, Vector2 position,
                          Vector2 size) {
        GameObject& go = scene->CreateGameObject(name, &parent);
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = anchor;
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return go;
    }

    // A camera 8 units behind the origin and 2 above, looking at it.
    Camera& AddCameraOverTheOrigin() {
        GameObject& cam = scene->CreateGameObject("Camera");
        // The tag makes this the camera that Camera::Main() finds, which the atlas test relies on.
        cam.SetTag(Camera::kMainCameraTag);
        cam.GetTransform().SetPosition({0.f, 2.f, -8.f});
        // The direction is the origin minus the camera's position: (0, 0, 0) - (0, 2, -8) = (0,
        // -2, 8).
        cam.GetTransform().SetRotation(math::LookRotation(Vector3(0.f, -2.f, 8.f)));
        auto& camera = cam.AddComponent<Camera>();
        camera.SetBackgroundColor({0.4f, 0.7f, 1.f, 1.f});
        return camera;
    }

    // Runs `frames` frames and reads back the screenshot of the last (nullptr when it is missing).
    std::shared_ptr<Texture> Shoot(const char* name, int frames) {
        // EXPECT is used in here because the ASSERT macros return without a value and would not
        // compile in a function that returns one. A failed frame or screenshot is therefore only
        // recorded, and callers must check the result for nullptr before reading it.
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(window.Frame());
        }
        const std::string path = testing::TempDir() + "/" + name;
        EXPECT_TRUE(RenderSystem::Instance().Screenshot(path));
        return Texture::Load(path);
    }

    WindowDriver window;
};

// Alpha is dropped; each channel runs from 0 to 1.
struct Pixel {
    float r, g, b;
};

// Texture rows count from the top, while screen points and the canvas arithmetic in these tests
// count y from the bottom, so the row is flipped: in a shot 640 high, y 0 reads row 639 and y 632
// reads row 7. Fractions are cut off and the range is not checked, so x and y must lie inside the
// picture.
Pixel At(const Texture& shot, float x, float yFromBottom) {
    const Color c = shot.GetPixel(static_cast<int>(x), shot.Height() - 1 - static_cast<int>(yFromBottom));
    return {c.r, c.g, c.b};
}

// Puts one of each kind of drawable into a single scene and checks each by a pixel where only it
// should show. Lit objects are checked by the ratio between channels, which holds when the light
// makes them darker or brighter; the sky and the UI are checked against their own colours.
TEST_F(WindowTest, SceneAndUiShowInTheScreenshot) {
    EXPECT_EQ(Camera::ScreenWidth(), window.DrawableWidth());
    GameObject& cam = scene->CreateGameObject("Camera");
    cam.SetTag(Camera::kMainCameraTag);
    cam.GetTransform().SetPosition({0.f, 3.f, -8.f});
    // From (0, 3, -8) this direction passes through (0, 0.5, 0), a little above the ground between
    // the box and the ball.
    cam.GetTransform().SetRotation(math::LookRotation(Vector3(0.f, -2.5f, 8.f)));
    auto& camera = cam.AddComponent<Camera>();
    camera.SetBackgroundColor({0.4f, 0.7f, 1.f, 1.f});
    GameObject& sun = scene->CreateGameObject("Sun");
    sun.GetTransform().SetRotation(math::LookRotation(Vector3(0.3f, -1.f, 0.6f)));
    sun.AddComponent<Light>();

    GameObject& ground = CreatePrimitive(*scene, PrimitiveType::Plane, "Ground",
                                         Material::Create("Grass", {0.2f, 0.8f, 0.2f, 1.f}));
    ground.GetComponent<MeshRenderer>()->SetStatic(true);
    GameObject& box =
        CreatePrimitive(*scene, PrimitiveType::Cube, "Box", Material::Create("Red", {1.f, 0.1f, 0.1f, 1.f}));
    box.GetTransform().SetPosition({-1.2f, 0.5f, 0.f});
    box.GetTransform().SetLocalEulerAngles({0.f, 30.f, 0.f});
    GameObject& ball = CreatePrimitive(*scene, PrimitiveType::Sphere, "Ball",
                                       Material::Create("Blue", {0.1f, 0.2f, 1.f, 1.f}));
    ball.GetTransform().SetPosition({1.2f, 0.6f, 0.f});
    ball.GetTransform().SetLocalScale(Vector3(1.2f));

    GameObject& root = scene->CreateGameObject("Canvas");
    // Sizes and positions below are in units of this 1080 x 1920 canvas; the pixel checks turn
    // them into pixels with the factor `s`.
    root.AddComponent<Canvas>().referenceResolution = {1080.f, 1920.f};
    GameObject& badge = UiElement(root.GetTransform(), "Badge", {0.f, 1.f}, {220.f, -160.f}, {360.f, 200.f});
    auto& badgeImage = badge.AddComponent<Image>();
    badgeImage.sprite = {"RoundedRect"};
    badgeImage.color = {1.f, 0.85f, 0.1f, 1.f};
    GameObject& gauge = UiElement(root.GetTransform(), "Gauge", {1.f, 1.f}, {-220.f, -160.f}, {360.f, 80.f});
    auto& gaugeImage = gauge.AddComponent<Image>();
    gaugeImage.color = {0.9f, 0.1f, 0.9f, 1.f};
    gaugeImage.fillAmount = 0.5f;
    GameObject& banner = UiElement(root.GetTransform(), "Banner", {0.5f, 0.f}, {0.f, 260.f}, {900.f, 260.f});
    banner.AddComponent<Image>().color = {0.1f, 0.1f, 0.15f, 1.f};
    GameObject& label = UiElement(banner.GetTransform(), "Label", {0.5f, 0.5f}, {0.f, 0.f}, {900.f, 260.f});
    auto& text = label.AddComponent<Text>();
    text.text = "GO!";
    text.fontSize = 180.f;
    // A quarter of a radial gauge: clockwise from the top, so the top right quarter.
    GameObject& timer = UiElement(root.GetTransform(), "Timer", {0.5f, 0.5f}, {0.f, 500.f}, {300.f, 300.f});
    auto& timerImage = timer.AddComponent<Image>();
    timerImage.sprite = {"Circle"};
    timerImage.color = {1.f, 1.f, 1.f, 1.f};
    timerImage.fillMethod = FillMethod::Radial360;
    timerImage.fillAmount = 0.25f;

    // Effects in the world: a shadow decal, white sparks, a trail, a line and a flying text.
    GameObject& shadow = scene->CreateGameObject("Shadow");
    shadow.GetTransform().SetPosition({1.2f, 0.01f, 0.f});
    // Looking straight down is parallel to the world's up axis, so another up vector is given to
    // fix the turn around the view direction.
    shadow.GetTransform().SetRotation(math::LookRotation(Vector3(0.f, -1.f, 0.f), Vector3(0.f, 0.f, 1.f)));
    shadow.AddComponent<DecalProjector>().orthographicSize = 0.9f;
    GameObject& sparks = scene->CreateGameObject("Sparks");
    sparks.GetTransform().SetPosition({0.f, 2.f, 0.f});
    auto& ps = sparks.AddComponent<ParticleSystem>();
    ps.main.startSpeed = 1.f;
    ps.main.startSize = 0.15f;
    ps.main.startColor = {1.f, 1.f, 0.6f, 1.f};
    ps.shape.shape = ParticleSystem::ShapeType::Sphere;
    // With no steady rate, the one burst at time 0 is the sole source of particles, which makes
    // the count of 40 checked below exact.
    ps.emission.rateOverTime = 0.f;
    ps.emission.bursts = {{0.f, 40}};
    GameObject& runner = scene->CreateGameObject("Runner");
    auto& trail = runner.AddComponent<TrailRenderer>();
    trail.startColor = {1.f, 0.5f, 0.f, 1.f};
    trail.startWidth = 0.3f;
    GameObject& lineObject = scene->CreateGameObject("Line");
    auto& line = lineObject.AddComponent<LineRenderer>();
    line.SetPositions({{-3.f, 0.05f, -2.f}, {0.f, 0.05f, -1.f}, {3.f, 0.05f, -2.f}});
    line.startColor = line.endColor = {0.1f, 0.1f, 0.1f, 1.f};
    GameObject& flying = scene->CreateGameObject("FlyingText");
    flying.GetTransform().SetPosition({0.f, 2.8f, 0.f});
    auto& flyingText = flying.AddComponent<Text>();
    flyingText.text = "+100";
    flyingText.fontSize = 6.f;
    flyingText.color = {1.f, 0.2f, 0.6f, 1.f};

    // The runner has to move between frames for its trail to have any length: x goes from -2 to
    // 1.3 in steps of 0.3.
    for (int i = 0; i < 12; ++i) {
        runner.GetTransform().SetPosition({-2.f + 0.3f * static_cast<float>(i), 1.8f, 1.f});
        ASSERT_TRUE(window.Frame());
    }
    EXPECT_EQ(RenderSystem::Instance().Stats().particlesDrawn, 40);
    // The two texts are the "GO!" label on the canvas and the "+100" in the world.
    EXPECT_EQ(RenderSystem::Instance().Stats().textsDrawn, 2);
    EXPECT_GE(RenderSystem::Instance().Stats().drawCalls, 3);
    const std::string path = testing::TempDir() + "/window_scene.png";
    ASSERT_TRUE(RenderSystem::Instance().Screenshot(path));
    std::printf("screenshot: %s\n", path.c_str());
    const auto shot = Texture::Load(path);
    ASSERT_NE(shot, nullptr);
    // WorldToScreenPoint answers in drawable pixels, so its points can be looked up in the shot
    // only if both have the same size.
    ASSERT_EQ(shot->Width(), window.DrawableWidth());
    ASSERT_EQ(shot->Height(), window.DrawableHeight());
    const float w = static_cast<float>(shot->Width()), h = static_cast<float>(shot->Height());
    const float s = w / 1080.f; // canvas scale on a portrait screen

    std::set<uint32_t> colours;
    for (int y = 0; y < shot->Height(); y += 7) {
        for (int x = 0; x < shot->Width(); x += 7) {
            const Color c = shot->GetPixel(x, y);
            // Each channel is cut to 5 bits and packed into one number, so tiny differences in
            // shade don't count as new colours. The sky (0.4, 0.7, 1) gives 12, 21 and 31, packed
            // as 12991.
            colours.insert(static_cast<uint32_t>(c.r * 31) << 10 | static_cast<uint32_t>(c.g * 31) << 5 |
                           static_cast<uint32_t>(c.b * 31));
        }
    }
    EXPECT_GT(colours.size(), 20u) << "the picture is not blank";

    // Eight pixels below the top edge, midway between the badge and the gauge, only the camera's
    // background shows. It is not lit, so a tolerance of 0.02, about 5 steps of 255, is enough.
    const Pixel sky = At(*shot, w * 0.5f, h - 8.f);
    EXPECT_NEAR(sky.r, 0.4f, 0.02f);
    EXPECT_NEAR(sky.g, 0.7f, 0.02f);
    EXPECT_NEAR(sky.b, 1.f, 0.02f);

    const auto onScreen = [&](const Vector3& world) { return camera.WorldToScreenPoint(world); };
    const Vector3 boxAt = onScreen(box.GetTransform().Position());
    const Pixel red = At(*shot, boxAt.x, boxAt.y);
    // The material's red is ten times its blue. Light scales both, so a factor of 3 leaves room
    // for shading, and the lower limit rules out a nearly black pixel.
    EXPECT_GT(red.r, 0.3f);
    EXPECT_GT(red.r, 3.f * red.b);
    const Vector3 ballAt = onScreen(ball.GetTransform().Position());
    const Pixel blue = At(*shot, ballAt.x, ballAt.y);
    EXPECT_GT(blue.b, 0.3f);
    EXPECT_GT(blue.b, 2.f * blue.r);
    // This spot on the ground is nearer to the camera than the box, the ball, the shadow and the
    // line, so none of them covers it.
    const Vector3 grassAt = onScreen({0.f, 0.f, -3.f});
    const Pixel grass = At(*shot, grassAt.x, grassAt.y);
    EXPECT_GT(grass.g, 2.f * grass.r);
    EXPECT_GT(grass.g, 2.f * grass.b);

    // The yellow badge at the top left, its rounded corner showing the sky.
    const Pixel yellow = At(*shot, 220.f * s, h - 160.f * s);
    EXPECT_GT(yellow.r, 0.9f);
    EXPECT_GT(yellow.g, 0.75f);
    EXPECT_LT(yellow.b, 0.25f);
    // One unit inside the badge's bounding box, which starts 40 units from the left and 60 from
    // the top. A square corner would be yellow there, with blue near 0.1; the sky's blue is 1.
    const Pixel corner = At(*shot, 41.f * s, h - 61.f * s);
    EXPECT_GT(corner.b, 0.9f) << "outside the rounded corner";

    // The gauge is half filled from the left.
    const float gaugeLeft = w - 400.f * s, gaugeY = h - 160.f * s;
    // The gauge is 360 units wide and starts 400 from the right edge. Half filled, it is lit for
    // the first 180 units, so 60 lies in the lit part and 300 in the empty part.
    const Pixel filled = At(*shot, gaugeLeft + 60.f * s, gaugeY);
    const Pixel empty = At(*shot, gaugeLeft + 300.f * s, gaugeY);
    EXPECT_GT(filled.r, 0.8f);
    EXPECT_LT(filled.g, 0.2f);
    EXPECT_NEAR(empty.b, 1.f, 0.05f) << "sky where the gauge is not filled";

    // White letters on the dark banner.
    int white = 0, dark = 0;
    // The banner covers 130 to 390 units above the bottom; the scan takes the middle of it, where
    // the letters are, at every second pixel. At a width of 1080 that is 60 rows of 200 samples,
    // so both limits of 200 are small shares.
    for (float y = 200.f * s; y < 320.f * s; y += 2.f) {
        for (float x = w * 0.5f - 200.f * s; x < w * 0.5f + 200.f * s; x += 2.f) {
            const Pixel p = At(*shot, x, y);
            white += p.r > 0.9f && p.g > 0.9f && p.b > 0.9f ? 1 : 0;
            dark += p.r < 0.2f && p.b < 0.25f ? 1 : 0;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(dark, 200);

    // The radial gauge: lit in its top right quarter only.
    const float cx = w * 0.5f, cy = h * 0.5f + 500.f * s, r = 100.f * s;
    // The samples lie 50 units right and up from the centre, about 71 away from it, well within
    // the circle's radius of 150.
    EXPECT_GT(At(*shot, cx + r * 0.5f, cy + r * 0.5f).r, 0.95f);
    EXPECT_GT(At(*shot, cx + r * 0.5f, cy + r * 0.5f).g, 0.95f);
    // The same distance in the other three quarters must show what is behind the gauge, such as
    // the sky with its red of 0.4.
    for (const auto& [dx, dy] : {std::pair{-0.5f, 0.5f}, std::pair{0.5f, -0.5f}, std::pair{-0.5f, -0.5f}}) {
        EXPECT_LT(At(*shot, cx + r * dx, cy + r * dy).r, 0.6f) << dx << ", " << dy;
    }
}

// Queues SDL events and lets the next frame turn them into input state and button clicks. The
// button is 400 x 200 units around the centre of the canvas.
TEST_F(WindowTest, PointerEventsReachInputAndClickButtons) {
    GameObject& root = scene->CreateGameObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& buttonObject =
        UiElement(root.GetTransform(), "Play", {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 200.f});
    buttonObject.AddComponent<Image>();
    auto& button = buttonObject.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });

    // A click at the window's centre, as SDL reports it (window points, y down).
    int ww = 0, wh = 0;
    // The window is found through the GL context, which is current on this thread once the window
    // is open.
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);
    SDL_GetWindowSize(sdlWindow, &ww, &wh);
    // SDL copies the event into its queue, so the local one may go out of scope. The window id
    // marks it as belonging to this window, as in an event from a real mouse.
    const auto push = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(sdlWindow);
        SDL_PushEvent(&e);
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(window.Frame()); // the window's own first events (the pointer entering it) go first
    }
    // A quarter of the way down from the top is three quarters up from the bottom: in a window of
    // 640 points, y 160 becomes 480. The 2 pixels of tolerance below take up the integer division.
    push(SDL_MOUSEBUTTONDOWN, ww / 2, wh / 4);
    ASSERT_TRUE(window.Frame());
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_NEAR(Input::MousePosition().y, 0.75f * static_cast<float>(window.DrawableHeight()), 2.f)
        << "y from the bottom";
    push(SDL_MOUSEBUTTONUP, ww / 2, wh / 4);
    ASSERT_TRUE(window.Frame());
    EXPECT_EQ(clicks, 0) << "pressed and released off the button";

    // Press and release arrive within one frame, and must still count as a click.
    push(SDL_MOUSEBUTTONDOWN, ww / 2, wh / 2);
    push(SDL_MOUSEBUTTONUP, ww / 2, wh / 2);
    ASSERT_TRUE(window.Frame());
    EXPECT_EQ(clicks, 1);
    // The same click on a button that is not interactable must leave the count at 1.
    button.interactable = false;
    push(SDL_MOUSEBUTTONDOWN, ww / 2, wh / 2);
    push(SDL_MOUSEBUTTONUP, ww / 2, wh / 2);
    ASSERT_TRUE(window.Frame());
    EXPECT_EQ(clicks, 1);

    // The quit is queued before Run starts, so that the loop finds it and returns.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(window.Run(), 0) << "a quit event ends the run";
}

// A static batch is drawn from the copy the GL keeps of it (the merged arrays are let go): it shows,
// it is merged again into that copy when a member moves, and a new backend gets its own copy.
TEST_F(WindowTest, StaticBatchesDrawFromTheCopyTheGlKeeps) {
    Camera& camera = AddCameraOverTheOrigin();
    // The three boxes share this one material, and a single static batch is expected for them.
    const auto red = Material::Create("Red", {1.f, 0.1f, 0.1f, 1.f});
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 3; ++i) {
        GameObject& box = CreatePrimitive(*scene, PrimitiveType::Cube, "Box", red);
        box.GetTransform().SetPosition({-2.f + 2.f * static_cast<float>(i), 0.f, 0.f});
        box.GetComponent<MeshRenderer>()->SetStatic(true);
        boxes.push_back(&box);
    }
    // Tells whether the red box shows at the place where a world point lands on the screen. The
    // sky fails the test, as its blue is stronger than its red.
    const auto redAt = [&](const Texture& shot, const Vector3& world) {
        const Vector3 p = camera.WorldToScreenPoint(world);
        const Pixel c = At(shot, p.x, p.y);
        return c.r > 0.3f && c.r > 3.f * c.b;
    };

    const auto first = Shoot("kept_batch_1.png", 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RenderSystem::Instance().Stats().staticBatches, 1);
    for (GameObject* box : boxes) {
        EXPECT_TRUE(redAt(*first, box->GetTransform().Position()));
    }

    // A new backend (as after a lost context): the batch is merged again for it.
    ASSERT_TRUE(RenderSystem::Instance().UseGl(false));
    const auto again = Shoot("kept_batch_2.png", 3);
    ASSERT_NE(again, nullptr);
    // Nothing in the scene moves between the two shots, so the pictures can be compared byte for
    // byte.
    EXPECT_EQ(again->Pixels(), first->Pixels());

    // A member moves: the batch's kept copy is replaced by the new merge.
    const Vector3 before = boxes[0]->GetTransform().Position();
    // The first box goes up by 2.5 from y 0, far enough that its old centre shows the sky again.
    boxes[0]->GetTransform().SetPosition({-2.f, 2.5f, 0.f});
    const auto moved = Shoot("kept_batch_3.png", 3);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(redAt(*moved, boxes[0]->GetTransform().Position()));
    // This fails if the old merge is still drawn, and the next line fails if the new merge loses a
    // box that did not move.
    EXPECT_FALSE(redAt(*moved, before));
    EXPECT_TRUE(redAt(*moved, boxes[2]->GetTransform().Position()));
}

// What the GL has copied and can be made again goes: the UI atlas (icons and letters) and a deferred
// mesh's arrays; a new backend (as after a lost context) has them made again and draws the same.
TEST_F(WindowTest, WhatTheGlCopiedIsLetGoAndMadeAgainTheSameForANewBackend) {
    AddCameraOverTheOrigin();
    // The test keeps its own hold on the mesh, so that it can ask after drawing whether the arrays
    // are still there.
    const auto ballMesh = primitives::Sphere(1.f);
    GameObject& ball = scene->CreateGameObject("Ball");
    auto& ballRenderer = ball.AddComponent<MeshRenderer>();
    ballRenderer.SetMesh(ballMesh);
    ballRenderer.SetSharedMaterial(Material::Create("Red", {1.f, 0.1f, 0.1f, 1.f}));
    GameObject& root = scene->CreateGameObject("Canvas");
    root.AddComponent<Canvas>().referenceResolution = {1080.f, 1920.f};
    GameObject& badge = UiElement(root.GetTransform(), "Badge", {0.5f, 0.5f}, {0.f, 300.f}, {500.f, 300.f});
    badge.AddComponent<Image>().sprite = {"RoundedRect"};
    GameObject& label = UiElement(root.GetTransform(), "Label", {0.5f, 0.5f}, {0.f, -200.f}, {900.f, 260.f});
    auto& text = label.AddComponent<Text>();
    text.text = "GO!";
    text.fontSize = 180.f;
    const auto first = Shoot("atlas_let_go_1.png", 2);
    ASSERT_NE(first, nullptr);
    const std::shared_ptr<Texture>& atlas = RenderSystem::Instance().DefaultFont().Atlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FALSE(atlas->HasPixels()) << "the GL has the atlas: ours went";
    EXPECT_FALSE(ballMesh->IsBuilt()) << "the GL has the ball: its arrays went";
    const Vector3 ballOnScreen = Camera::Main()->WorldToScreenPoint(Vector3(0.f));
    const Pixel ballAt = At(*first, ballOnScreen.x, ballOnScreen.y);
    EXPECT_GT(ballAt.r, 3.f * ballAt.b) << "the red ball shows";
    const float w = static_cast<float>(first->Width()), h = static_cast<float>(first->Height());
    // The badge's centre is 300 units above the middle of a canvas 1920 high: in a shot of 640
    // rows that is 100 pixels up, at y 420.
    const Pixel badgeAt = At(*first, 0.5f * w, 0.5f * h + 300.f * h / 1920.f);
    // A white pixel sums to 3, while the sky behind the badge sums to 0.4 + 0.7 + 1 = 2.1, so 2.5
    // tells them apart.
    EXPECT_GT(badgeAt.r + badgeAt.g + badgeAt.b, 2.5f) << "the white badge shows";

    ASSERT_TRUE(RenderSystem::Instance().UseGl(false));
    const auto again = Shoot("atlas_let_go_2.png", 2);
    ASSERT_NE(again, nullptr);
    // Equal pictures show that the atlas and the mesh were really made again; the two checks after
    // this one only show that our copies are gone.
    EXPECT_EQ(again->Pixels(), first->Pixels());
    EXPECT_FALSE(atlas->HasPixels()) << "made again for the new backend, and let go again";
    EXPECT_FALSE(ballMesh->IsBuilt());
}

// A picture grey in every pixel is kept by the GL as grey and alpha; drawn, it must read back as the
// same colour as a full copy would, and a picture changed to colours is drawn in its colours.
TEST_F(WindowTest, GreyPicturesKeptAsTwoChannelsDrawTheirColours) {
    GameObject& root = scene->CreateGameObject("Canvas");
    root.AddComponent<Canvas>().referenceResolution = {1080.f, 1920.f};
    // The RGBA bytes of a 2 x 2 picture in one opaque colour: 4 pixels of 4 bytes, 16 in all.
    const auto plain = [](uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 4; ++i) {
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
        return rgba;
    };
    // One picture of each kind is drawn in the same frame, so treatment meant for the grey one
    // would show if it spilled over to the other.
    const auto grey = std::make_shared<Texture>("Grey", 2, 2, plain(128, 128, 128));
    const auto coloured = std::make_shared<Texture>("Coloured", 2, 2, plain(200, 40, 10));
    GameObject& left = UiElement(root.GetTransform(), "Left", {0.25f, 0.5f}, {0.f, 0.f}, {300.f, 300.f});
    left.AddComponent<Image>().sprite = Sprite("Grey", grey);
    GameObject& right = UiElement(root.GetTransform(), "Right", {0.75f, 0.5f}, {0.f, 0.f}, {300.f, 300.f});
    right.AddComponent<Image>().sprite = Sprite("Coloured", coloured);
    // 0.02 is about 5 steps of 255, enough for rounding on the way through the GL and back.
    const auto near = [](const Pixel& p, float r, float g, float b) {
        return std::abs(p.r - r) < 0.02f && std::abs(p.g - g) < 0.02f && std::abs(p.b - b) < 0.02f;
    };
    const auto shot = Shoot("grey_picture_1.png", 2);
    ASSERT_NE(shot, nullptr);
    const float w = static_cast<float>(shot->Width()), h = static_cast<float>(shot->Height());
    // The images are centred on their anchors with no offset, so a quarter and three quarters of
    // the width hit them at any canvas scale.
    const Pixel g = At(*shot, 0.25f * w, 0.5f * h), c = At(*shot, 0.75f * w, 0.5f * h);
    EXPECT_TRUE(near(g, 128.f / 255.f, 128.f / 255.f, 128.f / 255.f)) << g.r << " " << g.g << " " << g.b;
    EXPECT_TRUE(near(c, 200.f / 255.f, 40.f / 255.f, 10.f / 255.f)) << c.r << " " << c.g << " " << c.b;

    // The grey one changes to colours (its GL copy is made again, with all four channels), the
    // coloured one to grey.
    grey->SetPixels(plain(20, 90, 220));
    // The textures and sprites stay the same objects and only their pixels change, so the second
    // shot is right only if the GL copies are renewed, in both directions between two and four
    // channels.
    coloured->SetPixels(plain(60, 60, 60));
    const auto again = Shoot("grey_picture_2.png", 2);
    ASSERT_NE(again, nullptr);
    const Pixel g2 = At(*again, 0.25f * w, 0.5f * h), c2 = At(*again, 0.75f * w, 0.5f * h);
    EXPECT_TRUE(near(g2, 20.f / 255.f, 90.f / 255.f, 220.f / 255.f)) << g2.r << " " << g2.g << " " << g2.b;
    EXPECT_TRUE(near(c2, 60.f / 255.f, 60.f / 255.f, 60.f / 255.f)) << c2.r << " " << c2.g << " " << c2.b;
}

// The shaders keep to OpenGL ES 3.0: they build under an ES 3.0 context with the ES header.
TEST(GlShaders, BuildForDesktopAndEs) {
    if (!HasDisplay()) {
        GTEST_SKIP() << "no DISPLAY";
    }
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    // Desktop comes first, so its shaders have been checked by the time a machine without ES
    // contexts skips the rest.
    for (const bool es : {false, true}) {
        SCOPED_TRACE(es ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
        // SDL keeps GL attributes between windows and reads them when a window and its context are
        // created, so each round clears them and sets its own first.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_Window* w = SDL_CreateWindow("shaders", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(w, nullptr) << SDL_GetError();
        SDL_GLContext context = SDL_GL_CreateContext(w);
        // A missing ES context only skips the test, since not every driver offers one; a missing
        // desktop context is a failure.
        if (context == nullptr) {
            SDL_DestroyWindow(w);
            if (es) {
                GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << SDL_GetError();
            }
            FAIL() << SDL_GetError();
        }
        std::string error;
        // Shaders are built in the context that is current, which SDL_GL_CreateContext has just
        // set. EXPECT lets the clean-up below run even when the build fails.
        EXPECT_TRUE(detail::BuildShaders(es, error)) << error;
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(w);
    }
    SDL_GL_ResetAttributes();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Where no display can be opened: one error line that says how to run, and no window.
TEST(WindowWithoutDisplay, SaysSoAndFails) {
    const char* saved = std::getenv("DISPLAY");
    // The value is copied because setenv may invalidate the pointer getenv returned; afterwards
    // `saved` only tells whether the variable was set at all.
    const std::string display = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":4242", 1);
    const char* savedWayland = std::getenv("WAYLAND_DISPLAY");
    const std::string wayland = savedWayland != nullptr ? savedWayland : "";
    // With this variable left in place, SDL could open the window through Wayland and the failure
    // would not happen.
    unsetenv("WAYLAND_DISPLAY");
    ScopedLogCapture log;
    {
        // The window lives in its own block, so it is destroyed before the log is counted and the
        // environment is put back.
        WindowDriver window;
        EXPECT_FALSE(window.Open());
        EXPECT_FALSE(window.IsOpen());
        EXPECT_FALSE(window.Frame());
    }
    // Exactly one: the Frame call on the window that never opened must not repeat the message.
    EXPECT_EQ(log->Count(LogLevel::Error, "--headless"), 1);
    EXPECT_TRUE(RenderSystem::Instance().IsHeadless());
    // A variable that was not set is removed again rather than set to an empty string, which is a
    // different state for later tests.
    if (saved != nullptr) {
        setenv("DISPLAY", display.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    if (savedWayland != nullptr) {
        setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    }
}

} // namespace

// Layered and parallax sprites with animated parameters, under an orthographic camera that pans
// across a landscape: the mountains and hills are parallax sprites that slide with the view (the
// far ones almost with it), the trees a plain layered sprite the FADE button fades out and in;
// float parameter modifiers bob the sun, turn the windmill, spin the coin and pulse the star, and
// blink the badge; the chimney's smoke sorts among the sprites through the hills' order.
#include "samples/SampleGame.h"
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/things/BaseSprite.h"
#include "core/things/GenericFloatParamModifier.h"
#include "core/things/OrderForRenderer.h"
#include "core/things/ParalaxSprite.h"

#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiElements.h"

#include <cmath>
#include <cstdio>
#include <vector>

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vector2;
using engine::Vector3;

namespace {

// Creates one coloured shape under a parent. The place is given in world coordinates even for a
// child, so a roof can be positioned without regard to its house. Higher orders are drawn over
// lower ones: sun -40, mountains -30, hills -20, trunks -1, crowns 0, mill post 1, house 2, sails
// 3, ground 5, coin and star 6.
engine::SpriteRenderer& Piece(Scene& scene, GameObject& parent, const char* shape, const Color& color,
                              const Vector3& at, const Vector2& size, int order) {
    GameObject& o = scene.CreateGameObject(shape, &parent.GetTransform());
    o.GetTransform().SetPosition(at);
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.sprite = {shape};
    r.color = color;
    r.size = size;
    r.SetSortingOrder(order);
    return r;
}

// Pans the camera and drives the sprites as a pool would (their owner calls DoUpdate).
class SpritesDemo : public engine::Component {
public:
    engine::Transform* cameraTransform = nullptr;
    std::vector<BaseSprite*> sprites;
    BaseSprite* trees = nullptr;
    engine::Text* status = nullptr;
    bool treesShown = true;

    void Update() override {
        const float t = static_cast<float>(engine::Time::TimeSinceLevelLoad());
        // The camera moves before the sprites are updated, so they follow this frame's view and
        // not the last one. It swings 3 units to either side, and one full swing takes about 18 s
        // (2 pi / 0.35).
        cameraTransform->SetPosition({3.f * std::sin(t * 0.35f), 0.f, -10.f});
        int moving = 0;
        for (BaseSprite* s : sprites) {
            // DoUpdate returns whether the sprite did anything, and the status line shows that
            // count against the total of 16: the sky, fourteen layer pieces and the trees.
            moving += s->DoUpdate() ? 1 : 0;
        }
        char text[96];
        std::snprintf(text, sizeof(text), "camera x %.2f   sprites updated %d of %zu",
                      cameraTransform->Position().x, moving, sprites.size());
        status->text = text;
    }

    void ToggleTrees() {
        // The flag records the state asked for, not how far a fade has come, so a press in the
        // middle of a fade asks for the opposite one.
        treesShown = !treesShown;
        if (treesShown) {
            trees->FadeIn(0.6f);
        } else {
            trees->FadeOut(0.6f);
        }
    }
};

// Adds a modifier that starts by itself and loops. As it loops, the curve should end on a value
// that looks the same as its start, or the object jumps at each turn.
GenericFloatParamModifier& Animate(GameObject& o, ValueToModify what, float min, float max, float seconds,
                                   engine::AnimationCurve curve) {
    auto& m = o.AddComponent<GenericFloatParamModifier>();
    m.valueToModify = what;
    m.minValue = min;
    m.maxValue = max;
    m.timeTotal = seconds;
    m.isLoop = true;
    m.autoPlayOnStart = true;
    m.curveToUse = std::move(curve);
    return m;
}

engine::AnimationCurve UpAndDown() {
    engine::AnimationCurve c;
    // The first and last keys are equal, so a looped value comes back to where it began.
    c.AddKey(0.f, 0.f);
    c.AddKey(0.5f, 1.f);
    c.AddKey(1.f, 0.f);
    return c;
}

} // namespace

// The frame comes first because the game objects and the panning both need its camera. Each sprite
// is then placed, given its renderers, initialised and handed to the demo component, which updates
// it from there on.
RACE_SAMPLE(Sprites, "sprites", "Parallax layers, a fading layer, animated parameters") {
    SampleView view;
    view.orthographic = true;
    view.orthographicSize = 5.f;
    view.cameraPosition = {0.f, 0.f, -10.f};
    view.lookAt = {0.f, 0.f, 0.f};
    view.background = {0.45f, 0.7f, 0.95f, 1.f};
    SampleFrame frame = BuildSampleFrame(scene, sample, view);
    AddSampleGame(scene, *frame.camera);

    GameObject& root = scene.CreateGameObject("Landscape");
    auto& demo = root.AddComponent<SpritesDemo>();
    demo.cameraTransform = &frame.camera->GetTransform();
    demo.status = frame.status;

    // The sun keeps up with the view (a parallax sprite as fast as the camera) and bobs on a child.
    GameObject& sky = scene.CreateGameObject("Sky", &root.GetTransform());
    // The sky object lies at height 0, so the sun's local and world heights are equal and the
    // range 1.8 to 2.6 below means the same in both.
    sky.GetTransform().SetPosition({0.4f, 0.f, 9.f});
    auto& skySprite = sky.AddComponent<ParalaxSprite>();
    skySprite.speedReducerX = 2.2f;
    engine::SpriteRenderer& sun =
        Piece(scene, sky, "Circle", {1.f, 0.9f, 0.35f, 1.f}, {0.4f, 2.6f, 9.f}, {1.4f, 1.4f}, -40);
    // The renderer is listed, and the object placed, before Init and SaveParalaxOriginPos run; the
    // layers below keep the same order.
    skySprite.allSpriteRendererBack.push_back(&sun);
    skySprite.Init();
    skySprite.SaveParalaxOriginPos();
    demo.sprites.push_back(&skySprite);
    Animate(sun.GetGameObject(), ValueToModify::PositionY, 1.8f, 2.6f, 3.f, UpAndDown());

    // Two parallax layers: far mountains that keep up with the view, nearer hills that lag.
    struct Layer {
        // The table below fills these fields by position, so a field added here needs its value at
        // the same place in each row.
        const char* name;
        float speed;
        float z;
        int order;
        Color color;
        float y;
        Vector2 size;
        const char* shape;
    };
    const Layer layers[] = {
        {"Mountains", 1.6f, 8.f, -30, {0.5f, 0.56f, 0.72f, 1.f}, -0.9f, {3.6f, 3.2f}, "Triangle"},
        {"Hills", 0.7f, 6.f, -20, {0.35f, 0.7f, 0.4f, 1.f}, -3.1f, {4.2f, 3.f}, "Circle"},
    };
    // Each piece built in the loop overwrites this, so it ends as the last hill only because the
    // hills are the last row of the table. A layer added after them would take the smoke's order
    // with it.
    engine::SpriteRenderer* hillsReference = nullptr;
    for (const Layer& layer : layers) {
        for (int i = -3; i <= 3; ++i) {
            GameObject& o =
                scene.CreateGameObject(std::string(layer.name) + std::to_string(i), &root.GetTransform());
            // Neighbours stand 0.8 of a width apart and so overlap by a fifth: mountains 3.6 wide
            // stand 2.88 apart, seven of them from -8.64 to 8.64.
            o.GetTransform().SetPosition({static_cast<float>(i) * layer.size.x * 0.8f, 0.f, layer.z});
            auto& sprite = o.AddComponent<ParalaxSprite>();
            sprite.speedReducerX = layer.speed;
            sprite.Size = layer.size.x * 0.5f;
            // Alternates the shade so that overlapping neighbours can be told apart: i = -3 gives
            // 0.9, i = -2 gives 1. The + 3 keeps the left side from going negative, where % would
            // yield -1 and a shade of 0.8.
            const float shade = 0.9f + 0.1f * static_cast<float>((i + 3) % 2);
            const Color c{layer.color.r * shade, layer.color.g * shade, layer.color.b * shade, 1.f};
            engine::SpriteRenderer& piece = Piece(
                scene, o, layer.shape, c, {static_cast<float>(i) * layer.size.x * 0.8f, layer.y, layer.z},
                layer.size, layer.order);
            sprite.allSpriteRendererBack.push_back(&piece);
            sprite.Init();
            sprite.SaveParalaxOriginPos();
            demo.sprites.push_back(&sprite);
            hillsReference = &piece;
        }
    }

    // The near layer: trees, a house with a smoking chimney, a windmill, a coin and a star.
    GameObject& near = scene.CreateGameObject("Trees", &root.GetTransform());
    auto& trees = near.AddComponent<BaseSprite>();
    for (int i = -4; i <= 4; ++i) {
        // Nine trees, 2.3 apart, from x = -8.6 to 9.8.
        const float x = static_cast<float>(i) * 2.3f + 0.6f;
        // Crowns go into the front list and trunks into the back list; the trunks also lie
        // slightly deeper and one order lower, so a crown covers the top of its trunk.
        trees.allSpriteRendererFront.push_back(
            &Piece(scene, near, "Triangle", {0.12f, 0.42f, 0.2f, 1.f}, {x, -2.6f, 4.f}, {1.2f, 1.8f}, 0));
        trees.allSpriteRendererBack.push_back(
            &Piece(scene, near, "Square", {0.42f, 0.27f, 0.15f, 1.f}, {x, -3.7f, 4.1f}, {0.3f, 0.6f}, -1));
    }
    // Both calls come after the loop, when the two lists are full and the pieces have their
    // colours. A tree added later would be missing from what they see.
    trees.Init();
    trees.SaveInitialColors(false);
    demo.sprites.push_back(&trees);
    // The trees are held twice: in the list for the update of each frame, and here for the FADE
    // button.
    demo.trees = &trees;

    GameObject& ground = scene.CreateGameObject("Ground", &root.GetTransform());
    // Drawn over the trees: its top edge is at -3.8 while the trunks reach down to -4, so their
    // feet are hidden.
    Piece(scene, ground, "Square", {0.3f, 0.55f, 0.3f, 1.f}, {0.f, -4.6f, 3.f}, {40.f, 1.6f}, 5);

    // The house, like the mill, coin and star, hangs on the root and is in no sprite list, so
    // neither the parallax nor the FADE button touches it.
    engine::SpriteRenderer& house =
        Piece(scene, root, "Square", {0.85f, 0.5f, 0.35f, 1.f}, {-1.6f, -3.2f, 3.5f}, {1.2f, 1.0f}, 2);
    Piece(scene, house.GetGameObject(), "Triangle", {0.6f, 0.2f, 0.2f, 1.f}, {-1.6f, -2.4f, 3.5f},
          {1.5f, 0.7f}, 2);
    GameObject& smoke = scene.CreateGameObject("Smoke", &root.GetTransform());
    smoke.GetTransform().SetPosition({-1.3f, -2.2f, 3.6f});
    smoke.GetTransform().SetEulerAngles({-90.f, 0.f, 0.f});
    auto& particles = smoke.AddComponent<engine::ParticleSystem>();
    // At 6 puffs a second living 2.5 s, about 15 are alive at once. Each travels about 1.75 units
    // while growing from 0.35 to 1.05 and fading to nothing, so none vanishes abruptly.
    particles.main.startLifetime = {2.5f};
    particles.main.startSpeed = {0.7f};
    particles.main.startSize = {0.35f};
    particles.main.startColor = {0.92f, 0.92f, 0.95f, 0.85f};
    particles.main.simulationSpace = engine::SimulationSpace::World;
    particles.emission.rateOverTime = 6.f;
    particles.shape.angle = 12.f;
    particles.overLifetime.endColorFactor = {1.f, 1.f, 1.f, 0.f};
    particles.overLifetime.endSizeFactor = 3.f;
    auto& order = smoke.AddComponent<OrderForRenderer>();
    order.spriteRenderOrder = hillsReference; // behind the house and trees, over the hills
    order.rendererType = EnumRendererType::ParticleRenderer;

    GameObject& mill = scene.CreateGameObject("Windmill", &root.GetTransform());
    // The hub sits at the top of the post, which is 2.6 tall around -3 and so ends at -1.7.
    mill.GetTransform().SetPosition({1.8f, -1.7f, 3.5f});
    Piece(scene, root, "Square", {0.9f, 0.9f, 0.85f, 1.f}, {1.8f, -3.f, 3.6f}, {0.35f, 2.6f}, 1);
    for (int blade = 0; blade < 4; ++blade) {
        GameObject& arm = scene.CreateGameObject("Blade", &mill.GetTransform());
        // Each arm is an empty pivot turned by 0, 90, 180 or 270 degrees, and its sail is moved
        // outwards along it. A sail 1.1 long centred at 0.6 covers 0.05 to 1.15 from the hub.
        // Turning the mill object carries all four.
        arm.GetTransform().SetLocalEulerAngles({0.f, 0.f, 90.f * static_cast<float>(blade)});
        GameObject& sail = scene.CreateGameObject("Sail", &arm.GetTransform());
        sail.GetTransform().SetLocalPosition({0.f, 0.6f, 0.f});
        auto& r = sail.AddComponent<engine::SpriteRenderer>();
        r.sprite = {"RoundedRect"};
        r.color = {0.95f, 0.95f, 0.9f, 1.f};
        r.size = {0.3f, 1.1f};
        r.SetSortingOrder(3);
    }
    // 0 and 360 degrees are the same pose, so the loop shows no jump. The curve falls from 1 to 0,
    // which runs the angle downwards and sets the direction of the turn.
    Animate(mill, ValueToModify::RectTransformRotZ, 0.f, 360.f, 4.f,
            engine::AnimationCurve::Linear(0.f, 1.f, 1.f, 0.f));

    engine::SpriteRenderer& coin =
        Piece(scene, root, "Coin", {1.f, 0.82f, 0.2f, 1.f}, {-0.2f, -0.4f, 3.f}, {0.9f, 0.9f}, 6);
    // Both bounds are 4, so the curve has no range to cover and the value stays the same
    // throughout.
    Animate(coin.GetGameObject(), ValueToModify::RotLocalY, 4.f, 4.f, 1.f,
            engine::AnimationCurve::Linear(0, 0, 1, 1));
    engine::SpriteRenderer& star =
        Piece(scene, root, "Star", {1.f, 1.f, 0.6f, 1.f}, {-2.f, 1.3f, 3.f}, {1.f, 1.f}, 6);
    Animate(star.GetGameObject(), ValueToModify::ScaleUniform, 0.6f, 1.3f, 1.2f, UpAndDown());

    // A badge on the canvas that blinks through its graphic's alpha.
    GameObject& badge = SampleUi(scene, "Badge", *frame.canvas, {0.5f, 1.f}, {0.f, -300.f}, {560.f, 110.f});
    auto& badgeImage = badge.AddComponent<engine::Image>();
    badgeImage.sprite = {"RoundedRect"};
    badgeImage.color = {0.95f, 0.35f, 0.25f, 1.f};
    // Keeps the badge from taking presses. It begins 300 below the top edge, clear of the title
    // bar's 250.
    badgeImage.raycastTarget = false;
    SampleLabel(scene, "BadgeText", badge, {0.5f, 0.5f}, {0.f, 0.f}, {560.f, 110.f}, "PARALLAX", 64.f);
    // The lower bound of 0.25 keeps the badge faintly visible at its dimmest.
    Animate(badge, ValueToModify::GraphicColorAlpha, 0.25f, 1.f, 1.6f, UpAndDown());

    engine::Button& fade =
        SampleButton(scene, "FadeButton", *frame.canvas, {0.5f, 0.f}, {0.f, 60.f}, {420.f, 160.f}, "FADE");
    // The reference stays good because the button and the demo component belong to the same scene.
    fade.onClick.Subscribe([&demo] { demo.ToggleTrees(); });
}

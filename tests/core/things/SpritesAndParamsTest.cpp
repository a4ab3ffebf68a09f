// The parallax sprite (moves with an orthographic view inside its window, never under a
// perspective camera or while hidden), the float parameter modifier (each property it drives, the
// curve followed forwards and backwards, the end of a run, loops, the camera's heading) and the
// renderer order copied from a sprite so that a non-sprite renderer sorts among sprites.
#include "ThingsFixture.h"

#include "core/things/GenericFloatParamModifier.h"
#include "core/things/OrderForRenderer.h"
#include "core/things/ParalaxSprite.h"

#include "engine/base/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vector3;

// Checks three components that turn a view, a clock or another renderer into a property of their
// own object. The parallax tests move the camera, call DoUpdate by hand and compare with a formula
// worked out separately here. The modifier tests set the public fields first, then either call
// Start and a setter directly or step whole frames, 60 a second unless a test swaps the driver.
// The last test lets one frame pass so that the copying of layer and order can happen.
class ParalaxSpriteTest : public test::ThingsFixture {
protected:
    void SetUp() override {
        ThingsFixture::SetUp();
        cameraObject->SetTag(engine::Camera::kMainCameraTag); // the framework's camera is the main one
        camera->SetOrthographic(true);
        // Half the height of the view: 5 makes it 10 units high and, on a square screen, 10 wide,
        // which is the divisor in Expected.
        camera->SetOrthographicSize(5.f);
        cameraObject->GetTransform().SetPosition({0.f, 0.f, -10.f});
        engine::GameObject& o = scene->CreateGameObject("Hills");
        o.GetTransform().SetPosition({2.f, 1.f, 5.f});
        sprite = &o.AddComponent<ParalaxSprite>();
        sprite->speedReducerX = 0.5f;
        sprite->Init();
        // The object must already stand at its placed point when the origin is saved, because the
        // slide is measured from there.
        sprite->SaveParalaxOriginPos();
    }
    // Where the sprite should be with the camera at cameraX (square screen: viewport x of the
    // placed point is 0.5 + (2 - cameraX) / 10).
    static float Expected(float cameraX) {
        // With the camera at 0 this is 0.5 + 0.2 = 0.7, f becomes 0.85 and the result is 2 + 0.15
        // x 2.5 = 2.375. At f = 1 the sprite sits on its placed point; beyond that it slides to
        // the other side.
        const float viewportX = 0.5f + (2.f - cameraX) / 10.f;
        const float f = (viewportX + 1.f) * 0.5f;
        return 2.f + (1.f - f) * 5.f * 0.5f;
    }
    ParalaxSprite* sprite = nullptr;
};

TEST_F(ParalaxSpriteTest, ItSlidesWithTheViewAlongItsFormula) {
    // The camera jumps back and forth, so the test also shows that the position depends on the
    // present view alone and does not add up. At -4, f is 1.05 and the sprite lands at 1.875, left
    // of its placed point.
    for (const float cameraX : {0.f, 3.f, -4.f, 10.f}) {
        cameraObject->GetTransform().SetPosition({cameraX, 0.f, -10.f});
        ASSERT_TRUE(sprite->DoUpdate());
        EXPECT_NEAR(sprite->Position().x, Expected(cameraX), 1e-4f) << "camera at " << cameraX;
        // The stored position and the transform have to agree after each update.
        EXPECT_NEAR(sprite->GetTransform().Position().x, sprite->Position().x, 1e-6f);
        EXPECT_FLOAT_EQ(sprite->Position().y, 1.f);
        EXPECT_FLOAT_EQ(sprite->Position().z, 5.f);
    }
    EXPECT_FLOAT_EQ(sprite->PosAtReset().x, 2.f) << "the placed point never moves";
}

TEST_F(ParalaxSpriteTest, OutsideItsWindowItStaysWhereItLastWas) {
    // Viewport x is -1.3 here: the point is off the screen but still inside the sprite's window,
    // so the sprite keeps sliding, to 4.875.
    cameraObject->GetTransform().SetPosition({20.f, 0.f, -10.f});
    ASSERT_TRUE(sprite->DoUpdate());
    const float last = sprite->Position().x;
    EXPECT_NEAR(last, Expected(20.f), 1e-4f);
    // Far enough right that fScreen drops below -Size: the point left the window.
    cameraObject->GetTransform().SetPosition({60.f, 0.f, -10.f});
    sprite->DoUpdate();
    EXPECT_LT(sprite->fScreen, sprite->minScreenX);
    EXPECT_FLOAT_EQ(sprite->Position().x, last);
    // A wider sprite has a wider window: scale 20 takes the same view back in.
    sprite->GetTransform().SetLocalScale(Vector3(20.f));
    // The update catches up in one step with the place for the present view, 2 + 3.15 x 2.5 =
    // 9.875, rather than going on from where it was held.
    sprite->DoUpdate();
    EXPECT_NEAR(sprite->Position().x, Expected(60.f), 1e-3f);
}

TEST_F(ParalaxSpriteTest, UnderAPerspectiveCameraOrHiddenItNeverMoves) {
    camera->SetOrthographic(false);
    // Under an orthographic camera this move would put the sprite at 2.75, so an x of 2 shows that
    // the update did nothing.
    cameraObject->GetTransform().SetPosition({3.f, 0.f, -10.f});
    EXPECT_FALSE(sprite->DoUpdate());
    EXPECT_FLOAT_EQ(sprite->GetTransform().Position().x, 2.f);

    // Orthographic again, so that hiding is the only reason left for the update to return false.
    camera->SetOrthographic(true);
    sprite->Hide(false);
    EXPECT_FALSE(sprite->DoUpdate());
    EXPECT_FLOAT_EQ(sprite->GetTransform().Position().x, 2.f);
}

class ParamModifierTest : public test::ThingsFixture {
protected:
    // Makes a new object on each call and points target at it; modifiers from earlier calls stay
    // in the scene on their own objects. The caller sets any further fields before Start runs or a
    // frame is stepped.
    GenericFloatParamModifier& Modifier(ValueToModify what, float min = 0.f, float max = 10.f) {
        target = &scene->CreateGameObject("Target");
        auto& m = target->AddComponent<GenericFloatParamModifier>();
        m.valueToModify = what;
        m.minValue = min;
        m.maxValue = max;
        return m;
    }
    engine::GameObject* target = nullptr;
};

TEST_F(ParamModifierTest, EachPropertyTakesTheValue) {
    // Pairs a property with a function that reads it back, scaled or shifted so that 4 is the
    // right answer in each case.
    struct Case {
        ValueToModify what;
        float (*read)(engine::GameObject&);
    };
    const Case cases[] = {
        {ValueToModify::PositionX, [](engine::GameObject& o) { return o.GetTransform().Position().x; }},
        {ValueToModify::PositionY, [](engine::GameObject& o) { return o.GetTransform().Position().y; }},
        {ValueToModify::PositionZ, [](engine::GameObject& o) { return o.GetTransform().Position().z; }},
        {ValueToModify::ScaleUniform, [](engine::GameObject& o) { return o.GetTransform().LocalScale().y; }},
        {ValueToModify::RectTransformRotZ,
         [](engine::GameObject& o) { return o.GetTransform().EulerAngles().z; }},
        {ValueToModify::RectTransformRotY,
         [](engine::GameObject& o) { return o.GetTransform().EulerAngles().y; }},
        {ValueToModify::RectTransformRotX,
         [](engine::GameObject& o) { return o.GetTransform().EulerAngles().x; }},
        {ValueToModify::RtsfmLocalX,
         [](engine::GameObject& o) {
             // This property is an offset from where the rectangle stood at Start: 100 becomes
             // 104, and taking 100 off leaves the 4.
             return o.GetComponent<engine::RectTransform>()->anchoredPosition.x - 100.f;
         }},
        {ValueToModify::RtsfmLocalY,
         [](engine::GameObject& o) {
             return o.GetComponent<engine::RectTransform>()->anchoredPosition.y - 50.f;
         }},
        {ValueToModify::LightIntensity,
         [](engine::GameObject& o) { return o.GetComponent<engine::Light>()->intensity; }},
        {ValueToModify::GraphicColorAlpha,
         [](engine::GameObject& o) { return o.GetComponent<engine::Image>()->color.a * 10.f; }},
        {ValueToModify::TintColorAlpha,
         [](engine::GameObject& o) {
             return o.GetComponent<engine::MeshRenderer>()->GetMaterial().GetColor("_TintColor").a * 10.f;
         }},
    };
    for (const Case& c : cases) {
        // An alpha runs from 0 to 1 instead of 0 to 10. Progress 0.4 then gives 0.4, which the
        // reader multiplies by 10 to reach the common 4.
        auto& m = Modifier(
            c.what, 0.f,
            c.what == ValueToModify::GraphicColorAlpha || c.what == ValueToModify::TintColorAlpha ? 1.f
                                                                                                  : 10.f);
        target->GetTransform().SetPosition({1.f, 2.f, 3.f});
        target->AddComponent<engine::RectTransform>().anchoredPosition = {100.f, 50.f};
        target->AddComponent<engine::Light>();
        target->AddComponent<engine::Image>().color = {0.2f, 0.4f, 0.6f, 1.f};
        target->AddComponent<engine::MeshRenderer>().GetMaterial().SetColor("_TintColor",
                                                                            {0.3f, 0.5f, 0.7f, 1.f});
        // Start comes after the components are added and placed, since it looks up the targets and
        // the offsets are taken from their values at that moment.
        m.Start();
        m.Apply(0.4f);
        EXPECT_NEAR(c.read(*target), 4.f, 1e-3f) << ValueToModifyName(c.what);
    }
    // The others keep their present components.
    auto& m = Modifier(ValueToModify::PositionY);
    target->GetTransform().SetPosition({1.f, 2.f, 3.f});
    m.Start();
    // SetValue writes the value itself, with no progress or range in between; x and z must keep
    // what they had.
    m.SetValue(7.f);
    EXPECT_EQ(target->GetTransform().Position(), Vector3(1.f, 7.f, 3.f));
    // A missing component stays missing: the modifier does not add one to its object.
    EXPECT_EQ(target->GetComponent<engine::Image>(), nullptr);
}

TEST_F(ParamModifierTest, AnAbsentTargetIsSkippedAndAnUnsupportedValueWarns) {
    auto& light = Modifier(ValueToModify::LightIntensity);
    light.Start();
    light.SetValue(3.f); // no light: nothing happens
    engine::ScopedLogCapture log;
    auto& none = Modifier(ValueToModify::None);
    none.Start();
    none.SetValue(1.f);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning,
                         "[GenericFloatParamModifier] valueToModify: None not supported"),
              1);
    // A number without a name is printed as the number, so the message still tells which value was
    // set.
    auto& odd = Modifier(static_cast<ValueToModify>(40));
    odd.SetValue(1.f);
    EXPECT_EQ(
        log->Count(engine::LogLevel::Warning, "[GenericFloatParamModifier] valueToModify: 40 not supported"),
        1);
}

TEST_F(ParamModifierTest, AForwardRunFollowsItsCurveAndEndsJustAfterItsTime) {
    auto& m = Modifier(ValueToModify::PositionX, 2.f, 12.f);
    m.curveToUse = engine::AnimationCurve();
    // The curve climbs to 1 and falls back to 0.25. Its end differs from its peak, so a run that
    // stopped at the maximum value would be caught.
    m.curveToUse.AddKey(0.f, 0.f);
    m.curveToUse.AddKey(0.5f, 1.f);
    m.curveToUse.AddKey(1.f, 0.25f);
    m.autoPlayOnStart = true;
    StepFrames(1); // Start plays, then the first frame advances
    ASSERT_EQ(m.currentState, ParamAnimState::PlayForward);
    int frames = 1;
    // The cap of 200 frames keeps a run that does not end from hanging the test.
    while (m.currentState == ParamAnimState::PlayForward && frames < 200) {
        const float factor = m.timeSinceStartAnim / m.timeTotal;
        // The value is min + (max - min) x curve, with the curve's result held within 0 and 1: at
        // the peak this is 2 + 10 = 12.
        const float expected = 2.f + 10.f * std::clamp(m.curveToUse.Evaluate(factor), 0.f, 1.f);
        EXPECT_NEAR(target->GetTransform().Position().x, expected, 1e-4f) << "frame " << frames;
        StepFrames(1);
        ++frames;
    }
    EXPECT_EQ(m.currentState, ParamAnimState::None);
    EXPECT_EQ(frames, 61) << "the first frame past 1 s (60 frames a second)";
    EXPECT_NEAR(target->GetTransform().Position().x, 2.f + 10.f * 0.25f, 1e-5f) << "ends at curve(1)";
    StepFrames(5);
    EXPECT_NEAR(target->GetTransform().Position().x, 4.5f, 1e-5f) << "nothing moves once ended";
}

TEST_F(ParamModifierTest, ABackwardRunStartsAtTheCurvesEndAndEndsAtItsStart) {
    auto& m = Modifier(ValueToModify::PositionY);
    StepFrames(1); // its targets are found before its first frame
    m.PlayBackward();
    // The first value is applied by PlayBackward itself, before a frame has passed.
    EXPECT_FLOAT_EQ(target->GetTransform().Position().y, 10.f);
    StepFrames(30);
    // Thirty frames are half of the 1 s run. The tolerance of 0.2 leaves room for one frame, which
    // moves the value by 10 / 60, about 0.17.
    EXPECT_NEAR(target->GetTransform().Position().y, 5.f, 0.2f);
    // 70 frames in all, enough to pass the 60 of the full run.
    StepFrames(40);
    EXPECT_EQ(m.currentState, ParamAnimState::None);
    EXPECT_FLOAT_EQ(target->GetTransform().Position().y, 0.f);
    m.PlayBackward();
    // A time set by hand serves as a marker: a restart would put it back to the beginning.
    m.timeSinceStartAnim = 0.3f;
    m.PlayBackward(); // already playing backward: nothing restarts
    EXPECT_FLOAT_EQ(m.timeSinceStartAnim, 0.3f);
}

TEST_F(ParamModifierTest, ALoopRunsOnAndEndsOnlyInAFrameLongerThanItsTime) {
    auto& m = Modifier(ValueToModify::PositionZ);
    m.isLoop = true;
    m.timeTotal = 0.5f;
    StepFrames(1); // its targets are found before its first frame
    m.Play();
    // 200 frames are about 3.3 s, more than six rounds of 0.5 s, and the time has to wrap at each
    // of them.
    StepFrames(200);
    EXPECT_EQ(m.currentState, ParamAnimState::PlayForward);
    EXPECT_LE(m.timeSinceStartAnim, 0.5f);
    test::EngineFixture::driver = engine::HeadlessDriver(0.3f); // frames of 0.3 s: never past 2 x 0.5
    StepFrames(10);
    EXPECT_EQ(m.currentState, ParamAnimState::PlayForward);
    // Even from a time of 0, 0.3 s is past 2 x 0.1, so taking off one round still leaves more than
    // a whole one.
    m.timeTotal = 0.1f; // a frame of 0.3 s is more than one loop: the run ends
    StepFrames(1);
    EXPECT_EQ(m.currentState, ParamAnimState::None);
}

TEST_F(ParamModifierTest, ATurnAboutTheLocalYAddsUpEveryFrame) {
    // With min equal to max the progress has no say, and each setting turns by the same 2 degrees.
    auto& m = Modifier(ValueToModify::RotLocalY, 2.f, 2.f); // 2 degrees at every setting
    StepFrames(1);                                          // its targets are found before its first frame
    m.Play();                                               // one setting
    StepFrames(9);
    // One setting from Play and nine from the frames make 10 x 2 = 20 degrees. Unlike the
    // positions, this property adds to the present value instead of replacing it, so the number of
    // settings matters.
    EXPECT_NEAR(target->GetTransform().LocalEulerAngles().y, 20.f, 1e-3f);
}

TEST_F(ParamModifierTest, TheCameraHeadingDrivesTheProgress) {
    cameraObject->SetTag(engine::Camera::kMainCameraTag);
    cameraObject->GetTransform().SetEulerAngles({0.f, 90.f, 0.f});
    auto& m = Modifier(ValueToModify::PositionX);
    // Progress now comes from the heading as a share of a full turn: 90 / 360 = 0.25, hence x =
    // 2.5. By time it would be only 1/60 after this one frame.
    m.animWith = EnumAnimFloat::CameraAngleY;
    StepFrames(1); // its targets are found before its first frame
    m.Play();
    StepFrames(1);
    EXPECT_NEAR(m.factorAnim, 0.25f, 1e-4f);
    EXPECT_NEAR(target->GetTransform().Position().x, 2.5f, 1e-3f);
}

class OrderForRendererTest : public test::EngineFixture {};

TEST_F(OrderForRendererTest, ANonSpriteRendererTakesTheSpritesLayerAndOrder) {
    // This list is shared by the whole process, so it must be reset at the end or later tests
    // would see these layers.
    engine::RenderSettings::SortingLayers() = {"Background", "Default", "Foreground"};
    auto& reference = scene->CreateGameObject("Hills").AddComponent<engine::SpriteRenderer>();
    // Both values differ from the defaults, Default and 0, so a renderer that was not touched
    // cannot pass for a copy.
    reference.SetSortingLayerName("Background");
    reference.SetSortingOrder(7);
    // Each object carries all three kinds of renderer, so the type alone decides which one is
    // picked. TargetRenderer is asked before a frame has run, when nothing has been copied yet.
    auto attach = [&](EnumRendererType type) -> engine::Renderer* {
        engine::GameObject& o = scene->CreateGameObject(EnumRendererTypeName(type));
        o.AddComponent<engine::MeshRenderer>();
        o.AddComponent<engine::ParticleSystem>();
        o.AddComponent<engine::TrailRenderer>();
        auto& order = o.AddComponent<OrderForRenderer>();
        order.spriteRenderOrder = &reference;
        order.rendererType = type;
        return order.TargetRenderer();
    };
    engine::Renderer* mesh = attach(EnumRendererType::MeshRenderer);
    engine::Renderer* particles = attach(EnumRendererType::ParticleRenderer);
    engine::Renderer* trail = attach(EnumRendererType::TrailRenderer);
    // These stop the test on a null or wrong renderer, before the loop below follows the pointers.
    ASSERT_NE(dynamic_cast<engine::MeshRenderer*>(mesh), nullptr);
    ASSERT_NE(dynamic_cast<engine::ParticleSystem*>(particles), nullptr);
    ASSERT_NE(dynamic_cast<engine::TrailRenderer*>(trail), nullptr);
    // Capturing has to begin before the frame is stepped, because the error for the type None is
    // logged during that frame.
    engine::ScopedLogCapture log;
    engine::GameObject& odd = scene->CreateGameObject("Odd");
    auto& oddRenderer = odd.AddComponent<engine::MeshRenderer>();
    odd.AddComponent<OrderForRenderer>().spriteRenderOrder = &reference; // type None
    StepFrames(1);                                                       // before the first frame
    for (engine::Renderer* r : {mesh, particles, trail}) {
        EXPECT_EQ(r->SortingLayerName(), "Background");
        EXPECT_EQ(r->SortingOrder(), 7);
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "[OrderForRenderer] rendererType: None not supported"), 1);
    // With an unsupported type the object's own mesh renderer is left alone rather than used as a
    // fallback.
    EXPECT_EQ(oddRenderer.SortingLayerName(), "Default");
    EXPECT_EQ(oddRenderer.SortingOrder(), 0);
    engine::RenderSettings::Reset();
}

} // namespace

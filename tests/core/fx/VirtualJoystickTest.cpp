/*
 * Drives an on-screen stick with injected pointer events and reads back its direction, visibility
 * and knob. Every test gets its stick from Make, which also steps one frame so that the stick has
 * started. From then on an injected event is followed by StepFrames before anything is checked,
 * because the stick reads the pointer as frames run. Expected directions are the finger's offset
 * from the stick's centre divided by the radius.
 */
#include "FxFixture.h"

#include "core/things/VirtualJoystick.h"

#include "engine/object/GameObject.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <cmath>

using namespace engine;

namespace {

// A stick 200 wide at the centre of a canvas as large as the 1000 x 1000 screen (1 unit = 1 pixel).
class Joystick : public fxtest::FxFixture {
protected:
    VirtualJoystick& Make(bool fixed, bool circular = true) {
        GameObject& canvas = scene->CreateGameObject("Canvas");
        canvas.AddComponent<Canvas>().referenceResolution = {1000.f, 1000.f};
        GameObject& object = scene->CreateGameObject("Joystick", &canvas.GetTransform());
        // No position is set, so the stick sits at (500, 500). Half of the width of 200 gives the
        // radius of 100 that the cases count on.
        object.AddComponent<RectTransform>().sizeDelta = {200.f, 200.f};
        group = &object.AddComponent<CanvasGroup>();
        GameObject& knob = scene->CreateGameObject("Knob", &object.GetTransform());
        auto& knobRect = knob.AddComponent<RectTransform>();
        knobRect.sizeDelta = {60.f, 60.f};
        auto& stick = object.AddComponent<VirtualJoystick>();
        // The settings go in before the frame below, so that they are in place when the stick
        // starts.
        stick.FixePosition = fixed;
        stick.IsCircularVisualizer = circular;
        stick._fingerVisualizer = &knobRect;
        StepFrames(1); // Start
        return stick;
    }
    // Null until Make has run. The component belongs to the stick's object, and its alpha shows
    // whether the stick is hidden.
    CanvasGroup* group = nullptr;
};

TEST_F(Joystick, AFingerBeyondTheRadiusGivesAUnitDirection) {
    VirtualJoystick& stick = Make(true);
    EXPECT_FLOAT_EQ(stick.Radius(), 100.f);
    EXPECT_TRUE(stick.IsVisible()); // a fixed stick never hides

    struct Case {
        Vector2 finger;
        Vector2 direction;
        bool normalize;
    };
    // Offsets are taken from (500, 500): a finger 150 to the right is cut to length 1, and one 50
    // down gives -0.5, or -1 when normalized. (580, 560) lies (80, 60) away, exactly 100 long, so
    // it gives (0.8, 0.6) without being cut.
    const Case cases[] = {
        {{650.f, 500.f}, {1.f, 0.f}, false},
        {{500.f, 450.f}, {0.f, -0.5f}, false},
        {{500.f, 450.f}, {0.f, -1.f}, true},
        {{580.f, 560.f}, {0.8f, 0.6f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << ", " << c.finger.y);
        stick.NormalizeInputForce = c.normalize;
        Input::InjectPointerDown(c.finger.x, c.finger.y);
        StepFrames(1);
        EXPECT_NEAR(stick.InputDirection().x, c.direction.x, 1e-4f);
        EXPECT_NEAR(stick.InputDirection().y, c.direction.y, 1e-4f);
        // The finger that lifts still counts in the frame it lifts: the stick lets go the next.
        Input::InjectPointerUp(c.finger.x, c.finger.y);
        StepFrames(2);
        EXPECT_EQ(stick.InputDirection(), Vector2(0.f));
        EXPECT_TRUE(stick.IsVisible());
    }
}

TEST_F(Joystick, TheCurveScalesTheDirectionByItsLength) {
    VirtualJoystick& stick = Make(true);
    stick.UseCurve = true;
    // The finger below is 150 out, so the length is first cut to 1, where this straight line reads
    // 0.5.
    stick._iunputCurve = AnimationCurve::Linear(0.f, 0.f, 1.f, 0.5f);
    Input::InjectPointerDown(650.f, 500.f);
    StepFrames(1);
    EXPECT_NEAR(stick.InputDirection().x, 0.5f, 1e-4f); // 1 x curve(1)
}

TEST_F(Joystick, TheKnobStaysCentredAndTurnsTowardsTheFinger) {
    VirtualJoystick& stick = Make(true, true);
    Input::InjectPointerDown(500.f, 600.f);
    StepFrames(1);
    Transform& knob = stick._fingerVisualizer->GetTransform();
    EXPECT_EQ(knob.LocalPosition(), Vector3(0.f));
    Input::InjectPointerMove(400.f, 500.f); // to the left
    StepFrames(1);
    // The rotation is checked by turning the knob's own up axis: the finger is left of the centre,
    // so up must land on (-1, 0).
    const Vector3 up = knob.LocalRotation() * Vector3(0.f, 1.f, 0.f);
    EXPECT_NEAR(up.x, -1.f, 1e-4f);
    EXPECT_NEAR(up.y, 0.f, 1e-4f);

    // Switched while the finger is still down: the next frame moves the knob to 400 - 500 = -100
    // without a new pointer event.
    stick.IsCircularVisualizer = false;
    StepFrames(1);
    EXPECT_NEAR(knob.LocalPosition().x, -100.f, 1e-3f); // the knob follows the finger
}

TEST_F(Joystick, AFloatingStickAppearsUnderTheFingerAndHidesOnRelease) {
    VirtualJoystick& stick = Make(false);
    EXPECT_FALSE(stick.IsVisible());
    EXPECT_FLOAT_EQ(group->alpha, 0.f);

    Input::InjectPointerDown(300.f, 200.f);
    StepFrames(1);
    EXPECT_TRUE(stick.IsVisible());
    EXPECT_EQ(stick.InputDirection(), Vector2(0.f)); // the first frame only shows it
    EXPECT_FALSE(stick.ClickedOnJoystick());

    StepFrames(1); // settles under the finger
    EXPECT_TRUE(stick.ClickedOnJoystick());
    EXPECT_EQ(stick.InputDirection(), Vector2(0.f));
    const Rect at = RectTransformUtility::ScreenRect(*stick.GetGameObject().GetComponent<RectTransform>());
    EXPECT_NEAR(at.Center().x, 300.f, 1e-3f);
    EXPECT_NEAR(at.Center().y, 200.f, 1e-3f);

    // The centre is now (300, 200), so a finger at y = 250 gives 50 / 100 = 0.5.
    Input::InjectPointerMove(300.f, 250.f);
    StepFrames(1);
    EXPECT_NEAR(stick.InputDirection().y, 0.5f, 1e-4f);

    // Two frames again: the lifted finger counts in the first, and the stick hides in the second.
    Input::InjectPointerUp(300.f, 250.f);
    StepFrames(2);
    EXPECT_FALSE(stick.IsVisible());
    EXPECT_EQ(stick.InputDirection(), Vector2(0.f));
}

} // namespace

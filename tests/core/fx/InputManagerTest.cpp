/*
 * Injected pointer and touch events drive an InputManager, and the tests check what the rest of a
 * frame would see of them. An event is injected first, then Frame() steps once; in that step
 * InputDriver calls DoUpdate, copies the state into Seen and calls DoUpdateAfterAll. A Seen value
 * therefore shows the middle of the frame, while a direct call on the manager after Frame() shows
 * the state once the frame has closed. Several tests rely on the two differing, because a drag
 * ends only in the second call.
 */
#include "FxFixture.h"

#include "core/things/InputManager.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

using namespace engine;

namespace {

// What the rest of a frame sees: the state between DoUpdate and DoUpdateAfterAll.
struct Seen {
    bool dragging = false;
    bool quickClick = false;
    bool released = false;
    bool held = false;
    Vector3 offsetLastFrame{0.f};
    Vector3 offsetTotal{0.f};
};

// Updates the input manager twice a frame, as the core game manager does.
class InputDriver : public Component {
public:
    InputManager* input = nullptr;
    Seen seen;
    void Update() override {
        input->DoUpdate();
        // The copy has to be taken between the two updates: after DoUpdateAfterAll a drag that was
        // released in this frame is already gone.
        seen = {input->IsDragging(),      input->IsClickAndReleaseFast(), input->IsClickReleased(),
                input->IsHeldOneButton(), input->DragOffsetLastFrame(),   input->DragOffsetTotal()};
        input->DoUpdateAfterAll();
    }
};

class Pointer : public fxtest::FxFixture {
protected:
    void SetUp() override {
        FxFixture::SetUp();
        GameObject& object = scene->CreateGameObject("InputManager");
        input = &object.AddComponent<InputManager>();
        input->Init(game);
        // A fixed platform makes the mouse rules apply on whatever machine runs the tests; the
        // phone tests change it to Android.
        input->platformOverride = RuntimePlatform::LinuxPlayer;
        driver = &object.AddComponent<InputDriver>();
        driver->input = input;
        // A canvas the size of the screen (1000 x 1000 pixels), one panel in its lower left corner.
        GameObject& canvasObject = scene->CreateGameObject("Canvas");
        canvasObject.AddComponent<Canvas>().referenceResolution = {1000.f, 1000.f};
        panelObject = &scene->CreateGameObject("Panel", &canvasObject.GetTransform());
        auto& panel = panelObject->AddComponent<RectTransform>();
        // Anchors and pivot in the lower left corner with a size of 200 make the panel cover
        // pixels 0 to 200 on both axes. A press at (100, 100) hits it and one at (500, 500) misses
        // it.
        panel.anchorMin = panel.anchorMax = {0.f, 0.f};
        panel.pivot = {0.f, 0.f};
        panel.sizeDelta = {200.f, 200.f};
        input->allUIRect = {&panel};
    }
    // The reference is to the driver's own state, which the next frame overwrites; tests that need
    // a snapshot copy it into a Seen.
    const Seen& Frame() {
        StepFrames(1);
        return driver->seen;
    }
    InputManager* input = nullptr;
    // This hides the fixture's pool driver of the same name, which still runs in the scene.
    InputDriver* driver = nullptr;
    GameObject* panelObject = nullptr;
};

TEST_F(Pointer, APressStartsADragWhoseOffsetsComeFromTheNextFrame) {
    Input::InjectPointerDown(500.f, 500.f);
    Seen s = Frame();
    EXPECT_TRUE(s.dragging);
    EXPECT_TRUE(s.held);
    EXPECT_EQ(s.offsetTotal, Vector3(0.f));
    EXPECT_TRUE(save->HasDoneFirstInteraction()); // the first press in the playable area

    Input::InjectPointerMove(530.f, 480.f);
    s = Frame();
    // The total is the current position minus that of the press: 530 - 500 = 30 and 480 - 500 =
    // -20.
    EXPECT_EQ(s.offsetTotal, Vector3(30.f, -20.f, 0.f));
    // Reversed, on the horizontal plane, scaled by the frame time.
    const float dt = 1.f / 60.f;
    // Screen x goes to world x and screen y to world z, both negated: -30 / 60 = -0.5 and 20 / 60
    // = 0.333.
    EXPECT_NEAR(s.offsetLastFrame.x, -30.f * dt, 1e-5f);
    EXPECT_FLOAT_EQ(s.offsetLastFrame.y, 0.f);
    EXPECT_NEAR(s.offsetLastFrame.z, 20.f * dt, 1e-5f);
    // The pointer is about 36 pixels from the press (the root of 900 + 400), between the two
    // limits.
    EXPECT_TRUE(input->IsNotDragging(40.f));
    EXPECT_FALSE(input->IsNotDragging(30.f));

    s = Frame(); // no movement
    EXPECT_EQ(s.offsetLastFrame, Vector3(0.f));

    Input::InjectPointerUp(530.f, 480.f);
    s = Frame();
    EXPECT_TRUE(s.dragging); // ended at the end of the frame of the release
    // The snapshot above still had the drag; DoUpdateAfterAll then ended it and cleared the total
    // offset.
    EXPECT_FALSE(input->IsDragging());
    EXPECT_EQ(input->DragOffsetTotal(), Vector3(0.f));
    EXPECT_EQ(input->FrameStopDragging(), static_cast<int>(Time::FrameCount()));
}

TEST_F(Pointer, IsNotDraggingComparesTheTotalOffsetWithTheLimit) {
    struct Case {
        float moved;
        bool notDragging;
    };
    for (const Case c : {Case{15.f, true}, Case{25.f, false}}) {
        SCOPED_TRACE(c.moved);
        Input::InjectPointerDown(500.f, 500.f);
        Frame();
        Input::InjectPointerMove(500.f + c.moved, 500.f);
        Frame();
        // The pointer is still down here, so the total offset is kept: 15 stays under the limit of
        // 20, and 25 passes it.
        EXPECT_EQ(input->IsNotDragging(20.f), c.notDragging);
        Input::InjectPointerUp(500.f + c.moved, 500.f);
        Frame();
        EXPECT_TRUE(input->IsNotDragging(20.f)); // no drag
    }
}

TEST_F(Pointer, AQuickClickIsAReleaseWithinOneSecondOfThePress) {
    struct Case {
        float heldSecs;
        bool quick;
    };
    for (const Case c : {Case{0.f, true}, Case{0.5f, true}, Case{1.2f, false}}) {
        SCOPED_TRACE(c.heldSecs);
        Input::InjectPointerDown(500.f, 500.f);
        if (c.heldSecs == 0.f) {
            // Both events arrive before the same frame, so the press and the release have to be
            // noticed in one update.
            Input::InjectPointerUp(500.f, 500.f); // a tap within one frame
        }
        Seen s = Frame();
        if (c.heldSecs > 0.f) {
            EXPECT_FALSE(s.quickClick);
            Seconds(c.heldSecs);
            Input::InjectPointerUp(500.f, 500.f);
            // The snapshot is replaced by that of the release frame, so the checks below look at
            // the release in both branches.
            s = Frame();
        }
        EXPECT_TRUE(s.released);
        EXPECT_EQ(s.quickClick, c.quick);
        EXPECT_FALSE(input->IsDragging());
    }
}

TEST_F(Pointer, TwoFingersMakeNoClickNoQuickClickAndNoDrag) {
    input->platformOverride = RuntimePlatform::Android;
    // Without simulated touches, the count comes from the injected fingers alone.
    Input::SetMouseSimulatesTouch(false);
    Input::InjectTouchDown(1, 500.f, 500.f);
    Input::InjectTouchDown(2, 600.f, 500.f);
    Seen s = Frame();
    EXPECT_EQ(Input::TouchCount(), 2);
    EXPECT_FALSE(input->IsClick());
    EXPECT_FALSE(s.dragging);
    EXPECT_FALSE(s.held); // on phones, held means exactly one finger
    // Lifting one of two fingers still counts as a release, but not as a quick click, although far
    // less than a second has passed.
    Input::InjectTouchUp(1, 500.f, 500.f);
    s = Frame();
    EXPECT_TRUE(s.released);
    EXPECT_FALSE(s.quickClick);
}

TEST_F(Pointer, OnAPhoneASecondFingerEndsTheDragAtTheEndOfThatFrame) {
    input->platformOverride = RuntimePlatform::Android;
    EXPECT_FLOAT_EQ(input->ScaleDrag(), 0.25f);
    Input::SetMouseSimulatesTouch(false);
    Input::InjectTouchDown(1, 500.f, 500.f);
    Seen s = Frame();
    EXPECT_TRUE(s.dragging);
    Input::InjectTouchDown(2, 700.f, 700.f);
    // The drag lasts through the frame in which the second finger lands, so code running in that
    // frame still sees it; the direct query below sees it ended.
    s = Frame();
    EXPECT_TRUE(s.dragging);
    EXPECT_FALSE(input->IsDragging());
}

TEST_F(Pointer, APressOnAnActivePanelIsNotPlayable) {
    Input::InjectPointerDown(100.f, 100.f);
    EXPECT_FALSE(Frame().dragging);
    EXPECT_FALSE(save->HasDoneFirstInteraction());
    // The release makes the next press a new one instead of a pointer that is still held.
    Input::InjectPointerUp(100.f, 100.f);
    Frame();

    // Only active panels block: the same point becomes playable once the panel is off.
    panelObject->SetActive(false);
    Input::InjectPointerDown(100.f, 100.f);
    EXPECT_TRUE(Frame().dragging);
    EXPECT_TRUE(save->HasDoneFirstInteraction());
    Input::InjectPointerUp(100.f, 100.f);
    Frame();

    // The developer panel's area, while it is open.
    panelObject->SetActive(true);
    // With the list empty, AdminPanelRect is all that can block the press.
    input->allUIRect.clear();
    input->AdminPanelRect = panelObject->GetComponent<RectTransform>();
    Input::InjectPointerDown(100.f, 100.f);
    EXPECT_FALSE(Frame().dragging);
    EXPECT_TRUE(input->IsInPlayableArea() == false);
    EXPECT_TRUE(input->IsMouseLeft());
}

TEST_F(Pointer, TheReleaseAfterAGameStartIsCounted) {
    Input::InjectPointerDown(500.f, 500.f);
    Frame();
    Input::InjectPointerUp(500.f, 500.f);
    // A release before the game start sets the flag too, which is why OnStartNewGame has to clear
    // it.
    Frame();
    EXPECT_TRUE(input->WasClickReleasedAfterStart());
    input->OnStartNewGame();
    EXPECT_FALSE(input->WasClickReleasedAfterStart());
    Input::InjectPointerDown(800.f, 500.f);
    Frame();
    // The new press alone does not set the flag; it takes the release below.
    EXPECT_FALSE(input->WasClickReleasedAfterStart());
    EXPECT_FALSE(input->IsMouseLeft());
    Input::InjectPointerUp(800.f, 500.f);
    Frame();
    EXPECT_TRUE(input->WasClickReleasedAfterStart());
}

} // namespace

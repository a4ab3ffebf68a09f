/*
 * Checks how injected pointer, touch and key events turn into the state that game code polls.
 * Inject calls put events in a queue, BeginFrame applies them, and the getters then describe that
 * frame until the next BeginFrame. Most tests therefore repeat the same cycle of inject, begin a
 * frame and read. The state is reached through static calls and shared by the whole process, so
 * the fixture resets it on both sides of a test.
 */
#include "engine/input/Input.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

struct ButtonFrame {
    bool down;
    bool held;
    bool up;
};

ButtonFrame Primary() {
    // The order of the three calls must match the fields of ButtonFrame, since the braces fill
    // them by position.
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
}

// Each case queues events before each of its frames and states what the primary button reads after
// that frame's BeginFrame.
struct PointerCase {
    std::string name;
    // One entry per frame. The expected list needs at least as many entries, because the loop
    // indexes both with the same counter.
    std::vector<std::function<void()>> framesEvents;
    std::vector<ButtonFrame> expected;
};

TEST_F(InputTest, PrimaryButtonEdgesFrameByFrame) {
    const auto down = [] { Input::InjectPointerDown(10.f, 20.f); };
    const auto up = [] { Input::InjectPointerUp(10.f, 20.f); };
    const auto none = [] {};
    const std::vector<PointerCase> cases = {
        {"click over three frames",
         {down, none, up, none},
         {{true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}}},
        {"quick click within one frame",
         {[&] {
              // Both events reach the same BeginFrame, so both edges are reported while held
              // already reads false, the state after the last event.
              down();
              up();
          },
          none},
         {{true, false, true}, {false, false, false}}},
        {"release and press again within one frame",
         {down,
          [&] {
              // The button is held from the frame before, so this gives an up edge and a down edge
              // with held still true.
              up();
              down();
          },
          none},
         {{true, true, false}, {true, true, true}, {false, true, false}}},
        {"second down while held is no new press", {down, down}, {{true, true, false}, {false, true, false}}},
        {"up without down is nothing", {up}, {{false, false, false}}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases may end with the button held, as the double down does. Without the reset, the lone
        // up that follows it would count as a real release.
        Input::Reset();
        for (size_t f = 0; f < c.framesEvents.size(); ++f) {
            c.framesEvents[f]();
            Input::BeginFrame();
            const ButtonFrame got = Primary();
            EXPECT_EQ(got.down, c.expected[f].down) << "frame " << f;
            EXPECT_EQ(got.held, c.expected[f].held) << "frame " << f;
            EXPECT_EQ(got.up, c.expected[f].up) << "frame " << f;
        }
    }
}

TEST_F(InputTest, EventsWaitForTheNextFrame) {
    Input::BeginFrame();
    Input::InjectPointerDown(5.f, 6.f);
    EXPECT_FALSE(Input::GetMouseButton(0)); // queued, not applied
    EXPECT_EQ(Input::MousePosition(), Vector2(0.f));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(5.f, 6.f));
}

TEST_F(InputTest, DragMovesThePointerAndTheMouseTouch) {
    Input::InjectPointerDown(100.f, 100.f);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

    // The two moves are (10, -5) and (20, -5) relative to the point before, which gives (30, -10)
    // for the frame.
    Input::InjectPointerMove(110.f, 95.f);
    Input::InjectPointerMove(130.f, 90.f);
    Input::BeginFrame();
    EXPECT_EQ(Input::MousePosition(), Vector2(130.f, 90.f));
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, Vector2(30.f, -10.f)); // both moves of the frame add up

    // A frame without events keeps the touch alive but clears its delta.
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0.f));

    Input::InjectPointerUp(130.f, 90.f);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // An ended touch stays readable for one frame and is gone in the next.
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, QuickTapShowsBeganThenEnded) {
    Input::InjectTouchDown(7, 50.f, 60.f);
    Input::InjectTouchUp(7, 52.f, 61.f);
    // The touch has one phase per frame, so its end is held back until the next frame, while the
    // mouse button shows both edges at once.
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(52.f, 61.f));
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, TwoFingersKeepTheirOrderAndTheFirstIsThePointer) {
    Input::InjectTouchDown(1001, 10.f, 10.f);
    Input::BeginFrame();
    Input::InjectTouchDown(1002, 200.f, 300.f);
    Input::InjectTouchMove(1001, 15.f, 12.f);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    // The injected ids 1001 and 1002 do not come through; fingers are numbered from 0 in the order
    // they went down.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::MousePosition(), Vector2(15.f, 12.f));

    // The second finger's moves do not drag the pointer; lifting the first releases it.
    Input::InjectTouchMove(1002, 220.f, 310.f);
    // A cancelled touch still releases the primary button, so a press cannot stay stuck when the
    // system takes the touch away.
    Input::InjectTouchUp(1001, 15.f, 12.f, /*canceled=*/true);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(15.f, 12.f));
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    // The remaining touch moves down to index 0 but keeps fingerId 1. Code that tracks a finger
    // across frames has to go by fingerId, not by index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // The second finger does not take over as the pointer once the first is gone.
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
}

TEST_F(InputTest, MouseWithoutTouchSimulation) {
    Input::SetMouseSimulatesTouch(false);
    Input::InjectPointerDown(1.f, 2.f);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::TouchCount(), 0);
    // Reset also brings back the default of this switch, so turning it off cannot leak into later
    // tests.
    Input::Reset();
    EXPECT_TRUE(Input::MouseSimulatesTouch());
}

TEST_F(InputTest, OtherButtonsAreNotTouches) {
    Input::InjectPointerDown(1.f, 2.f, 1);
    Input::InjectPointerDown(1.f, 2.f, 7); // no such button: ignored
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Asking for a button that does not exist reads false and does not fail.
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, KeysDownHeldUp) {
    Input::InjectKey(KeyCode::Space, true);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::AnyKeyDown());
    // A frame without events ends the down edge, while held lasts until the release arrives.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::AnyKeyDown());
    Input::InjectKey(KeyCode::Space, false);
    // The key goes down and up before one BeginFrame, so both edges show and GetKey already reads
    // false.
    Input::InjectKey(KeyCode::A, true);
    Input::InjectKey(KeyCode::A, false);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::Count)); // not a key
}

TEST_F(InputTest, FullQueueDropsAndLogsOnce) {
    ScopedLogCapture log;
    // Fills the queue exactly, with x running from 0 to 255, so the two presses after the loop
    // find no room.
    for (int i = 0; i < Input::kEventQueueSize; ++i) {
        Input::InjectPointerMove(static_cast<float>(i), 0.f);
    }
    Input::InjectPointerDown(999.f, 999.f);
    Input::InjectPointerDown(999.f, 999.f);
    EXPECT_EQ(log->Count(LogLevel::Warning, "[Input] more than 256 events"), 1);
    // The last move kept has x = 256 - 1 = 255. Position and button together show that a full
    // queue keeps the older events and drops the newer ones.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(255.f, 0.f));
}

TEST_F(InputTest, TenFingersAtMost) {
    ScopedLogCapture log;
    // One finger more than the limit goes down; it is left out of the count and logged a single
    // time.
    for (int i = 0; i < Input::kMaxTouches + 1; ++i) {
        Input::InjectTouchDown(i, 0.f, 0.f);
    }
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), Input::kMaxTouches);
    EXPECT_EQ(log->Count("more than 10 fingers"), 1);
}

} // namespace

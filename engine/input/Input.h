#pragma once
// Pointer, touch and keyboard state per frame. Events (from the window, or injected by tests and
// bots) are queued as they come and applied together once per frame by BeginFrame, which the frame
// loop runs in its input phase; between two BeginFrame calls every query gives the same answer.
//
// Positions are in screen pixels from the bottom left of the drawable area (the convention of
// Camera's screen points). The primary pointer is the left mouse button or the first finger down.
// A press and a release that arrive within one frame are both seen: the button reads down and up
// in that frame (and not held). With mouse-as-touch on (the default) the held left button is also
// touch 0, so code written for fingers works with the mouse.
//
// Queues and touch tables have fixed sizes: no allocation, ever. Events beyond the queue's size
// within one frame are dropped and logged once per frame.

#include "engine/base/Math.h"

#include <cstdint>
#include <string_view>

namespace engine {

enum class KeyCode : int {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Plus,
    Minus,
    Comma,
    Period,
    Slash,
    BackQuote,
    Count // number of codes, not a key
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.f};      // pixels, bottom-left origin
    Vector2 deltaPosition{0.f}; // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static constexpr int kMaxTouches = 10;
    static constexpr int kEventQueueSize = 256;
    static constexpr int kMouseButtons = 3; // 0 left, 1 right, 2 middle

    // --- Queries: the state of this frame ---
    static Vector2 MousePosition();
    // Pressed this frame / held now / released this frame. Buttons outside 0..2 read false.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static int TouchCount();
    // Touch `index` (0..TouchCount()-1) in the order the fingers went down. Out of range: a
    // programmer error (std::out_of_range).
    static Touch GetTouch(int index);
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool AnyKeyDown();
    // Text typed this frame (UTF-8; the window's text input, or injected). Empty when none. At
    // most kTextPerFrame bytes a frame: the rest of a longer burst is dropped.
    static constexpr int kTextPerFrame = 128;
    static std::string_view InputString();

    // --- Events: queued, applied at the next BeginFrame ---
    static void InjectPointerDown(float x, float y, int button = 0);
    static void InjectPointerMove(float x, float y);
    static void InjectPointerUp(float x, float y, int button = 0);
    // A real finger: `fingerId` is any number that names the finger while it is down.
    static void InjectTouchDown(int64_t fingerId, float x, float y);
    static void InjectTouchMove(int64_t fingerId, float x, float y);
    static void InjectTouchUp(int64_t fingerId, float x, float y, bool canceled = false);
    static void InjectKey(KeyCode key, bool down);
    // Typed text (a keyboard's or an on-screen keyboard's characters), seen by the next frame.
    static void InjectText(std::string_view text);

    // Whether the left mouse button also shows as touch 0 (default true).
    static void SetMouseSimulatesTouch(bool simulate);
    static bool MouseSimulatesTouch();

    // --- Driven by the frame loop ---
    // Ends the previous frame's edges (down/up, ended touches) and applies the queued events.
    static void BeginFrame();
    // Forgets everything, queued events included, and restores the defaults (tests, a new run).
    static void Reset();
};

} // namespace engine

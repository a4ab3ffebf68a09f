/*
 * Turns a stream of input events into a state that stays fixed for a frame. The Inject functions
 * check their arguments and queue events; BeginFrame clears the last frame's edges, ages the
 * touches and then applies the queue in arrival order through Apply. Apply updates buttons with
 * Press and Release and the touch table with TouchBegin, TouchMove and TouchEnd, and the queries
 * only read the result. Text skips the queue and has a pending and a current buffer of its own.
 * One static state without a lock is shared throughout, so calls belong on one thread.
 */
#include "engine/input/Input.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace engine {

namespace {

enum class EventType : uint8_t {
    PointerDown,
    PointerMove,
    PointerUp,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    Key
};

// One shape serves each kind of event, and the type decides which fields count. For example,
// finger is read only for touch events, and down only for keys.
struct QueuedEvent {
    EventType type;
    int code; // mouse button or key code
    int64_t finger;
    Vector2 position;
    bool down;
};

// held lasts from press to release, while down and up are edges that BeginFrame clears. A quick
// tap leaves both edges set with held false.
struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
};

// The first touchCount slots are in use, in the order the fingers went down. An ended touch keeps
// its slot until the next BeginFrame, so that queries can still see its last phase.
struct TouchSlot {
    Touch touch;
    int64_t finger = 0;
    Vector2 previous{0.f};      // position at the start of this frame
    Vector2 pendingEnd{0.f};    // where a finger that went down and up within one frame lifted
    bool endsNextFrame = false; // began and ended within one frame: shows Began, then Ended
    bool endCanceled = false;
};

// The mouse's own finger when it simulates touch; real fingers never use it (SDL ids are >= 0
// and injected ones are the caller's, so the lowest value is reserved).
constexpr int64_t kMouseFinger = INT64_MIN;

struct InputState {
    std::array<QueuedEvent, Input::kEventQueueSize> queue{};
    int queued = 0;
    bool overflowLogged = false;

    Vector2 mouse{0.f};
    std::array<ButtonState, Input::kMouseButtons> buttons{};
    std::array<ButtonState, static_cast<size_t>(KeyCode::Count)> keys{};

    std::array<TouchSlot, Input::kMaxTouches> touches{};
    int touchCount = 0;
    bool primaryIsFinger = false; // the primary pointer follows a real finger
    int64_t primaryFinger = 0;
    bool mouseSimulatesTouch = true;

    std::array<char, Input::kTextPerFrame> pendingText{};
    int pendingTextLength = 0;
    std::array<char, Input::kTextPerFrame> frameText{};
    int frameTextLength = 0;
};

InputState& S() {
    static InputState state;
    return state;
}

void Queue(const QueuedEvent& e) {
    InputState& s = S();
    if (s.queued >= Input::kEventQueueSize) {
        if (!s.overflowLogged) {
            Log::Warning("[Input] more than 256 events in one frame: the rest are dropped");
            s.overflowLogged = true;
        }
        return;
    }
    s.queue[static_cast<size_t>(s.queued++)] = e;
}

TouchSlot* FindTouch(int64_t finger) {
    InputState& s = S();
    for (int i = 0; i < s.touchCount; ++i) {
        TouchSlot& t = s.touches[static_cast<size_t>(i)];
        // Touches that have ended, or are due to end next frame, no longer match. A finger number
        // that goes down again in the same frame therefore gets a new slot instead of reviving the
        // old one.
        if (t.finger == finger && t.touch.phase != TouchPhase::Ended &&
            t.touch.phase != TouchPhase::Canceled && !t.endsNextFrame) {
            return &t;
        }
    }
    return nullptr;
}

// Tries 0, 1, 2 and so on until no slot in use has the number: with 0 and 2 taken the answer is 1.
// The loop ends because the table is finite. Ended touches still hold their number until they
// leave the table.
int SmallestFreeFingerId() {
    InputState& s = S();
    for (int id = 0;; ++id) {
        bool used = false;
        for (int i = 0; i < s.touchCount; ++i) {
            used = used || s.touches[static_cast<size_t>(i)].touch.fingerId == id;
        }
        if (!used) {
            return id;
        }
    }
}

void TouchBegin(int64_t finger, Vector2 p) {
    InputState& s = S();
    if (FindTouch(finger) != nullptr) {
        return; // a second down for a finger already down carries nothing new
    }
    if (s.touchCount >= Input::kMaxTouches) {
        Log::Warning("[Input] more than 10 fingers down: the new one is ignored");
        return;
    }
    TouchSlot& t = s.touches[static_cast<size_t>(s.touchCount)];
    // The slot may hold an earlier finger's data, including a pending end, so it is reset first.
    // It is not counted in touchCount yet, so its default id of 0 does not disturb the search for
    // a free one.
    t = TouchSlot{};
    t.finger = finger;
    t.touch.fingerId = SmallestFreeFingerId();
    t.touch.position = p;
    t.touch.phase = TouchPhase::Began;
    t.previous = p;
    ++s.touchCount;
}

void TouchMove(int64_t finger, Vector2 p) {
    if (TouchSlot* t = FindTouch(finger)) {
        t->touch.position = p;
        // Measured from the start of the frame, not from the last event, so several moves add up:
        // from x 100 to 110 and then 125 gives 25, not 15.
        t->touch.deltaPosition = p - t->previous;
        // A touch that began this frame stays Began even when it moves, or the game would miss its
        // start.
        if (t->touch.phase == TouchPhase::Stationary) {
            t->touch.phase = TouchPhase::Moved;
        }
    }
}

void TouchEnd(int64_t finger, Vector2 p, bool canceled) {
    TouchSlot* t = FindTouch(finger);
    if (t == nullptr) {
        return;
    }
    if (t->touch.phase == TouchPhase::Began) {
        // Keep the Began of this frame visible; the end shows next frame.
        t->endsNextFrame = true;
        t->endCanceled = canceled;
        t->pendingEnd = p;
        return;
    }
    t->touch.position = p;
    t->touch.deltaPosition = p - t->previous;
    t->touch.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

// A second press while held, such as a key repeat, makes no new down edge.
void Press(ButtonState& b) {
    if (!b.held) {
        b.held = true;
        b.down = true;
    }
}

// A release without a press is ignored. The down edge is left alone, so a press and release within
// one frame both remain visible.
void Release(ButtonState& b) {
    if (b.held) {
        b.held = false;
        b.up = true;
    }
}

// Button and key codes index the arrays unchecked here; the Inject functions have already refused
// those out of range.
void Apply(const QueuedEvent& e) {
    InputState& s = S();
    switch (e.type) {
    case EventType::PointerDown:
        s.mouse = e.position;
        Press(s.buttons[static_cast<size_t>(e.code)]);
        if (e.code == 0 && s.mouseSimulatesTouch) {
            TouchBegin(kMouseFinger, e.position);
        }
        break;
    case EventType::PointerMove:
        s.mouse = e.position;
        if (s.mouseSimulatesTouch) {
            TouchMove(kMouseFinger, e.position);
        }
        break;
    case EventType::PointerUp:
        s.mouse = e.position;
        Release(s.buttons[static_cast<size_t>(e.code)]);
        if (e.code == 0 && s.mouseSimulatesTouch) {
            TouchEnd(kMouseFinger, e.position, false);
        }
        break;
    case EventType::TouchDown:
        TouchBegin(e.finger, e.position);
        // A finger becomes the primary pointer only when no other finger has the role and the left
        // button is not held. A second finger is then just a touch and does not move the pointer.
        if (!s.primaryIsFinger && !s.buttons[0].held) {
            s.primaryIsFinger = true;
            s.primaryFinger = e.finger;
            s.mouse = e.position;
            Press(s.buttons[0]);
        }
        break;
    case EventType::TouchMove:
        TouchMove(e.finger, e.position);
        if (s.primaryIsFinger && s.primaryFinger == e.finger) {
            s.mouse = e.position;
        }
        break;
    case EventType::TouchUp:
    case EventType::TouchCancel:
        TouchEnd(e.finger, e.position, e.type == EventType::TouchCancel);
        // Only the primary finger releases the button. Fingers still down do not inherit the role;
        // the next one to go down can take it.
        if (s.primaryIsFinger && s.primaryFinger == e.finger) {
            s.primaryIsFinger = false;
            s.mouse = e.position;
            Release(s.buttons[0]);
        }
        break;
    case EventType::Key:
        if (e.down) {
            Press(s.keys[static_cast<size_t>(e.code)]);
        } else {
            Release(s.keys[static_cast<size_t>(e.code)]);
        }
        break;
    }
}

bool ValidButton(int button) {
    return button >= 0 && button < Input::kMouseButtons;
}
bool ValidKey(KeyCode key) {
    return key > KeyCode::None && key < KeyCode::Count;
}
// The key must have passed ValidKey; the queries below rely on && to test that first.
const ButtonState& Key(KeyCode key) {
    return S().keys[static_cast<size_t>(key)];
}

} // namespace

Vector2 Input::MousePosition() {
    return S().mouse;
}
bool Input::GetMouseButtonDown(int button) {
    return ValidButton(button) && S().buttons[static_cast<size_t>(button)].down;
}
bool Input::GetMouseButton(int button) {
    return ValidButton(button) && S().buttons[static_cast<size_t>(button)].held;
}
bool Input::GetMouseButtonUp(int button) {
    return ValidButton(button) && S().buttons[static_cast<size_t>(button)].up;
}
int Input::TouchCount() {
    return S().touchCount;
}

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= S().touchCount) {
        throw std::out_of_range("Input::GetTouch: index out of range");
    }
    return S().touches[static_cast<size_t>(index)].touch;
}

bool Input::GetKeyDown(KeyCode key) {
    return ValidKey(key) && Key(key).down;
}
bool Input::GetKey(KeyCode key) {
    return ValidKey(key) && Key(key).held;
}
bool Input::GetKeyUp(KeyCode key) {
    return ValidKey(key) && Key(key).up;
}

// Counts keys only, not mouse buttons. The entry for None needs no skipping, as InjectKey refuses
// that code and it never goes down.
bool Input::AnyKeyDown() {
    for (const ButtonState& k : S().keys) {
        if (k.down) {
            return true;
        }
    }
    return false;
}

void Input::InjectPointerDown(float x, float y, int button) {
    if (ValidButton(button)) {
        Queue({EventType::PointerDown, button, 0, {x, y}, true});
    }
}
void Input::InjectPointerMove(float x, float y) {
    Queue({EventType::PointerMove, 0, 0, {x, y}, false});
}
void Input::InjectPointerUp(float x, float y, int button) {
    if (ValidButton(button)) {
        Queue({EventType::PointerUp, button, 0, {x, y}, false});
    }
}
void Input::InjectTouchDown(int64_t fingerId, float x, float y) {
    // The reserved number is refused, so an injected finger cannot take over the touch that the
    // mouse simulates.
    if (fingerId != kMouseFinger) {
        Queue({EventType::TouchDown, 0, fingerId, {x, y}, true});
    }
}
void Input::InjectTouchMove(int64_t fingerId, float x, float y) {
    if (fingerId != kMouseFinger) {
        Queue({EventType::TouchMove, 0, fingerId, {x, y}, false});
    }
}
void Input::InjectTouchUp(int64_t fingerId, float x, float y, bool canceled) {
    if (fingerId != kMouseFinger) {
        Queue({canceled ? EventType::TouchCancel : EventType::TouchUp, 0, fingerId, {x, y}, false});
    }
}
void Input::InjectKey(KeyCode key, bool down) {
    if (ValidKey(key)) {
        Queue({EventType::Key, static_cast<int>(key), 0, {0.f, 0.f}, down});
    }
}

void Input::InjectText(std::string_view text) {
    InputState& s = S();
    const size_t room = static_cast<size_t>(Input::kTextPerFrame - s.pendingTextLength);
    // Cut only between UTF-8 characters, never inside one.
    size_t n = std::min(room, text.size());
    // text[n] is the first byte left out; while it is a continuation byte, the cut lies inside a
    // character and moves back. With room for 2 bytes and a 3-byte character, n goes from 2 to 1
    // to 0 and nothing is taken. Text that fits whole skips the loop.
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) {
        --n;
    }
    std::copy_n(text.data(), n, s.pendingText.data() + s.pendingTextLength);
    s.pendingTextLength += static_cast<int>(n);
}

// The view points into the frame buffer, which the next BeginFrame overwrites, so copy the text to
// keep it longer. It is not null-terminated.
std::string_view Input::InputString() {
    const InputState& s = S();
    return {s.frameText.data(), static_cast<size_t>(s.frameTextLength)};
}

void Input::SetMouseSimulatesTouch(bool simulate) {
    S().mouseSimulatesTouch = simulate;
}
bool Input::MouseSimulatesTouch() {
    return S().mouseSimulatesTouch;
}

// The order matters: edges are cleared and old touches removed before the queue is applied. The
// other way round, this frame's presses would be wiped at once and ended touches would still fill
// slots that new fingers need.
void Input::BeginFrame() {
    InputState& s = S();
    for (ButtonState& b : s.buttons) {
        b.down = b.up = false;
    }
    for (ButtonState& k : s.keys) {
        k.down = k.up = false;
    }
    // Fingers that ended last frame leave; the others start the frame at rest.
    int kept = 0;
    for (int i = 0; i < s.touchCount; ++i) {
        // Works on a copy and writes it back at kept, which never passes i, so the table closes
        // its gaps in place and keeps its order.
        TouchSlot t = s.touches[static_cast<size_t>(i)];
        if (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled) {
            continue;
        }
        if (t.endsNextFrame) {
            t.endsNextFrame = false;
            // Second half of a tap within one frame. A finger that began at x 10 and lifted at 14
            // now shows position 14, a delta of 4 and its end phase; the next BeginFrame drops it.
            t.touch.deltaPosition = t.pendingEnd - t.touch.position;
            t.touch.position = t.pendingEnd;
            t.touch.phase = t.endCanceled ? TouchPhase::Canceled : TouchPhase::Ended;
        } else {
            t.touch.phase = TouchPhase::Stationary;
            t.touch.deltaPosition = Vector2(0.f);
        }
        // Sets the base from which this frame's moves are measured.
        t.previous = t.touch.position;
        s.touches[static_cast<size_t>(kept++)] = t;
    }
    // Must be set before the events are applied, since TouchBegin appends at touchCount.
    s.touchCount = kept;

    for (int i = 0; i < s.queued; ++i) {
        Apply(s.queue[static_cast<size_t>(i)]);
    }
    s.queued = 0;
    s.overflowLogged = false;
    s.frameText = s.pendingText;
    s.frameTextLength = s.pendingTextLength;
    s.pendingTextLength = 0;
}

// Held buttons and live touches vanish without an up edge or an Ended phase.
void Input::Reset() {
    S() = InputState{};
}

} // namespace engine

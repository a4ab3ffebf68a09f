/*
 * Runs the game in an SDL window and connects input, drawing and audio to the phases of the frame
 * loop. Window events become calls on Input while the queue is pumped; the input hook then turns
 * them into button clicks and field typing at the start of the same frame, and the picture it
 * draws is swapped in afterwards. The hooks and the held button sit in one static state shared by
 * the whole process, apart from the window, so they also serve runs without one and stay installed
 * when the window closes. Opening goes in stages, and a failure undoes the earlier ones before
 * returning.
 */
#include "engine/runtime/WindowDriver.h"

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiInput.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace engine {

// --- Platform hooks ---

namespace {

// The hook ids mean something only while installed is true. The held button is kept as a handle
// and looked up again on each use, so an object that has gone reads as null.
struct PlatformState {
    std::array<int, 3> hooks{};
    bool installed = false;
    ObjectHandle pressed; // the object of the button the pointer went down on
};

PlatformState& P() {
    static PlatformState state;
    return state;
}

// Climbs from the topmost hit through its parents, so a press on a label inside a button finds the
// button. Returns null when nothing is hit or no button lies on the way.
Button* ButtonAt(const Vector2& point) {
    GameObject* hit = RenderSystem::Instance().RaycastUI(point);
    for (Transform* t = hit != nullptr ? &hit->GetTransform() : nullptr; t != nullptr; t = t->Parent()) {
        if (auto* button = t->GetGameObject().GetComponent<Button>()) {
            return button;
        }
        // Tested after the button, so a button on the canvas object itself still counts, while one
        // above a nested canvas does not.
        if (t->GetGameObject().GetComponent<Canvas>() != nullptr) {
            break;
        }
    }
    return nullptr;
}

// A press selects the input field under it (any other press takes the keyboard from the selected
// one); the selected field then takes the frame's typing.
void DispatchTyping() {
    // Selection changes before the typing is handed out, so text that arrives in the same frame as
    // the press goes to the newly selected field.
    if (Input::GetMouseButtonDown(0)) {
        InputField* under = nullptr;
        GameObject* hit = RenderSystem::Instance().RaycastUI(Input::MousePosition());
        for (Transform* t = hit != nullptr ? &hit->GetTransform() : nullptr; t != nullptr && under == nullptr;
             t = t->Parent()) {
            // The nearest field at or above the hit object wins, since the loop ends once one is
            // found.
            under = t->GetGameObject().GetComponent<InputField>();
        }
        if (under != nullptr) {
            under->Select();
        } else if (InputField* selected = InputField::Selected()) {
            selected->Deselect();
        }
    }
    InputField::ApplyTyping(Input::InputString(), Input::GetKeyDown(KeyCode::Backspace),
                            Input::GetKeyDown(KeyCode::Return));
}

// A button clicks when the pointer goes down and comes up on it (as on a phone). Between the two it
// looks pressed while the pointer is over it; a button that is (or becomes) disabled never does.
void DispatchButtons() {
    PlatformState& s = P();
    if (Input::GetMouseButtonDown(0)) {
        // A press still held when another one begins is dropped without a click; its button must
        // lose the pressed look here, as the handle is about to be overwritten.
        if (Button* old = s.pressed.Get() != nullptr ? s.pressed.Get()->GetComponent<Button>() : nullptr) {
            old->SetPressed(false);
        }
        Button* b = ButtonAt(Input::MousePosition());
        // A press that lands on no button stores an empty handle, so sliding onto a button
        // afterwards cannot click it.
        s.pressed = b != nullptr ? b->GetGameObject().Handle() : ObjectHandle{};
    }
    GameObject* pressed = s.pressed.Get();
    Button* button = pressed != nullptr ? pressed->GetComponent<Button>() : nullptr;
    // A button hidden or switched off while held loses the press: showing it again under the
    // finger does not make the release a click.
    if (button == nullptr || !button->IsActiveAndEnabled()) {
        s.pressed = {};
        return;
    }
    // Compares the button, not the object hit, so moving between a button's own children still
    // counts as over it.
    const bool over = ButtonAt(Input::MousePosition()) == button;
    // Comes after the press handling in the same call, so a tap that goes down and up within one
    // frame still clicks.
    if (Input::GetMouseButtonUp(0)) {
        // The press is cleared before Click, so whatever the click sets off finds no button held.
        s.pressed = {};
        button->SetPressed(false);
        if (over) {
            button->Click();
        }
        return;
    }
    // Evaluated each frame while held: sliding off drops the pressed look, and sliding back on
    // restores it.
    button->SetPressed(over && button->IsInteractableInHierarchy());
}

} // namespace

void Platform::Install() {
    PlatformState& s = P();
    if (s.installed) {
        return;
    }
    Runtime& rt = Runtime::Instance();
    // The braces evaluate from left to right, so the ids are stored in the order input, render,
    // between frames. Inside the input hook BeginFrame must run first, because both dispatchers
    // read that frame's input.
    s.hooks = {rt.AddHook(FramePhase::Input,
                          [] {
                              Input::BeginFrame();
                              DispatchButtons();
                              DispatchTyping();
                          }),
               rt.AddHook(FramePhase::Render, [] { RenderSystem::Instance().RenderFrame(); }),
               rt.AddHook(FramePhase::BetweenFrames,
                          [] { AudioMixer::Instance().Update(Time::UnscaledDeltaTime()); })};
    s.installed = true;
}

// Call it outside a running hook: RemoveHook erases from the same vector that Runtime::RunHooks is
// walking.
void Platform::Uninstall() {
    PlatformState& s = P();
    if (!s.installed) {
        return;
    }
    for (int id : s.hooks) {
        Runtime::Instance().RemoveHook(id);
    }
    s.installed = false;
    // With the input hook gone nothing would release a held button, so its pressed look ends here.
    if (GameObject* go = s.pressed.Get()) {
        if (auto* b = go->GetComponent<Button>()) {
            b->SetPressed(false);
        }
    }
    s.pressed = {};
}

bool Platform::IsInstalled() {
    return P().installed;
}

// --- Window driver ---

namespace {

constexpr const char* kHeadlessHint = "run with --headless to play without a window";

// Letters, digits and function keys map by their offset, so each of these runs must be contiguous
// and in the same order in KeyCode. SDLK_c, for instance, is 2 past SDLK_a and gives KeyCode::A +
// 2.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    }
    switch (k) {
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_RETURN:
        return KeyCode::Return;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    // The equals key counts as Plus because SDL reports the key without Shift applied, and on a US
    // layout plus is Shift with equals.
    case SDLK_EQUALS:
        return KeyCode::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return KeyCode::Minus;
    case SDLK_COMMA:
        return KeyCode::Comma;
    case SDLK_PERIOD:
        return KeyCode::Period;
    case SDLK_SLASH:
        return KeyCode::Slash;
    case SDLK_BACKQUOTE:
        return KeyCode::BackQuote;
    default:
        // PumpEvents drops keys that map to None; keypad digits end up here too.
        return KeyCode::None;
    }
}

// SDL numbers the buttons left 1, middle 2, right 3, while Input is given left 0, right 1, middle
// 2. Further buttons give -1, which PumpEvents skips.
int MapButton(uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

} // namespace

WindowDriver::~WindowDriver() {
    Close();
}

bool WindowDriver::Open(const WindowOptions& options) {
    // On an open window the new options are ignored.
    if (_window != nullptr) {
        return true;
    }
    // Touches are handled as touches; neither kind is to imitate the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    double mark = trace::Now();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("[Window] no display could be opened (") + SDL_GetError() +
                   "): " + kHeadlessHint);
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; only a caller who names one
    // in SDL_VIDEODRIVER gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        Log::Error("[Window] no display could be opened (only SDL's " + driver +
                   " driver answered): " + kHeadlessHint);
        // SDL counts subsystem starts, so every failure after a successful init must quit it once,
        // here directly or through Close.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    trace::Complete("video init", "start-up", mark);
    // The device is probed on a thread of its own while the window and its context are made; the
    // mixer holds the sounds played meanwhile until it is there.
    if (options.openAudio && !AudioMixer::Instance().HasDevice() &&
        !AudioMixer::Instance().IsOpeningDevice()) {
        AudioMixer::Instance().OpenDeviceInBackground();
        // Set only when this window started the opening, so that CloseAudio leaves a device opened
        // elsewhere alone.
        _audioOpened = true;
    }
    mark = trace::Now();
    const char* const contextName = options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3";
    // The GL attributes must be set before SDL_CreateWindow, which picks the window's pixel format
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options.width), std::max(1, options.height), flags);
    if (_window == nullptr) {
        Log::Error(std::string("[Window] no window could be opened (") + SDL_GetError() +
                   "): " + kHeadlessHint);
        // Close returns at once without a window, so this path undoes the audio and video itself.
        CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    trace::Complete("window", "start-up", mark);
    mark = trace::Now();
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
        Log::Error(std::string("[Window] no ") + contextName + " context (" + SDL_GetError() +
                   "): " + kHeadlessHint);
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    // Missing vsync is only worth a warning; the window still opens.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
        Log::Warning(std::string("[Window] no vsync (") + SDL_GetError() + ")");
    }
    trace::Complete("GL context", "start-up", mark);
    mark = trace::Now();
    // Needs the context made current above.
    if (!RenderSystem::Instance().UseGl(options.gles)) {
        Log::Error(std::string("[Window] the renderer cannot start on this OpenGL: ") + kHeadlessHint);
        Close();
        return false;
    }
    trace::Complete("renderer", "start-up", mark);
    UpdateDrawableSize();
    Platform::Install();
    _quit = false;
    // The clock starts after all the set-up, so the first frame's delta does not include the
    // loading time.
    _startTicks = SDL_GetPerformanceCounter();
    _lastTicks = _startTicks;
    _fixedFrameTime = options.fixedFrameTime;
    _ignoreDevicePointer = options.ignoreDevicePointer;
    _fixedClock = 0.0;
    Log::Info("[Window] " + std::to_string(_drawableWidth) + " x " + std::to_string(_drawableHeight) +
              " pixels, " + contextName);
    return true;
}

void WindowDriver::Close() {
    if (_window == nullptr) {
        return;
    }
    // Null when creating the context failed; the renderer was not switched to GL then and needs no
    // switching back.
    if (_context != nullptr) {
        // GPU copies go while their context is still there.
        RenderSystem::Instance().UseNull();
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
    }
    CloseAudio();
    SDL_DestroyWindow(_window);
    _window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowDriver::CloseAudio() {
    if (_audioOpened) {
        AudioMixer::Instance().Close();
        _audioOpened = false;
    }
}

// Keeps both sizes, as on a high-DPI screen the drawable has more pixels than the window has
// points; PumpEvents needs their ratio.
void WindowDriver::UpdateDrawableSize() {
    SDL_GL_GetDrawableSize(_window, &_drawableWidth, &_drawableHeight);
    SDL_GetWindowSize(_window, &_windowWidth, &_windowHeight);
    Camera::SetScreenSize(_drawableWidth, _drawableHeight);
}

bool WindowDriver::PumpEvents() {
    if (_window == nullptr) {
        return false;
    }
    // Window points to drawable pixels, y up.
    const float sx = static_cast<float>(_drawableWidth) / static_cast<float>(std::max(1, _windowWidth));
    const float sy = static_cast<float>(_drawableHeight) / static_cast<float>(std::max(1, _windowHeight));
    const auto px = [&](int x) { return static_cast<float>(x) * sx; };
    // SDL counts y down from the top. In a 540 x 960 window with a 1080 x 1920 drawable, y = 100
    // becomes (960 - 100) * 2 = 1720.
    const auto py = [&](int y) { return static_cast<float>(_windowHeight - y) * sy; };
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            // Only sets the flag; the rest of the queue is still handled before the function
            // returns false.
            _quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                UpdateDrawableSize();
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                _quit = true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = MapButton(e.button.button);
            // Mouse events that SDL makes up from touches are skipped, as the finger events
            // already report them.
            if (e.button.which == SDL_TOUCH_MOUSEID || button < 0 || _ignoreDevicePointer) {
                break;
            }
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                Input::InjectPointerDown(px(e.button.x), py(e.button.y), button);
            } else {
                Input::InjectPointerUp(px(e.button.x), py(e.button.y), button);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && !_ignoreDevicePointer) {
                Input::InjectPointerMove(px(e.motion.x), py(e.motion.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (_ignoreDevicePointer) {
                break;
            }
            // Finger positions are fractions of the window.
            const float x = e.tfinger.x * static_cast<float>(_drawableWidth);
            // Flipped as well: a finger a quarter of the way down a 1920 pixel drawable is at 0.75
            // * 1920 = 1440.
            const float y = (1.f - e.tfinger.y) * static_cast<float>(_drawableHeight);
            const auto id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                Input::InjectTouchDown(id, x, y);
            } else if (e.type == SDL_FINGERMOTION) {
                Input::InjectTouchMove(id, x, y);
            } else {
                Input::InjectTouchUp(id, x, y);
            }
            break;
        }
        case SDL_TEXTINPUT:
            // Typed text comes separately from key presses, with layout and Shift already applied.
            Input::InjectText(e.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is ignored, so a held key is reported down once.
            if (e.key.repeat == 0) {
                const KeyCode key = MapKey(e.key.keysym.sym);
                if (key != KeyCode::None) {
                    Input::InjectKey(key, e.type == SDL_KEYDOWN);
                }
            }
            break;
        default:
            break;
        }
    }
    return !_quit;
}

bool WindowDriver::Frame() {
    if (!PumpEvents()) {
        return false;
    }
    const uint64_t now = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    if (_fixedFrameTime > 0.f) {
        // The clock advances by exactly the reported delta, so game time does not depend on how
        // long drawing takes.
        _fixedClock += _fixedFrameTime;
        Runtime::Instance().RunFrame(_fixedFrameTime, _fixedClock);
    } else {
        const auto dt = static_cast<float>(static_cast<double>(now - _lastTicks) / frequency);
        // Real time is measured from the start ticks rather than summed from the deltas, so
        // rounding errors do not pile up.
        Runtime::Instance().RunFrame(dt, static_cast<double>(now - _startTicks) / frequency);
    }
    // Keeps the reading from the frame's start, so the time spent running, swapping and pacing
    // counts in the next delta.
    _lastTicks = now;
    {
        // A software GL draws the frame's commands here.
        trace::Span span("present", "frame");
        SDL_GL_SwapWindow(_window);
    }

    // A target frame rate waits out the rest of the frame (vsync may already pace it).
    const int target = Time::TargetFrameRate();
    if (target > 0) {
        trace::Span span("pacing", "frame");
        // Counted from this frame's start, so work already done shortens the wait, and a frame
        // that overran does not wait at all.
        const double frameEnd = static_cast<double>(now - _startTicks) / frequency + 1.0 / target;
        for (;;) {
            const double t = static_cast<double>(SDL_GetPerformanceCounter() - _startTicks) / frequency;
            const double left = frameEnd - t;
            if (left <= 0.0) {
                break;
            }
            // Sleeps to about 1 ms short of the end, since SDL_Delay may oversleep, then polls
            // with zero delays. With 6.7 ms left it asks for 5 ms; at 2 ms or less it only yields.
            SDL_Delay(left > 0.002 ? static_cast<Uint32>((left - 0.001) * 1000.0) : 0);
        }
    }
    return true;
}

int WindowDriver::Run(const std::function<bool()>& keepRunning) {
    // Without an open window Frame returns false, so Run ends at once. An empty keepRunning sets
    // no limit.
    while (!_quit && Frame()) {
        if (keepRunning && !keepRunning()) {
            break;
        }
    }
    return 0;
}

} // namespace engine

#pragma once
// Running with a window, and the platform hooks every run needs.
//
// Platform::Install wires the facilities into the frame loop's phases:
//   input:          Input::BeginFrame, then UI buttons pressed and released under the pointer click
//                   (held under the pointer, an interactable button looks pressed)
//   render:         RenderSystem::RenderFrame (culling groups, effects, drawing)
//   between frames: the audio mixer's Update (the null device's clock; finished clips released)
// The window driver installs them itself; a headless run calls Platform::Install() before its
// HeadlessDriver steps (the renderer and the mixer stay on their null backends).
//
// The window driver opens an SDL window (portrait 540 x 960 by default, resizable, high-DPI aware)
// with an OpenGL 3.3 core context (OpenGL ES 3.0 with WindowOptions::gles) and vsync, switches the
// renderer to OpenGL, opens the audio device (or keeps the null one) and runs frames on the real
// clock:
//
//   engine::WindowDriver window;
//   if (!window.Open()) return 1; // says why, and that --headless runs without a window
//   return window.Run();          // until the window is closed or RequestQuit
//
// SDL events feed Input: the left mouse button is the primary pointer (and touch 0), real touches
// are touches, keys are keys; positions are drawable pixels from the bottom left. Resizing sets
// Camera::SetScreenSize to the new drawable size. Time::TargetFrameRate() above 0 caps the rate.

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace engine {

class Platform {
public:
    // Adds the hooks once; calling again changes nothing.
    static void Install();
    static void Uninstall();
    static bool IsInstalled();
};

struct WindowOptions {
    std::string title = "racegame";
    int width = 540; // window size in screen points; the drawable may be larger on high-DPI screens
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    bool openAudio = true;
    // Above 0: every frame lasts exactly this many seconds of game and real time, however long it
    // took to draw (recordings and screenshot tests); 0: the real clock.
    float fixedFrameTime = 0.f;
    // Scripted runs that inject the pointer (tests) ignore the device's mouse and touches: a real
    // cursor under a new window sends motion that would move the scripted pointer off its target.
    bool ignoreDevicePointer = false;
    // An OpenGL ES 3.0 context, as a phone has, instead of desktop OpenGL 3.3 core.
    bool gles = false;
};

class WindowDriver {
public:
    WindowDriver() = default;
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // False, with one error line, when no display, window or OpenGL context can be had.
    bool Open(const WindowOptions& options = {});
    // Back to the null renderer and audio; the window goes. Closing twice is harmless.
    void Close();
    bool IsOpen() const { return _window != nullptr; }

    // Handles waiting window events; false once the window has been asked to close.
    bool PumpEvents();
    // One frame: events, the frame loop with the real time since the last frame, then the buffer
    // swap. False once the window has been asked to close (the frame is not run then).
    bool Frame();
    // Frames until the window closes, RequestQuit, or `keepRunning` (checked after each frame)
    // says no. Returns the exit code: 0.
    int Run(const std::function<bool()>& keepRunning = {});
    void RequestQuit() { _quit = true; }

    int DrawableWidth() const { return _drawableWidth; }
    int DrawableHeight() const { return _drawableHeight; }

private:
    void UpdateDrawableSize();
    // Closes the audio device this window opened (waiting for an opening still running).
    void CloseAudio();

    SDL_Window* _window = nullptr;
    void* _context = nullptr; // SDL_GLContext
    bool _quit = false;
    bool _audioOpened = false;
    int _drawableWidth = 0;
    int _drawableHeight = 0;
    int _windowWidth = 0;
    int _windowHeight = 0;
    uint64_t _startTicks = 0;
    uint64_t _lastTicks = 0;
    float _fixedFrameTime = 0.f; // see WindowOptions::fixedFrameTime
    bool _ignoreDevicePointer = false;
    double _fixedClock = 0.0; // real time of the fixed-step clock
};

} // namespace engine

// The SDL functions the engine calls, each forwarding to libSDL2's own, which is opened on the first
// call (see SharedLibrary.h). The signatures are SDL's: each definition matches its declaration in
// SDL's headers, and the forwarded pointer has the declaration's type.
#include "engine/platform/SharedLibrary.h"

#include <SDL.h>

namespace {

// Function is named by the caller, not deduced: the macro below passes the declaration's own
// pointer type, and the cast gives the untyped address that type back. The result is not null,
// because a failed opening or lookup aborts the process, so the forwarders call it unchecked.
template <class Function> Function Sdl(const char* name) {
    // This soname must match an entry of the table in SharedLibrary.cpp character for character;
    // Find compares with strcmp, and a name not in the table aborts.
    return reinterpret_cast<Function>(engine::platform::SharedLibraryFunction("libSDL2-2.0.so.0", name));
}

} // namespace

// The library's function of the same name, looked up once, on the first call.
#define RACE_SDL_REAL(name) static const auto real = Sdl<decltype(&::name)>(#name)

// NOLINTBEGIN: the names and parameters are SDL's.
extern "C" {

int SDLCALL SDL_BuildAudioCVT(SDL_AudioCVT* cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,
                              SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate) {
    // The lookup goes through the library's own handle, so it finds SDL's function and not this
    // definition of the same name, which would call itself forever. The static's initialisation is
    // thread-safe: threads arriving together wait for one lookup, and later calls go straight to
    // the pointer.
    RACE_SDL_REAL(SDL_BuildAudioCVT);
    return real(cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate);
}

void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    RACE_SDL_REAL(SDL_CloseAudioDevice);
    real(dev);
}

int SDLCALL SDL_ConvertAudio(SDL_AudioCVT* cvt) {
    RACE_SDL_REAL(SDL_ConvertAudio);
    return real(cvt);
}

SDL_Window* SDLCALL SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    RACE_SDL_REAL(SDL_CreateWindow);
    return real(title, x, y, w, h, flags);
}

// SDL's headers give this function further parameters on Windows; the three here match the
// declaration used on Linux.
SDL_Thread* SDLCALL SDL_CreateThread(SDL_ThreadFunction fn, const char* name, void* data) {
    RACE_SDL_REAL(SDL_CreateThread);
    return real(fn, name, data);
}

void SDLCALL SDL_Delay(Uint32 ms) {
    RACE_SDL_REAL(SDL_Delay);
    real(ms);
}

void SDLCALL SDL_DestroyWindow(SDL_Window* window) {
    RACE_SDL_REAL(SDL_DestroyWindow);
    real(window);
}

// The buffer comes from SDL_LoadWAV_RW and has to go back to the same library, which allocated it.
void SDLCALL SDL_FreeWAV(Uint8* audio_buf) {
    RACE_SDL_REAL(SDL_FreeWAV);
    real(audio_buf);
}

SDL_GLContext SDLCALL SDL_GL_CreateContext(SDL_Window* window) {
    RACE_SDL_REAL(SDL_GL_CreateContext);
    return real(window);
}

void SDLCALL SDL_GL_DeleteContext(SDL_GLContext context) {
    RACE_SDL_REAL(SDL_GL_DeleteContext);
    real(context);
}

void SDLCALL SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
    RACE_SDL_REAL(SDL_GL_GetDrawableSize);
    real(window, w, h);
}

int SDLCALL SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
    RACE_SDL_REAL(SDL_GL_MakeCurrent);
    return real(window, context);
}

int SDLCALL SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
    RACE_SDL_REAL(SDL_GL_SetAttribute);
    return real(attr, value);
}

int SDLCALL SDL_GL_SetSwapInterval(int interval) {
    RACE_SDL_REAL(SDL_GL_SetSwapInterval);
    return real(interval);
}

void SDLCALL SDL_GL_SwapWindow(SDL_Window* window) {
    RACE_SDL_REAL(SDL_GL_SwapWindow);
    real(window);
}

const char* SDLCALL SDL_GetCurrentVideoDriver(void) {
    RACE_SDL_REAL(SDL_GetCurrentVideoDriver);
    return real();
}

// The lookup leaves SDL's error text alone, so even a first call here, made after another SDL call
// has failed, still returns that failure's message.
const char* SDLCALL SDL_GetError(void) {
    RACE_SDL_REAL(SDL_GetError);
    return real();
}

// On a first call the opening and lookup finish before the counter is read, so their time falls
// ahead of the value returned.
Uint64 SDLCALL SDL_GetPerformanceCounter(void) {
    RACE_SDL_REAL(SDL_GetPerformanceCounter);
    return real();
}

Uint64 SDLCALL SDL_GetPerformanceFrequency(void) {
    RACE_SDL_REAL(SDL_GetPerformanceFrequency);
    return real();
}

void SDLCALL SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    RACE_SDL_REAL(SDL_GetWindowSize);
    real(window, w, h);
}

int SDLCALL SDL_InitSubSystem(Uint32 flags) {
    RACE_SDL_REAL(SDL_InitSubSystem);
    return real(flags);
}

// Shuts down subsystems only. The library stays open, so the pointers already looked up remain
// valid and SDL_InitSubSystem can be called again.
void SDLCALL SDL_QuitSubSystem(Uint32 flags) {
    RACE_SDL_REAL(SDL_QuitSubSystem);
    real(flags);
}

// SDL_LoadWAV is a macro over this function and SDL_RWFromFile, so code using it needs both
// definitions.
SDL_AudioSpec* SDLCALL SDL_LoadWAV_RW(SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8** audio_buf,
                                      Uint32* audio_len) {
    RACE_SDL_REAL(SDL_LoadWAV_RW);
    return real(src, freesrc, spec, audio_buf, audio_len);
}

SDL_RWops* SDLCALL SDL_RWFromFile(const char* file, const char* mode) {
    RACE_SDL_REAL(SDL_RWFromFile);
    return real(file, mode);
}

SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                              SDL_AudioSpec* obtained, int allowed_changes) {
    RACE_SDL_REAL(SDL_OpenAudioDevice);
    return real(device, iscapture, desired, obtained, allowed_changes);
}

void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    RACE_SDL_REAL(SDL_PauseAudioDevice);
    real(dev, pause_on);
}

int SDLCALL SDL_OpenURL(const char* url) {
    RACE_SDL_REAL(SDL_OpenURL);
    return real(url);
}

int SDLCALL SDL_PollEvent(SDL_Event* event) {
    RACE_SDL_REAL(SDL_PollEvent);
    return real(event);
}

// Hints live inside the opened library, whose handle is kept, so one set before SDL_InitSubSystem
// is still there when that runs.
SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value) {
    RACE_SDL_REAL(SDL_SetHint);
    return real(name, value);
}

char* SDLCALL SDL_getenv(const char* name) {
    RACE_SDL_REAL(SDL_getenv);
    return real(name);
}

SDL_Window* SDLCALL SDL_GL_GetCurrentWindow(void) {
    RACE_SDL_REAL(SDL_GL_GetCurrentWindow);
    return real();
}

void SDLCALL SDL_GL_ResetAttributes(void) {
    RACE_SDL_REAL(SDL_GL_ResetAttributes);
    real();
}

// The lookup's mutex is released before this blocks, so the awaited thread can still make its own
// first SDL calls.
void SDLCALL SDL_WaitThread(SDL_Thread* thread, int* status) {
    RACE_SDL_REAL(SDL_WaitThread);
    real(thread, status);
}

Uint32 SDLCALL SDL_GetWindowID(SDL_Window* window) {
    RACE_SDL_REAL(SDL_GetWindowID);
    return real(window);
}

// SDL copies the event into its queue, so the caller's may be a local variable.
int SDLCALL SDL_PushEvent(SDL_Event* event) {
    RACE_SDL_REAL(SDL_PushEvent);
    return real(event);
}

} // extern "C"
// NOLINTEND

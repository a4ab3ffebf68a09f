#pragma once
// SDL and libcurl (and FFmpeg's libraries, for the video player) are opened when first called, not
// when the program starts. Together they bring
// some sixty shared libraries (X11, Wayland, PulseAudio, TLS, Kerberos, LDAP, ...) whose loading,
// relocation and start-up code a headless race, which draws nothing, plays nothing and often sends
// nothing, would otherwise pay for at every launch.
//
// The engine's files call SDL and curl as usual, through their own headers; the functions they
// call are defined in engine/platform/SdlFunctions.cpp and CurlFunctions.cpp, each forwarding to
// the library's own function, found on the first call. A function the engine starts to use is
// added to that list (the link names it when it is missing).

namespace engine::platform {

// The library's function `name`, opening the library (by its soname) on the first call. A library
// or function that cannot be found ends the program with a message naming both: they come with the
// system packages the game is installed with, as libraries linked at build time would.
void* SharedLibraryFunction(const char* soname, const char* name);

// Whether the library has been opened by this process (tests: a headless run never opens SDL).
bool SharedLibraryOpened(const char* soname);

} // namespace engine::platform

// Mesa, X and D-Bus keep a few allocations until the process ends (caches nobody frees, the
// driver's one-time setup). The leak checker of the sanitizer build is told about them here, for
// this test binary only, and those libraries are kept mapped so that their frames still carry
// their names when the check runs at exit.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb\n";
}

namespace {

struct KeepDriversLoaded {
    KeepDriversLoaded() {
        for (const char* lib : {"libGLX_mesa.so.0", "libEGL_mesa.so.0", "libglapi.so.0", "libdbus-1.so.3",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(lib, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE); // absent: nothing to keep
        }
    }
} keepDriversLoaded;

} // namespace

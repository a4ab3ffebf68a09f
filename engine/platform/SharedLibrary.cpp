#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine::platform {

namespace {

struct Library {
    const char* soname;
    void* handle = nullptr;
};

// The libraries this engine opens late. A fixed table: the first call may come from any thread
// (the HTTP worker opens curl), so opening is guarded by one mutex.
Library g_libraries[] = {{"libSDL2-2.0.so.0"},  {"libcurl.so.4"},      {"libavformat.so.59"},
                         {"libavcodec.so.59"}, {"libswscale.so.6"}, {"libavutil.so.57"}};
std::mutex g_mutex;

Library* Find(const char* soname) {
    for (Library& library : g_libraries) {
        if (std::strcmp(library.soname, soname) == 0) {
            return &library;
        }
    }
    return nullptr;
}

[[noreturn]] void Fail(const char* what, const char* soname, const char* detail) {
    std::fprintf(stderr, "racegame: %s %s: %s\n", what, soname, detail != nullptr ? detail : "unknown error");
    std::abort();
}

} // namespace

void* SharedLibraryFunction(const char* soname, const char* name) {
    Library* library = Find(soname);
    if (library == nullptr) {
        Fail("no late-opened library is named", soname, name);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (library->handle == nullptr) {
        // Lazily bound: of the thousands of functions curl's seventy libraries import, a run calls
        // a few; binding them all at the opening was a millisecond of every online start.
        library->handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
        if (library->handle == nullptr) {
            Fail("cannot open", soname, dlerror());
        }
    }
    void* function = dlsym(library->handle, name);
    if (function == nullptr) {
        Fail("a function is missing from", soname, name);
    }
    return function;
}

bool SharedLibraryOpened(const char* soname) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Library* library = Find(soname);
    return library != nullptr && library->handle != nullptr;
}

} // namespace engine::platform

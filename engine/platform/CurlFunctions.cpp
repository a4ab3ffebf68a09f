// The libcurl functions the engine calls, each forwarding to libcurl's own, which is opened on the
// first call (see SharedLibrary.h): the HTTP worker's first request, so a run that sends nothing
// never loads curl and its TLS, Kerberos and LDAP libraries. The signatures are curl's.
#include "engine/platform/SharedLibrary.h"

// The type-checking macros would rename the functions defined here.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <cstdarg>
#include <cstdint>
#include <dlfcn.h>

namespace {

template <class Function> Function Curl(const char* name) {
    return reinterpret_cast<Function>(engine::platform::SharedLibraryFunction("libcurl.so.4", name));
}

} // namespace

// The library's function of the same name, looked up once, on the first call.
#define RACE_CURL_REAL(name) static const auto real = Curl<decltype(&::name)>(#name)

// NOLINTBEGIN: the names and parameters are curl's.
extern "C" {

// curl is initialised on the HTTP worker, and a process may end while that runs. OpenSSL, curl's TLS
// library, registers its clean-up at exit as its initialisation begins and then reads its
// configuration for milliseconds: a process ending then ran the clean-up under the initialisation
// and crashed. Told first not to clean up at exit, OpenSSL leaves its memory to the end of the
// process, and the HTTP client's own exit handler waits for the worker.
CURLcode curl_global_init(long flags) {
    RACE_CURL_REAL(curl_global_init);
    // Loaded with libcurl when curl is built on OpenSSL; absent (and nothing to do) otherwise.
    if (void* crypto = dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD)) {
        using InitCrypto = int (*)(uint64_t options, const void* settings);
        constexpr uint64_t kNoCleanUpAtExit = 0x00080000; // OPENSSL_INIT_NO_ATEXIT
        if (auto init = reinterpret_cast<InitCrypto>(dlsym(crypto, "OPENSSL_init_crypto"))) {
            init(kNoCleanUpAtExit, nullptr);
        }
        dlclose(crypto); // only drops the reference taken here: libcurl keeps the library
    }
    return real(flags);
}

CURL* curl_easy_init(void) {
    RACE_CURL_REAL(curl_easy_init);
    return real();
}

void curl_easy_cleanup(CURL* curl) {
    RACE_CURL_REAL(curl_easy_cleanup);
    real(curl);
}

// The one argument after the option has the type the option's number range says: a long, an object
// or function pointer, a curl_off_t, or a blob pointer. It is read and passed on as that type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    RACE_CURL_REAL(curl_easy_setopt);
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = real(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using AnyFunction = void (*)();
        result = real(curl, option, va_arg(args, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = real(curl, option, va_arg(args, curl_off_t));
    } else {
        result = real(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every information request passes one pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    RACE_CURL_REAL(curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    void* answer = va_arg(args, void*);
    va_end(args);
    return real(curl, info, answer);
}

const char* curl_easy_strerror(CURLcode code) {
    RACE_CURL_REAL(curl_easy_strerror);
    return real(code);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data) {
    RACE_CURL_REAL(curl_slist_append);
    return real(list, data);
}

void curl_slist_free_all(struct curl_slist* list) {
    RACE_CURL_REAL(curl_slist_free_all);
    real(list);
}

CURLM* curl_multi_init(void) {
    RACE_CURL_REAL(curl_multi_init);
    return real();
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    RACE_CURL_REAL(curl_multi_cleanup);
    return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    RACE_CURL_REAL(curl_multi_add_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    RACE_CURL_REAL(curl_multi_remove_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    RACE_CURL_REAL(curl_multi_perform);
    return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra_fds[], unsigned int extra_nfds,
                          int timeout_ms, int* ret) {
    RACE_CURL_REAL(curl_multi_poll);
    return real(multi, extra_fds, extra_nfds, timeout_ms, ret);
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    RACE_CURL_REAL(curl_multi_wakeup);
    return real(multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* msgs_in_queue) {
    RACE_CURL_REAL(curl_multi_info_read);
    return real(multi, msgs_in_queue);
}

} // extern "C"
// NOLINTEND

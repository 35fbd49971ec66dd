// libcurl loaded with dlopen at the first transfer. The programs do not link
// it: they call libcurl's functions by their own names, and the definitions
// below hand each call on to the loaded library. They are hidden, so that
// libcurl's calls between its own functions never reach them.

#include <dlfcn.h>

#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#pragma GCC visibility pop

#include <cstdarg>

#include "transfer/CurlLibrary.h"

namespace {

// The library as Debian's libcurl4 installs it.
constexpr const char* kLibrary = "libcurl.so.4";

// One generic function pointer type, as libcurl reads its callback options.
using AnyFunction = void (*)();

struct Curl {
    bool started = false;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// Loaded and started once, by the first caller; never unloaded.
const Curl& Library() {
    static const Curl curl = [] {
        Curl loading;
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        const bool loaded =
            library && Resolve(library, "curl_global_init", &loading.global_init) &&
            Resolve(library, "curl_easy_init", &loading.easy_init) &&
            Resolve(library, "curl_easy_cleanup", &loading.easy_cleanup) &&
            Resolve(library, "curl_easy_reset", &loading.easy_reset) &&
            Resolve(library, "curl_easy_perform", &loading.easy_perform) &&
            Resolve(library, "curl_easy_setopt", &loading.easy_setopt) &&
            Resolve(library, "curl_easy_getinfo", &loading.easy_getinfo) &&
            Resolve(library, "curl_slist_append", &loading.slist_append) &&
            Resolve(library, "curl_slist_free_all", &loading.slist_free_all);
        loading.started = loaded && loading.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return loading;
    }();
    return curl;
}

}  // namespace

bool StartCurl() { return Library().started; }

// Each is reached only through a session that StartCurl let open.
// curl.h ends the fixed parameters of the two variadic functions with an
// enumeration, as libcurl's own definitions do; its int-sized values reach
// va_start unchanged.
#pragma GCC diagnostic ignored "-Wvarargs"
extern "C" {

CURL* curl_easy_init() { return Library().easy_init(); }

void curl_easy_cleanup(CURL* curl) {
    if (curl) {
        Library().easy_cleanup(curl);
    }
}

void curl_easy_reset(CURL* curl) { Library().easy_reset(curl); }

CURLcode curl_easy_perform(CURL* curl) { return Library().easy_perform(curl); }

// The option's number says the type of its value, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    va_list values;
    va_start(values, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = Library().easy_setopt(curl, option, va_arg(values, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = Library().easy_setopt(curl, option, va_arg(values, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = Library().easy_setopt(curl, option, va_arg(values, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = Library().easy_setopt(curl, option, va_arg(values, curl_off_t));
    } else {
        code = Library().easy_setopt(curl, option, va_arg(values, void*));
    }
    va_end(values);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    va_list values;
    va_start(values, info);
    const CURLcode code = Library().easy_getinfo(curl, info, va_arg(values, void*));
    va_end(values);
    return code;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return Library().slist_append(list, text);
}

void curl_slist_free_all(curl_slist* list) { Library().slist_free_all(list); }

}  // extern "C"

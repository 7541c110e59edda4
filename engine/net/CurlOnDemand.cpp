// libcurl, loaded by the first request instead of at process start.
//
// libcurl brings TLS, SSH, LDAP, Kerberos, RTMP, IDN and their own dependencies, some of which
// read their configuration while loading: together the largest part of what a start of the game
// paid to the dynamic loader, for a client that an offline run, or a run that asks the server for
// nothing, never uses. The engine therefore does not link libcurl: these definitions of the
// functions it calls open the library on first use and forward to it. When it cannot be opened,
// every call fails the way libcurl reports failure (requests then finish with an error).
//
// A curl_ function used anywhere in the engine needs its line here (the link fails otherwise).
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

#include "engine/core/Log.h"

namespace {

void* curlLibrary() {
  static void* lib = [] {
    void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) h = dlopen("libcurl.so", RTLD_NOW | RTLD_LOCAL);
    if (!h) eng::logError("http: libcurl cannot be loaded (", dlerror(), "); every request fails");
    return h;
  }();
  return lib;
}

void* symbol(const char* name) {
  void* lib = curlLibrary();
  return lib ? dlsym(lib, name) : nullptr;
}

// Every option and info takes exactly one argument: a long, a pointer or a curl_off_t, all passed
// in one 64-bit integer slot on the platforms we build for.
static_assert(sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*));

}  // namespace

#define STYLORA_CURL(ret, name, params, args, failed)                    \
  extern "C" ret name params {                                           \
    static auto* fn = reinterpret_cast<decltype(&name)>(symbol(#name));  \
    return fn ? fn args : failed;                                        \
  }
#define STYLORA_CURL_VOID(name, params, args)                            \
  extern "C" void name params {                                          \
    static auto* fn = reinterpret_cast<decltype(&name)>(symbol(#name));  \
    if (fn) fn args;                                                     \
  }
#define STYLORA_CURL_ONE_ARG(ret, name, handle_t, option_t, failed)                                        \
  extern "C" ret name(handle_t handle, option_t option, ...) {                                             \
    static auto* fn = reinterpret_cast<ret (*)(handle_t, option_t, ...)>(symbol(#name));                   \
    if (!fn) return failed;                                                                                \
    va_list ap;                                                                                            \
    va_start(ap, option);                                                                                  \
    void* arg = va_arg(ap, void*);                                                                         \
    va_end(ap);                                                                                            \
    return fn(handle, option, arg);                                                                        \
  }

STYLORA_CURL(char*, curl_version, (void), (), nullptr)
STYLORA_CURL(CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
STYLORA_CURL_VOID(curl_global_cleanup, (void), ())
STYLORA_CURL(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data), nullptr)
STYLORA_CURL_VOID(curl_slist_free_all, (struct curl_slist * list), (list))
STYLORA_CURL(const char*, curl_easy_strerror, (CURLcode code), (code), "libcurl is not available")
STYLORA_CURL(CURL*, curl_easy_init, (void), (), nullptr)
STYLORA_CURL_ONE_ARG(CURLcode, curl_easy_setopt, CURL*, CURLoption, CURLE_FAILED_INIT)
STYLORA_CURL_ONE_ARG(CURLcode, curl_easy_getinfo, CURL*, CURLINFO, CURLE_FAILED_INIT)
STYLORA_CURL(CURLcode, curl_easy_perform, (CURL * curl), (curl), CURLE_FAILED_INIT)
STYLORA_CURL_VOID(curl_easy_cleanup, (CURL * curl), (curl))
STYLORA_CURL(CURLM*, curl_multi_init, (void), (), nullptr)
STYLORA_CURL_ONE_ARG(CURLMcode, curl_multi_setopt, CURLM*, CURLMoption, CURLM_INTERNAL_ERROR)
STYLORA_CURL(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* easy), (multi, easy), CURLM_INTERNAL_ERROR)
STYLORA_CURL(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* easy), (multi, easy), CURLM_INTERNAL_ERROR)
STYLORA_CURL(CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running), CURLM_INTERNAL_ERROR)
STYLORA_CURL(CURLMcode, curl_multi_poll,
             (CURLM * multi, struct curl_waitfd extra[], unsigned int n, int timeoutMs, int* ret),
             (multi, extra, n, timeoutMs, ret), CURLM_INTERNAL_ERROR)
STYLORA_CURL(CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi), CURLM_INTERNAL_ERROR)
STYLORA_CURL(CURLMsg*, curl_multi_info_read, (CURLM * multi, int* queued), (multi, queued), nullptr)
STYLORA_CURL(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi), CURLM_INTERNAL_ERROR)
STYLORA_CURL(const char*, curl_multi_strerror, (CURLMcode code), (code), "libcurl is not available")

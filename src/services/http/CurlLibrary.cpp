/*
 * Loads libcurl on demand and shares one loaded copy among every Use. acquire opens the library
 * and runs its global start only when no Use holds it, and each Use's destructor lowers the count
 * and, at zero, runs the global cleanup and unloads it. One mutex in a never-freed state guards
 * the count, the handle and the function table, so acquire and the destructor may run on any
 * thread.
 */
#include "services/http/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer follows the thread-local storage of unloaded libraries into freed memory and
// fails at exit, so sanitizer builds keep the library mapped once loaded.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

// The loaded library, shared by every Use; guarded by mutex.
struct Loaded {
    std::mutex mutex;
    int users = 0;
    void* handle = nullptr;
    CurlLibrary::Api api{};
};

// Never destroyed: a request still ending on another thread at exit may use it.
Loaded& loaded() {
    static Loaded* const state = new Loaded;
    return *state;
}

template <typename Function>
bool resolve(void* handle, const char* name, Function& into) {
    // dlsym yields null for a missing symbol, which is how each lookup reports failure.
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    return into != nullptr;
}

bool resolveAll(void* handle, CurlLibrary::Api& a) {
    // The && chain stops at the first missing symbol and leaves later members unset; acquire then
    // throws away the whole table.
    return resolve(handle, "curl_easy_init", a.easy_init) &&
           resolve(handle, "curl_easy_setopt", a.easy_setopt) &&
           resolve(handle, "curl_easy_getinfo", a.easy_getinfo) &&
           resolve(handle, "curl_easy_cleanup", a.easy_cleanup) &&
           resolve(handle, "curl_easy_strerror", a.easy_strerror) &&
           resolve(handle, "curl_multi_init", a.multi_init) &&
           resolve(handle, "curl_multi_add_handle", a.multi_add_handle) &&
           resolve(handle, "curl_multi_remove_handle", a.multi_remove_handle) &&
           resolve(handle, "curl_multi_perform", a.multi_perform) &&
           resolve(handle, "curl_multi_poll", a.multi_poll) &&
           resolve(handle, "curl_multi_wakeup", a.multi_wakeup) &&
           resolve(handle, "curl_multi_info_read", a.multi_info_read) &&
           resolve(handle, "curl_multi_cleanup", a.multi_cleanup) &&
           resolve(handle, "curl_share_init", a.share_init) &&
           resolve(handle, "curl_share_setopt", a.share_setopt) &&
           resolve(handle, "curl_share_cleanup", a.share_cleanup) &&
           resolve(handle, "curl_slist_append", a.slist_append) &&
           resolve(handle, "curl_slist_free_all", a.slist_free_all) && resolve(handle, "curl_url", a.url) &&
           resolve(handle, "curl_url_set", a.url_set) && resolve(handle, "curl_url_get", a.url_get) &&
           resolve(handle, "curl_url_cleanup", a.url_cleanup) && resolve(handle, "curl_free", a.free);
}

}  // namespace

CurlLibrary::Use CurlLibrary::acquire() {
    Loaded& state = loaded();
    std::lock_guard lock(state.mutex);
    if (state.users == 0) {
        void* handle = ::dlopen(kLibraryName, kOpenFlags);
        if (!handle) {
            const char* error = ::dlerror();
            return Use(nullptr, std::string("libcurl cannot be loaded: ") + (error ? error : kLibraryName));
        }
        // The table is filled in a local and copied into state only after every lookup and the
        // global start succeed, so a failed load leaves users at 0 and the next acquire tries
        // again.
        Api api{};
        using GlobalInit = decltype(&curl_global_init);
        GlobalInit globalInit = nullptr;
        if (!resolveAll(handle, api) || !resolve(handle, "curl_global_init", globalInit) ||
            globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            ::dlclose(handle);
            return Use(nullptr, "libcurl cannot be used: a function is missing or its start failed");
        }
        state.handle = handle;
        state.api = api;
    }
    // A failed acquire returns before this, so a Use that is not ok holds no count and its
    // destructor releases nothing.
    ++state.users;
    return Use(&state.api);
}

CurlLibrary::Use::Use(Use&& other) noexcept : api_(other.api_), why_(std::move(other.why_)) {
    // Nulling the source's api_ makes only the new owner lower the count; otherwise the count
    // would drop twice.
    other.api_ = nullptr;
}

CurlLibrary::Use::~Use() {
    if (!api_) return;
    Loaded& state = loaded();
    std::lock_guard lock(state.mutex);
    if (--state.users > 0) return;
    using GlobalCleanup = decltype(&curl_global_cleanup);
    GlobalCleanup globalCleanup = nullptr;
    // The global cleanup is looked up again here because it is not in Api; the library is closed
    // even if the lookup fails.
    if (resolve(state.handle, "curl_global_cleanup", globalCleanup)) globalCleanup();
    ::dlclose(state.handle);
    state.handle = nullptr;
    // Each Use points at state.api, so the table is cleared instead of left holding addresses into
    // the unloaded library.
    state.api = Api{};
}

/*
 * Loads the SDK shared library and resolves its three entry points into a CordelRuntime. Any
 * failure returns null and puts a message in error. On success the handle is not kept, so the
 * library stays loaded.
 */
#include "services/headset/CordelRuntime.h"

#include <dlfcn.h>

std::unique_ptr<CordelRuntime> CordelRuntime::load(const std::filesystem::path& library, std::string& error) {
    std::error_code ec;
    // With the error_code overload, a failing check does not throw; it counts as no file.
    if (library.empty() || !std::filesystem::is_regular_file(library, ec)) {
        error = "no headset SDK at " + library.string();
        return nullptr;
    }
    // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = "cannot load the headset SDK: " + std::string(why ? why : "unknown error");
        return nullptr;
    }
    auto init = reinterpret_cast<InitCordelRuntimeFn>(::dlsym(handle, kInitCordelRuntime));
    auto shutDown = reinterpret_cast<ShutDownCordelRuntimeFn>(::dlsym(handle, kShutDownCordelRuntime));
    auto get = reinterpret_cast<getSessionManagerFn>(::dlsym(handle, kGetSessionManager));
    if (!init || !shutDown || !get) {
        error = "the headset SDK at " + library.string() + " lacks its runtime entry points";
        ::dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<CordelRuntime>(new CordelRuntime(init, shutDown, get));
}

std::filesystem::path CordelRuntime::defaultLibrary() {
    std::error_code ec;
    // This is Linux-specific. For example, /opt/app/bin/prog gives
    // /opt/app/lib/signalcast/libCordel3GSDK.so. On failure it returns an empty path, which load
    // rejects.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (program.parent_path() / ".." / "lib" / "signalcast" / kLibraryName).lexically_normal();
}

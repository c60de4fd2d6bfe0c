#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "services/headset/CordelSdk.h"

// The headset SDK's shared library, loaded with dlopen, and its three runtime entry points.
// The library is never unloaded: the SDK may keep threads and callbacks of its own.
class CordelRuntime {
public:
    // Loads `library`; nothing, with `error`, when it is missing or lacks an entry point.
    static std::unique_ptr<CordelRuntime> load(const std::filesystem::path& library, std::string& error);

    CordelStatus InitCordelRuntime() const { return init_(); }
    void ShutDownCordelRuntime() const { shutDown_(); }
    CordelStatus getSessionManager(ISessionManager** out) const { return getSessionManager_(out); }

    // Where the SDK's library is looked for unless a setting says otherwise: the application's
    // private library folder, "<program folder>/../lib/signalcast".
    static std::filesystem::path defaultLibrary();
    static constexpr const char* kLibraryName = "libCordel3GSDK.so";

private:
    CordelRuntime(InitCordelRuntimeFn init, ShutDownCordelRuntimeFn shutDown, getSessionManagerFn get)
        : init_(init), shutDown_(shutDown), getSessionManager_(get) {}

    InitCordelRuntimeFn init_;
    ShutDownCordelRuntimeFn shutDown_;
    getSessionManagerFn getSessionManager_;
};

#pragma once
#include <dlfcn.h>

#include <string>
#include <vector>

#include "sim/SimCordelMissing.h"

// The controls of the simulated headset SDK library, reached through dlopen like the product
// reaches the library itself.
class SimCordelSdk {
public:
    static const char* path() { return SIGNALCAST_SIM_CORDEL_SDK; }

    SimCordelSdk() : handle_(::dlopen(path(), RTLD_NOW | RTLD_LOCAL)) {}
    ~SimCordelSdk() {
        if (handle_) ::dlclose(handle_);
    }
    SimCordelSdk(const SimCordelSdk&) = delete;
    SimCordelSdk& operator=(const SimCordelSdk&) = delete;
    bool loaded() const { return handle_ != nullptr; }

    void configure(int missing) { call<void (*)(int)>("SimCordel_Configure")(missing); }
    // The nth call of `name` hangs until release() (after configure()).
    void hangIn(const char* name, int nth = 1) {
        call<void (*)(const char*, int)>("SimCordel_HangIn")(name, nth);
    }
    int hanging() { return call<int (*)()>("SimCordel_Hanging")(); }
    // Lets a hanging call return.
    void release() { call<void (*)()>("SimCordel_Release")(); }
    void fireCallState(int state) { call<void (*)(int)>("SimCordel_FireCallState")(state); }
    void fireDeviceState(int state) { call<void (*)(int)>("SimCordel_FireDeviceState")(state); }
    void fireBaseState(int state) { call<void (*)(int)>("SimCordel_FireBaseState")(state); }
    void fireListenerDevice(bool attached) { call<void (*)(int)>("SimCordel_FireListenerDevice")(attached); }
    int sinks(int kind) { return call<int (*)(int)>("SimCordel_Sinks")(kind); }
    // What the client called, one entry a call.
    std::vector<std::string> record() {
        auto get = call<int (*)(char*, int)>("SimCordel_Record");
        std::string text(static_cast<std::size_t>(get(nullptr, 0)) + 1, '\0');
        get(text.data(), static_cast<int>(text.size()));
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }

private:
    template <class F>
    F call(const char* name) {
        return reinterpret_cast<F>(::dlsym(handle_, name));
    }
    void* handle_;
};

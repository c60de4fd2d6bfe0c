// A simulated headset SDK, built as the same kind of shared library the application loads: it
// exports the three runtime entry points and, for tests, controls that fire call, device and base
// states, choose which parts are missing, make a call hang, and report what the client called.
//
// A program that cannot reach the controls (the application itself) names the call that hangs in
// the environment: SIMCORDEL_HANG=<call>[:<nth>], for instance "getActiveDevice" or
// "getDeviceListener:2"; "load" hangs while the library is being loaded. Such a hang never ends.
// SIMCORDEL_CALLS=<file> has every call appended to that file, one a line, and "<call> hangs" when
// it hangs.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "SimCordelMissing.h"
#include "services/headset/CordelSdk.h"

namespace {

std::recursive_mutex mutex;
int missing = 0;
// A hanging call waits on these, apart from the mutex, which the sinks' controls take.
std::mutex hangMutex;
std::condition_variable hangChanged;
bool released = false;
int hanging = 0;
// The call that hangs (by name) at its nth call, and how often each call was made.
std::string hangCall;
int hangNth = 0;
std::map<std::string, int> calls;
std::deque<std::function<void()>> deliveries;
std::uint64_t queued = 0;
std::uint64_t delivered = 0;
std::vector<std::string> record;
std::set<ICallEvents*> callSinks;
std::set<ISessionManagerEvents*> managerSinks;
std::set<IDeviceListenerCallback*> listenerSinks;

void note(std::string line) {
    std::lock_guard lock(mutex);
    record.push_back(std::move(line));
}

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

// Blocks the calling client thread until released, delivering the events fired meanwhile on it.
void hang(const std::string& call) {
    std::unique_lock lock(hangMutex);
    ++hanging;
    for (;;) {
        hangChanged.wait(lock, [] { return released || !deliveries.empty(); });
        if (deliveries.empty()) break;
        std::function<void()> fire = std::move(deliveries.front());
        deliveries.pop_front();
        lock.unlock();
        fire();
        lock.lock();
        ++delivered;
        hangChanged.notify_all();
    }
    --hanging;
    lock.unlock();
    note(call + " returned");
}

// Appends a line to the file SIMCORDEL_CALLS names, if any.
void tell(const std::string& line) {
    static const char* const file = std::getenv("SIMCORDEL_CALLS");
    if (!file || !*file) return;
    std::lock_guard lock(mutex);
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

// Every call the client makes passes here: it hangs when it is the call chosen to hang.
void enter(const std::string& call) {
    tell(call);
    bool hangs = false;
    {
        std::lock_guard lock(mutex);
        hangs = call == hangCall && ++calls[call] == hangNth;
    }
    if (!hangs) return;
    tell(call + " hangs");
    hang(call);
}

// Noted in the record, then entered.
void noted(const std::string& call) {
    note(call);
    enter(call);
}

void hangIn(const std::string& call, int nth) {
    std::lock_guard lock(mutex);
    hangCall = call;
    hangNth = nth;
    calls.clear();
}

// The hang the environment names, chosen when the library is loaded.
struct HangFromEnvironment {
    HangFromEnvironment() {
        const char* text = std::getenv("SIMCORDEL_HANG");
        if (!text || !*text) return;
        std::string call = text;
        int nth = 1;
        if (const auto colon = call.find(':'); colon != std::string::npos) {
            nth = std::atoi(call.c_str() + colon + 1);
            call.erase(colon);
        }
        hangIn(call, nth);
        enter("load");
    }
} hangFromEnvironment;

// Runs fire on the thread of a hanging call when there is one, else here; returns once it ran.
void deliver(std::function<void()> fire) {
    std::unique_lock lock(hangMutex);
    if (hanging == 0) {
        lock.unlock();
        fire();
        return;
    }
    deliveries.push_back(std::move(fire));
    const std::uint64_t ticket = ++queued;
    hangChanged.notify_all();
    hangChanged.wait(lock, [ticket] { return delivered >= ticket; });
}

std::string callText(ICall* call) { return call ? "id=" + std::to_string(call->getID()) : "id=none"; }
std::string contactText(IContact* contact) { return contact ? " contact=" + narrow(contact->getName()) : ""; }

void copyText(const wchar_t* text, wchar_t* buffer, std::int32_t capacity) {
    if (!buffer || capacity <= 0) return;
    std::wcsncpy(buffer, text, static_cast<std::size_t>(capacity - 1));
    buffer[capacity - 1] = L'\0';
}

struct Extensions final : IHostCommandExt, IATDCommand, IAdvanceSettings, IHostCommandQuery {
    void SetMute(bool mute) override { note("SetMute " + std::to_string(mute)); }
    void AnswerMobileCall() override { note("AnswerMobileCall"); }
    void EndMobileCall() override { note("EndMobileCall"); }
    void GetMobileCallStatus() override { note("GetMobileCallStatus"); }
    void SetAudioSensing(bool on) override { note("SetAudioSensing " + std::to_string(on)); }
    void SetDialTone(bool on) override { note("SetDialTone " + std::to_string(on)); }
    bool getHostCommandExt(IHostCommandExt** out) override {
        return give(out, static_cast<IHostCommandExt*>(this));
    }
    bool getAdvanceSettings(IAdvanceSettings** out) override {
        return give(out, static_cast<IAdvanceSettings*>(this));
    }
    bool getATDCommand(IATDCommand** out) override { return give(out, static_cast<IATDCommand*>(this)); }
    template <class T>
    static bool give(T** out, T* what) {
        if (missing & NoExtensions) return false;
        *out = what;
        return true;
    }
} extensions;

struct HostCommand final : IHostCommand {
    IHostCommandQuery* getQueryInterface() override { return &extensions; }
    void Ring(bool on) override { note("Ring " + std::to_string(on)); }
    void SetMonoMode(std::int32_t mode) override { note("SetMonoMode " + std::to_string(mode)); }
} hostCommand;

struct Listener final : IDeviceListener {
    CordelStatus addCallback(IDeviceListenerCallback* callback) override {
        noted("addCallback");
        if (missing & ListenerRefuses) return 5;
        std::lock_guard lock(mutex);
        listenerSinks.insert(callback);
        return kCordelOk;
    }
    CordelStatus removeCallback(IDeviceListenerCallback* callback) override {
        noted("removeCallback");
        std::lock_guard lock(mutex);
        listenerSinks.erase(callback);
        return kCordelOk;
    }
    void SetInCallIndication(bool on) override { note("SetInCallIndication " + std::to_string(on)); }
} listener;

struct Device final : IDevice {
    void Release() override { noted("Device.Release"); }
    std::int32_t getProductID() override { return 0x2a; }
    std::int32_t getVendorID() override { return 0x1b3e; }
    void getDevicePath(wchar_t* b, std::int32_t n) override { copyText(L"/dev/hidraw7", b, n); }
    void getDeviceName(wchar_t* b, std::int32_t n) override { copyText(L"Sim Headset", b, n); }
    void getProductName(wchar_t* b, std::int32_t n) override { copyText(L"Sim Hub 3G", b, n); }
    void getManufacturer(wchar_t* b, std::int32_t n) override { copyText(L"Tessaro", b, n); }
    void getSerialNumber(wchar_t* b, std::int32_t n) override { copyText(L"SN-0042", b, n); }
    bool Attach() override {
        note("Attach");
        return true;
    }
    bool Detach() override {
        note("Detach");
        return true;
    }
    CordelStatus getHostCommand(IHostCommand** out) override {
        *out = &hostCommand;
        return kCordelOk;
    }
    CordelStatus getDeviceListener(IDeviceListener** out) override {
        enter("getDeviceListener");
        if (missing & NoListener) return 3;
        *out = &listener;
        return kCordelOk;
    }
} device;

struct CallCommand final : ICallCommand {
    void IncomingCall(ICall* c, IContact* k, std::int32_t tone, std::int32_t route) override {
        note("IncomingCall " + callText(c) + contactText(k) + " tone=" + std::to_string(tone) +
             " route=" + std::to_string(route));
    }
    void OutgoingCall(ICall* c, IContact* k, std::int32_t route) override {
        note("OutgoingCall " + callText(c) + contactText(k) + " route=" + std::to_string(route));
    }
    void TerminateCall(ICall* c) override { note("TerminateCall " + callText(c)); }
    void CallAnswered(ICall* c) override { note("CallAnswered " + callText(c)); }
    void HoldCall(ICall* c) override { note("HoldCall " + callText(c)); }
    void ResumeCall(ICall* c) override { note("ResumeCall " + callText(c)); }
    void InsertCall(ICall* c, IContact* k) override { note("InsertCall " + callText(c) + contactText(k)); }
    void MuteCall(bool mute) override { note("MuteCall " + std::to_string(mute)); }
    void SetAudioRoute(ICall* c, std::int32_t route) override {
        note("SetAudioRoute " + callText(c) + " route=" + std::to_string(route));
    }
    void MakeCall(IContact* k) override { note("MakeCall" + contactText(k)); }
    void SetConferenceId(ICall* c) override { note("SetConferenceId " + callText(c)); }
} callCommand;

struct Session final : ISession {
    void Release() override { noted("Session.Release"); }
    void getSessionValue(std::int32_t* out) override {
        enter("getSessionValue");
        *out = 42;
    }
    void addCallEvents(ICallEvents* sink) override {
        noted("addCallEvents");
        std::lock_guard lock(mutex);
        callSinks.insert(sink);
    }
    void removeCallEvents(ICallEvents* sink) override {
        noted("removeCallEvents");
        std::lock_guard lock(mutex);
        callSinks.erase(sink);
    }
    CordelStatus getCallCommand(ICallCommand** out) override {
        enter("getCallCommand");
        if (missing & NoCallCommand) return 2;
        *out = &callCommand;
        return kCordelOk;
    }
    CordelStatus getActiveDevice(IDevice** out) override {
        enter("getActiveDevice");
        if (missing & NoActiveDevice) return 4;
        *out = &device;
        return kCordelOk;
    }
} session;

struct Auxiliary final : ISessionAuxiliary {
    void takeSessionValue(std::int32_t value) override {
        note("takeSessionValue " + std::to_string(value));
        enter("takeSessionValue");
    }
} auxiliary;

struct SessionManager final : ISessionManager {
    CordelStatus Register(const wchar_t* name, ISession** out) override {
        note("Register " + narrow(name));
        enter("Register");
        if (missing & RegisterRefused) return 1;
        *out = &session;
        return kCordelOk;
    }
    CordelStatus Unregister(ISession*) override {
        noted("Unregister");
        return kCordelOk;
    }
    void addSessionManagerEvents(ISessionManagerEvents* sink) override {
        noted("addSessionManagerEvents");
        std::lock_guard lock(mutex);
        managerSinks.insert(sink);
    }
    void removeSessionManagerEvents(ISessionManagerEvents* sink) override {
        noted("removeSessionManagerEvents");
        std::lock_guard lock(mutex);
        managerSinks.erase(sink);
    }
    CordelStatus getAuxiliary(ISessionAuxiliary** out) override {
        enter("getAuxiliary");
        *out = &auxiliary;
        return kCordelOk;
    }
} sessionManager;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) CordelStatus InitCordelRuntime() {
    noted("InitCordelRuntime");
    return kCordelOk;
}

__attribute__((visibility("default"))) void ShutDownCordelRuntime() { noted("ShutDownCordelRuntime"); }

__attribute__((visibility("default"))) CordelStatus getSessionManager(ISessionManager** out) {
    noted("getSessionManager");
    if (missing & NoSessionManager) return 9;
    *out = &sessionManager;
    return kCordelOk;
}

// ---- Controls for tests

__attribute__((visibility("default"))) void SimCordel_Configure(int missingParts) {
    std::lock_guard lock(mutex);
    missing = missingParts;
    record.clear();
    hangCall.clear();
    calls.clear();
    std::lock_guard hangLock(hangMutex);
    released = false;
}

// The nth call of `call` (a name as SIMCORDEL_HANG takes it) hangs until SimCordel_Release;
// meanwhile events fired by the test are delivered on the hanging call's thread, as by an SDK that
// serves its callbacks inside a blocking call. Set after SimCordel_Configure.
__attribute__((visibility("default"))) void SimCordel_HangIn(const char* call, int nth) { hangIn(call, nth); }

// How many calls hang now.
__attribute__((visibility("default"))) int SimCordel_Hanging() {
    std::lock_guard lock(hangMutex);
    return hanging;
}

__attribute__((visibility("default"))) void SimCordel_Release() {
    {
        std::lock_guard lock(hangMutex);
        released = true;
    }
    hangChanged.notify_all();
}

__attribute__((visibility("default"))) void SimCordel_FireCallState(int state) {
    deliver([state] {
        std::lock_guard lock(mutex);
        const CallStateEventArgs args{state, 1};
        for (ICallEvents* sink : callSinks) sink->OnCallStateChanged(args);
        for (ISessionManagerEvents* sink : managerSinks) sink->OnCallStateChanged(args);
    });
}

__attribute__((visibility("default"))) void SimCordel_FireDeviceState(int state) {
    deliver([state] {
        std::lock_guard lock(mutex);
        const DeviceStateEventArgs args{state};
        for (ISessionManagerEvents* sink : managerSinks) sink->OnDeviceStateChanged(args);
    });
}

__attribute__((visibility("default"))) void SimCordel_FireBaseState(int state) {
    deliver([state] {
        std::lock_guard lock(mutex);
        const DeviceListenerEventArgs args{0, 0, 0, state, 0};
        for (IDeviceListenerCallback* sink : listenerSinks) sink->onBaseStateChanged(args);
    });
}

// The device listener's own attach (1) or detach (0) event.
__attribute__((visibility("default"))) void SimCordel_FireListenerDevice(int attached) {
    deliver([attached] {
        std::lock_guard lock(mutex);
        for (IDeviceListenerCallback* sink : listenerSinks) {
            if (attached)
                sink->onDeviceAttached();
            else
                sink->onDeviceDetached();
        }
    });
}

// Every call the client made since the last Configure, one a line; the full length is returned.
__attribute__((visibility("default"))) int SimCordel_Record(char* buffer, int capacity) {
    std::lock_guard lock(mutex);
    std::string all;
    for (const std::string& line : record) all += line + "\n";
    if (buffer && capacity > 0) {
        const std::size_t n = std::min(all.size(), static_cast<std::size_t>(capacity - 1));
        std::memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(all.size());
}

// How many sinks of each kind are registered now: session, manager, device listener.
__attribute__((visibility("default"))) int SimCordel_Sinks(int kind) {
    std::lock_guard lock(mutex);
    return kind == 0   ? static_cast<int>(callSinks.size())
           : kind == 1 ? static_cast<int>(managerSinks.size())
                       : static_cast<int>(listenerSinks.size());
}
}

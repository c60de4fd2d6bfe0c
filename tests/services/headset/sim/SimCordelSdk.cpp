// A simulated headset SDK, built as the same kind of shared library the application loads: it
// exports the three runtime entry points and, for tests, controls that fire call, device and base
// states, choose which parts are missing, and report what the client called.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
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

bool faulty(int fault) {
    std::lock_guard lock(mutex);
    return (missing & fault) != 0;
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
        note("addCallback");
        if (missing & ListenerRefuses) return 5;
        std::lock_guard lock(mutex);
        listenerSinks.insert(callback);
        return kCordelOk;
    }
    CordelStatus removeCallback(IDeviceListenerCallback* callback) override {
        note("removeCallback");
        if (faulty(RemoveCallbackHangs)) hang("removeCallback");
        std::lock_guard lock(mutex);
        listenerSinks.erase(callback);
        return kCordelOk;
    }
    void SetInCallIndication(bool on) override { note("SetInCallIndication " + std::to_string(on)); }
} listener;

struct Device final : IDevice {
    void Release() override { note("Device.Release"); }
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
    void Release() override { note("Session.Release"); }
    void getSessionValue(std::int32_t* out) override { *out = 42; }
    void addCallEvents(ICallEvents* sink) override {
        note("addCallEvents");
        std::lock_guard lock(mutex);
        callSinks.insert(sink);
    }
    void removeCallEvents(ICallEvents* sink) override {
        note("removeCallEvents");
        std::lock_guard lock(mutex);
        callSinks.erase(sink);
    }
    CordelStatus getCallCommand(ICallCommand** out) override {
        if (missing & NoCallCommand) return 2;
        *out = &callCommand;
        return kCordelOk;
    }
    CordelStatus getActiveDevice(IDevice** out) override {
        if (missing & NoActiveDevice) return 4;
        *out = &device;
        return kCordelOk;
    }
} session;

struct Auxiliary final : ISessionAuxiliary {
    void takeSessionValue(std::int32_t value) override { note("takeSessionValue " + std::to_string(value)); }
} auxiliary;

struct SessionManager final : ISessionManager {
    CordelStatus Register(const wchar_t* name, ISession** out) override {
        note("Register " + narrow(name));
        if (missing & RegisterRefused) return 1;
        *out = &session;
        return kCordelOk;
    }
    CordelStatus Unregister(ISession*) override {
        note("Unregister");
        if (faulty(UnregisterHangs)) hang("Unregister");
        return kCordelOk;
    }
    void addSessionManagerEvents(ISessionManagerEvents* sink) override {
        note("addSessionManagerEvents");
        std::lock_guard lock(mutex);
        managerSinks.insert(sink);
    }
    void removeSessionManagerEvents(ISessionManagerEvents* sink) override {
        note("removeSessionManagerEvents");
        std::lock_guard lock(mutex);
        managerSinks.erase(sink);
    }
    CordelStatus getAuxiliary(ISessionAuxiliary** out) override {
        *out = &auxiliary;
        return kCordelOk;
    }
} sessionManager;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) CordelStatus InitCordelRuntime() {
    note("InitCordelRuntime");
    return kCordelOk;
}

__attribute__((visibility("default"))) void ShutDownCordelRuntime() {
    note("ShutDownCordelRuntime");
    if (faulty(ShutDownHangs)) hang("ShutDownCordelRuntime");
}

__attribute__((visibility("default"))) CordelStatus getSessionManager(ISessionManager** out) {
    note("getSessionManager");
    if (missing & NoSessionManager) return 9;
    *out = &sessionManager;
    return kCordelOk;
}

// ---- Controls for tests

__attribute__((visibility("default"))) void SimCordel_Configure(int missingParts) {
    std::lock_guard lock(mutex);
    missing = missingParts;
    record.clear();
    std::lock_guard hangLock(hangMutex);
    released = false;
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

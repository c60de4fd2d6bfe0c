#pragma once
// The boundary of the Tessaro headset SDK (Cordel3GSDK): the interfaces the SDK hands out, the
// callback interfaces the application implements, the event records, and the three runtime entry
// points that the SDK's shared library exports with C linkage. Every operation that returns a
// CordelStatus returns 0 for success. Interfaces handed out by the SDK stay the SDK's; the
// application never deletes them (Release() gives a session or device back).
#include <cstdint>

using CordelStatus = std::int32_t;
inline constexpr CordelStatus kCordelOk = 0;

// ---- Event records
struct CallStateEventArgs {
    std::int32_t callState;
    std::int32_t callId;
};
struct CallRequestEventArgs {
    std::int32_t callId;
};
struct DeviceStateEventArgs {
    std::int32_t deviceState;
};
struct DeviceListenerEventArgs {
    std::int32_t headsetButton;
    std::int32_t headsetState;
    std::int32_t baseButton;
    std::int32_t baseState;
    std::int32_t atdState;
};

// ---- Records the application hands to the SDK
class ICall {
public:
    virtual std::int32_t getID() = 0;
    virtual void setID(std::int32_t id) = 0;
    virtual std::int32_t getConferenceID() = 0;
    virtual void setConferenceID(std::int32_t id) = 0;
    virtual bool getInConference() = 0;
    virtual void setInConference(bool inConference) = 0;

protected:
    ~ICall() = default;
};

class IContact {
public:
    virtual const wchar_t* getName() = 0;
    virtual void setName(const wchar_t* value) = 0;
    virtual const wchar_t* getFriendlyName() = 0;
    virtual void setFriendlyName(const wchar_t* value) = 0;
    virtual std::int32_t getID() = 0;
    virtual void setID(std::int32_t id) = 0;
    virtual const wchar_t* getSipUri() = 0;
    virtual void setSipUri(const wchar_t* value) = 0;
    virtual const wchar_t* getPhone() = 0;
    virtual void setPhone(const wchar_t* value) = 0;
    virtual const wchar_t* getEmail() = 0;
    virtual void setEmail(const wchar_t* value) = 0;
    virtual const wchar_t* getWorkPhone() = 0;
    virtual void setWorkPhone(const wchar_t* value) = 0;
    virtual const wchar_t* getMobilePhone() = 0;
    virtual void setMobilePhone(const wchar_t* value) = 0;
    virtual const wchar_t* getHomePhone() = 0;
    virtual void setHomePhone(const wchar_t* value) = 0;
    virtual ~IContact() = default;
};

// ---- Callbacks the application implements; the SDK may call them on any thread.
class ICallEvents {
public:
    virtual bool OnCallStateChanged(const CallStateEventArgs& args) = 0;
    virtual bool OnCallRequest(const CallRequestEventArgs& args) = 0;
    virtual ~ICallEvents() = default;
};

class ISessionManagerEvents {
public:
    virtual bool OnCallStateChanged(const CallStateEventArgs& args) = 0;
    virtual bool OnDeviceStateChanged(const DeviceStateEventArgs& args) = 0;
    virtual ~ISessionManagerEvents() = default;
};

class IDeviceListenerCallback {
public:
    virtual void onHeadsetButtonPressed(const DeviceListenerEventArgs& args) = 0;
    virtual void onHeadsetStateChanged(const DeviceListenerEventArgs& args) = 0;
    virtual void onBaseButtonPressed(const DeviceListenerEventArgs& args) = 0;
    virtual void onBaseStateChanged(const DeviceListenerEventArgs& args) = 0;
    virtual void onATDStateChanged(const DeviceListenerEventArgs& args) = 0;
    virtual void onDeviceAttached() = 0;
    virtual void onDeviceDetached() = 0;

protected:
    ~IDeviceListenerCallback() = default;
};

// ---- Interfaces of the SDK
class ICallCommand {
public:
    virtual void IncomingCall(ICall* call, IContact* contact, std::int32_t ringTone,
                              std::int32_t audioRoute) = 0;
    virtual void OutgoingCall(ICall* call, IContact* contact, std::int32_t audioRoute) = 0;
    virtual void TerminateCall(ICall* call) = 0;
    virtual void CallAnswered(ICall* call) = 0;
    virtual void HoldCall(ICall* call) = 0;
    virtual void ResumeCall(ICall* call) = 0;
    virtual void InsertCall(ICall* call, IContact* contact) = 0;
    virtual void MuteCall(bool mute) = 0;
    virtual void SetAudioRoute(ICall* call, std::int32_t audioRoute) = 0;
    virtual void MakeCall(IContact* contact) = 0;
    virtual void SetConferenceId(ICall* call) = 0;

protected:
    ~ICallCommand() = default;
};

class IHostCommandExt {
public:
    virtual void SetMute(bool mute) = 0;

protected:
    ~IHostCommandExt() = default;
};

class IATDCommand {
public:
    virtual void AnswerMobileCall() = 0;
    virtual void EndMobileCall() = 0;
    virtual void GetMobileCallStatus() = 0;

protected:
    ~IATDCommand() = default;
};

class IAdvanceSettings {
public:
    virtual void SetAudioSensing(bool on) = 0;
    virtual void SetDialTone(bool on) = 0;

protected:
    ~IAdvanceSettings() = default;
};

// The host command's query interface: each getter sets its out-parameter and answers true when
// the device offers that extension.
class IHostCommandQuery {
public:
    virtual bool getHostCommandExt(IHostCommandExt** out) = 0;
    virtual bool getAdvanceSettings(IAdvanceSettings** out) = 0;
    virtual bool getATDCommand(IATDCommand** out) = 0;

protected:
    ~IHostCommandQuery() = default;
};

class IHostCommand {
public:
    virtual IHostCommandQuery* getQueryInterface() = 0;
    virtual void Ring(bool on) = 0;
    // 1 on, 2 off.
    virtual void SetMonoMode(std::int32_t mode) = 0;

protected:
    ~IHostCommand() = default;
};

class IDeviceListener {
public:
    virtual CordelStatus addCallback(IDeviceListenerCallback* callback) = 0;
    virtual CordelStatus removeCallback(IDeviceListenerCallback* callback) = 0;
    virtual void SetInCallIndication(bool on) = 0;

protected:
    ~IDeviceListener() = default;
};

// Capacity, in wide characters, of the buffers the description getters fill.
inline constexpr std::int32_t kCordelTextCapacity = 1024;

class IDevice {
public:
    virtual void Release() = 0;
    virtual std::int32_t getProductID() = 0;
    virtual std::int32_t getVendorID() = 0;
    virtual void getDevicePath(wchar_t* buffer, std::int32_t capacity) = 0;
    virtual void getDeviceName(wchar_t* buffer, std::int32_t capacity) = 0;
    virtual void getProductName(wchar_t* buffer, std::int32_t capacity) = 0;
    virtual void getManufacturer(wchar_t* buffer, std::int32_t capacity) = 0;
    virtual void getSerialNumber(wchar_t* buffer, std::int32_t capacity) = 0;
    virtual bool Attach() = 0;
    virtual bool Detach() = 0;
    virtual CordelStatus getHostCommand(IHostCommand** out) = 0;
    virtual CordelStatus getDeviceListener(IDeviceListener** out) = 0;

protected:
    ~IDevice() = default;
};

class ISession {
public:
    virtual void Release() = 0;
    virtual void getSessionValue(std::int32_t* out) = 0;
    virtual void addCallEvents(ICallEvents* sink) = 0;
    virtual void removeCallEvents(ICallEvents* sink) = 0;
    virtual CordelStatus getCallCommand(ICallCommand** out) = 0;
    virtual CordelStatus getActiveDevice(IDevice** out) = 0;

protected:
    ~ISession() = default;
};

// The session manager's auxiliary interface: takes the session's value after registration.
class ISessionAuxiliary {
public:
    virtual void takeSessionValue(std::int32_t value) = 0;

protected:
    ~ISessionAuxiliary() = default;
};

class ISessionManager {
public:
    virtual CordelStatus Register(const wchar_t* clientName, ISession** out) = 0;
    virtual CordelStatus Unregister(ISession* session) = 0;
    virtual void addSessionManagerEvents(ISessionManagerEvents* sink) = 0;
    virtual void removeSessionManagerEvents(ISessionManagerEvents* sink) = 0;
    virtual CordelStatus getAuxiliary(ISessionAuxiliary** out) = 0;

protected:
    ~ISessionManager() = default;
};

// ---- Runtime entry points, exported with C linkage under these names
extern "C" {
using InitCordelRuntimeFn = CordelStatus (*)();
using ShutDownCordelRuntimeFn = void (*)();
using getSessionManagerFn = CordelStatus (*)(ISessionManager** out);
}
inline constexpr const char* kInitCordelRuntime = "InitCordelRuntime";
inline constexpr const char* kShutDownCordelRuntime = "ShutDownCordelRuntime";
inline constexpr const char* kGetSessionManager = "getSessionManager";

// One of the host command's extensions through its query interface; null when it has none (or
// no query interface).
template <class T>
T* query_cast(IHostCommand* command);
template <>
inline IHostCommandExt* query_cast<IHostCommandExt>(IHostCommand* command) {
    IHostCommandQuery* q = command ? command->getQueryInterface() : nullptr;
    IHostCommandExt* out = nullptr;
    return q && q->getHostCommandExt(&out) ? out : nullptr;
}
template <>
inline IAdvanceSettings* query_cast<IAdvanceSettings>(IHostCommand* command) {
    IHostCommandQuery* q = command ? command->getQueryInterface() : nullptr;
    IAdvanceSettings* out = nullptr;
    return q && q->getAdvanceSettings(&out) ? out : nullptr;
}
template <>
inline IATDCommand* query_cast<IATDCommand>(IHostCommand* command) {
    IHostCommandQuery* q = command ? command->getQueryInterface() : nullptr;
    IATDCommand* out = nullptr;
    return q && q->getATDCommand(&out) ? out : nullptr;
}

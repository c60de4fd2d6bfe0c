/*
 * Runs the console client of the headset SDK on one listener thread. It brings up the runtime,
 * registers a session, wires the event sinks and the active device's listener, then either reads
 * typed commands or just pumps the loop until stopped, and tears down in reverse order. Console
 * input is read through the same loop, so events posted by the sinks are served while a line is
 * awaited. Each command maps onto one call of the SDK's call, host-command or listener interfaces,
 * and "exit" leaves the current menu.
 */
#include "services/headset/CordelAPI.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

#include "services/headset/CallEventSink.h"
#include "services/headset/CordelRuntime.h"
#include "services/headset/DeviceListenerEventSink.h"
#include "services/headset/SessionManagerEventSink.h"

namespace {

constexpr const char* kNoDevice = "there is no active devices, please attach one";

// A wide text as UTF-8.
std::string narrow(const wchar_t* text) {
    std::string out;
    // Encodes each code unit as one to four UTF-8 bytes, chosen by its range; values at or above
    // 0x110000 are dropped and a null text gives an empty result. Example: 0xE9 gives C3 A9, and
    // 0x20AC gives E2 82 AC.
    for (; text && *text; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A decimal number at the start of the line; 0 when there is none.
int leadingNumber(const std::string& line) {
    // errno is cleared first because strtol sets it only on overflow. A line with no digits, an
    // overflow, or a value outside 32 bits all give 0. Example: " 42abc" gives 42.
    errno = 0;
    const long value = std::strtol(line.c_str(), nullptr, 10);
    return errno == 0 && value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : 0;
}

}  // namespace

// Reads descriptor 0 and writes to the default output, std::cout. It is interactive only when
// standard input is a terminal.
CordelConsole CordelConsole::standard() { return CordelConsole{0, nullptr, ::isatty(0) == 1}; }

CordelAPI::CordelAPI(const CordelRuntime& runtime, CordelBridge& bridge, CordelConsole console)
    : runtime_(runtime), bridge_(bridge), console_(console), out_(console.out ? *console.out : std::cout) {}

CordelAPI::~CordelAPI() = default;

// Flushes so that a prompt with no newline shows before input is read.
void CordelAPI::print(const std::string& text) { out_ << text << std::flush; }
void CordelAPI::printLine(const std::string& text) { out_ << text << std::endl; }

// Every sink gets the same loop, bridge and output stream, so their posted tasks print through
// this console and run wherever the loop is pumped.
CordelEventContext CordelAPI::events() { return CordelEventContext{loop_, bridge_, out_}; }

void CordelAPI::startCordelListener(std::stop_token stop) {
    // The loop must be bound before anything posts to it. Stopping the token stops the loop, which
    // ends a pump and makes a pending read for input give up.
    loop_.bindToThisThread();
    std::stop_callback onStop(stop, [this] { loop_.stop(); });
    runtime_.InitCordelRuntime();
    // Everything below needs both a session manager and a registered session. Without them only
    // the closing text and the runtime shutdown happen.
    if (runtime_.getSessionManager(&sessionManager) == kCordelOk && sessionManager &&
        sessionManager->Register(L"Sample client", &session) == kCordelOk && session) {
        // The session value is passed on only when an auxiliary interface is available.
        ISessionAuxiliary* auxiliary = nullptr;
        if (sessionManager->getAuxiliary(&auxiliary) == kCordelOk && auxiliary) {
            std::int32_t value = 0;
            session->getSessionValue(&value);
            auxiliary->takeSessionValue(value);
        }
        // listening_ lets stopCordelListener act only while the session is set up.
        listening_ = true;
        ICallCommand* calls = nullptr;
        if (session->getCallCommand(&calls) == kCordelOk && calls) {
            // The sinks register on creation and unregister on destruction. They are reset
            // explicitly, manager sink first, before the device listener is removed and the
            // session unregistered, so no sink stays registered with a released session.
            auto callSink = std::make_unique<CallEventSink>(*session, events());
            auto managerSink = std::make_unique<SessionManagerEventSink>(*sessionManager, events());
            AttachDeviceListener();
            if (console_.interactive) commandLoop(*calls);
            // Without a console (or after its input ended) the thread serves the SDK's events
            // until it is stopped.
            if (!console_.interactive || inputEnded_) (void)loop_.pump(std::nullopt);
            managerSink.reset();
            callSink.reset();
        }
        // Runs whether or not the call command was obtained. With no active device it returns at
        // once.
        RemoveDeviceListener();
        listening_ = false;
        sessionManager->Unregister(session);
        session->Release();
        session = nullptr;
    }
    print("Closing application");
    // An interactive console waits for one more line before shutdown, unless the loop was already
    // stopped.
    if (console_.interactive && !loop_.stopped()) command = getUserInput().value_or("");
    runtime_.ShutDownCordelRuntime();
}

// Does nothing before the session is set up or after teardown; the stop token's callback stops the
// loop either way.
void CordelAPI::stopCordelListener() {
    if (!listening_) return;
    loop_.stop();
}

// Without an active device, the bridge is told the headset is detached and no listener is added.
// With one, the bridge is seeded as attached before the listener is looked up, so that state holds
// even if no listener can be had.
void CordelAPI::AttachDeviceListener() {
    if (session->getActiveDevice(&activeDevice) != kCordelOk || !activeDevice) {
        printLine("there is no active devices, please attach one then run the app again");
        activeDevice = nullptr;
        bridge_.isDetached();
        return;
    }
    // The device is there even if it never reports: a call that ends goes back to "attached".
    bridge_.seedHeadsetState("HeadsetAttached");
    IDeviceListener* listener = nullptr;
    if (activeDevice->getDeviceListener(&listener) != kCordelOk || !listener) {
        printLine("failed to get device listener interface");
        return;
    }
    // onDeviceAttached is announced whatever addCallback returned, and a failure to add is printed
    // only after it.
    deviceListenerSink = std::make_unique<DeviceListenerEventSink>(events());
    const CordelStatus added = listener->addCallback(deviceListenerSink.get());
    deviceListenerSink->onDeviceAttached();
    if (added != kCordelOk) printLine("failed to register device listener callback");
}

// Removes the sink from the device's listener when both can still be reached. It then drops the
// sink and releases the device reference taken in AttachDeviceListener.
void CordelAPI::RemoveDeviceListener() {
    if (!activeDevice) return;
    IDeviceListener* listener = nullptr;
    if (activeDevice->getDeviceListener(&listener) == kCordelOk && listener && deviceListenerSink)
        listener->removeCallback(deviceListenerSink.get());
    deviceListenerSink.reset();
    activeDevice->Release();
    activeDevice = nullptr;
}

// Returns one line without its newline and without a trailing carriage return, keeping any extra
// bytes for the next call. While no full line is buffered, it pumps the loop and reads only when
// the pump returns true, so queued events run during the wait. After the input ends or the loop
// stops, a last partial line is returned once, unchanged, and then nullopt.
std::optional<std::string> CordelAPI::getUserInput() {
    for (;;) {
        if (const auto end = inputBuffer_.find('\n'); end != std::string::npos) {
            std::string line = inputBuffer_.substr(0, end);
            inputBuffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (inputEnded_ || loop_.stopped()) {
            if (inputBuffer_.empty()) return std::nullopt;
            return std::exchange(inputBuffer_, {});
        }
        if (!loop_.pump(std::nullopt, console_.inputFd)) continue;
        std::array<char, 512> chunk;
        // EINTR and EAGAIN simply retry. End of file or any other error ends the input.
        const ssize_t n = ::read(console_.inputFd, chunk.data(), chunk.size());
        if (n > 0) {
            inputBuffer_.append(chunk.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The end of the input ends reading for good.
            inputEnded_ = true;
        }
    }
}

// An ended input reads as "exit", which closes whichever menu is asking.
std::string CordelAPI::nextCommand(const char* prompt) {
    print(prompt);
    command = getUserInput().value_or("exit");
    return command;
}

// The id is the number the line starts with, or 0 when there is none or the input has ended. The
// same call object is reused and returned.
Call& CordelAPI::GetCall(Call& target) {
    print("Enter Call Id: ");
    target.setID(leadingNumber(getUserInput().value_or("")));
    return target;
}

// Each byte of the line becomes one wide character, so only ASCII names come through unchanged.
// Every contact stays in contacts_ for the life of this object, so the pointer handed to the SDK
// remains valid.
Tessaro::Contact* CordelAPI::GetContact() {
    print("Enter contact name: ");
    const std::string line = getUserInput().value_or("");
    std::wstring name;
    for (unsigned char c : line) name += static_cast<wchar_t>(c);
    contacts_.push_back(std::make_unique<Tessaro::Contact>());
    contacts_.back()->setName(name.c_str());
    return contacts_.back().get();
}

// Gives whatever number the line starts with, or 0 when there is none, so text that is not a
// number picks 0, the headset.
int CordelAPI::GetAudioRoute() {
    print("Get audio route (0-hs/1-sp):");
    return leadingNumber(getUserInput().value_or(""));
}

void CordelAPI::printDevice(IDevice* device, IHostCommand* /*hostCommand*/) {
    if (!device) return;
    // Every buffer starts zeroed and its last slot is forced to zero, so a getter that fills the
    // whole buffer still leaves a terminated text.
    std::array<std::array<wchar_t, kCordelTextCapacity>, 5> texts{};
    device->getDevicePath(texts[0].data(), kCordelTextCapacity);
    device->getDeviceName(texts[1].data(), kCordelTextCapacity);
    device->getProductName(texts[2].data(), kCordelTextCapacity);
    device->getManufacturer(texts[3].data(), kCordelTextCapacity);
    device->getSerialNumber(texts[4].data(), kCordelTextCapacity);
    for (auto& t : texts) t.back() = L'\0';
    char pid[32], vid[32];
    // The product ID is padded to four hex digits and the vendor ID is not: 0x2a prints as 002a
    // and as 2a.
    std::snprintf(pid, sizeof pid, "%04x", static_cast<unsigned>(device->getProductID()));
    std::snprintf(vid, sizeof vid, "%x", static_cast<unsigned>(device->getVendorID()));
    printLine("*********************************");
    printLine(std::string("* PID:             0x") + pid);
    printLine(std::string("* VID:             0x") + vid);
    printLine("* Path:            " + narrow(texts[0].data()));
    printLine("* Name:            " + narrow(texts[1].data()));
    printLine("* Product:         " + narrow(texts[2].data()));
    printLine("* Manufacturer:    " + narrow(texts[3].data()));
    printLine("* Serial NO HID:   " + narrow(texts[4].data()));
    printLine("*********************************");
}

// Reads commands until "exit" or the end of input and ignores unknown commands; a stopped loop
// makes it return after the next read. The call id and the contact are read into locals before the
// call because the order in which arguments are evaluated is unspecified, and the prompts must
// come in order: id, contact, route.
void CordelAPI::commandLoop(ICallCommand& calls) {
    while (nextCommand(" > ") != "exit") {
        if (loop_.stopped()) return;
        const std::string& c = command;
        if (c == "incomingcall") {
            Call& target = GetCall(call);
            IContact* contact = GetContact();
            calls.IncomingCall(&target, contact, 0, GetAudioRoute());
        } else if (c == "outgoingcall") {
            Call& target = GetCall(call);
            IContact* contact = GetContact();
            calls.OutgoingCall(&target, contact, GetAudioRoute());
        } else if (c == "terminatecall") {
            calls.TerminateCall(&GetCall(call));
        } else if (c == "answeredcall") {
            calls.CallAnswered(&GetCall(call));
        } else if (c == "holdCall") {
            calls.HoldCall(&GetCall(call));
        } else if (c == "resumecall") {
            calls.ResumeCall(&GetCall(call));
        } else if (c == "insertcall") {
            Call& target = GetCall(call);
            calls.InsertCall(&target, GetContact());
        } else if (c == "mutecallon" || c == "mutecalloff") {
            // Muting takes no call id.
            calls.MuteCall(c == "mutecallon");
        } else if (c == "setaudioroutehs" || c == "setaudioroutesp") {
            calls.SetAudioRoute(&GetCall(call), c == "setaudioroutehs" ? 0 : 1);
        } else if (c == "makecall") {
            calls.MakeCall(GetContact());
        } else if (c == "setconferenceid") {
            calls.SetConferenceId(&GetCall(call));
        } else if (c == "device") {
            deviceMenu();
        }
    }
}

// Takes its own reference to the active device for this menu and releases it when the menu is
// left. The host command is looked up again for each command; if that fails, the no-device text is
// printed and the command is skipped.
void CordelAPI::deviceMenu() {
    IDevice* device = nullptr;
    if (session->getActiveDevice(&device) != kCordelOk || !device) return;
    while (nextCommand("device > ") != "exit") {
        IHostCommand* hostCommand = nullptr;
        if (device->getHostCommand(&hostCommand) != kCordelOk || !hostCommand) {
            printLine(kNoDevice);
            continue;
        }
        if (command == "print") {
            printDevice(device, hostCommand);
        } else if (command == "attach") {
            (void)device->Attach();
        } else if (command == "detach") {
            (void)device->Detach();
        } else if (command == "hostcommand") {
            hostCommandMenu(hostCommand);
        } else if (command == "devicelistener") {
            deviceListenerMenu(*device);
        }
    }
    command.clear();
    device->Release();
}

// The extended, mobile-call and advanced-settings interfaces are queried again for each command,
// and a command whose interface is missing is ignored. Mono on sends 1 and mono off sends 2.
void CordelAPI::hostCommandMenu(IHostCommand* hostCommand) {
    while (nextCommand("device > hostcommand >") != "exit") {
        IHostCommandExt* ext = query_cast<IHostCommandExt>(hostCommand);
        IATDCommand* atd = query_cast<IATDCommand>(hostCommand);
        IAdvanceSettings* advanced = query_cast<IAdvanceSettings>(hostCommand);
        const std::string& c = command;
        if (c == "ringon" || c == "ringoff") {
            hostCommand->Ring(c == "ringon");
        } else if (c == "monoon" || c == "monooff") {
            hostCommand->SetMonoMode(c == "monoon" ? 1 : 2);
        } else if ((c == "muteon" || c == "muteoff") && ext) {
            ext->SetMute(c == "muteon");
        } else if (c == "answermobilecall" && atd) {
            atd->AnswerMobileCall();
        } else if (c == "endmobilecall" && atd) {
            atd->EndMobileCall();
        } else if (c == "getmobilecallstatus" && atd) {
            atd->GetMobileCallStatus();
        } else if ((c == "audiosensingon" || c == "audiosensingoff") && advanced) {
            advanced->SetAudioSensing(c == "audiosensingon");
        } else if ((c == "dialtoneon" || c == "dialtoneoff") && advanced) {
            advanced->SetDialTone(c == "dialtoneon");
        }
    }
    command.clear();
}

// Only incallon and incalloff do anything; the listener is looked up again for each command.
void CordelAPI::deviceListenerMenu(IDevice& device) {
    while (nextCommand("device > devicelistener >") != "exit") {
        IDeviceListener* listener = nullptr;
        if (device.getDeviceListener(&listener) != kCordelOk || !listener) {
            printLine(kNoDevice);
            continue;
        }
        if (command == "incallon" || command == "incalloff")
            listener->SetInCallIndication(command == "incallon");
    }
    command.clear();
}

#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include "services/headset/Call.h"
#include "services/headset/Contact.h"
#include "services/headset/CordelBridge.h"
#include "services/headset/CordelEventContext.h"
#include "services/headset/CordelRunLoop.h"
#include "services/headset/CordelSdk.h"

class CordelRuntime;
class DeviceListenerEventSink;

// Where the SDK client's console reads and prints. The console's command loop runs only when the
// input is a terminal; otherwise the hub thread only pumps its run loop.
struct CordelConsole {
    int inputFd = 0;
    std::ostream* out = nullptr;  // null: standard output
    bool interactive = false;

    // Standard input and output; interactive when standard input is a terminal.
    static CordelConsole standard();
};

// The application's client of the headset SDK. One per process, run on the headset hub thread by
// startCordelListener, which returns once the console says "exit" or the client is stopped.
class CordelAPI {
public:
    CordelAPI(const CordelRuntime& runtime, CordelBridge& bridge, CordelConsole console);
    ~CordelAPI();
    CordelAPI(const CordelAPI&) = delete;
    CordelAPI& operator=(const CordelAPI&) = delete;

    // Starts the runtime, registers the session, listens to the active device and runs the
    // console (or only the run loop) on the calling thread; at the end everything is given back
    // and the runtime shut down. `stop` ends it like stopCordelListener.
    void startCordelListener(std::stop_token stop = {});
    // Asks a listening client to end (any thread); its own thread then gives everything back.
    // Nothing when the client is not listening.
    void stopCordelListener();
    bool listening() const { return listening_; }

    void AttachDeviceListener();
    void RemoveDeviceListener();

    // One console line without its line break; nothing at the end of input or when stopped. The
    // run loop is pumped while waiting.
    std::optional<std::string> getUserInput();
    Call& GetCall(Call& call);
    // A new contact, never destroyed by the client: the SDK may keep it.
    Tessaro::Contact* GetContact();
    int GetAudioRoute();
    void printDevice(IDevice* device, IHostCommand* hostCommand);

    CordelRunLoop& runLoop() { return loop_; }

private:
    void commandLoop(ICallCommand& calls);
    void deviceMenu();
    void hostCommandMenu(IHostCommand* hostCommand);
    void deviceListenerMenu(IDevice& device);
    // The next line, or "exit" when the input has ended (every menu then ends).
    std::string nextCommand(const char* prompt);
    void print(const std::string& text);
    void printLine(const std::string& text);
    CordelEventContext events();

    const CordelRuntime& runtime_;
    CordelBridge& bridge_;
    CordelConsole console_;
    std::ostream& out_;
    CordelRunLoop loop_;
    std::string inputBuffer_;
    bool inputEnded_ = false;

    std::string command;
    Call call;
    ISessionManager* sessionManager = nullptr;
    ISession* session = nullptr;
    IDevice* activeDevice = nullptr;
    std::unique_ptr<DeviceListenerEventSink> deviceListenerSink;
    std::atomic<bool> listening_{false};
    std::vector<std::unique_ptr<Tessaro::Contact>> contacts_;
};

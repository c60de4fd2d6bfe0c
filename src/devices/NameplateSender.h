#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// Sends the nameplate text to every connected name display on one worker thread of its own.
// Each request carries its own copy of everything it sends; a request made while another is
// waiting replaces it (the latest wins). The last text sent is remembered so that a repeat of the
// same text in the same font to the same displays is skipped; a clear, or a send that failed on
// any display, forgets it, so the text is sent again on the next request.
//
// The displays are told apart by their identity, not their slot. A request after a discovery
// sends the text only to the displays not seen before (a display plugged in starts blank); the
// others keep what they show.
class NameplateSender {
public:
    struct Request {
        std::string nameplateDisplayTextEnabled;   // "Yes" shows the text
        std::optional<std::string> nameplateText;  // no text: nothing is sent
        std::string nameplateTextFontType;
        std::string nameplateTextFontSize;
        bool newDisplaysOnly = false;  // after a discovery: only to displays not seen before
    };

    // numberOfDevices: the light count of the last discovery, asked again for each slot.
    explicit NameplateSender(std::function<std::int32_t()> numberOfDevices);
    // Drops a waiting request and waits for the one being sent, which ends before its next display.
    ~NameplateSender();
    NameplateSender(const NameplateSender&) = delete;
    NameplateSender& operator=(const NameplateSender&) = delete;

    void request(Request r);
    // Returns once no request waits or is being sent.
    void waitUntilIdle();
    // The same, giving up after bound; answers whether the sender became idle.
    bool waitUntilIdleFor(std::chrono::milliseconds bound);

private:
    void run(std::stop_token stop);
    // A stop request ends the send before the next display.
    void OnUpdateNameplateText(std::stop_token stop, const Request& r);
    struct Display {
        std::uint8_t slot;
        std::string identity;
    };
    std::vector<Display> nameDisplays() const;
    // Sends the text to the displays; false when any of them did not take it.
    static bool send(std::stop_token stop, const std::vector<Display>& displays, const std::string& text,
                     std::uint8_t fontType);

    const std::function<std::int32_t()> numberOfDevices_;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Request> pending_;
    bool busy_ = false;

    // The comparison state; only the worker uses it, under its own lock all the same.
    std::mutex compareMutex_;
    std::optional<std::string> previousString_;
    std::optional<std::string> currentString_;
    std::uint8_t previousFontType_ = 0;
    std::uint8_t currentFontType_ = 0;
    std::vector<std::string> currentDisplays_;  // the displays that were sent the text, or seen blank

    std::jthread worker_;  // last: started when everything above exists
};

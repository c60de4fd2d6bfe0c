#include "devices/NameplateSender.h"

#include <algorithm>

#include "lightcontrol/KelsaLightControl.h"

NameplateSender::NameplateSender(std::function<std::int32_t()> numberOfDevices)
    : numberOfDevices_(std::move(numberOfDevices)), worker_([this](std::stop_token stop) { run(stop); }) {}

NameplateSender::~NameplateSender() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

void NameplateSender::request(Request r) {
    {
        std::lock_guard lock(mutex_);
        // A discovery's request never stands in for a full one that is waiting.
        if (pending_) r.newDisplaysOnly = r.newDisplaysOnly && pending_->newDisplaysOnly;
        pending_ = std::move(r);
    }
    changed_.notify_all();
}

void NameplateSender::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_ && !busy_; });
}

bool NameplateSender::waitUntilIdleFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return !pending_ && !busy_; });
}

void NameplateSender::run(std::stop_token stop) {
    for (;;) {
        Request r;
        {
            std::unique_lock lock(mutex_);
            const bool woken = changed_.wait(lock, stop, [&] { return pending_.has_value(); });
            if (!woken || stop.stop_requested()) {
                // Stopping: a waiting request is dropped, not sent.
                pending_.reset();
                lock.unlock();
                changed_.notify_all();
                return;
            }
            r = std::move(*pending_);
            pending_.reset();
            busy_ = true;
        }
        OnUpdateNameplateText(stop, r);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

std::vector<NameplateSender::Display> NameplateSender::nameDisplays() const {
    std::vector<Display> displays;
    for (std::int32_t i = 0; i < numberOfDevices_() && i < kMaxKelsaDevices; ++i) {
        if (IsNameDisplay(GetDeviceTypeCode(i)))
            displays.push_back({static_cast<std::uint8_t>(i), GetDeviceIdentity(i)});
    }
    return displays;
}

bool NameplateSender::send(std::stop_token stop, const std::vector<Display>& displays,
                           const std::string& text, std::uint8_t fontType) {
    bool allSent = true;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        // A stop ends the send between two displays.
        if (i > 0 && stop.stop_requested()) return false;
        if (DisplayTextOnNameDisplayUsingPixelControlNameAdjust(displays[i].slot, text, fontType) !=
            kLightSuccess)
            allSent = false;
    }
    return allSent;
}

void NameplateSender::OnUpdateNameplateText(std::stop_token stop, const Request& r) {
    std::lock_guard compare(compareMutex_);
    const auto forget = [&] {
        previousString_.reset();
        currentString_.reset();
        previousFontType_ = currentFontType_ = 0;
        currentDisplays_.clear();
    };
    const std::vector<Display> displays = nameDisplays();
    std::vector<std::string> identities;
    for (const Display& d : displays) identities.push_back(d.identity);
    const bool showsText =
        r.nameplateDisplayTextEnabled == "Yes" && r.nameplateText && !r.nameplateText->empty();
    const auto fontType = static_cast<std::uint8_t>(
        GetFontTypeFromFontDetails(r.nameplateTextFontType, r.nameplateTextFontSize));

    if (r.newDisplaysOnly) {
        std::vector<Display> fresh;
        for (const Display& d : displays)
            if (std::find(currentDisplays_.begin(), currentDisplays_.end(), d.identity) ==
                currentDisplays_.end())
                fresh.push_back(d);
        currentDisplays_ = identities;
        // Without a text a new display stays blank, as it starts.
        if (!showsText || fresh.empty()) return;
        if (!send(stop, fresh, *r.nameplateText, fontType)) {
            // Those that did not take it count as new at the next discovery.
            for (const Display& d : fresh) std::erase(currentDisplays_, d.identity);
        }
        return;
    }

    const auto clearAll = [&] {
        for (const Display& d : displays) (void)ClearTextOnNameDisplay(d.slot);
        // The displays are blank now: the next text must reach them even when it is the last one.
        forget();
        currentDisplays_ = identities;
    };
    if (r.nameplateDisplayTextEnabled != "Yes") {
        clearAll();
        return;
    }
    if (!r.nameplateText) return;
    if (r.nameplateText->empty()) {
        clearAll();
        return;
    }
    previousString_ = currentString_;
    currentString_ = r.nameplateText;
    previousFontType_ = currentFontType_;
    currentFontType_ = fontType;
    // A display plugged since the last send (one not served then) needs the text too.
    const bool sameDisplays = identities == currentDisplays_;
    currentDisplays_ = identities;
    if (sameDisplays && previousString_ && *previousString_ == *currentString_ &&
        previousFontType_ == currentFontType_) {
        return;
    }
    // A display that did not get the text must get it on the next request, even the same one.
    if (!send(stop, displays, *currentString_, fontType)) forget();
}

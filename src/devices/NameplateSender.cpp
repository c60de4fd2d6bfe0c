#include "devices/NameplateSender.h"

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
        if (pending_) r.resend = r.resend || pending_->resend;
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

std::vector<std::uint8_t> NameplateSender::nameDisplaySlots() const {
    std::vector<std::uint8_t> slots;
    for (std::int32_t i = 0; i < numberOfDevices_() && i < kMaxKelsaDevices; ++i) {
        if (IsNameDisplay(GetDeviceTypeCode(i))) slots.push_back(static_cast<std::uint8_t>(i));
    }
    return slots;
}

void NameplateSender::OnUpdateNameplateText(std::stop_token stop, const Request& r) {
    std::lock_guard compare(compareMutex_);
    const auto forget = [&] {
        previousString_.reset();
        currentString_.reset();
        previousFontType_ = currentFontType_ = 0;
        currentSlots_.clear();
    };
    const auto clearAll = [&] {
        for (std::uint8_t slot : nameDisplaySlots()) (void)ClearTextOnNameDisplay(slot);
        // The displays are blank now: the next text must reach them even when it is the last one.
        forget();
    };
    if (r.nameplateDisplayTextEnabled != "Yes") {
        clearAll();
        return;
    }
    const auto fontType = static_cast<std::uint8_t>(
        GetFontTypeFromFontDetails(r.nameplateTextFontType, r.nameplateTextFontSize));
    if (!r.nameplateText) return;
    if (r.nameplateText->empty()) {
        clearAll();
        return;
    }
    const std::vector<std::uint8_t> slots = nameDisplaySlots();
    previousString_ = currentString_;
    currentString_ = r.nameplateText;
    previousFontType_ = currentFontType_;
    currentFontType_ = fontType;
    // A display plugged since the last send (a slot not served then) needs the text too.
    const bool sameDisplays = slots == currentSlots_;
    currentSlots_ = slots;
    if (!r.resend && sameDisplays && previousString_ && *previousString_ == *currentString_ &&
        previousFontType_ == currentFontType_) {
        return;
    }
    const std::string text = *currentString_;
    bool allSent = true;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A stop ends the send between two displays.
        if (i > 0 && stop.stop_requested()) {
            allSent = false;
            break;
        }
        if (DisplayTextOnNameDisplayUsingPixelControlNameAdjust(slots[i], text, fontType) != kLightSuccess) {
            allSent = false;
        }
    }
    // A display that did not get the text must get it on the next request, even the same one.
    if (!allSent) forget();
}

/*
 * Checks that MissingDisplayMessage returns a message, mentioning "no display", only when
 * QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are all unset or empty; a ScopedEnv for each
 * variable lets every case set or unset it and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/DisplayCheck.h"

namespace {

class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    // Puts back the value saved at construction, or unsets the variable if it was unset then, so
    // later tests see the environment unchanged.
    ~ScopedEnv() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A null value unsets the variable, so a case can tell "absent" apart from "set but empty".
    void set(const char* value) {
        if (value) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(DisplayCheckTest, AWindowNeedsADisplayOrAnExplicitPlatform) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool missing;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},      {"", "", "", true},  // set but empty counts as unset
        {nullptr, ":0", nullptr, false},        {nullptr, nullptr, "wayland-0", false},
        {"offscreen", nullptr, nullptr, false},
    };
    ScopedEnv platform("QT_QPA_PLATFORM"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    for (const auto& c : cases) {
        platform.set(c.platform);
        display.set(c.display);
        wayland.set(c.wayland);
        const auto message = MissingDisplayMessage();
        // The streamed platform and display, with "-" for unset, name the failing case.
        EXPECT_EQ(message.has_value(), c.missing)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
        if (message) {
            EXPECT_NE(message->find("no display"), std::string::npos);
        }
    }
}

}  // namespace

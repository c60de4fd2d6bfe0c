// The program's side of the Teams sign-in: each window shown by the real web helper of this build,
// against an authorize page of our own on 127.0.0.1, offscreen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "QtTestApplication.h"
#include "support/SignInPages.h"
#include "ui/TeamsSignInWindows.h"
#include "ui/WebHelper.h"

namespace {

using namespace std::chrono_literals;
using Outcome = std::optional<std::string>;

// One WebHelper per test, built from the helper path the build supplies. Every window object in a
// test shares it.
class SignInHelperTest : public SignInPagesTest {
protected:
    WebHelper helper_{SIGNALCAST_WEB_HELPER};
};

TEST_F(SignInHelperTest, TheHelpersWindowHandsBackTheCodeOnlyWhenTheStateMatchesAndThenEnds) {
    const struct {
        const char* mode;
        SignInRequest request;
        Outcome expected;
        // *c.failure tells the two kinds apart: any text means pageFailure must contain it.
        const char* failure;  // part of why the page could not be reached; empty: it could
    } cases[] = {
        {"good", request("good"), std::string(kCode), ""},
        {"wrong-state", request("wrong-state"), std::nullopt, ""},
        {"error", request("error"), std::nullopt, ""},
        {"unreachable",
         {refused_.base() + "/authorize", redirectUri_, kState},
         std::nullopt,
         "ERR_CONNECTION_REFUSED"},
    };
    // The helper does not start until a sign-in window is shown.
    TeamsSignInWindows windows(folder_ / "profile", &helper_);
    EXPECT_FALSE(helper_.isRunning()) << "no window, no helper";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto outcome = windows.DisplayTeamsSignInWindow(c.request);
        EXPECT_TRUE(helper_.isRunning());
        EXPECT_TRUE(windows.isOpen());
        ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
        // Only the good mode hands back kCode. A wrong state or an error page ends with no code.
        EXPECT_EQ(outcome.get(), c.expected);
        if (*c.failure)
            EXPECT_NE(windows.pageFailure().find(c.failure), std::string::npos) << windows.pageFailure();
        else
            EXPECT_EQ(windows.pageFailure(), "");
        EXPECT_FALSE(helper_.isRunning()) << "the helper stays without a window";
    }
    // Checked across all four cases. Even the good case got its code without the redirect URI's
    // port being hit.
    EXPECT_EQ(redirectHits_.load(), 0) << "the refused redirect reached the redirect URI's port";
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / "profile").c_str(), &st), 0);
    // The helper's profile folder is readable only by its owner: mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SignInHelperTest, ACloseEndsTheSignInWithoutACodeAtOnce) {
    TeamsSignInWindows windows(folder_ / "profile", &helper_);
    auto outcome = windows.DisplayTeamsSignInWindow(request("stay"));
    // Waits until the authorize page has been requested, so the close comes while the page is
    // open.
    ASSERT_TRUE(PumpUntil([&] { return authorizeHits_ > 0; }));
    windows.closeSignInWindow();  // a disconnect
    // No pumping before this check: closing the window makes the outcome ready at once.
    ASSERT_TRUE(ready(outcome));
    EXPECT_EQ(outcome.get(), std::nullopt);
    EXPECT_FALSE(helper_.isRunning());
}

// A helper that crashes or cannot start is a sign-in whose page could not be reached; the next
// sign-in starts a new helper and works.
TEST_F(SignInHelperTest, AHelperThatEndsOrNeverStartsEndsTheSignInAndSaysWhy) {
    TeamsSignInWindows windows(folder_ / "profile", &helper_);
    auto outcome = windows.DisplayTeamsSignInWindow(request("stay"));
    ASSERT_TRUE(PumpUntil([&] { return authorizeHits_ > 0; }));
    ASSERT_GT(helper_.processId(), 0);
    // Kills the running helper outright while its page is open.
    ASSERT_EQ(::kill(static_cast<pid_t>(helper_.processId()), SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
    EXPECT_EQ(outcome.get(), std::nullopt);
    EXPECT_EQ(windows.pageFailure(), "the web page helper ended unexpectedly");

    // The same windows object starts a new helper for the next sign-in.
    auto next = windows.DisplayTeamsSignInWindow(request("good"));
    ASSERT_TRUE(PumpUntil([&] { return ready(next); }));
    EXPECT_EQ(next.get(), std::string(kCode));

    // A helper path that does not exist makes starting fail. The outcome still arrives, with no
    // code and the start failure as the reason.
    WebHelper missing(folder_ / "no-such-helper");
    TeamsSignInWindows without(folder_ / "other", &missing);
    auto none = without.DisplayTeamsSignInWindow(request("good"));
    ASSERT_TRUE(PumpUntil([&] { return ready(none); }));
    EXPECT_EQ(none.get(), std::nullopt);
    EXPECT_EQ(without.pageFailure(), "the web page helper could not be started");
}

TEST_F(SignInHelperTest, ClearingWithoutAHelperRemovesTheStoredFilesWithoutStartingOne) {
    const auto profileFolder = folder_ / "profile";
    std::filesystem::create_directories(profileFolder / "storage");
    std::filesystem::create_directories(profileFolder / "cache");
    { std::ofstream(profileFolder / "storage" / "Cookies") << "cookie"; }
    TeamsSignInWindows windows(profileFolder, &helper_);
    windows.clearSignInWebData();
    EXPECT_FALSE(helper_.isRunning());
    EXPECT_FALSE(std::filesystem::exists(profileFolder / "storage" / "Cookies"));
    EXPECT_FALSE(std::filesystem::exists(profileFolder / "cache"));
    // From another thread the clear is queued to the main thread.
    std::filesystem::create_directories(profileFolder / "storage");
    { std::ofstream(profileFolder / "storage" / "Cookies") << "cookie"; }
    // The thread is joined at once. Its clear only takes effect when PumpUntil runs the main
    // thread's queued work.
    std::thread([&] { windows.clearSignInWebData(); }).join();
    EXPECT_TRUE(PumpUntil([&] { return !std::filesystem::exists(profileFolder / "storage" / "Cookies"); }));
}

}  // namespace

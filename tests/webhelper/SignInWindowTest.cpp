// The Teams sign-in window, as the web helper hosts it, against an authorize page of our own on
// 127.0.0.1, offscreen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "QtTestApplication.h"
#include "support/Patience.h"
#include "support/SignInPages.h"
#include "support/TempFolder.h"
#include "webhelper/OCWebView.h"
#include "webhelper/SignInWindows.h"

namespace {

using namespace std::chrono_literals;
using Outcome = std::optional<std::string>;

// The helper's sign-in windows as the program's side sees them: each sign-in a future outcome.
class TeamsSignInWindows {
public:
    explicit TeamsSignInWindows(std::filesystem::path folder)
        : folder_(std::move(folder)),
          windows_(
              [this](long id, Outcome code, const std::string& failure) {
                  auto it = promises_.find(id);
                  if (it == promises_.end()) return;
                  pageFailure_ = failure;
                  it->second.set_value(std::move(code));
                  promises_.erase(it);
              },
              [](const std::string&) {}) {}

    std::future<Outcome> DisplayTeamsSignInWindow(const SignInRequest& request) {
        auto outcome = promises_[++id_].get_future();
        pageFailure_.clear();
        windows_.open(id_, folder_, request);
        return outcome;
    }
    void closeSignInWindow() { windows_.close(id_); }
    void clearSignInWebData() { windows_.clear(folder_); }
    OCWebView* ocWebViewDialog() const { return windows_.window(); }
    const std::string& pageFailure() const { return pageFailure_; }

private:
    const std::filesystem::path folder_;
    long id_ = 0;
    std::map<long, std::promise<Outcome>> promises_;
    std::string pageFailure_;
    SignInWindows windows_;
};

class SignInWindowTest : public SignInPagesTest {};

TEST_F(SignInWindowTest, RedirectsEndTheSignInWithTheCodeOnlyWhenTheStateMatches) {
    struct Case {
        const char* mode;
        Outcome expected;
    };
    const Case cases[] = {
        {"good", std::string(kCode)}, {"wrong-state", std::nullopt}, {"error", std::nullopt}};
    TeamsSignInWindows windows(folder_ / "profile");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto outcome = windows.DisplayTeamsSignInWindow(request(c.mode));
        QPointer<OCWebView> window = windows.ocWebViewDialog();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Sign in to Microsoft Teams"));
        EXPECT_FALSE(window->isModal());
        ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
        EXPECT_EQ(outcome.get(), c.expected);
        EXPECT_TRUE(PumpUntil([&] { return window.isNull(); }));
    }
    // The refused redirect never reached the redirect URI's port.
    EXPECT_EQ(redirectHits_.load(), 0);
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / "profile").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SignInWindowTest, CodeOnAnotherHostIsNoCodeAndAClosedWindowEndsWithout) {
    TeamsSignInWindows windows(folder_ / "profile");
    auto outcome = windows.DisplayTeamsSignInWindow(request("other-host"));
    ASSERT_TRUE(PumpUntil([&] { return landingHits_ > 0; }));
    PumpUntil([] { return false; }, 300ms);
    EXPECT_FALSE(ready(outcome)) << "a code= on another host ended the sign-in";
    ASSERT_TRUE(windows.ocWebViewDialog());
    windows.ocWebViewDialog()->close();  // as the user does
    ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
    EXPECT_EQ(outcome.get(), std::nullopt);
}

TEST_F(SignInWindowTest, AFailedPageLoadOrANewSignInEndsTheOpenOneWithoutACode) {
    TeamsSignInWindows windows(folder_ / "profile");
    auto first = windows.DisplayTeamsSignInWindow(request("stay"));
    auto second = windows.DisplayTeamsSignInWindow(request("stay"));
    ASSERT_TRUE(PumpUntil([&] { return ready(first); }));
    EXPECT_EQ(first.get(), std::nullopt);
    EXPECT_FALSE(ready(second));
    windows.closeSignInWindow();  // a disconnect
    ASSERT_TRUE(PumpUntil([&] { return ready(second); }));
    EXPECT_EQ(second.get(), std::nullopt);

    idp_.stop();  // nothing answers any more
    auto unreachable = windows.DisplayTeamsSignInWindow(request("good"));
    ASSERT_TRUE(PumpUntil([&] { return ready(unreachable); }));
    EXPECT_EQ(unreachable.get(), std::nullopt);
}

// A page that cannot be loaded at all ends the sign-in and says why; one that comes with an HTTP
// error status is shown, in the main view as in a pop-up, until the user closes the window.
TEST_F(SignInWindowTest, OnlyAPageThatCannotBeLoadedEndsTheSignInAndItSaysWhy) {
    TeamsSignInWindows windows(folder_ / "profile");
    const std::string refusedPort = std::to_string(refused_.port());
    const struct {
        const char* name;
        SignInRequest request;
        const char* reason;  // empty: the page is shown
    } cases[] = {
        {"500", request("broken"), ""},
        {"refused", {refused_.base() + "/authorize?state=x", redirectUri_, kState}, "ERR_CONNECTION_REFUSED"},
        {"not TLS",
         {"https://127.0.0.1:" + std::to_string(idp_.port()) + "/authorize", redirectUri_, kState},
         "ERR_SSL_PROTOCOL_ERROR"},
        {"popup refused", request("popup-refused"), "ERR_CONNECTION_REFUSED"},
        {"404", request("missing"), ""},
        {"popup 404", request("popup-missing"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = windows.DisplayTeamsSignInWindow(c.request);
        QPointer<OCWebView> window = windows.ocWebViewDialog();
        ASSERT_TRUE(window);
        if (*c.reason) {
            ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
            EXPECT_EQ(outcome.get(), std::nullopt);
            EXPECT_NE(windows.pageFailure().find(c.reason), std::string::npos) << windows.pageFailure();
            EXPECT_TRUE(PumpUntil([&] { return window.isNull(); }));
            continue;
        }
        const bool popup = std::string(c.name).rfind("popup", 0) == 0;
        QWebEngineView* view = window->webViewObject();
        if (popup) {
            ASSERT_TRUE(PumpUntil([&] { return window && window->popupCount() == 1; }));
            view = window->popupWebViewObject();
        }
        // One question at a time; an answer may come after this case, so it lands in a value that
        // outlives it.
        struct Asked {
            QString text;
            bool pending = false;
        };
        auto asked = std::make_shared<Asked>();
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (!window) return true;
                if (!asked->pending) {
                    asked->pending = true;
                    view->page()->toPlainText([asked](const QString& t) {
                        asked->text = t;
                        asked->pending = false;
                    });
                }
                return asked->text.contains(QStringLiteral("page"));
            },
            kPatience));
        EXPECT_TRUE(PumpUntil([&] { return !window || view->isVisible(); }, kPatience))
            << "the error page is not shown";
        PumpUntil([] { return false; }, 300ms);
        ASSERT_TRUE(window) << "an error page closed the window";
        EXPECT_FALSE(ready(outcome));
        window->close();  // as the user does
        ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
        EXPECT_EQ(outcome.get(), std::nullopt);
        EXPECT_EQ(windows.pageFailure(), "") << "the user's own close is no failure";
    }
}

// The window opens with the application's icon, in the middle of the free area of the screen it
// opens on and within it, and paints a background of its own while its page loads: the web view
// comes into sight once the page has loaded, for until it paints, the area it covers is painted
// by nothing.
TEST_F(SignInWindowTest, OpensWithTheIconWithinTheScreenAndPaintedWhileThePageLoads) {
    QTcpServer silent;  // takes the page's connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TeamsSignInWindows windows(folder_ / "profile");
    auto loading = windows.DisplayTeamsSignInWindow(
        {"http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/authorize", redirectUri_, kState});
    QPointer<OCWebView> window = windows.ocWebViewDialog();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->windowIcon().pixmap(48, 48).isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry())) << "runs off the screen";
    EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 1) << "not in the middle";

    ASSERT_TRUE(PumpUntil([&] { return silent.hasPendingConnections(); }, kPatience));
    EXPECT_FALSE(window->webViewObject()->isVisible())
        << "the view covers the window before its page painted";
    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_EQ(window->palette().color(QPalette::Window).alpha(), 255);
    EXPECT_EQ(window->palette().color(QPalette::Window), window->webViewObject()->page()->backgroundColor());

    auto loaded = windows.DisplayTeamsSignInWindow(request("stay"));
    window = windows.ocWebViewDialog();
    ASSERT_TRUE(window);
    EXPECT_TRUE(PumpUntil([&] { return window->webViewObject()->isVisible(); }, kPatience));
    window->close();
    ASSERT_TRUE(PumpUntil([&] { return ready(loaded); }));
}

// The window keeps its size where the screen's free area has room for it and its frame, and
// shrinks where it has not; it is always whole within that area, in the middle of it.
TEST(SignInWindowPlacement, FitsTheFreeAreaOfAnyScreen) {
    const struct {
        QRect available;
        QSize size;
    } cases[] = {
        {{0, 0, 1920, 1040}, {520, 680}},   {{0, 27, 1366, 741}, {520, 680}},  // a laptop under a top bar
        {{0, 0, 1024, 552}, {520, 504}},                                       // a small screen above a panel
        {{1920, 0, 1280, 600}, {520, 552}},                                    // a second screen to the right
        {{0, 0, 300, 200}, {284, 152}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available.width());
        const QRect window = OCWebView::placement(c.available);
        EXPECT_EQ(window.size(), c.size);
        const QRect room = c.available.marginsRemoved(OCWebView::kFrameAllowance);
        EXPECT_TRUE(room.contains(window));
        EXPECT_LE((window.center() - room.center()).manhattanLength(), 1);
    }
}

TEST_F(SignInWindowTest, WindowOpenMakesAPopupThatCoversTheMainView) {
    TeamsSignInWindows windows(folder_ / "profile");
    auto outcome = windows.DisplayTeamsSignInWindow(request("popup"));
    OCWebView* window = windows.ocWebViewDialog();
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window->popupCount() == 1; }));
    QWebEngineView* popup = window->popupWebViewObject();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(PumpUntil([&] { return popup->url().path() == QStringLiteral("/child"); }));
    EXPECT_EQ(popup->geometry(), window->webViewObject()->geometry());
    EXPECT_TRUE(popup->isVisible());
    // Later in the parent's stacking order than the main view: drawn above it.
    const auto children = window->children();
    EXPECT_GT(children.indexOf(popup), children.indexOf(window->webViewObject()));
    window->close();
    ASSERT_TRUE(PumpUntil([&] { return ready(outcome); }));
    EXPECT_EQ(outcome.get(), std::nullopt);
}

}  // namespace

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <thread>

#include "QtTestApplication.h"
#include "app/AlertPopup.h"
#include "app/QtMainLoop.h"

namespace {

// Watches for the alert from inside its modal loop, notes what it shows and presses OK once the
// check says so.
class AlertCloser {
public:
    explicit AlertCloser(std::function<bool()> mayClose) : mayClose_(std::move(mayClose)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    QString text, informative, windowTitle;
    QStringList buttons;
    bool sawBox = false;
    bool callerWasWaiting = false;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!sawBox) {
            sawBox = true;
            text = box->text();
            informative = box->informativeText();
            windowTitle = box->windowTitle();
            for (auto* b : box->buttons()) buttons << b->text();
        }
        if (!mayClose_()) return;
        callerWasWaiting = true;
        box->buttons().constFirst()->click();
    }

    std::function<bool()> mayClose_;
    QTimer timer_;
};

TEST(AlertPopupTest, WorkerWaitsUntilOkIsPressedOnTheMainThread) {
    QtMainLoop loop;
    AlertPopup popup(loop);
    std::atomic<bool> returned{false};
    std::atomic<int> response{0};
    // The box stays up for a few polls, so a caller that did not wait would be seen returning.
    int polls = 0;
    AlertCloser closer([&] { return ++polls > 5 && !returned.load(); });
    std::thread worker([&] {
        response = popup.display("Signalcast", "No light was found.");
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(closer.callerWasWaiting);
    EXPECT_EQ(response.load(), Alerts::kResponseOk);
    EXPECT_EQ(popup.nResult(), Alerts::kResponseOk);
    EXPECT_EQ(closer.text, "Signalcast");
    EXPECT_EQ(closer.informative, "No light was found.");
    EXPECT_EQ(closer.windowTitle, "Signalcast");
    EXPECT_EQ(closer.buttons, QStringList{"OK"});
}

// Only Yes answers yes; No and closing the box answer no.
TEST(AlertPopupTest, AQuestionIsAnsweredYesOnlyByYes) {
    QtMainLoop loop;
    AlertPopup popup(loop);
    const std::pair<QString, bool> cases[] = {{"Yes", true}, {"No", false}, {"", false}};
    for (const auto& [press, yes] : cases) {
        QStringList buttons;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&, press = press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (auto* b : box->buttons()) buttons << b->text();
            if (press.isEmpty()) {
                box->close();
                return;
            }
            for (auto* b : box->buttons())
                if (b->text() == press) b->click();
        });
        timer.start();
        EXPECT_EQ(popup.ask("Signalcast", "Send your Skype for Business password to evil.test?"), yes)
            << press.toStdString();
        EXPECT_EQ(buttons.mid(0, 2), (QStringList{"Yes", "No"}));
    }
}

TEST(AlertPopupTest, MainThreadCallRunsTheBoxAtOnce) {
    QtMainLoop loop;
    AlertPopup popup(loop);
    AlertCloser closer([] { return true; });
    EXPECT_EQ(popup.display("Signalcast", "x"), Alerts::kResponseOk);
    // The box ran inside the call, not later from the event loop.
    EXPECT_TRUE(closer.sawBox);
    EXPECT_EQ(closer.informative, "x");
}

}  // namespace

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "QtTestApplication.h"
#include "app/AlertPopup.h"
#include "app/QtMainLoop.h"
#include "core/ConfigurationSettings.h"
#include "support/TempFolder.h"
#include "ui/UpdateOptions.h"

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
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Lines the message takes in the box as shown.
    int messageLines = 0;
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
            parent = box->parentWidget();
            icon = box->icon();
            for (auto* b : box->buttons()) buttons << b->text();
            for (auto* label : box->findChildren<QLabel*>()) {
                if (label->text() != box->text()) continue;
                messageLines = label->height() / label->fontMetrics().lineSpacing();
            }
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
    EXPECT_EQ(closer.text, "No light was found.");
    EXPECT_EQ(closer.windowTitle, "Signalcast");
    EXPECT_EQ(closer.buttons, QStringList{"OK"});
}

// Every alert looks like one: the name in the title bar only, the message as the text, an icon
// that says what kind of news it is, and a box wide enough for a sentence to read as one.
TEST(AlertPopupTest, TheKindDecidesTheIconAndTheMessageIsTheText) {
    QtMainLoop loop;
    AlertPopup popup(loop);
    const struct {
        Alerts::Kind kind;
        const char* message;
        QMessageBox::Icon icon;
    } cases[] = {
        {Alerts::Kind::Error, "No Signalcast light is attached. Attach a light and try again.",
         QMessageBox::Warning},
        {Alerts::Kind::Error,
         "The custom color must be three numbers from 0 to 255 separated by commas, for example 0,255,0.",
         QMessageBox::Warning},
        {Alerts::Kind::Notice, "You are using the latest version of Signalcast.", QMessageBox::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        AlertCloser closer([] { return true; });
        EXPECT_EQ(popup.display("Signalcast", c.message, c.kind), Alerts::kResponseOk);
        ASSERT_TRUE(closer.sawBox);
        EXPECT_EQ(closer.icon, c.icon);
        EXPECT_EQ(closer.windowTitle, "Signalcast");
        EXPECT_EQ(closer.text, c.message);
        EXPECT_TRUE(closer.informative.isEmpty());
        EXPECT_GE(closer.messageLines, 1);
        EXPECT_LE(closer.messageLines, 2);
    }
    // Without a kind an alert reports a failure: nearly every alert of the program does.
    AlertCloser closer([] { return true; });
    (void)popup.display("Signalcast", "x");
    EXPECT_EQ(closer.icon, QMessageBox::Warning);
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
    EXPECT_EQ(closer.text, "x");
}

// The update options stay on top of the other windows: their alert must open in front of them,
// as their own, or it hides behind a window that then ignores input.
TEST(AlertPopupTest, TheAlertBelongsToTheWindowInUse) {
    QtMainLoop loop;
    AlertPopup popup(loop);
    TempFolder folder;
    ConfigurationSettings settings(folder / "settings.json");
    UpdateOptions options({settings, popup, [](std::string_view key) { return std::string(key); }}, "1", "2");
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    options.frequencyTextBox()->setText(QStringLiteral("11"));
    {
        AlertCloser closer([] { return true; });
        QTest::mouseClick(options.okButton(), Qt::LeftButton);
        ASSERT_TRUE(closer.sawBox);
        EXPECT_EQ(closer.text, "updateOptions-invalid-number");
        EXPECT_EQ(closer.parent, &options);
        EXPECT_TRUE(options.isVisible());
    }

    // With no window in use (the alert of a connection while the user is elsewhere) it stands alone.
    options.close();
    QApplication::setActiveWindow(nullptr);
    AlertCloser alone([] { return true; });
    EXPECT_EQ(popup.display("Signalcast", "x"), Alerts::kResponseOk);
    ASSERT_TRUE(alone.sawBox);
    EXPECT_EQ(alone.parent, nullptr);
}

}  // namespace

// The update dialog and the update options window, offscreen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <QValidator>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QtTestApplication.h"
#include "core/ConfigurationSettings.h"
#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "support/Patience.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"
#include "ui/ReleaseNotesView.h"
#include "ui/UpdateDialog.h"
#include "ui/UpdateOptions.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Gives a version template with %1 and %2 for the update-available key and the key itself for any
// other. The tests therefore match other texts by their keys.
std::string Text(std::string_view key) {
    if (key == "upgradeOC-available-ask-user") return "Version %1 is ready; you have %2.";
    return std::string(key);
}

class UpdateOptionsWidget : public ::testing::Test {
protected:
    // Each call builds a new options window over the fixture's settings and alerts, with the flag
    // and days it opens with, and shows it.
    std::unique_ptr<UpdateOptions> open(std::optional<std::string> flag, std::optional<std::string> days) {
        auto window =
            std::make_unique<UpdateOptions>(UpdateOptions::World{settings, alerts, Text}, flag, days);
        window->show();
        return window;
    }
    // nullopt means OK never stored a flag in this test's settings file. Days read the same way.
    std::optional<std::string> storedFlag() const {
        return settings.ReadSettings_ConfigureOptionsEnableAutoUpdates();
    }
    std::optional<std::string> storedDays() const {
        return settings.ReadSettings_ConfigureOptionsFrequency();
    }

    TempFolder folder;
    ConfigurationSettings settings{folder / "settings.json"};
    RecordingAlerts alerts;
};

// Only the exact text "1" ticks the box, so "01" and "yes" do not. The days show exactly as given:
// "07" keeps its zero.
TEST_F(UpdateOptionsWidget, TheBoxIsTickedOnlyForOneAndTheDaysShowAsStored) {
    const struct {
        std::optional<std::string> flag;
        bool ticked;
    } cases[] = {{"1", true}, {"0", false}, {std::nullopt, false}, {"yes", false}, {"01", false}};
    for (const auto& c : cases) {
        auto window = open(c.flag, "07");
        EXPECT_EQ(window->enableUpdateCheckBox()->isChecked(), c.ticked) << c.flag.value_or("(none)");
        EXPECT_EQ(window->frequencyTextBox()->text(), "07");
    }
    // Without stored days, the field starts empty.
    EXPECT_EQ(open("1", std::nullopt)->frequencyTextBox()->text(), "");
}

TEST_F(UpdateOptionsWidget, StoresAWholeNumberOfDaysFromOneToTenAsTyped) {
    // Days are stored as typed, so "05" stays "05". Before each OK, the flag is stored as "1", so
    // the "0" read afterwards comes from the unticked box.
    for (const char* typed : {"1", "10", "05"}) {
        settings.StoreSettings_ConfigureOptionsEnableAutoUpdates("1");
        auto window = open("1", "3");
        window->frequencyTextBox()->setText(typed);
        window->enableUpdateCheckBox()->setChecked(false);
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        EXPECT_EQ(storedDays(), typed);
        EXPECT_EQ(storedFlag(), "0");
        EXPECT_FALSE(window->isVisible());
    }
    // Untouched days "3" are stored along with the newly ticked flag.
    auto window = open("0", "3");
    window->enableUpdateCheckBox()->setChecked(true);
    QTest::mouseClick(window->okButton(), Qt::LeftButton);
    EXPECT_EQ(storedFlag(), "1");
    EXPECT_EQ(storedDays(), "3");
    EXPECT_THAT(alerts.messages(), IsEmpty());
}

TEST_F(UpdateOptionsWidget, RefusesOtherTextsWithAnAlertAndStoresNothing) {
    // Zero and 11 lie outside one to ten. The others are empty, carry a space or a sign, hold a
    // fraction, or use a digit of another script.
    for (const char* typed : {"0", "11", "", "5 ", "-3", "1.5", "٣"}) {
        SCOPED_TRACE(typed);
        alerts.clear();
        auto window = open("1", "2");
        window->enableUpdateCheckBox()->setChecked(false);
        window->frequencyTextBox()->setText(QString::fromUtf8(typed));
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        // Exactly one alert, and neither the flag nor the days stored. The window stays open for a
        // correction.
        ASSERT_EQ(alerts.shown().size(), 1u);
        EXPECT_EQ(alerts.shown()[0].title, "Signalcast");
        EXPECT_EQ(alerts.shown()[0].message, "updateOptions-invalid-number");
        EXPECT_EQ(storedFlag(), std::nullopt);
        EXPECT_EQ(storedDays(), std::nullopt);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(UpdateOptionsWidget, TheDaysFieldTakesDigitsOnly) {
    auto window = open("1", "");
    // Typed through the field, everything except the digits is dropped, leaving "10".
    QTest::keyClicks(window->frequencyTextBox(), QStringLiteral("1 a-.+0"));
    EXPECT_EQ(window->frequencyTextBox()->text(), "10");
    // Digits of other scripts are no number of days either.
    QString arabicThree = QString::fromUtf8("٣");
    int at = 0;
    EXPECT_EQ(window->frequencyTextBox()->validator()->validate(arabicThree, at), QValidator::Invalid);
    QTest::mouseClick(window->okButton(), Qt::LeftButton);
    EXPECT_EQ(storedDays(), "10");
}

TEST_F(UpdateOptionsWidget, CancelAndTheCloseButtonStoreNothing) {
    auto window = open("1", "2");
    window->enableUpdateCheckBox()->setChecked(false);
    window->frequencyTextBox()->setText("4");
    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // The reassignment destroys the first window. The second one is closed by its close button,
    // and still nothing is stored.
    window = open("1", "2");
    window->frequencyTextBox()->setText("4");
    window->close();
    EXPECT_EQ(storedFlag(), std::nullopt);
    EXPECT_EQ(storedDays(), std::nullopt);
}

class UpdateDialogWidget : public ::testing::Test {
protected:
    // The dialog gets the offered and current versions, the notes and the package path. It also
    // gets a quit callback that counts quits, and a check that records its path and thread and
    // answers with refusal.
    std::unique_ptr<UpdateDialog> open(const QString& notes = QStringLiteral("<p>Notes</p>")) {
        auto dialog = std::make_unique<UpdateDialog>(
            UpdateDialog::Offer{QStringLiteral("4.1.10"), QStringLiteral("4.1.9"), notes, package}, Text,
            loop, [this] { ++quits; },
            [this](const std::filesystem::path& p, std::stop_token stop) {
                std::unique_lock lock(mutex);
                checked.push_back(p);
                checkThread = std::this_thread::get_id();
                // Held on the window's own thread, it would freeze the test with the window.
                const bool hold = holdCheck && checkThread != windowThread;
                // While held off the window's thread, the check waits until releaseCheck or a stop
                // request. A stop before the release makes wait return false and counts the check
                // as stopped.
                if (hold && !released.wait(lock, stop, [this] { return checkReleased; })) ++checksStopped;
                return refusal;
            });
        dialog->show();
        return dialog;
    }
    // Clicks Install and waits (bounded) for its check's answer.
    void install(UpdateDialog& dialog) {
        const std::size_t before = checksAnswered();
        QTest::mouseClick(dialog.installButton(), Qt::LeftButton);
        // Waits at most kPatience for Install to come back enabled, which shows the answer
        // arrived. Exactly one more check must have run.
        ASSERT_TRUE(loop.runUntil([&] { return dialog.installButton()->isEnabled(); }, kPatience));
        EXPECT_EQ(checksAnswered(), before + 1);
    }
    std::size_t checksAnswered() {
        std::lock_guard lock(mutex);
        return checked.size();
    }
    void releaseCheck() {
        std::lock_guard lock(mutex);
        checkReleased = true;
        released.notify_all();
    }

    TempFolder folder;
    std::filesystem::path package = folder / "signalcast_4.1.10.deb";
    VirtualClock clock;
    ManualMainLoop loop{clock};
    int quits = 0;
    std::optional<std::string> refusal;  // what the package check answers
    // The check, on its own thread.
    std::mutex mutex;
    std::condition_variable_any released;
    bool holdCheck = false;  // it waits for releaseCheck() or a stop
    bool checkReleased = false;
    int checksStopped = 0;
    std::vector<std::filesystem::path> checked;
    std::thread::id checkThread;
    // Taken when the fixture is built, on the thread that also creates and drives the windows.
    const std::thread::id windowThread = std::this_thread::get_id();
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    // Makes opener the UrlOpener the dialog hands packages to while the fixture lives, so
    // opener->files() lists what was opened.
    ScopedProcessWide<UrlOpener> openerScope{opener};
};

TEST_F(UpdateDialogWidget, ShowsBothVersionsAndReleaseNotesWhoseScriptsAndResourcesDoNotLoad) {
    const std::filesystem::path picture = folder / "picture.png";
    // The picture file exists and holds text, so any load of it would show up as bytes.
    std::ofstream(picture) << "not fetched";
    const QString pictureUrl = QUrl::fromLocalFile(QString::fromStdString(picture.string())).toString();
    auto dialog =
        open(QStringLiteral("<html><head><title>Release notes</title></head><body><p>Faster lights</p>"
                            "<script>document.title = 'changed'; window.open('about:blank');</script>"
                            "<img src=\"%1\"></body></html>")
                 .arg(pictureUrl));
    // The template from Text is filled with the offered version first and the installed one
    // second.
    EXPECT_EQ(dialog->updateTextLabel()->text(), "Version 4.1.10 is ready; you have 4.1.9.");
    ReleaseNotesView* view = dialog->releaseNotesView();
    EXPECT_EQ(view->documentTitle().toStdString(), "Release notes");
    // The script is neither run nor shown, and the picture was not read from its file.
    const std::string text = view->toPlainText().toStdString();
    EXPECT_NE(text.find("Faster lights"), std::string::npos) << text;
    EXPECT_EQ(text.find("document.title"), std::string::npos) << text;
    // The document holds no bytes for the picture's address.
    EXPECT_EQ(view->document()->resource(QTextDocument::ImageResource, QUrl(pictureUrl)).toByteArray(),
              QByteArray());
}

TEST_F(UpdateDialogWidget, InstallOpensTheDownloadedPackageAndQuits) {
    std::ofstream(package) << "package";
    auto dialog = open();
    install(*dialog);
    // The check ran once on the package. The same path was then opened, the program quit once, and
    // the dialog was hidden.
    EXPECT_THAT(checked, ElementsAre(package));
    EXPECT_THAT(opener->files(), ElementsAre(package));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(dialog->isVisible());
}

// The check (gpgv, up to a minute) runs beside the window: Install waits for it, the window says it
// is checking, and a window that goes ends the check.
TEST_F(UpdateDialogWidget, TheCheckRunsBesideTheWindowWhichSaysItIsChecking) {
    std::ofstream(package) << "package";
    holdCheck = true;
    auto dialog = open();
    EXPECT_FALSE(dialog->checkingLabel()->isVisible());
    QTest::mouseClick(dialog->installButton(), Qt::LeftButton);
    // Back from the click while the check still waits.
    EXPECT_FALSE(dialog->installButton()->isEnabled());
    EXPECT_TRUE(dialog->checkingLabel()->isVisible());
    EXPECT_EQ(dialog->checkingLabel()->text().toStdString(), "upgradeOC-checking-package");
    EXPECT_TRUE(dialog->remindMeLaterButton()->isEnabled());
    EXPECT_THAT(opener->files(), IsEmpty());
    releaseCheck();
    ASSERT_TRUE(loop.runUntil([&] { return quits == 1; }, kPatience));
    // The check's thread is not the test's thread: it ran beside the window.
    EXPECT_NE(checkThread, std::this_thread::get_id());
    EXPECT_THAT(opener->files(), ElementsAre(package));

    // Closed meanwhile, it hands nothing over; gone, it ends the check.
    checkReleased = false;
    // Remind Me Later closes this dialog while its check is held. After the release the check
    // answers, Install comes back enabled, and nothing new is opened.
    dialog = open();
    QTest::mouseClick(dialog->installButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->remindMeLaterButton(), Qt::LeftButton);
    releaseCheck();
    ASSERT_TRUE(loop.runUntil([&] { return dialog->installButton()->isEnabled(); }, kPatience));
    checkReleased = false;
    dialog = open();
    QTest::mouseClick(dialog->installButton(), Qt::LeftButton);
    // The third check is held when the dialog is destroyed. That stops it, so checksStopped
    // becomes 1.
    ASSERT_TRUE(loop.runUntil([&] { return checksAnswered() == 3; }, kPatience));
    dialog.reset();
    EXPECT_EQ(checksStopped, 1);
    // Anything the stopped check posted runs here. Still only the first package was opened, and
    // quits stayed at 1.
    loop.runPending();
    EXPECT_THAT(opener->files(), ElementsAre(package));
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateDialogWidget, ARefusedPackageIsNotHandedOverAndTheDialogSaysWhy) {
    std::ofstream(package) << "package";
    refusal = "the signature does not match the package";
    auto dialog = open();
    EXPECT_FALSE(dialog->refusalLabel()->isVisible());
    install(*dialog);
    EXPECT_THAT(checked, ElementsAre(package));
    EXPECT_THAT(opener->files(), IsEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->refusalLabel()->isVisible());
    // The dialog wraps the check's reason as "The update cannot be installed: " plus the reason
    // plus a full stop.
    EXPECT_EQ(dialog->refusalLabel()->text().toStdString(),
              "The update cannot be installed: the signature does not match the package.");

    // Without anything to check it, nothing is handed over either.
    UpdateDialog unchecked(
        UpdateDialog::Offer{QStringLiteral("4.1.10"), QStringLiteral("4.1.9"), QString(), package}, Text,
        loop, [this] { ++quits; }, {});
    // An empty check function makes the install refuse. The label says that nothing verifies the
    // package.
    unchecked.InstallUpdate();
    EXPECT_THAT(opener->files(), IsEmpty());
    EXPECT_THAT(unchecked.refusalLabel()->text().toStdString(), HasSubstr("nothing verifies"));
}

TEST_F(UpdateDialogWidget, ARefusingDesktopOrAMissingPackageLeavesTheDialogOpen) {
    auto dialog = open();
    // Before the package file exists, a click on Install opens nothing.
    QTest::mouseClick(dialog->installButton(), Qt::LeftButton);
    EXPECT_THAT(opener->files(), IsEmpty());

    std::ofstream(package) << "package";
    // The opener now reports failure. The package is still handed to it, but the program does not
    // quit and the dialog stays.
    opener->setResult(false);
    install(*dialog);
    EXPECT_THAT(opener->files(), ElementsAre(package));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(dialog->isVisible());

    // Remind Me Later hides the dialog without quitting.
    QTest::mouseClick(dialog->remindMeLaterButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(quits, 0);
}

}  // namespace

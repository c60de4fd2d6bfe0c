/*
 * Drives the devices window and the nameplate window offscreen over their real logic,
 * Manage_Devices and ConfigureNameplateWindow, with simulated lights plugged in by the fixture.
 * FakeWindowServices records which windows were opened or closed and the reapplied calls.
 * Diagnostics run away from the window and report back through the fixture's loop, so pumpUntil
 * runs that loop's pending work while polling. The nameplate test finally draws the same text
 * straight to the light and compares the two framebuffers.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTest>
#include <mutex>
#include <set>

#include "QtTestApplication.h"
#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "devices/ConfigureNameplateWindow.h"
#include "devices/DeviceWindowsFixture.h"
#include "devices/Manage_Devices.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"
#include "ui/DevicesWindow.h"
#include "ui/NameplateWindow.h"

namespace {

class DeviceWindowsWidget : public DevicesFixture {
protected:
    // Pumps Qt and the diagnostics' main loop until pred holds.
    bool pumpUntil(const std::function<bool()>& pred) {
        // On every poll, the loop's pending work runs before pred is tested, so results posted by
        // the diagnostics reach the window.
        return PumpUntil([&] {
            loop->runPending();
            return pred();
        });
    }
    FakeWindowServices services{mainUi, lights};
};

TEST_F(DeviceWindowsWidget, DevicesWindowListsRunsAndCloses) {
    // Two lights give two list entries. The first one selected shows the nameplate product and the
    // configure button.
    plugLights({17, 1});
    Manage_Devices logic(services, loop.get(), *lightClock);
    logic.InitializeVariables();
    logic.UpdateDeviceList();
    DevicesWindow window(logic);
    window.show();

    EXPECT_EQ(window.comboboxDeviceList()->count(), 2);
    EXPECT_EQ(window.textFieldProductId()->text(), "Product ID: KLNAMEPLT40");
    EXPECT_TRUE(window.buttonConfigureNameplate()->isVisible());
    QTest::mouseClick(window.buttonConfigureNameplate(), Qt::LeftButton);
    EXPECT_EQ(services.nameplateWindowOpened, 1);

    // The user picks the second light from the keyboard.
    window.comboboxDeviceList()->setFocus();
    // Down in the focused combo box moves the selection to index 1. The logic follows it, and the
    // nameplate button hides for that light.
    QTest::keyClick(window.comboboxDeviceList(), Qt::Key_Down);
    EXPECT_EQ(logic.nDeviceIndexSelectedForDiagnostics(), 1);
    EXPECT_EQ(window.textFieldProductId()->text(), "Product ID: KELSAUSB17");
    EXPECT_FALSE(window.buttonConfigureNameplate()->isVisible());

    // A run disables both Run and the device list until it is over.
    QTest::mouseClick(window.buttonRunDiagnostics(), Qt::LeftButton);
    EXPECT_FALSE(window.buttonRunDiagnostics()->isEnabled());
    EXPECT_FALSE(window.comboboxDeviceList()->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return window.buttonRunDiagnostics()->isEnabled(); }));
    // Reading lightClock after the run shows it advanced by exactly 15 seconds.
    EXPECT_EQ(lightClock->now(), std::chrono::seconds(15));
    EXPECT_EQ(show(1).colourCode, 0xFF);  // the legacy light, reset at the end
    EXPECT_EQ(window.labelDiagMessage()->text(), "");
    EXPECT_TRUE(window.comboboxDeviceList()->isEnabled());
    // The run is expected to make exactly seven reapplied calls through the services.
    EXPECT_EQ(services.reappliedCalls().size(), 7u);

    QTest::mouseClick(window.buttonOk(), Qt::LeftButton);
    EXPECT_EQ(services.devicesWindowClosed, 1);
}

// Notes every width a widget is given.
class WidthRecorder : public QObject {
public:
    std::set<int> widths;

protected:
    // Returns false so the resize still reaches the window. The filter only notes the width.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) widths.insert(static_cast<QResizeEvent*>(event)->size().width());
        return false;
    }
};

// The window is wide enough for its title and the title bar's buttons, and the diagnostics' messages
// wrap inside it instead of widening it step by step.
TEST_F(DeviceWindowsWidget, DevicesWindowKeepsItsWidthWhileDiagnosticsRun) {
    plugLights({4});  // a light with a speaker: its diagnostics say the most
    const Localizer texts(Localizer::defaultTable());
    std::mutex mutex;
    QStringList messages;  // as the diagnostics ask for them, on their own thread
    // The lookup is called from the diagnostics' thread, so messages is only touched under mutex.
    Manage_Devices logic(services, loop.get(), *lightClock, [&](std::string_view key) {
        const std::string text = texts.localizedString(key);
        std::lock_guard lock(mutex);
        messages << QString::fromStdString(text);
        return text;
    });
    logic.InitializeVariables();
    logic.UpdateDeviceList();
    DevicesWindow window(logic);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The width is taken once the window is exposed. It must fit the title in the title-bar font
    // plus four title-bar heights, used as the width of the title bar's buttons.
    const int width = window.width();
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int titleBarButton = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(width, title.horizontalAdvance(window.windowTitle()) + 4 * titleBarButton);

    // Installed only after the first width is read. An empty set, or a set holding only that
    // width, means the run never widened the window.
    WidthRecorder recorder;
    window.installEventFilter(&recorder);
    QTest::mouseClick(window.buttonRunDiagnostics(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return window.buttonRunDiagnostics()->isEnabled(); }));
    QApplication::processEvents();
    EXPECT_THAT(recorder.widths, ::testing::AnyOf(::testing::IsEmpty(), ::testing::ElementsAre(width)));

    // Each message the run showed takes two lines at most, in the same window.
    const std::lock_guard lock(mutex);
    // The speaker light's run asks for at least eight texts.
    EXPECT_GE(messages.size(), 8);
    for (const QString& text : messages) {
        // Each message is replayed into the label after the run. Its height at the label's current
        // width must stay within two line spacings.
        window.labelDiagMessage()->setText(text);
        QApplication::processEvents();
        QLabel* label = window.labelDiagMessage();
        EXPECT_LE(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing())
            << text.toStdString();
    }
    // Checked again after the replay, so setting the longest texts did not resize the window
    // either.
    EXPECT_THAT(recorder.widths, ::testing::AnyOf(::testing::IsEmpty(), ::testing::ElementsAre(width)));
}

TEST_F(DeviceWindowsWidget, NameplateWindowSendsTheTypedTextOnOk) {
    plugLights({17});
    TempFolder folder;
    // Settings live in a fresh temporary file and start from their defaults.
    ConfigurationSettings settings(folder / "settings.json");
    settings.Settings_WriteDefaultValues();
    RecordingSystemLog systemLog;
    ConfigureNameplateWindow logic(services, settings, systemLog);
    logic.Initialize();
    NameplateWindow window(logic);
    window.show();
    EXPECT_EQ(window.comboboxNameplateTextFontType()->currentText(), "Calibri");
    EXPECT_FALSE(window.buttonCheckBoxNameplateDisplayTextEnabled()->isChecked());

    // Ticks the display-text box. The test expects "Yes" to be stored for it after OK.
    QTest::mouseClick(window.buttonCheckBoxNameplateDisplayTextEnabled(), Qt::LeftButton);
    // On the button's indicator: a radio button takes clicks on its indicator and text only.
    QTest::mouseClick(window.manualRadioButton(), Qt::LeftButton, {},
                      QPoint(6, window.manualRadioButton()->height() / 2));
    EXPECT_TRUE(window.manualRadioButton()->isChecked());
    EXPECT_FALSE(window.syncNameRadioButton()->isChecked());
    QTest::keyClicks(window.textFieldNameplateDisplayText(), "Ada");
    window.comboboxNameplateTextFontSize()->setFocus();
    QTest::keyClick(window.comboboxNameplateTextFontSize(), Qt::Key_Down);  // 20Pt
    QTest::mouseClick(window.buttonOk(), Qt::LeftButton);
    // Waits for the send started by OK to finish before the settings and the light are read.
    logic.WaitForNameplateSender();

    EXPECT_EQ(services.nameplateWindowClosed, 1);
    EXPECT_EQ(settings.ReadSettings_NameplateText(), "Ada");
    EXPECT_EQ(settings.ReadSettings_NameplateMode(), "2");
    EXPECT_EQ(settings.ReadSettings_NameplateTextFontSize(), "20Pt");
    EXPECT_EQ(settings.ReadSettings_NameplateDisplayTextEnabled(), "Yes");
    // The light's image after the window's send is kept. Then the same text and font are drawn
    // directly, after the simulator's reports are cleared, and both images must match.
    const auto shown = show().framebuffer.render();
    sim->clearReports();
    ASSERT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(
                  0, "Ada", GetFontTypeFromFontDetails("Calibri", "20Pt")),
              kLightSuccess);
    EXPECT_EQ(shown, show().framebuffer.render());
}

}  // namespace

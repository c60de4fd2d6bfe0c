/*
 * Drives the connection settings page offscreen over the fixture's connections, clicking and
 * typing as a user would, and checks what the widget shows, what the page logic holds and what
 * settings store. Each test opens pages through open(), which builds a fresh ConnectionPageLogic
 * and a widget over it; the fixture's destructor drops the widget before that logic. A last test
 * checks every status row's image file in the resource folder, without any widget.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTableWidget>
#include <QTest>
#include <map>
#include <memory>

#include "connections/ConnectionsFixture.h"
#include "connections/page/PageProfile.h"
#include "core/ResourceFolder.h"
#include "support/Patience.h"
#include "support/RecordingAlerts.h"
#include "ui/ColorButton.h"
#include "ui/ConnectionSettingsPage.h"

namespace {

// Two ringtone keys get display names and every other key comes back as itself, which is why the
// tests expect keys such as "color-red" on screen.
std::string PageText(std::string_view key) {
    if (key == "ringtone-noTone") return "No Tone";
    if (key == "ringtone-tone") return "Tone";
    return std::string(key);
}

// A page widget over the connections of the fixture, shown offscreen.
class SettingsPageWidgetTest : public ConnectionsFixture {
protected:
    SettingsPageWidgetTest() : ConnectionsFixture(PageText) {}
    ~SettingsPageWidgetTest() override {
        // The widget was built over *logic, so it must go first.
        widget.reset();
        logic.reset();
    }

    ConnectionSettingsPage& open(ConnectionId id) {
        logic = std::make_unique<ConnectionPageLogic>(
            id,
            ConnectionPageLogic::Services{*set, *manager, mainWindow, pageClock, *loop, alerts, PageText});
        // The logic is brought up to date before the widget is made over it.
        logic->UpdateUi();
        widget = std::make_unique<ConnectionSettingsPage>(*logic);
        widget->resize(900, 600);
        widget->show();
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        return *widget;
    }

    // Opens the combo box's list and clicks the entry, as a user does.
    static void pick(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        // A text missing from the list ends the test here; the waits below bound how long the
        // popup may take to show and to close.
        ASSERT_GE(index, 0) << text.toStdString();
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QModelIndex item = view->model()->index(index, box->modelColumn());
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        // The popup closing shows the click landed on an entry.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, kPatienceMs));
    }

    // Empty when the key was never written.
    std::optional<std::string> stored(Key key) { return settings->read(key); }

    VirtualClock pageClock;
    RecordingAlerts alerts;
    std::unique_ptr<ConnectionPageLogic> logic;
    std::unique_ptr<ConnectionSettingsPage> widget;
};

TEST_F(SettingsPageWidgetTest, TablePageAssignsALightAndEditsTheStatusOnShow) {
    plugLights({{4, "NOAPP"}});
    set->teams().GetConfigurationSettings();
    // The Available row starts silent: no tone, zero volume, ring mode off, which the ringtone
    // pick later relies on.
    for (auto [column, text] : {std::pair{kColumnSound, "No Tone"},
                                {kColumnVolume, "0 %"},
                                {kColumnRingMode, "ringmode-value-off"}})
        ASSERT_TRUE(set->teams().block().setCell(GridStatus::Available, 0, column, text));
    set->teams().SetCurrentStatus("Online");
    ConnectionSettingsPage& page = open(ConnectionId::Teams);
    EXPECT_EQ(page.statusTable()->rowCount(), 5);
    // Every status row shows its image.
    for (int r = 0; r < 5; ++r) {
        // An icon can be non-null and still draw nothing when its file did not load, hence the
        // pixmap check too.
        const QIcon icon = page.statusTable()->item(r, 0)->icon();
        EXPECT_FALSE(icon.isNull()) << r;
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << r;
    }
    EXPECT_EQ(page.connectButton()->text(), "Connect");
    // The editors stay disabled until a row is chosen.
    EXPECT_FALSE(page.editor(PageEditor::Light)->isEnabled());

    // Clicked near the left edge, where the check box's indicator sits.
    QTest::mouseClick(page.activeBox(), Qt::LeftButton, {}, QPoint(5, page.activeBox()->height() / 2));
    EXPECT_TRUE(manager->IsTeamsEnabled());
    QTest::mouseClick(page.connectButton(), Qt::LeftButton);
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "TEAMS");
    EXPECT_EQ(page.connectButton()->text(), "Disconnect");
    EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::Away, GridAttribute::Enabled, 0)),
              "Yes");

    // Row 1 (Available) is the status on show.
    QTableWidget* table = page.statusTable();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(1, 0)).center());
    // The click selects row 1 in the logic and loads its help title.
    EXPECT_EQ(logic->state().selectedRow, 1);
    EXPECT_EQ(page.helpTitle()->text(), "teams-available-alert");
    ASSERT_TRUE(page.editor(PageEditor::Light)->isEnabled());

    pick(page.editor(PageEditor::Light), "color-red");
    pick(page.editor(PageEditor::Brightness), "brightness-value-dim");
    EXPECT_EQ(show(0).red, 255);
    EXPECT_TRUE(show(0).dimmed);
    EXPECT_EQ(stored(Key::gridKey(GridConnection::Teams, GridStatus::Available, GridAttribute::Light, 0)),
              "color-red");
    EXPECT_EQ(page.helpText()->text(), "teams-set-brightness-available");

    // A tone on a silent row brings the volume and ring mode up with it.
    pick(page.editor(PageEditor::Ringtone), "Invader");
    // Picking a tone lifts volume from 0 % to 50 % and ring mode from off to play once.
    EXPECT_EQ(page.editor(PageEditor::Volume)->currentText(), "50 %");
    EXPECT_EQ(page.editor(PageEditor::Ringmode)->currentText(), "ringmode-value-playOnce");

    // A stored value outside the list is still shown, without joining the list.
    ASSERT_TRUE(set->teams().block().setCell(GridStatus::Away, 0, kColumnLight, "Teal"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(2, 0)).center());
    // No entry is selected; the stored value appears only as placeholder text.
    EXPECT_EQ(page.editor(PageEditor::Light)->currentIndex(), -1);
    EXPECT_EQ(page.editor(PageEditor::Light)->placeholderText(), "Teal");
    EXPECT_EQ(page.editor(PageEditor::Light)->findText("Teal"), -1);

    // A second click on the same button disconnects and clears the first slot.
    QTest::mouseClick(page.connectButton(), Qt::LeftButton);
    EXPECT_EQ(mainWindow.slots[0]->connectedApplication(), "");
    EXPECT_EQ(page.connectButton()->text(), "Connect");
}

// The label and value boxes are grey with rounded corners on every page but Zoom's, which keeps the
// plain look, and so is the grid between the status rows. Under the main window's white, those pages
// and every status table keep the application's window colour, whose shades draw their outlines.
TEST_F(SettingsPageWidgetTest, EveryPageButZoomsFillsItsBoxes) {
    plugLights({{4, "NOAPP"}});
    // A plain widget with a white window colour plays the main window.
    QWidget mainWindowLike;
    QPalette white = mainWindowLike.palette();
    white.setColor(QPalette::Window, Qt::white);
    mainWindowLike.setPalette(white);
    const auto applicationWindow = [](const QWidget* w) {
        return QApplication::palette(w).color(QPalette::Window);
    };
    // The palette checks below only tell something when the application's window colour differs
    // from white.
    ASSERT_NE(applicationWindow(&mainWindowLike), QColor(Qt::white));

    for (const ConnectionInfo& c : kConnections) {
        ConnectionSettingsPage& page = open(c.id);
        const bool filled = c.id != ConnectionId::Zoom;

        // A box drawn alone on a backdrop of its own.
        QWidget* box = page.editor(PageEditor::Light)->parentWidget();
        QImage image(box->size(), QImage::Format_ARGB32);
        // Pixels the box does not paint stay magenta, so a plain box shows magenta at its left
        // edge and a filled one grey 240.
        image.fill(Qt::magenta);
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(image.pixelColor(2, box->height() / 2),
                  filled ? QColor(240, 240, 240) : QColor(Qt::magenta))
            << c.code;
        // Magenta has green 0 and the fill green 240, so a low green in the corner means the fill
        // did not reach it.
        EXPECT_LT(image.pixelColor(0, 0).green(), 60) << c.code << ": the corner is rounded off";

        if (QTableWidget* table = page.statusTable()) {
            const QImage cells = table->viewport()->grab().toImage();
            // One pixel above row 1's top is the grid line between rows 0 and 1; grey 217 there
            // marks the filled pages' grid.
            const QColor line = cells.pixelColor(cells.width() / 2, table->rowViewportPosition(1) - 1);
            EXPECT_EQ(line == QColor(217, 217, 217), filled)
                << c.code << " grid " << line.name().toStdString();
        }

        // Under the white widget a child inherits white unless it sets its own palette: filled
        // pages' light list keeps the application colour, the plain page's does not.
        page.setParent(&mainWindowLike);
        EXPECT_EQ(page.lightList()->palette().color(QPalette::Window) == applicationWindow(page.lightList()),
                  filled)
            << c.code;
        if (QTableWidget* table = page.statusTable()) {
            EXPECT_EQ(table->palette().color(QPalette::Window), applicationWindow(table)) << c.code;
            EXPECT_EQ(table->viewport()->palette().color(QPalette::Window), applicationWindow(table))
                << c.code;
        }
        // Taken back so the white widget does not delete the page that widget's unique_ptr also
        // deletes.
        page.setParent(nullptr);
    }
}

// The values stand in one column, on every page alike, whatever their labels and lists hold: a user
// going from tab to tab finds "Enabled" where it was.
TEST_F(SettingsPageWidgetTest, TheValuesStandInTheSameColumnOnEveryPage) {
    plugLights({{4, "NOAPP"}});
    std::optional<int> column;
    for (const ConnectionInfo& c : kConnections) {
        ConnectionSettingsPage& page = open(c.id);
        page.resize(560, 520);  // narrow, where the labels' and lists' own widths would show
        QApplication::processEvents();
        // Pages without a status table are skipped.
        if (!page.statusTable()) continue;
        for (PageEditor e : {PageEditor::Enabled, PageEditor::Light, PageEditor::Ringmode}) {
            if (!page.editor(e)->isVisibleTo(&page)) continue;
            const int x = page.editor(e)->mapTo(&page, QPoint(0, 0)).x();
            // The first visible editor's x sets the column every later one must match.
            if (!column) column = x;
            EXPECT_EQ(x, *column) << c.code << " editor " << static_cast<int>(e);
        }
    }
    // Fails when no page had a visible editor, so the loop cannot pass on nothing.
    EXPECT_TRUE(column.has_value());
}

TEST_F(SettingsPageWidgetTest, ManualPageShowsTheChosenLookOnItsLight) {
    plugLights({{4, "MANUAL"}});
    settings->Settings_WriteDefaultValues(Localizer());
    set->manual().GetConfigurationSettings();
    ConnectionSettingsPage& page = open(ConnectionId::Manual);
    EXPECT_EQ(page.statusTable(), nullptr);
    EXPECT_EQ(page.editor(PageEditor::Enabled), nullptr);
    QTest::mouseClick(page.activeBox(), Qt::LeftButton, {}, QPoint(5, page.activeBox()->height() / 2));
    ASSERT_TRUE(manager->IsManualConnectionEnabled());
    ASSERT_TRUE(page.editor(PageEditor::Light)->isEnabled());

    pick(page.editor(PageEditor::Light), "color-blue");
    // Picking blue shows blue 150 on the light, and the custom field follows as "0,0,150".
    EXPECT_EQ(show(0).blue, 150);
    EXPECT_EQ(page.customColourField()->text(), "0,0,150");
    pick(page.editor(PageEditor::Flash), "flash-value-high");
    EXPECT_TRUE(show(0).flashing);
    EXPECT_EQ(show(0).flashSpeed, 3);
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::Flash, 0)), "flash-value-high");

    QLineEdit* field = page.customColourField();
    // Selecting all first makes the typed text replace the field's content instead of joining it.
    field->selectAll();
    QTest::keyClicks(field, "10,20,30");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(show(0).red, 10);
    EXPECT_EQ(show(0).green, 20);
    EXPECT_EQ(show(0).blue, 30);
    // A typed colour moves the list to its custom entry.
    EXPECT_EQ(page.editor(PageEditor::Light)->currentText(), "color-customColor");
    EXPECT_EQ(stored(Key::manualKey(ManualAttribute::LightRGB, 0)), "10,20,30");

    field->selectAll();
    // 300 is out of range for a colour part: an alert is raised and the field returns to the last
    // good value.
    QTest::keyClicks(field, "300,0,0");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"manualApp-rgb-error"});
    EXPECT_EQ(field->text(), "10,20,30");
}

}  // namespace

namespace {
// Every image a status row names is among the resources.
TEST(StatusRowImages, EveryRowOfEveryPageHasItsImage) {
    const auto resources = ResourceFolder();
    // Without the resource folder nothing below can be checked.
    ASSERT_TRUE(resources);
    for (const ConnectionInfo& c : kConnections) {
        const PageProfile& profile = pageProfile(c.id);
        // Only the first rowCount rows of each profile are checked.
        for (std::size_t r = 0; r < profile.rowCount; ++r) {
            const std::string name(profile.rows[r].icon);
            const QString file = QString::fromStdString((*resources / "images" / (name + ".png")).string());
            // Loading a 16-pixel pixmap shows the file exists and decodes as an image.
            EXPECT_FALSE(QIcon(file).pixmap(16, 16).isNull()) << c.code << " row " << r << ": " << name;
        }
    }
}
}  // namespace

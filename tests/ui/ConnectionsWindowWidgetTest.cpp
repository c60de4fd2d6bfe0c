// The connection fixture names a member "slots", which Qt defines as a keyword: include it first.
#include "connections/ConnectionsWindowFixture.h"
// clang-format off
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "QtTestApplication.h"
#include "ui/ColorButton.h"
#include "ui/ConnectionsWindow.h"
#include "ui/FilledView.h"

#include <QApplication>
#include "core/Localizer.h"
#include <set>
// clang-format on

namespace {

using C = ConnectionId;

class ConnectionsWindowWidget : public ConnectionsWindowFixture {
protected:
    ConnectionsWindowWidget() {
        settings->Settings_WriteDefaultValues(Localizer());
        settings->StoreSettings_ConnectionSettingsAppliedAtleastOnce("Yes");
        manager->Initialize();
        window.SelectFirstRow();
    }
    QCheckBox* box(C id) const { return widget->checkBoxConnection(rowOf(id)); }
    void clickBox(C id) { QTest::mouseClick(box(id), Qt::LeftButton, {}, QPoint(8, box(id)->height() / 2)); }

    std::unique_ptr<ConnectionsWindow> widget = std::make_unique<ConnectionsWindow>(window);
};

// Each click goes through clickBox, so the first click on a row that is not highlighted only
// selects it, and the next click ticks it. Rows 0 and 6 are the first and last of the seven rows;
// the last is the manual connection.
TEST_F(ConnectionsWindowWidget, RowsClicksAndThePane) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    EXPECT_EQ(widget->checkBoxConnection(0)->text(), "Microsoft Teams");
    EXPECT_EQ(widget->checkBoxConnection(6)->text(), "manual");

    // A row that is not selected takes the first click as a selection. The pane then shows that
    // connection while it is still disabled: Enabled reads "No", Connect and the username field
    // are disabled, and the domain field is hidden.
    clickBox(C::Sfb);
    EXPECT_FALSE(box(C::Sfb)->isChecked()) << "the first click selects the row only";
    EXPECT_EQ(widget->textFieldConnectionDetailsTitle()->text(), "Skype for Business");
    EXPECT_EQ(widget->textFieldEnabled()->text(), "No");
    EXPECT_FALSE(widget->buttonConnect()->isEnabled());
    EXPECT_FALSE(widget->signInField(SignInField::Username)->isEnabled());
    EXPECT_FALSE(widget->signInField(SignInField::Domain)->isVisible());

    // A second click on the now selected row ticks it. The manager records "Yes" at once, and that
    // enables Connect and the username field.
    clickBox(C::Sfb);
    EXPECT_TRUE(box(C::Sfb)->isChecked());
    EXPECT_EQ(manager->selectedWord(C::Sfb), "Yes");
    EXPECT_TRUE(widget->buttonConnect()->isEnabled());
    EXPECT_TRUE(widget->signInField(SignInField::Username)->isEnabled());

    // Clicking a sign-in field replaces the connection title with that field's own heading in the
    // details pane.
    QTest::mouseClick(widget->signInField(SignInField::Username), Qt::LeftButton);
    EXPECT_EQ(widget->textFieldConnectionDetailsTitle()->text(), "SFB Sign-in Id");
    QTest::keyClicks(widget->signInField(SignInField::Username), "ann@example.org");
    // Connect with only a username shows one validation alert. The typed username is still kept by
    // the manager.
    QTest::mouseClick(widget->buttonConnect(), Qt::LeftButton);
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"manageconnections-validation"});
    EXPECT_EQ(manager->sfbUserName(), "ann@example.org");
}

// Ticks made in the window are reverted by the close box and by Escape, and applied by OK.
// Settings and the connection set change only on OK.
TEST_F(ConnectionsWindowWidget, TheCloseBoxAndEscapeRevertAndOkApplies) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    clickBox(C::Zoom);
    clickBox(C::Zoom);
    ASSERT_TRUE(box(C::Zoom)->isChecked());
    // A close without OK reverts the tick in the manager and leaves the stored setting at "No".
    widget->close();
    EXPECT_EQ(manager->selectedWord(C::Zoom), "No");
    EXPECT_EQ(settings->ReadSettings_ZoomSelected(), "No");

    // Escape closes the window as the close box does, from a row or from a sign-in field.
    for (QWidget* focus :
         std::initializer_list<QWidget*>{box(C::Zoom), widget->signInField(SignInField::Username)}) {
        // Each pass shows the window and reopens it through window.OpenFromMenu before ticking
        // again. Escape from a focused check box and Escape from a focused sign-in field are then
        // checked the same way.
        widget->show();
        window.OpenFromMenu();
        clickBox(C::Zoom);
        clickBox(C::Zoom);
        ASSERT_TRUE(box(C::Zoom)->isChecked());
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(widget->isVisible()) << focus->metaObject()->className();
        EXPECT_EQ(manager->selectedWord(C::Zoom), "No");
    }

    widget->show();
    window.OpenFromMenu();
    // The last Escape left no tick behind, so the reopened window starts unticked.
    EXPECT_FALSE(box(C::Zoom)->isChecked());
    clickBox(C::Zoom);
    clickBox(C::Zoom);
    // OK stores "Yes", enables the connection in set, and is expected to leave host.closes at
    // exactly 1 after the earlier close box and Escapes.
    QTest::mouseClick(widget->buttonOk(), Qt::LeftButton);
    EXPECT_EQ(settings->ReadSettings_ZoomSelected(), "Yes");
    EXPECT_TRUE(set->zoom().bAppConnectionEnabled());
    EXPECT_EQ(host.closes, 1);
}

// Each connection's details show "Enabled" and its value in the same place, with or without the
// sign-in fields and whatever their labels say.
TEST_F(ConnectionsWindowWidget, TheEnabledValueStandsInOneColumnForEveryConnection) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    // The x of the Enabled value is mapped into the window's coordinates for every row. A set of
    // one distinct x means one column.
    std::set<int> columns;
    for (int row = 0; row < static_cast<int>(kConnectionCount); ++row) {
        QCheckBox* b = widget->checkBoxConnection(row);
        // Each row is clicked once, which selects it and fills the pane with that connection's
        // fields.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        // Lets the layout settle after the pane changes, before the label's position is read.
        QApplication::processEvents();
        columns.insert(widget->textFieldEnabled()->mapTo(widget.get(), QPoint(0, 0)).x());
    }
    EXPECT_EQ(columns.size(), 1u);
}

// Showing a field's help never moves the fields: each click lands in the field aimed at, and the
// values typed go where the user put them.
TEST_F(ConnectionsWindowWidget, FocusingAFieldMovesNothingAndTypingLandsInTheFieldClicked) {
    // The English help texts, whose lengths differ from field to field.
    const Localizer english(Localizer::defaultTable());
    // This logic is local to the test and gets its own English lookup. The fixture's widget is
    // replaced by one over this logic, and the assignment destroys the old widget.
    ConnectionsWindowLogic logic(*manager, requests, selection,
                                 [&english](std::string_view key) { return english.localizedString(key); });
    logic.SelectFirstRow();
    widget = std::make_unique<ConnectionsWindow>(logic);
    // The window is sized to its hint so that no spare room can hide a shift of the fields.
    widget->resize(widget->sizeHint());
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    clickBox(C::Cjab);
    clickBox(C::Cjab);
    ASSERT_TRUE(box(C::Cjab)->isChecked());
    // The order the fields are visited in. Each one must be visible and enabled, because C::Cjab
    // has been ticked.
    const SignInField order[] = {SignInField::Username, SignInField::Password, SignInField::Domain,
                                 SignInField::HttpBindingUrl};
    // The password keeps "&" and ";" to show the typed characters are stored literally.
    const char* typed[] = {"ann", "p&ss;word", "corp.example", "https://chat.corp.example/http-bind"};
    // Collects the four field geometries in a fixed order, so every later call can be compared
    // with before as a whole.
    auto geometries = [this] {
        std::vector<QRect> all;
        for (auto f :
             {SignInField::Domain, SignInField::Username, SignInField::Password, SignInField::HttpBindingUrl})
            all.push_back(widget->signInField(f)->geometry());
        return all;
    };
    const auto before = geometries();
    std::set<std::string> titles;
    for (std::size_t i = 0; i < std::size(order); ++i) {
        QLineEdit* field = widget->signInField(order[i]);
        ASSERT_TRUE(field->isVisible() && field->isEnabled());
        // Where the pointer is when the button goes down is where it comes up.
        const QPoint aim = field->geometry().center();
        // The press is followed by event processing before the release. Any move caused by the
        // help appearing on focus would already show in the centre check.
        QTest::mousePress(field, Qt::LeftButton, {}, field->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(field->geometry().center(), aim) << "field " << i << " moved under the pointer";
        QTest::mouseRelease(field, Qt::LeftButton, {}, field->rect().center());
        // Collected per field. Four distinct titles mean each field brought up its own help.
        titles.insert(widget->textFieldConnectionDetailsTitle()->text().toStdString());
        QTest::keyClicks(field, typed[i]);
        EXPECT_EQ(geometries(), before);
    }
    EXPECT_EQ(titles.size(), 4u) << "each field shows its own help";
    EXPECT_EQ(widget->signInField(SignInField::Username)->text(), "ann");
    EXPECT_EQ(widget->signInField(SignInField::Password)->text(), "p&ss;word");
    EXPECT_EQ(widget->signInField(SignInField::Domain)->text(), "corp.example");
    EXPECT_EQ(widget->signInField(SignInField::HttpBindingUrl)->text(),
              "https://chat.corp.example/http-bind");

    // Tab into the next field shows its help too, and still moves nothing.
    widget->signInField(SignInField::Domain)->setFocus();
    QTest::keyClick(widget->signInField(SignInField::Domain), Qt::Key_Tab);
    EXPECT_EQ(geometries(), before);
    // The widget is destroyed here, while logic, a local it refers to, is still alive. Otherwise
    // the fixture would destroy it only after logic had gone.
    widget.reset();
}

TEST_F(ConnectionsWindowWidget, TheHighlightedRowAndThePaneAreFilledAndTheButtonsAreTheColouredOnes) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    clickBox(C::Zoom);
    // The highlight grey is 240 out of 255 in each of red, green and blue, at full opacity.
    const QColor grey = QColor::fromRgbF(240.0 / 255.0, 240.0 / 255.0, 240.0 / 255.0, 1.0);
    // All seven rows: only the clicked row is grey with a border, and every other row is white
    // without one.
    for (int row = 0; row < 7; ++row) {
        const bool highlighted = row == rowOf(C::Zoom);
        EXPECT_EQ(widget->rowBox(row)->whatColor(), highlighted ? grey : QColor(Qt::white)) << row;
        EXPECT_EQ(widget->rowBox(row)->drawBorder(), highlighted) << row;
    }
    // The details pane fills with the same grey as the highlighted row.
    EXPECT_TRUE(widget->boxConnectionBox()->fillColor());
    EXPECT_EQ(widget->boxConnectionBox()->whatColor(), grey);
    for (QPushButton* b : {widget->buttonConnect(), widget->buttonCancelConnect(), widget->buttonReset(),
                           widget->buttonOk()}) {
        // qobject_cast gives nullptr unless the button really is a ColorButton, which the ASSERT
        // rejects before the colour is read.
        auto* coloured = qobject_cast<ColorButton*>(b);
        ASSERT_NE(coloured, nullptr);
        EXPECT_EQ(coloured->titleColor(), QColor(Qt::white));
    }
}

}  // namespace

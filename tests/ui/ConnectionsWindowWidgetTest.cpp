// The connection fixture names a member "slots", which Qt defines as a keyword: include it first.
#include "connections/ConnectionsWindowFixture.h"
// clang-format off
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "QtTestApplication.h"
#include "ui/ConnectionsWindow.h"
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

TEST_F(ConnectionsWindowWidget, RowsClicksAndThePane) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    EXPECT_EQ(widget->checkBoxConnection(0)->text(), "Microsoft Teams");
    EXPECT_EQ(widget->checkBoxConnection(6)->text(), "manual");

    clickBox(C::Sfb);
    EXPECT_FALSE(box(C::Sfb)->isChecked()) << "the first click selects the row only";
    EXPECT_EQ(widget->textFieldConnectionDetailsTitle()->text(), "Skype for Business");
    EXPECT_EQ(widget->textFieldEnabled()->text(), "No");
    EXPECT_FALSE(widget->buttonConnect()->isEnabled());
    EXPECT_FALSE(widget->signInField(SignInField::Username)->isEnabled());
    EXPECT_FALSE(widget->signInField(SignInField::Domain)->isVisible());

    clickBox(C::Sfb);
    EXPECT_TRUE(box(C::Sfb)->isChecked());
    EXPECT_EQ(manager->selectedWord(C::Sfb), "Yes");
    EXPECT_TRUE(widget->buttonConnect()->isEnabled());
    EXPECT_TRUE(widget->signInField(SignInField::Username)->isEnabled());

    QTest::mouseClick(widget->signInField(SignInField::Username), Qt::LeftButton);
    EXPECT_EQ(widget->textFieldConnectionDetailsTitle()->text(), "SFB Sign-in Id");
    QTest::keyClicks(widget->signInField(SignInField::Username), "ann@example.org");
    QTest::mouseClick(widget->buttonConnect(), Qt::LeftButton);
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"manageconnections-validation"});
    EXPECT_EQ(manager->sfbUserName(), "ann@example.org");
}

TEST_F(ConnectionsWindowWidget, TheCloseBoxRevertsAndOkApplies) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    clickBox(C::Zoom);
    clickBox(C::Zoom);
    ASSERT_TRUE(box(C::Zoom)->isChecked());
    widget->close();
    EXPECT_EQ(manager->selectedWord(C::Zoom), "No");
    EXPECT_EQ(settings->ReadSettings_ZoomSelected(), "No");

    widget->show();
    window.OpenFromMenu();
    EXPECT_FALSE(box(C::Zoom)->isChecked());
    clickBox(C::Zoom);
    clickBox(C::Zoom);
    QTest::mouseClick(widget->buttonOk(), Qt::LeftButton);
    EXPECT_EQ(settings->ReadSettings_ZoomSelected(), "Yes");
    EXPECT_TRUE(set->zoom().bAppConnectionEnabled());
    EXPECT_EQ(host.closes, 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/ColorButton.h"
#include "ui/CustomTextField.h"
#include "ui/FilledView.h"

namespace {

TEST(CustomViews, SignInFieldsReportAClickAndATabIntoThem) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new CustomTextField(&window);
    auto* plain = new CustomTextField(&window);
    auto* secret = new CustomSecureTextField(&window);
    layout->addWidget(first);
    layout->addWidget(plain);
    layout->addWidget(secret);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);

    QSignalSpy plainSpy(plain, &CustomTextField::textFieldClicked);
    QSignalSpy secretSpy(secret, &CustomTextField::textFieldClicked);
    QTest::mouseClick(plain, Qt::LeftButton);
    QTest::keyClick(plain, Qt::Key_Tab);  // into the password field
    first->setFocus();
    QTest::mouseClick(secret, Qt::LeftButton);
    EXPECT_EQ(plainSpy.count(), 1);
    EXPECT_EQ(secretSpy.count(), 2);
}

TEST(CustomViews, ButtonTitleAndPanelStartValues) {
    ColorButton button;
    button.setTitleColor(Qt::white, QString());
    EXPECT_TRUE(button.text().isEmpty());
    button.setTitleColor(Qt::white, "Identify");
    EXPECT_EQ(button.text(), "Identify");
    EXPECT_EQ(button.titleColor(), QColor(Qt::white));

    FilledView panel;
    EXPECT_FALSE(panel.fillColor());
    EXPECT_FALSE(panel.drawBorder());
    EXPECT_NEAR(panel.whatColor().redF(), 0.953, 0.001);
    EXPECT_NEAR(panel.whatColor().blueF(), 0.957, 0.001);

    // Without the fill flag the panel draws nothing of its own.
    panel.resize(40, 40);
    panel.setWhatColor(Qt::red);
    panel.setAttribute(Qt::WA_NoSystemBackground);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    panel.render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    panel.setFillColor(true);
    panel.render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
}

}  // namespace
// The button is a flat red fill with its title 12 pixels from the sides and 4 from top and bottom,
// white while enabled and dimmed while disabled.
TEST(CustomViews, ButtonFillsItsRedAndPadsItsTitle) {
    ColorButton button;
    button.setTitleColor(Qt::white, "Identify");
    EXPECT_EQ(button.sizeHint(), button.fontMetrics().size(Qt::TextShowMnemonic, "Identify") + QSize(24, 8));
    button.setTitleColor(Qt::white, QString());
    EXPECT_EQ(button.sizeHint(), button.fontMetrics().size(Qt::TextShowMnemonic, "XXXX") + QSize(24, 8));

    button.setTitleColor(Qt::white, "Identify");
    button.resize(button.sizeHint());
    // The top-left pixel and how many pixels are pure white.
    const auto look = [&button] {
        const QImage shown = button.grab().toImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) n += shown.pixelColor(x, y) == QColor(Qt::white);
        return std::pair{shown.pixelColor(1, 1), n};
    };
    const auto [corner, white] = look();
    EXPECT_EQ(corner, ColorButton::background());
    EXPECT_GT(white, 0);
    button.setEnabled(false);
    const auto [disabledCorner, disabledWhite] = look();
    EXPECT_EQ(disabledCorner, ColorButton::background());
    EXPECT_EQ(disabledWhite, 0);
}

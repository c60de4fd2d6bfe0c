/*
 * Tests the custom widgets on their own, each built in a local window or on the stack. Clicks and
 * Tabs into the text fields are counted through the textFieldClicked signal. ColorButton and
 * FilledView are rendered into images whose pixels are read. ColorButton's focus frame is checked
 * by grabbing it before and after a Tab under every installed style.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "ui/ColorButton.h"
#include "ui/CustomTextField.h"
#include "ui/FilledView.h"

namespace {

// Three fields in a column, so a Tab from plain lands on secret, the password field.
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
    // Plain counts only its own click. Secret counts two: the Tab into it from plain, and the
    // click after the focus was moved back to first.
    EXPECT_EQ(plainSpy.count(), 1);
    EXPECT_EQ(secretSpy.count(), 2);
}

TEST(CustomViews, ButtonTitleAndPanelStartValues) {
    ColorButton button;
    // An empty title leaves the button without text, and a later call replaces the text.
    button.setTitleColor(Qt::white, QString());
    EXPECT_TRUE(button.text().isEmpty());
    button.setTitleColor(Qt::white, "Identify");
    EXPECT_EQ(button.text(), "Identify");
    EXPECT_EQ(button.titleColor(), QColor(Qt::white));

    // A flat red face to the edges; the title in its colour, or faint white while disabled.
    button.resize(button.sizeHint());
    // One render with the button enabled and one with it disabled.
    for (const bool enabled : {true, false}) {
        button.setEnabled(enabled);
        // The image starts transparent, so any pixel the button does not paint keeps alpha 0.
        QImage face(button.size(), QImage::Format_ARGB32);
        face.fill(Qt::transparent);
        button.render(&face, {}, {}, QWidget::RenderFlags());
        // Both opposite corners carry the background colour, so the face reaches every edge.
        EXPECT_EQ(face.pixelColor(0, 0), ColorButton::background()) << enabled;
        EXPECT_EQ(face.pixelColor(face.width() - 1, face.height() - 1), ColorButton::background()) << enabled;
        // The brightest green channel anywhere on the face is read. The red face adds little
        // green, so this measures the title: 255 when enabled, between 120 and 200 when disabled.
        int brightest = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                brightest = std::max(brightest, face.pixelColor(x, y).green());
        if (enabled)
            EXPECT_EQ(brightest, 255);
        else
            EXPECT_TRUE(brightest > 120 && brightest < 200) << brightest;
    }

    // A new FilledView neither fills nor borders. Its colour starts near 0.953 red and 0.957 blue.
    FilledView panel;
    EXPECT_FALSE(panel.fillColor());
    EXPECT_FALSE(panel.drawBorder());
    EXPECT_NEAR(panel.whatColor().redF(), 0.953, 0.001);
    EXPECT_NEAR(panel.whatColor().blueF(), 0.957, 0.001);

    // Without the fill flag the panel draws nothing of its own.
    panel.resize(40, 40);
    panel.setWhatColor(Qt::red);
    // Keeps render from painting the palette background, so only the panel's own drawing lands in
    // the image.
    panel.setAttribute(Qt::WA_NoSystemBackground);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    panel.render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    panel.setFillColor(true);
    panel.render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
    // The corner pixel stays transparent because the filled shape is rounded.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
}

// Tabbing onto a red button shows it has the keyboard focus, by the frame each style draws for it.
TEST(CustomViews, ButtonShowsTheKeyboardFocusInEveryStyle) {
    // Every style this Qt installation offers is tried by name.
    const QStringList styles = QStyleFactory::keys();
    ASSERT_FALSE(styles.isEmpty());
    for (const QString& name : styles) {
        SCOPED_TRACE(name.toStdString());
        // The style is declared before the window. The window and its buttons are destroyed first,
        // so the style outlives the widgets that use it.
        const std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        auto* button = new ColorButton(&window);
        button->setTitleColor(Qt::white, QStringLiteral("Identify"));
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(button)}) {
            w->setStyle(style.get());
            layout->addWidget(w);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The plain image is taken while the ordinary button holds the focus. The Tab then moves
        // the focus onto the ColorButton.
        before->setFocus();
        const QImage plain = button->grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(button->grab().toImage(), plain) << "no focus frame";
    }
}

}  // namespace

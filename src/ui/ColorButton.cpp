#include "ui/ColorButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace {
// The space between the face's edges and the title.
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 4;
}  // namespace

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) { setTitleColor(titleColour_, QString()); }

void ColorButton::setTitleColor(const QColor& colour, const QString& text) {
    titleColour_ = colour;
    setText(text);
    update();
}

// The title's size (a button without one is as wide as "XXXX") with the padding around it.
QSize ColorButton::sizeHint() const {
    ensurePolished();
    const QString title = text().isEmpty() ? QStringLiteral("XXXX") : text();
    const QSize size = fontMetrics().size(Qt::TextShowMnemonic, title);
    return {size.width() + 2 * kPaddingX, size.height() + 2 * kPaddingY};
}

void ColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background());
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect title = rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    if (option.state & (QStyle::State_On | QStyle::State_Sunken))
        title.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                        style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    QPalette palette = option.palette;
    palette.setColor(QPalette::ButtonText, isEnabled() ? titleColour_ : disabledTitleColor());
    style()->drawItemText(&painter, title, flags, palette, isEnabled(), text(), QPalette::ButtonText);
    // The keyboard focus as the style shows it on any button (a style may show it only after
    // keyboard navigation).
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        focus.backgroundColor = background();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

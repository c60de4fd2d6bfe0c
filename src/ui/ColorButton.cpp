#include "ui/ColorButton.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 4;
}  // namespace

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) { setTitleColor(titleColour_, QString()); }

void ColorButton::setTitleColor(const QColor& colour, const QString& text) {
    titleColour_ = colour;
    setText(text);
    updateGeometry();
    update();
}

QSize ColorButton::sizeHint() const {
    ensurePolished();
    // An empty title keeps the room of a short one, as any push button does.
    const QSize title =
        fontMetrics().size(Qt::TextShowMnemonic, text().isEmpty() ? QStringLiteral("XXXX") : text());
    return {title.width() + 2 * kPaddingX, title.height() + 2 * kPaddingY};
}

void ColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background());
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette.setColor(QPalette::ButtonText, isEnabled() ? titleColour_ : disabledTitleColor());
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    style()->drawItemText(&p, rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY), flags,
                          option.palette, isEnabled(), text(), QPalette::ButtonText);
}

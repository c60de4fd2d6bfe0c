#include "ui/FilledView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The start fill: red and green 0.953, blue 0.957.
QColor startFill() { return QColor::fromRgbF(0.953f, 0.953f, 0.957f, 1.0f); }
}  // namespace

FilledView::FilledView(QWidget* parent) : FilledView(parent, false) {}

FilledView::FilledView(QWidget* parent, bool alwaysFill)
    : QWidget(parent), alwaysFill_(alwaysFill), whatColor_(startFill()) {}

void FilledView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, alwaysFill_ ? 0.0 : kCornerRadius, alwaysFill_ ? 0.0 : kCornerRadius);
    if (alwaysFill_ || fillColor_) p.fillPath(path, whatColor_);
    // The visual panel keeps its border flag but shows no border (width 0).
    if (drawBorder_ && !alwaysFill_) {
        p.setPen(QPen(whatBorderColor_, 1.0));
        p.drawPath(path);
    }
}

/*
 * When filled, paints an antialiased rounded rectangle in fillColour with kCornerRadius corners
 * and no outline, then lets QFrame draw its own frame on top.
 */
#include "ui/EditorBox.h"

#include <QPainter>

EditorBox::EditorBox(bool filled, QWidget* parent) : QFrame(parent), filled_(filled) {
    setObjectName(QStringLiteral("editorBox"));
}

void EditorBox::paintEvent(QPaintEvent* event) {
    if (filled_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColour());
        painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    }
    QFrame::paintEvent(event);
}

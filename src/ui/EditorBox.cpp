#include "ui/EditorBox.h"

#include <QPainter>
#include <QPainterPath>

EditorBox::EditorBox(bool filled, QWidget* parent) : QFrame(parent), filled_(filled) {
    setObjectName(QStringLiteral("editorBox"));
}

void EditorBox::paintEvent(QPaintEvent* event) {
    if (filled_) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        p.fillPath(path, fillColour());
    }
    QFrame::paintEvent(event);
}

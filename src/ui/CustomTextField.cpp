/*
 * Sends textFieldClicked on every mouse press, and on focus gained by Tab or Shift+Tab, before the
 * base handling runs.
 */
#include "ui/CustomTextField.h"

#include <QFocusEvent>
#include <QMouseEvent>

void CustomTextField::mousePressEvent(QMouseEvent* event) {
    Q_EMIT textFieldClicked(this);
    QLineEdit::mousePressEvent(event);
}

void CustomTextField::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        Q_EMIT textFieldClicked(this);
    QLineEdit::focusInEvent(event);
}

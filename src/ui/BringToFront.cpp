/*
 * Restores a minimised window, then shows, raises and activates it.
 */
#include "ui/BringToFront.h"

#include <QWidget>

void BringToFront(QWidget& window) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

/*
 * Builds the main window around its tab view, paints the window background white, and creates the
 * Devices… and Nameplate… actions owned by the window for the application menu to place. Closing
 * runs the installed handler first and then always accepts the event, so the handler cannot cancel
 * the close.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QTabWidget>

#include "ui/BringToFront.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mainTabView_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("selfWindow"));
    setWindowTitle(QStringLiteral("Signalcast"));
    mainTabView_->setObjectName(QStringLiteral("mainTabView"));
    setCentralWidget(mainTabView_);
    // The edition's look: a white window.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    actionDevices_ = new QAction(tr("Devices…"), this);
    actionDevices_->setObjectName(QStringLiteral("actionDevices"));
    actionNameplate_ = new QAction(tr("Nameplate…"), this);
    actionNameplate_->setObjectName(QStringLiteral("actionNameplate"));
    resize(720, 560);
}

void MainWindow::bringToFront() { BringToFront(*this); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeHandler_) closeHandler_();
    event->accept();
}

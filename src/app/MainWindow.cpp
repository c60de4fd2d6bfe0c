#include "app/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mainTabView_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("selfWindow"));
    setWindowTitle(QStringLiteral("Signalcast"));
    mainTabView_->setObjectName(QStringLiteral("mainTabView"));
    setCentralWidget(mainTabView_);
    QMenu* devices = menuBar()->addMenu(tr("&Devices"));
    actionDevices_ = devices->addAction(tr("Devices…"));
    actionDevices_->setObjectName(QStringLiteral("actionDevices"));
    actionNameplate_ = devices->addAction(tr("Nameplate…"));
    actionNameplate_->setObjectName(QStringLiteral("actionNameplate"));
    resize(720, 560);
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

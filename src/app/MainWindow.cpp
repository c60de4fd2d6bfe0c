#include "app/MainWindow.h"

#include <QTabWidget>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mainTabView_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("selfWindow"));
    setWindowTitle(QStringLiteral("Signalcast"));
    mainTabView_->setObjectName(QStringLiteral("mainTabView"));
    setCentralWidget(mainTabView_);
    resize(720, 560);
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

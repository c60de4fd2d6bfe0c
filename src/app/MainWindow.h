#pragma once
#include <QMainWindow>

class QAction;
class QTabWidget;

// The main window (object name "selfWindow"), titled "Signalcast", whose centre is the tab view
// "mainTabView" with one page per selected connection. Its menu opens the Devices and nameplate
// windows.
class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QTabWidget* mainTabView() const { return mainTabView_; }
    QAction* actionDevices() const { return actionDevices_; }
    QAction* actionNameplate() const { return actionNameplate_; }
    // Brings the window to the front and makes it the active one.
    void bringToFront();

private:
    QTabWidget* mainTabView_;
    QAction* actionDevices_;
    QAction* actionNameplate_;
};

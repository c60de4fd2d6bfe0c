#pragma once
#include <QMainWindow>

class QTabWidget;

// The main window (object name "selfWindow"), titled "Signalcast", whose centre is the tab view
// "mainTabView" with one page per selected connection.
class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QTabWidget* mainTabView() const { return mainTabView_; }
    // Brings the window to the front and makes it the active one.
    void bringToFront();

private:
    QTabWidget* mainTabView_;
};

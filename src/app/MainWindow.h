#pragma once
#include <QMainWindow>
#include <functional>

class QAction;
class QTabWidget;

// The main window (object name "selfWindow"), titled "Signalcast", whose centre is the tab view
// "mainTabView" with one page per selected connection. Its Devices… and Nameplate… actions are
// placed in the application menu (AppMenus).
class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QTabWidget* mainTabView() const { return mainTabView_; }
    QAction* actionDevices() const { return actionDevices_; }
    QAction* actionNameplate() const { return actionNameplate_; }
    // Brings the window to the front and makes it the active one.
    void bringToFront();
    // Runs when the user closes the window, before it closes.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* mainTabView_;
    QAction* actionDevices_;
    QAction* actionNameplate_;
    std::function<void()> closeHandler_;
};

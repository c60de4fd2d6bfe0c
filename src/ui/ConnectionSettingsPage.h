#pragma once
#include <QWidget>
#include <array>

#include "connections/page/ConnectionPageLogic.h"

class ColorButton;
class EditorBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The settings page of any of the seven connections, built in code from the page logic's
// profile: the Active box, the light list, Identify, Connect, the help line, the status table of
// the table connections and the editors. It shows the logic's state and hands every user choice
// to the logic; a change made from code never counts as a choice.
class ConnectionSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionSettingsPage(ConnectionPageLogic& logic, QWidget* parent = nullptr);

    ConnectionPageLogic& logic() { return logic_; }
    // Draws the logic's state again (the logic calls it after each change).
    void render();

    // The controls, for the main window and for tests.
    QCheckBox* activeBox() const { return active_; }
    QComboBox* lightList() const { return lights_; }
    ColorButton* identifyButton() const { return identify_; }
    ColorButton* connectButton() const { return connect_; }
    QTableWidget* statusTable() const { return table_; }
    QComboBox* editor(PageEditor e) const { return combos_[static_cast<std::size_t>(e)]; }
    QLineEdit* customColourField() const { return customColour_; }
    QLabel* helpTitle() const { return helpTitle_; }
    QLabel* helpText() const { return helpText_; }

private:
    QComboBox* addEditor(PageEditor e, const QString& label);

    ConnectionPageLogic& logic_;
    bool rendering_ = false;
    QCheckBox* active_ = nullptr;
    QComboBox* lights_ = nullptr;
    ColorButton* identify_ = nullptr;
    ColorButton* connect_ = nullptr;
    QLabel* helpTitle_ = nullptr;
    QLabel* helpText_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* customColour_ = nullptr;
    QWidget* editorsPanel_ = nullptr;
    std::array<QComboBox*, kPageEditorCount> combos_{};
    std::array<EditorBox*, kPageEditorCount> boxes_{};
};

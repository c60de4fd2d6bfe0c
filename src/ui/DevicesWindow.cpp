/*
 * Builds the Devices window: a device list, name and product labels, a wrapping diagnostics
 * message and a row of three buttons. User actions are forwarded to Manage_Devices. The window
 * redraws from a fresh copy of logic.controls() each time the logic calls its controls-changed
 * callback. The destructor clears that callback so it never reaches a destroyed window.
 */
#include "ui/DevicesWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "devices/Manage_Devices.h"

namespace {
// The minimum width is 48 times the font's average character width.
constexpr int kWidthInCharacters = 48;
}  // namespace

DevicesWindow::DevicesWindow(Manage_Devices& logic, QWidget* parent)
    : QWidget(parent),
      logic_(logic),
      comboboxDeviceList_(new QComboBox(this)),
      textFieldDeviceName_(new QLabel(this)),
      textFieldProductId_(new QLabel(this)),
      labelDiagMessage_(new QLabel(this)),
      buttonRunDiagnostics_(new QPushButton(tr("Run Diagnostics"), this)),
      buttonConfigureNameplate_(new QPushButton(tr("Configure Nameplate"), this)),
      buttonOk_(new QPushButton(tr("OK"), this)) {
    setWindowTitle(tr("Devices"));
    // Wide enough for the title bar's title and buttons, and for a diagnostics message in two lines
    // at most: the messages wrap inside the window rather than widen it at every step.
    setMinimumWidth(fontMetrics().averageCharWidth() * kWidthInCharacters);
    labelDiagMessage_->setWordWrap(true);
    // Two lines of room are kept, so a one-line message and a two-line message take the same
    // height.
    labelDiagMessage_->setMinimumHeight(2 * labelDiagMessage_->fontMetrics().lineSpacing());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(comboboxDeviceList_);
    layout->addWidget(textFieldDeviceName_);
    layout->addWidget(textFieldProductId_);
    layout->addWidget(labelDiagMessage_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonRunDiagnostics_);
    buttons->addWidget(buttonConfigureNameplate_);
    // The stretch pushes OK to the right edge, away from the two action buttons.
    buttons->addStretch();
    buttons->addWidget(buttonOk_);
    layout->addLayout(buttons);

    // Only the user's choice reaches the logic; filling the list does not.
    connect(comboboxDeviceList_, &QComboBox::activated, this,
            [this](int index) { logic_.comboBoxDeviceList_SelectedIndexChanged(index); });
    connect(buttonRunDiagnostics_, &QPushButton::clicked, this,
            [this] { logic_.buttonRunDiagnostics_Clicked(); });
    connect(buttonConfigureNameplate_, &QPushButton::clicked, this,
            [this] { logic_.buttonConfigureNameplate_Clicked(); });
    connect(buttonOk_, &QPushButton::clicked, this, [this] { logic_.buttonOk_Clicked(); });

    // The callback is set after the controls exist, and the first showControls call fills them
    // right away.
    logic_.setControlsChanged([this] { showControls(); });
    showControls();
}

DevicesWindow::~DevicesWindow() { logic_.setControlsChanged({}); }

void DevicesWindow::closeEvent(QCloseEvent* event) {
    // Whether the window may close is decided by the logic; otherwise the close is ignored and the
    // window stays open.
    if (logic_.windowShouldClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void DevicesWindow::showControls() {
    // The controls are taken by value, a snapshot for this redraw.
    const Manage_Devices::Controls c = logic_.controls();
    {
        // The blocker silences every signal from the list while it is refilled and its index set,
        // so currentIndexChanged is not emitted either; it is released at the end of the block.
        const QSignalBlocker block(comboboxDeviceList_);
        QStringList items;
        for (const auto& name : c.comboboxDeviceList) items << QString::fromStdString(name);
        QStringList shown;
        for (int i = 0; i < comboboxDeviceList_->count(); ++i) shown << comboboxDeviceList_->itemText(i);
        // The list is refilled only when its texts differ from the logic's, so an unchanged list
        // keeps its items.
        if (shown != items) {
            comboboxDeviceList_->clear();
            comboboxDeviceList_->addItems(items);
        }
        // A selectedEntry of -1 leaves no device current.
        comboboxDeviceList_->setCurrentIndex(c.selectedEntry);
    }
    comboboxDeviceList_->setEnabled(c.comboboxEnabled);
    textFieldDeviceName_->setText(QString::fromStdString(c.textFieldDeviceName));
    textFieldProductId_->setText(QString::fromStdString(c.textFieldProductId));
    labelDiagMessage_->setText(QString::fromStdString(c.labelDiagMessage));
    buttonRunDiagnostics_->setEnabled(c.buttonRunDiagnosticsEnabled);
    // Configure Nameplate is shown or hidden, unlike Run Diagnostics, which stays visible and is
    // only enabled or disabled.
    buttonConfigureNameplate_->setVisible(c.buttonConfigureNameplateVisible);
}

/*
 * Builds the nameplate window's widgets and keeps them in step with a ConfigureNameplateWindow.
 * Each user action is forwarded to the logic, and the logic's controls-changed callback calls
 * showControls, which copies the logic's Controls snapshot back into every widget. The widgets are
 * wired through signals that fire only on user action (clicked, activated, textEdited), so
 * showControls' own writes are not sent back to the logic. The destructor clears the callback, so
 * the logic never calls into a destroyed window.
 */
#include "ui/NameplateWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "devices/ConfigureNameplateWindow.h"

namespace {
// Keeps the order of the logic's items; an empty vector gives an empty list.
QStringList ToQt(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) list << QString::fromStdString(item);
    return list;
}

// Brings an editable combo box to the logic's items and text. The blocker silences the box's
// signals while it is rebuilt. The list is replaced only when it differs in content or order, so
// an unchanged list keeps its current index. The edit text is written only when it differs: items
// {"10", "12"} already shown with "12" in the box leave the box untouched.
void ShowItems(QComboBox* box, const std::vector<std::string>& items, const std::string& text) {
    const QSignalBlocker block(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (shown != ToQt(items)) {
        box->clear();
        box->addItems(ToQt(items));
    }
    if (box->currentText() != QString::fromStdString(text)) box->setEditText(QString::fromStdString(text));
}
}  // namespace

NameplateWindow::NameplateWindow(ConfigureNameplateWindow& logic, QWidget* parent)
    : QWidget(parent),
      logic_(logic),
      showText_(new QCheckBox(tr("Show text on the nameplate"), this)),
      typedText_(new QLineEdit(this)),
      fontType_(new QComboBox(this)),
      fontSize_(new QComboBox(this)),
      flip_(new QCheckBox(tr("Flip name (Last, First)"), this)),
      radios_{new QRadioButton(tr("Skype for Business name"), this),
              new QRadioButton(tr("System user name"), this), new QRadioButton(tr("Text"), this)},
      buttonOk_(new QPushButton(tr("OK"), this)) {
    setWindowTitle(tr("Nameplate"));
    // Being editable gives each box a line edit, which the textEdited connections below need;
    // lineEdit() is null on a box that is not editable, so this must come first.
    fontType_->setEditable(true);
    fontSize_->setEditable(true);
    // The logic decides which button is on, also "none".
    for (QRadioButton* radio : radios_) radio->setAutoExclusive(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(showText_);
    for (QRadioButton* radio : radios_) layout->addWidget(radio);
    layout->addWidget(typedText_);
    layout->addWidget(flip_);
    auto* fonts = new QFormLayout;
    fonts->addRow(tr("Font"), fontType_);
    fonts->addRow(tr("Size"), fontSize_);
    layout->addLayout(fonts);
    layout->addWidget(buttonOk_);

    // clicked fires only on user clicks, not on setChecked, so showControls setting the box does
    // not send the value back to the logic.
    connect(showText_, &QCheckBox::clicked, this, [this](bool on) { logic_.setShowTextEnabled(on); });
    connect(flip_, &QCheckBox::clicked, this, [this](bool on) { logic_.setFlipName(on); });
    connect(typedText_, &QLineEdit::textEdited, this,
            [this](const QString& t) { logic_.setTypedText(t.toStdString()); });
    // A pick from the list and typing in the box reach the same setter; activated carries the
    // index, and that item's text is sent.
    connect(fontType_, &QComboBox::activated, this,
            [this](int i) { logic_.setFontTypeText(fontType_->itemText(i).toStdString()); });
    connect(fontSize_, &QComboBox::activated, this,
            [this](int i) { logic_.setFontSizeText(fontSize_->itemText(i).toStdString()); });
    connect(fontType_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { logic_.setFontTypeText(t.toStdString()); });
    connect(fontSize_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { logic_.setFontSizeText(t.toStdString()); });
    // Each radio sends its index 0 to 2 as its tag, the same numbering showControls compares with
    // radioButtonOn.
    for (int tag = 0; tag < 3; ++tag) {
        connect(radios_[tag], &QRadioButton::clicked, this,
                [this, tag] { logic_.nameplateOption_Clicked(tag); });
    }
    connect(buttonOk_, &QPushButton::clicked, this, [this] { logic_.buttonOk_Clicked(); });

    // Registered before the first showControls so later changes made by the logic reach the
    // widgets; the call below fills them from the current state.
    logic_.setControlsChanged([this] { showControls(); });
    showControls();
}

// The logic outlives the window, so without this it could call showControls on a destroyed window.
NameplateWindow::~NameplateWindow() { logic_.setControlsChanged({}); }

void NameplateWindow::showControls() {
    const ConfigureNameplateWindow::Controls c = logic_.controls();
    showText_->setChecked(c.buttonCheckBoxNameplateDisplayTextEnabled);
    // Only a differing text is written, so a text the user is typing that comes back unchanged
    // from the logic is not rewritten.
    if (typedText_->text().toStdString() != c.textFieldNameplateDisplayText) {
        typedText_->setText(QString::fromStdString(c.textFieldNameplateDisplayText));
    }
    ShowItems(fontType_, c.comboboxNameplateTextFontTypeItems, c.comboboxNameplateTextFontType);
    ShowItems(fontSize_, c.comboboxNameplateTextFontSizeItems, c.comboboxNameplateTextFontSize);
    flip_->setChecked(c.checkboxFlipName);
    // The buttons are not auto-exclusive, so a radioButtonOn outside 0 to 2 leaves all three
    // unchecked.
    for (int tag = 0; tag < 3; ++tag) radios_[tag]->setChecked(c.radioButtonOn == tag);
}

/*
 * Builds the Connections window: a column of check-box rows, each inside a FilledView, beside a
 * grey pane. The pane holds a title, a fixed-height help message, the Enabled line, the sign-in
 * fields and the buttons. Clicks and edits go to ConnectionsWindowLogic. showState pulls row
 * titles, checks, highlights and the pane's contents from the logic, and is called by the logic's
 * change callback, by Reset and once at construction. The destructor clears the callback so the
 * logic cannot call a destroyed window.
 */
#include "ui/ConnectionsWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ColorButton.h"
#include "ui/CustomTextField.h"
#include "ui/FilledView.h"

namespace {

// The highlighted row and the pane in light grey (240/255), the other rows and the window white.
QColor HighlightGrey() { return QColor::fromRgbF(240.0 / 255.0, 240.0 / 255.0, 240.0 / 255.0, 1.0); }
// The highlighted row also gets a thin outline, so it stands out from the white rows.
QColor HighlightBorder() { return QColor(200, 200, 200); }
// The help text above the fields keeps this many lines of room whatever it says, so showing
// another field's help never moves the fields under the pointer.
constexpr int kHelpLines = 6;

QString Qs(const std::string& text) { return QString::fromStdString(text); }

ColorButton* Button(const std::string& title, QWidget* parent) {
    auto* button = new ColorButton(parent);
    button->setTitleColor(Qt::white, Qs(title));
    return button;
}

}  // namespace

// Members are built in declaration order, so pane_ must stay declared before the labels and
// buttons that are created with it as parent. Button titles are looked up through the logic's
// localize function.
ConnectionsWindow::ConnectionsWindow(ConnectionsWindowLogic& logic, QWidget* parent)
    : QWidget(parent),
      logic_(logic),
      pane_(new FilledView(this)),
      title_(new QLabel(pane_)),
      message_(new QLabel(pane_)),
      enabled_(new QLabel(pane_)),
      connect_(Button(logic.localize()(ConnectionsWindowLogic::kButtonKeys.connect), pane_)),
      cancel_(Button(logic.localize()(ConnectionsWindowLogic::kButtonKeys.cancel), pane_)),
      reset_(Button(logic.localize()(ConnectionsWindowLogic::kButtonKeys.reset), pane_)),
      ok_(Button(logic.localize()(ConnectionsWindowLogic::kButtonKeys.ok), pane_)) {
    setWindowTitle(tr("Connections"));
    // Without autoFill the white Window colour would not be painted behind the rows.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* list = new QVBoxLayout;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        rowBoxes_[row] = new FilledView(this);
        // Each row box is named by its index, e.g. "boxCheckBoxConnectionIndex0", and drawn filled
        // with the grey outline colour ready for highlighting.
        rowBoxes_[row]->setObjectName(QStringLiteral("boxCheckBoxConnectionIndex%1").arg(row));
        rowBoxes_[row]->setFillColor(true);
        rowBoxes_[row]->setWhatBorderColor(HighlightBorder());
        auto* rowLayout = new QHBoxLayout(rowBoxes_[row]);
        rows_[row] = new QCheckBox(rowBoxes_[row]);
        rowLayout->addWidget(rows_[row]);
        list->addWidget(rowBoxes_[row]);
        // clicked comes only from the user, so showState's setChecked does not report back.
        connect(rows_[row], &QCheckBox::clicked, this, [this, row](bool checked) {
            logic_.onCheckBoxConnectionClicked(static_cast<int>(row), checked);
        });
    }
    list->addStretch();

    pane_->setObjectName(QStringLiteral("boxConnectionBox"));
    pane_->setWhatColor(HighlightGrey());
    pane_->setFillColor(true);
    pane_->setDrawBorder(false);
    auto* grid = new QGridLayout(pane_);
    title_->setWordWrap(true);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height is lineSpacing times 6; with a 16-pixel line spacing that is 96 pixels. A longer
    // message does not grow the label.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * kHelpLines);
    // Grid rows: 0 title, 1 message, 2 Enabled, 3 to 6 the sign-in fields at 3 + f, 7 an empty
    // stretching row, and 8 the buttons.
    grid->addWidget(title_, 0, 0, 1, 2);
    grid->addWidget(message_, 1, 0, 1, 2);
    auto* enabledLabel = new QLabel(tr("Enabled"), pane_);
    grid->addWidget(enabledLabel, 2, 0);
    grid->addWidget(enabled_, 2, 1);
    // labels needs one entry per sign-in field in SignInField order, because labels[f] is read for
    // each field.
    const char* labels[] = {"Domain", "Username", "Password", "Http Binding Url"};
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const auto field = static_cast<SignInField>(f);
        fieldLabels_[f] = new QLabel(tr(labels[f]), pane_);
        fields_[f] =
            field == SignInField::Password ? new CustomSecureTextField(pane_) : new CustomTextField(pane_);
        grid->addWidget(fieldLabels_[f], static_cast<int>(3 + f), 0);
        grid->addWidget(fields_[f], static_cast<int>(3 + f), 1);
        // textEdited is sent for typing only, not for showState's setText, so showing the state
        // does not echo back to the logic.
        connect(fields_[f], &QLineEdit::textEdited, this,
                [this, field](const QString& text) { logic_.setFieldText(field, text.toStdString()); });
        // A click in a sign-in field, or a Tab into one, shows the field's help.
        connect(fields_[f], &CustomTextField::textFieldClicked, this,
                [this, field] { logic_.textFieldClicked(field); });
    }
    // The label column is as wide as its widest label ever is, so the Enabled value and the fields
    // stand in one place whichever rows a connection shows.
    int labelWidth = enabledLabel->sizeHint().width();
    for (QLabel* label : fieldLabels_) labelWidth = std::max(labelWidth, label->sizeHint().width());
    // showState swaps the Username label's text, so every variant is measured, using the Enabled
    // label's font metrics.
    for (std::string_view text : ConnectionsPane::kUsernameLabels) {
        const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        labelWidth = std::max(labelWidth, enabledLabel->fontMetrics().horizontalAdvance(shown));
    }
    grid->setColumnMinimumWidth(0, labelWidth);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {static_cast<QPushButton*>(connect_), static_cast<QPushButton*>(cancel_),
                           static_cast<QPushButton*>(reset_)})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok_);
    grid->addLayout(buttons, 8, 0, 1, 2);
    // The empty row 7 takes the spare height, which keeps the buttons at the bottom of the pane.
    grid->setRowStretch(7, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list);
    layout->addWidget(pane_, 1);

    connect(connect_, &QPushButton::clicked, this, [this] { logic_.buttonConnect_Clicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { logic_.buttonCancelConnect_Clicked(); });
    // After a reset showState runs here directly, as well as through any change callback the logic
    // fires.
    connect(reset_, &QPushButton::clicked, this, [this] {
        logic_.buttonReset_Clicked();
        showState();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { logic_.buttonOk_Clicked(); });
    logic_.setOnChanged([this] { showState(); });
    showState();
    // Room for the longest details text beside the list.
    resize(sizeHint().expandedTo(QSize(620, 380)));
}

ConnectionsWindow::~ConnectionsWindow() { logic_.setOnChanged({}); }

// An index outside the rows gives nullptr instead of reading past the array.
QCheckBox* ConnectionsWindow::checkBoxConnection(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(row)];
}

void ConnectionsWindow::showState() {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const int r = static_cast<int>(row);
        rows_[row]->setText(Qs(logic_.rowTitle(r)));
        rows_[row]->setChecked(logic_.isRowChecked(r));
        const bool highlighted = logic_.isRowHighlighted(r);
        // A highlighted row is grey with an outline, and every other row is white without one;
        // update asks for the repaint.
        rowBoxes_[row]->setWhatColor(highlighted ? HighlightGrey() : QColor(Qt::white));
        rowBoxes_[row]->setDrawBorder(highlighted);
        rowBoxes_[row]->update();
    }
    const ConnectionsPane& p = logic_.pane();
    title_->setText(Qs(p.title));
    message_->setText(Qs(p.message));
    enabled_->setText(Qs(p.enabledText));
    enabled_->setEnabled(p.enabledFieldEnabled);
    // Only the Username label's text changes per connection; the other labels keep their
    // constructor texts.
    fieldLabels_[static_cast<std::size_t>(SignInField::Username)]->setText(Qs(p.usernameLabel));
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        fields_[f]->setVisible(p.fieldShown[f]);
        fieldLabels_[f]->setVisible(p.fieldShown[f]);
        fields_[f]->setEnabled(p.fieldEnabled[f]);
        // setText resets the cursor and undo history, so it runs only when the field differs from
        // the logic's text, as it does not while the user types.
        if (fields_[f]->text() != Qs(p.fieldText[f])) fields_[f]->setText(Qs(p.fieldText[f]));
    }
    connect_->setVisible(p.connectShown);
    cancel_->setVisible(p.cancelShown);
    reset_->setVisible(p.resetShown);
    connect_->setEnabled(p.connectEnabled);
    cancel_->setEnabled(p.cancelEnabled);
    reset_->setEnabled(p.resetEnabled);
}

void ConnectionsWindow::closeEvent(QCloseEvent* event) {
    // The logic's windowShouldClose is asked on each close, whether it comes from the close box,
    // from Escape or from close().
    if (logic_.windowShouldClose()) event->accept();
}

void ConnectionsWindow::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window; Escape with a modifier, and every other key, go to the
    // base handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The field is used as an unchecked index, so it must be a real SignInField.
QLineEdit* ConnectionsWindow::signInField(SignInField field) const {
    return fields_[static_cast<std::size_t>(field)];
}
QPushButton* ConnectionsWindow::buttonConnect() const { return connect_; }
QPushButton* ConnectionsWindow::buttonCancelConnect() const { return cancel_; }
QPushButton* ConnectionsWindow::buttonReset() const { return reset_; }
QPushButton* ConnectionsWindow::buttonOk() const { return ok_; }

FilledView* ConnectionsWindow::rowBox(int row) const {
    if (row < 0 || row >= static_cast<int>(rowBoxes_.size())) return nullptr;
    return rowBoxes_[static_cast<std::size_t>(row)];
}

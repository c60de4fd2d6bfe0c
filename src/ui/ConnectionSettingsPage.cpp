/*
 * Builds a connection's settings page from the page logic's profile and keeps it in step with the
 * logic's state. The constructor creates the top row, the help labels, the status table (only for
 * profiles that have one) and one editor box per editor. It connects user-only signals to the
 * logic, then registers render as the logic's change callback and renders once. render writes the
 * whole state into the widgets with rendering_ set, so signals its own setters raise are not sent
 * back as choices. Lists are cleared and refilled only when their texts differ.
 */
#include "ui/ConnectionSettingsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "core/ResourceFolder.h"
#include "ui/ColorButton.h"
#include "ui/CustomRowView.h"
#include "ui/EditorBox.h"
#include "ui/GridLineStyle.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The grid between the status rows of a page with filled boxes.
const QColor kFilledGridColour(217, 217, 217);

// Each editor box is a label and a value side by side, half and half of the box whatever either
// holds, so the values stand in one column on every page; the label wraps rather than push it.
constexpr int kLabelMinimumWidth = 100;
constexpr int kValueMinimumWidth = 160;
// Installs a horizontal layout on box, so box must have none yet. Both sides get stretch 1 and an
// Ignored horizontal policy, so their size hints are ignored and the row splits evenly. For
// example, a 420-pixel row gives each side about half, less spacing. The only floor is 100 pixels
// for the label and 160 for the value. The value keeps its own vertical policy.
void EditorRow(QFrame* box, const QString& label, QWidget* value) {
    auto* row = new QHBoxLayout(box);
    auto* text = new QLabel(label, box);
    text->setWordWrap(true);
    text->setMinimumWidth(kLabelMinimumWidth);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value->setMinimumWidth(kValueMinimumWidth);
    value->setSizePolicy(QSizePolicy::Ignored, value->sizePolicy().verticalPolicy());
    row->addWidget(text, 1);
    row->addWidget(value, 1);
}

// Shows a text in a list; a text the list lacks is still shown, without joining the list.
void showInCombo(QComboBox* box, const PageEditorState& state) {
    // Items are compared by count and then text by text, and the list is refilled only on a
    // difference, so an unchanged list keeps its items.
    QStringList items;
    for (const std::string& s : state.items) items << q(s);
    bool same = box->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = box->itemText(i) == items[i];
    if (!same) {
        box->clear();
        box->addItems(items);
    }
    // A text missing from the list gives -1, so no item is current and the placeholder shows the
    // text. For example, "custom" against ["low", "high"] shows "custom" as the placeholder. A
    // found text clears the placeholder. These setters emit currentIndexChanged but not activated,
    // so the logic is not told.
    const int at = box->findText(q(state.text), Qt::MatchExactly);
    box->setCurrentIndex(at);
    box->setPlaceholderText(at < 0 ? q(state.text) : QString());
    box->setEnabled(state.enabled);
}

// The image of a status row, from the resources' images folder; none when it is missing.
QIcon RowImage(const std::string& name) {
    // The resource folder is looked up on the first call only and kept for the process. With no
    // folder, or an empty name, the row gets a null icon.
    static const std::optional<std::filesystem::path> resources = ResourceFolder();
    if (!resources || name.empty()) return {};
    const std::filesystem::path file = *resources / "images" / (name + ".png");
    // The error_code overload makes a failed lookup return false instead of throwing, so an
    // unreadable path also gives a null icon.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return QIcon(QString::fromStdString(file.string()));
}

// The main window's white stops at the widget: it and its children take the application's window
// colour again, whose darker shades draw their outlines, frames and grid.
void KeepApplicationWindowColour(QWidget* widget) {
    // Only the Window brush of the three colour groups is copied from the application palette;
    // every other role keeps the widget's own value.
    const QPalette application = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, application.brush(group, QPalette::Window));
    widget->setPalette(palette);
}

}  // namespace

ConnectionSettingsPage::ConnectionSettingsPage(ConnectionPageLogic& logic, QWidget* parent)
    : QWidget(parent), logic_(logic) {
    // Read once: filled pages get the application's window colour, the grid style and filled
    // editor boxes.
    const bool filled = logic_.profile().mainBoxColors;
    if (filled) KeepApplicationWindowColour(this);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    active_ = new QCheckBox(q(logic_.text("active")), this);
    lights_ = new QComboBox(this);
    lights_->setMinimumWidth(220);
    identify_ = new ColorButton(this);
    // Identify's title is fixed here, while Connect's title comes from the state in each render.
    identify_->setTitleColor(Qt::white, QStringLiteral("Identify"));
    connect_ = new ColorButton(this);
    top->addWidget(active_);
    top->addWidget(lights_, 1);
    top->addWidget(identify_);
    top->addWidget(connect_);
    layout->addLayout(top);

    helpTitle_ = new QLabel(this);
    QFont bold = helpTitle_->font();
    bold.setBold(true);
    helpTitle_->setFont(bold);
    helpText_ = new QLabel(this);
    helpText_->setWordWrap(true);
    layout->addWidget(helpTitle_);
    layout->addWidget(helpText_);

    auto* body = new QHBoxLayout;
    const PageProfile& profile = logic_.profile();
    if (profile.hasStatusTable()) {
        // One stretched column with both headers hidden, so each row is a single 40-pixel line of
        // label and icon. The delegate and the style are parented to the table and go with it.
        table_ = new QTableWidget(static_cast<int>(profile.rowCount), 1, this);
        table_->horizontalHeader()->hide();
        table_->verticalHeader()->hide();
        table_->horizontalHeader()->setStretchLastSection(true);
        table_->verticalHeader()->setDefaultSectionSize(40);
        table_->setSelectionBehavior(QAbstractItemView::SelectRows);
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setItemDelegate(new CustomRowView(table_));
        table_->setGridStyle(Qt::SolidLine);
        if (filled) table_->setStyle(new GridLineStyle(kFilledGridColour, table_));
        KeepApplicationWindowColour(table_);
        table_->setMinimumWidth(220);
        const PageState& s = logic_.state();
        // s.rows must hold at least profile.rowCount entries, since each row indexes it without a
        // check.
        for (int r = 0; r < table_->rowCount(); ++r) {
            auto* item = new QTableWidgetItem(q(s.rows[static_cast<std::size_t>(r)].label));
            const std::string& icon = s.rows[static_cast<std::size_t>(r)].icon;
            // The icon name is stored in UserRole next to the icon, which is null when the image
            // file is missing.
            item->setData(Qt::UserRole, q(icon));
            item->setIcon(RowImage(icon));
            table_->setItem(r, 0, item);
        }
        body->addWidget(table_);
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            // render's selectRow and clearSelection emit this signal as well, so the guard keeps
            // them from reaching the logic. An empty selection is sent as -1.
            if (rendering_) return;
            const auto rows = table_->selectionModel()->selectedRows();
            logic_.selectRow(rows.isEmpty() ? -1 : rows.front().row());
        });
    }

    editorsPanel_ = new QWidget(this);
    auto* grid = new QVBoxLayout(editorsPanel_);
    grid->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the editors all the width left beside the table.
    body->addWidget(editorsPanel_, 1);
    layout->addLayout(body, 1);

    // The Enabled editor exists only with a status table. Its label key is the profile's prefix
    // followed by "title-enabled".
    if (profile.hasStatusTable())
        addEditor(PageEditor::Enabled, q(logic_.text(std::string(profile.prefix) + "title-enabled")));
    // Without a table, the custom colour is a line edit in its own box. It is kept in boxes_ but
    // not in combos_, so render's loop only shows or hides its box.
    if (!profile.hasStatusTable()) {
        auto* box = new EditorBox(filled, editorsPanel_);
        customColour_ = new QLineEdit(box);
        EditorRow(box, q(logic_.text("manualApp-light-rgb")), customColour_);
        grid->addWidget(box);
        boxes_[static_cast<std::size_t>(PageEditor::CustomColour)] = box;
        connect(customColour_, &QLineEdit::editingFinished, this, [this] {
            const std::string text = customColour_->text().toStdString();
            // editingFinished also fires on Return or focus loss with the text unchanged, so only
            // a text that differs from the state is sent.
            if (!rendering_ && text != logic_.state().editor(PageEditor::CustomColour).text)
                logic_.choose(PageEditor::CustomColour, text);
        });
    }
    addEditor(PageEditor::Light, q(logic_.text("light-value")));
    addEditor(PageEditor::Flash, q(logic_.text("flash-value")));
    addEditor(PageEditor::Brightness, q(logic_.text("brightness-value")));
    addEditor(PageEditor::Ringtone, q(logic_.text("ringtone-value")));
    addEditor(PageEditor::Volume, q(logic_.text("volume-value")));
    addEditor(PageEditor::Ringmode, q(logic_.text("ringmode-value")));
    // The stretch keeps the editor boxes packed at the top of the panel.
    grid->addStretch(1);

    // Only the user's choices reach the logic: `activated` and `clicked` are never sent by code.
    connect(lights_, &QComboBox::activated, this, [this](int index) { logic_.chooseLight(index); });
    connect(active_, &QCheckBox::clicked, this, [this](bool checked) { logic_.clickActive(checked); });
    connect(identify_, &QPushButton::clicked, this, [this] { logic_.clickIdentify(); });
    connect(connect_, &QPushButton::clicked, this, [this] { logic_.clickConnect(); });

    // The callback is set only after every widget exists, because render touches them all; the
    // first render then shows the starting state.
    logic_.setOnChanged([this] { render(); });
    render();
}

QComboBox* ConnectionSettingsPage::addEditor(PageEditor e, const QString& label) {
    auto* box = new EditorBox(logic_.profile().mainBoxColors, editorsPanel_);
    auto* combo = new QComboBox(box);
    EditorRow(box, label, combo);
    editorsPanel_->layout()->addWidget(box);
    combos_[static_cast<std::size_t>(e)] = combo;
    boxes_[static_cast<std::size_t>(e)] = box;
    // Only a user's pick with a real index is passed on, as the item's text rather than its index.
    connect(combo, &QComboBox::activated, this, [this, e, combo](int index) {
        if (!rendering_ && index >= 0) logic_.choose(e, combo->itemText(index).toStdString());
    });
    return combo;
}

void ConnectionSettingsPage::render() {
    // A render started from inside another render, for example by a logic reacting to a setter,
    // returns at once.
    if (rendering_) return;
    rendering_ = true;
    const PageState& s = logic_.state();
    active_->setChecked(s.active);

    QStringList names;
    for (const std::string& n : s.lights) names << q(n);
    bool same = lights_->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i) same = lights_->itemText(i) == names[i];
    if (!same) {
        lights_->clear();
        lights_->addItems(names);
    }
    // A selectedLight of -1 leaves no light current.
    lights_->setCurrentIndex(s.selectedLight);
    // While identifying, both the light list and Identify are disabled whatever the state says.
    lights_->setEnabled(s.lightListEnabled && !s.identifying);
    identify_->setEnabled(s.identifyEnabled && !s.identifying);
    connect_->setEnabled(s.connectEnabled);
    connect_->setTitleColor(Qt::white, q(s.connectTitle));
    helpTitle_->setText(q(s.helpTitle));
    helpText_->setText(q(s.helpText));

    if (table_) {
        // A row outside the table, such as -1, clears the selection instead.
        if (s.selectedRow >= 0 && s.selectedRow < table_->rowCount())
            table_->selectRow(s.selectedRow);
        else
            table_->clearSelection();
    }
    for (std::size_t i = 0; i < kPageEditorCount; ++i) {
        const auto e = static_cast<PageEditor>(i);
        // Editors not built on this page have null entries, such as Enabled without a table or
        // CustomColour with one, so each pointer is checked.
        if (boxes_[i]) boxes_[i]->setVisible(s.editor(e).visible);
        if (combos_[i]) showInCombo(combos_[i], s.editor(e));
    }
    if (customColour_) {
        customColour_->setText(q(s.editor(PageEditor::CustomColour).text));
        customColour_->setEnabled(s.editor(PageEditor::CustomColour).enabled);
    }
    rendering_ = false;
}

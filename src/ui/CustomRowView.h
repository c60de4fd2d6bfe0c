#pragma once
#include <QStyledItemDelegate>

// Draws the rows of a status table: a selected row on the panel grey (240/255), any other on
// white, so the background follows the selection at once.
class CustomRowView final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static QColor selectedColour() { return QColor(240, 240, 240); }
};

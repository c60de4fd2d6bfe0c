/*
 * Paints the row background itself, grey when selected and white otherwise, then has the base
 * delegate draw the text and icon.
 */
#include "ui/CustomRowView.h"

#include <QPainter>

void CustomRowView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? selectedColour() : QColor(Qt::white));
    QStyleOptionViewItem plain(option);
    // The base drawing without its own selection highlight.
    plain.state &= ~QStyle::State_Selected;
    // Removing focus as well drops the style's focus rectangle.
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

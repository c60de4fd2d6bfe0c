#include "ui/GridLineStyle.h"

GridLineStyle::GridLineStyle(QColor gridLine, QObject* owner) : gridLine_(gridLine) { setParent(owner); }

int GridLineStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_Table_GridLineColor) return static_cast<int>(gridLine_.rgba());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

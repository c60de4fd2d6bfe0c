#include "ui/GridLineStyle.h"

#include <QApplication>
#include <QStyleFactory>

// The base is a style of the application's own kind; the proxy owns it.
GridLineStyle::GridLineStyle(const QColor& colour, QObject* owner)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), colour_(colour) {
    setParent(owner);
}

int GridLineStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_Table_GridLineColor) return static_cast<int>(colour_.rgba());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

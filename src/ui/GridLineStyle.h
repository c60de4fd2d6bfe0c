#pragma once
#include <QColor>
#include <QProxyStyle>

// The application's style with a grid line colour of its own, for one table: a style sheet would
// do the same at the cost of a rule cache for the table and each of its parts.
class GridLineStyle final : public QProxyStyle {
    Q_OBJECT
public:
    GridLineStyle(QColor gridLine, QObject* owner);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

private:
    const QColor gridLine_;
};

#pragma once
#include <QColor>
#include <QProxyStyle>

// The application's style with table grid lines in a colour of its own, for one table: set on the
// table (not its children) and owned by it. A style sheet would do the same at the price of the
// style sheet machinery on the table and each of its cells.
class GridLineStyle final : public QProxyStyle {
    Q_OBJECT
public:
    GridLineStyle(const QColor& colour, QObject* owner);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    QColor colour_;
};

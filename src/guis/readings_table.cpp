#include "guis/readings_table.h"

#include <QHeaderView>
#include <algorithm>

ReadingsTable::ReadingsTable(int rows_high, QWidget *parent) : QTreeWidget(parent), rows_high_(rows_high)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setAccessibleName(QStringLiteral("Показания прибора"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReadingsTable::add_row(const QString &parameter, const QString &value)
{
    addTopLevelItem(new QTreeWidgetItem({parameter, value}));
    if (topLevelItemCount() > rows_high_)
        updateGeometry();
}

void ReadingsTable::clear_rows()
{
    const bool higher = topLevelItemCount() > rows_high_;
    clear();
    if (higher)
        updateGeometry();
}

QStringList ReadingsTable::rows() const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out << topLevelItem(i)->text(0) + QStringLiteral(": ") + topLevelItem(i)->text(1);
    return out;
}

QSize ReadingsTable::sizeHint() const
{
    const int row = fontMetrics().height() + 4;
    const int rows = std::max(rows_high_, topLevelItemCount());
    const int height = header()->sizeHint().height() + rows * row + 2 * frameWidth();
    return {QTreeWidget::sizeHint().width(), height};
}

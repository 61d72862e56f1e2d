#include "guis/config_compare_window.h"
#include "guis/guide_page.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

const QColor DIFFERS_BACKGROUND(0xff, 0xf1, 0xcc);
const QColor NOT_READ_TEXT(0x80, 0x80, 0x80);

QString plan_summary(const RestorePlan &plan)
{
    QString text = QStringLiteral("Будет записано значений: %1").arg(plan.writes.size());
    if (plan.other_meter && !plan.withheld.isEmpty())
        text += QStringLiteral("\nФайл снят с другого прибора: записывается только конфигурация, "
                               "не записываются: %1")
                    .arg(plan.withheld.size());
    return text;
}

} // namespace

ConfigCompareWindow::ConfigCompareWindow(const ConfigComparison &comparison, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сравнение с файлом конфигурации"));
    build(comparison_lines(comparison).value(0), comparison.rows, false);
}

ConfigCompareWindow::ConfigCompareWindow(const ConfigComparison &, const RestorePlan &plan, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Восстановление из файла конфигурации"));
    build(plan_summary(plan), plan.writes, true);
}

void ConfigCompareWindow::build(const QString &summary, const QList<ConfigRow> &rows, bool plan)
{
    set_guide_page(this, QStringLiteral("configuration"));
    auto *layout = new QVBoxLayout(this);
    summary_ = new QLabel(summary, this);
    summary_->setWordWrap(true);
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);
    layout->addWidget(summary_);

    table_ = new QTableWidget(0, 3, this);
    table_->setAccessibleName(plan ? QStringLiteral("Значения, которые будут записаны")
                                   : QStringLiteral("Значения в файле и в приборе"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Параметр"), QStringLiteral("В файле"), QStringLiteral("В приборе")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);

    std::optional<ConfigGroup> group;
    for (const ConfigRow &row : rows) {
        if (!group || *group != row.setting->group) {
            group = row.setting->group;
            add_group_row(config_group_title(*group));
        }
        add_value_row(row);
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    buttons_ = new QDialogButtonBox(this);
    if (plan) {
        buttons_->addButton(QStringLiteral("Записать"), QDialogButtonBox::AcceptRole);
        buttons_->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    } else {
        buttons_->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    }
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);

    // Every column whole and every row in view, up to what the screen holds.
    int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < table_->columnCount(); ++column)
        width += table_->columnWidth(column);
    const int height = 2 * table_->frameWidth() + table_->horizontalHeader()->sizeHint().height()
        + table_->rowCount() * table_->verticalHeader()->defaultSectionSize();
    table_->setMinimumWidth(width);
    const QMargins margins = layout->contentsMargins();
    const int wanted = height + summary_->sizeHint().height() + buttons_->sizeHint().height()
        + 2 * layout->spacing() + margins.top() + margins.bottom();
    const QScreen *where = screen();
    const int room = where ? where->availableGeometry().height() * 4 / 5 : wanted;
    resize(width + margins.left() + margins.right(), std::min(wanted, room));
}

void ConfigCompareWindow::add_group_row(const QString &title)
{
    const int at = table_->rowCount();
    table_->insertRow(at);
    auto *item = new QTableWidgetItem(title);
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setFlags(Qt::ItemIsEnabled);
    table_->setItem(at, 0, item);
    table_->setSpan(at, 0, 1, table_->columnCount());
}

void ConfigCompareWindow::add_value_row(const ConfigRow &row)
{
    const int at = table_->rowCount();
    table_->insertRow(at);
    const bool differs = row.state == ConfigRow::Differs;
    const bool unread = row.state == ConfigRow::NotRead;
    const QString texts[] = {(differs ? DIFFERS_MARK : QStringLiteral("   ")) + row.setting->label, row.file_text(),
                             unread ? NOT_READ : row.meter_text()};
    for (int column = 0; column < 3; ++column) {
        auto *item = new QTableWidgetItem(texts[column]);
        if (differs) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setBackground(DIFFERS_BACKGROUND);
        } else if (unread) {
            item->setForeground(NOT_READ_TEXT);
        }
        table_->setItem(at, column, item);
    }
}

bool confirm_restore_in_window(QWidget *parent, const ConfigComparison &comparison, const RestorePlan &plan)
{
    ConfigCompareWindow window(comparison, plan, parent);
    return window.exec() == QDialog::Accepted;
}

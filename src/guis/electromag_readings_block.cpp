#include "guis/electromag_readings_block.h"

#include "devices/electromag_family_device.h"
#include "guis/busy_cursor.h"
#include "guis/log_pane.h"
#include "guis/readings_table.h"
#include "reports/electromag_report.h"

#include <QGridLayout>
#include <QPushButton>

ElectromagReadingsBlock::ElectromagReadingsBlock(ElectromagFamilyDevice &device, LogPane *log,
                                                 HeaderButtons buttons, QWidget *parent)
    : BlockFrame(QStringLiteral("Показания прибора"), buttons, parent), device_(device), log_(log),
      table_(new ReadingsTable(5, this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ElectromagReadingsBlock::read_current_values);
    grid()->addWidget(table_, 0, 0);
}

void ElectromagReadingsBlock::read_current_values()
{
    BusyCursor busy;
    const auto values = device_.read_command_3();
    table_->clear();
    if (!values) {
        log_->append_line(QStringLiteral("❌ Не удалось прочитать текущие значения"));
        return;
    }
    show_values(live_readings(*values));
    log_->append_line(QStringLiteral("✅ Текущие показания успешно прочитаны"));
}

void ElectromagReadingsBlock::show_values(const LiveReadings &values)
{
    table_->clear();
    for (const LiveReadingRow &row : electromag_live_reading_rows(values).rows)
        table_->add_row(row.caption, row.value);
}

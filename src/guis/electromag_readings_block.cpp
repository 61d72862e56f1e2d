#include "guis/electromag_readings_block.h"

#include "devices/electromag_family_device.h"
#include "guis/busy_cursor.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/readings_table.h"
#include "devices/full_read_result.h"
#include "reports/electromag_report.h"

#include <QGridLayout>
#include <QPushButton>

ElectromagReadingsBlock::ElectromagReadingsBlock(std::shared_ptr<ElectromagFamilyDevice> device, LogPane *log,
                                                 HeaderButtons buttons, QWidget *parent)
    : BlockFrame(QStringLiteral("Показания прибора"), buttons, parent), device_(std::move(device)), log_(log),
      table_(new ReadingsTable(5, this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ElectromagReadingsBlock::read_current_values);
    grid()->addWidget(table_, 0, 0);
    monitor_ = new MonitorPanel(device_, log_, electromag_live_columns(), [this](const std::optional<LiveValues> &values) {
        if (values)
            show_values(live_values_record(*values));
        else
            table_->clear();
    }, this);
    grid()->addWidget(monitor_, 1, 0);
}

void ElectromagReadingsBlock::read_current_values()
{
    BusyCursor busy;
    const auto values = device_->read_command_3();
    table_->clear();
    if (!values) {
        log_->append_line(QStringLiteral("❌ Не удалось прочитать текущие значения"));
        return;
    }
    show_values(live_values_record(*values));
    log_->append_line(QStringLiteral("✅ Текущие показания успешно прочитаны"));
}

void ElectromagReadingsBlock::show_values(const QVariantMap &values)
{
    table_->clear();
    for (const LiveReadingRow &row : electromag_live_reading_rows(values).rows)
        table_->add_row(row.caption, row.value);
}

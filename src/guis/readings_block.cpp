#include "guis/readings_block.h"

#include "devices/base_device.h"
#include "devices/device_status.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/port_job.h"
#include "guis/readings_table.h"

#include <QGridLayout>
#include <QPushButton>

ReadingsBlock::ReadingsBlock(std::shared_ptr<BaseDevice> device, LogPane *log, HeaderButtons buttons, int rows_high,
                             Rows rows, QList<LiveColumn> columns, QWidget *parent)
    : BlockFrame(QStringLiteral("Показания прибора"), buttons, parent), device_(std::move(device)), log_(log),
      rows_(std::move(rows))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ReadingsBlock::read_current_values);
    table_ = new ReadingsTable(rows_high, this);
    grid()->addWidget(table_, 0, 0);
    monitor_ = new MonitorPanel(device_, log_, std::move(columns), [this](const LiveSample &sample) {
        if (sample.values)
            show_rows(live_readings(*sample.values), status_fault_bits(sample.device_status.value_or(0)));
        else
            table_->clear_rows();
    }, this);
    grid()->addWidget(monitor_, 1, 0);
}

void ReadingsBlock::read_current_values()
{
    auto shown = std::make_shared<std::optional<LiveReadings>>();
    start_job(
        this, *device_,
        [device = device_, more = more_readings, shown] {
            const auto values = device->read_command_3();
            if (!values)
                return;
            *shown = live_readings(*values);
            if (more)
                more(**shown);
        },
        [this, shown] {
            table_->clear_rows();
            if (!*shown) {
                log_->append_line(QStringLiteral("❌ Не удалось прочитать текущие значения"));
                return;
            }
            show_values(**shown);
            log_->append_line(QStringLiteral("✅ Текущие показания успешно прочитаны"));
        });
}

void ReadingsBlock::show_values(const LiveReadings &values)
{
    show_rows(values, log_->fault_bits());
}

void ReadingsBlock::show_rows(const LiveReadings &values, quint8 faults)
{
    table_->clear_rows();
    if (faults)
        table_->add_row(QStringLiteral("⚠️ Прибор сообщает"), fault_words(faults));
    for (const LiveReadingRow &row : rows_(values).rows)
        table_->add_row(row.caption, row.value);
}

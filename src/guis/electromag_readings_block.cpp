#include "guis/electromag_readings_block.h"

#include "devices/electromag_family_device.h"
#include "guis/busy_cursor.h"
#include "guis/log_pane.h"
#include "guis/readings_table.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QGridLayout>
#include <QPushButton>

namespace {
QString with_unit(double value, int unit_code)
{
    return format_fixed2(value) + QLatin1Char(' ') + get_unit_name(unit_code);
}
} // namespace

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
    show_values(*values);
    log_->append_line(QStringLiteral("✅ Текущие показания успешно прочитаны"));
}

void ElectromagReadingsBlock::show_values(const LiveValues &values)
{
    table_->clear();
    table_->add_row(QStringLiteral("Текущий расход"), with_unit(values.pv, values.pv_unit));
    table_->add_row(QStringLiteral("Объём прямого потока"), with_unit(values.tv, values.tv_unit));
    table_->add_row(QStringLiteral("Объём обратного потока"), with_unit(values.qv, values.qv_unit));
    table_->add_row(QStringLiteral("Разница накопленных объёмов"), with_unit(values.sv, values.sv_unit));
    table_->add_row(QStringLiteral("Ток"), format_fixed2(values.current) + QStringLiteral(" мА"));
}

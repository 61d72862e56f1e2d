#include "guis/generic_range_block.h"

#include "devices/base_device.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "utils/dash.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QLineEdit>
#include <QPushButton>

GenericRangeBlock::GenericRangeBlock(BaseDevice &device, LogPane *log, QWidget *parent)
    : BlockFrame(QStringLiteral("Диапазон"), {HeaderButtons::AfterTitle, 40, 8}, parent), device_(device), log_(log),
      unit_(new QLineEdit(dash(), this)), lower_(new QLineEdit(dash(), this)), upper_(new QLineEdit(dash(), this)),
      damping_(new QLineEdit(dash(), this)), transfer_(new QLineEdit(dash(), this)),
      protection_(new QLineEdit(dash(), this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this, &GenericRangeBlock::read_range);
    for (QLineEdit *entry : {unit_, lower_, upper_, damping_, transfer_, protection_}) {
        entry->setReadOnly(true);
        set_width_in_chars(entry, 20);
    }
    add_row(QStringLiteral("Единица диапазона:"), unit_);
    add_row(QStringLiteral("Нижняя граница (4 мА):"), lower_);
    add_row(QStringLiteral("Верхняя граница (20 мА):"), upper_);
    add_row(QStringLiteral("Демпфирование:"), damping_, QStringLiteral("с"));
    add_row(QStringLiteral("Передаточная функция:"), transfer_);
    add_row(QStringLiteral("Защита от записи:"), protection_);
}

void GenericRangeBlock::read_range()
{
    BusyCursor busy;
    guarded_call(log_, QStringLiteral("❌ Ошибка чтения диапазона"), [&] {
        const std::optional<RangeSettings> range = device_.read_settings();
        if (!range) {
            show({});
            log_->append_line(QStringLiteral("⚠️ Прибор не дал диапазон"));
            return;
        }
        GenericFullData::Outputs outputs;
        outputs.unit_code = range->unit_code;
        outputs.min_flow = range->min_flow;
        outputs.max_flow = range->max_flow;
        outputs.damping = range->avg_damping;
        outputs.transfer_function = range->transfer_function;
        outputs.write_protection = range->write_protection;
        show(outputs);
        log_->append_line(QStringLiteral("✅ Диапазон прочитан: %1 … %2 %3")
                              .arg(format_general6(range->min_flow), format_general6(range->max_flow),
                                   get_unit_name(range->unit_code)));
    });
}

void GenericRangeBlock::show_full_read(const GenericFullData::Outputs &outputs)
{
    show(outputs);
}

void GenericRangeBlock::show(const GenericFullData::Outputs &outputs)
{
    const auto number = [](const std::optional<double> &value) { return value ? format_general6(*value) : dash(); };
    unit_->setText(outputs.unit_code ? get_unit_name(*outputs.unit_code) : dash());
    lower_->setText(number(outputs.min_flow));
    upper_->setText(number(outputs.max_flow));
    damping_->setText(number(outputs.damping));
    transfer_->setText(outputs.transfer_function ? transfer_function_text(*outputs.transfer_function) : dash());
    protection_->setText(outputs.write_protection ? write_protection_text(*outputs.write_protection) : dash());
}

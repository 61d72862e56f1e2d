#include "guis/electromag_outputs_block.h"

#include "devices/electromag_family_device.h"
#include "devices/journal_context.h"
#include "devices/value_limits.h"
#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/range_write.h"
#include "guis/write_report.h"
#include "utils/dash.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int default_range_unit = 19;   // м³/ч

} // namespace

ElectromagOutputsBlock::ElectromagOutputsBlock(ElectromagFamilyDevice &device, LogPane *log,
                                               HeaderButtons buttons, QWidget *parent)
    : BlockFrame(QStringLiteral("Выходные сигналы"), buttons, parent),
      wait_after_unit_change(wait_for_unit_change), device_(device), log_(log),
      lower_range_(new QLineEdit(dash(), this)), upper_range_(new QLineEdit(this)),
      unit_box_(new ChoiceBox(this)), pulse_price_box_(new ChoiceBox(this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ElectromagOutputsBlock::read_main_outputs);
    connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            &ElectromagOutputsBlock::write_main_outputs);

    lower_range_->setReadOnly(true);
    set_width_in_chars(lower_range_, 20);
    set_width_in_chars(upper_range_, 20);

    const auto &groups = device_.unit_groups();
    QList<int> unit_codes;
    for (const auto &group : groups) {
        if (group.first == QLatin1String("emflow"))
            unit_codes = QList<int>(group.second.begin(), group.second.end());
    }
    const QStringList unit_labels = device_.get_unit_names(QStringLiteral("emflow"));
    unit_box_->set_choices(unit_labels, unit_codes);
    const QString preferred = get_unit_name(default_range_unit);
    unit_box_->set_text(unit_labels.contains(preferred) || unit_labels.isEmpty() ? preferred : unit_labels.first());
    set_width_in_chars(unit_box_, 12);
    name_range_unit_box(unit_box_);

    QStringList pulse_texts;
    QList<int> pulse_codes;
    for (const auto &[code, text] : ElectromagFamilyDevice::pulse_price_table) {
        pulse_codes << code;
        pulse_texts << text;
    }
    pulse_price_box_->set_choices(pulse_texts, pulse_codes);
    pulse_price_box_->set_text(dash());
    set_width_in_chars(pulse_price_box_, 17);

    add_row(QStringLiteral("Мин. расход (4 мА):"), lower_range_);
    add_row(QStringLiteral("Макс. расход (20 мА):"), upper_range_, unit_box_);
    add_row(QStringLiteral("Цена импульса:"), pulse_price_box_);
    // Labels, fields and units keep their widths; the rest of the row is empty.
    grid()->setColumnStretch(3, 1);
}

void ElectromagOutputsBlock::read_main_outputs()
{
    BusyCursor busy;
    guarded_call(log_, QStringLiteral("❌ Ошибка чтения диапазона"), [this] { read_settings(); });
    guarded_call(log_, QStringLiteral("❌ Ошибка чтения цены импульса"), [this] { read_output_params(); });
}

void ElectromagOutputsBlock::read_settings()
{
    BusyCursor busy;
    const auto settings = device_.read_settings();
    if (!settings) {
        log_->append_line(QStringLiteral("❌ Не удалось прочитать Основные параметры"));
        return;
    }
    show_unit(settings->unit_code);
    show_held_number(lower_range_, settings->min_flow);
    show_held_number(upper_range_, settings->max_flow);
    log_->append_line(QStringLiteral("✅ Диапазон прочитан"));
}

void ElectromagOutputsBlock::show_unit(int unit_code)
{
    // The label goes back with the code read: one that stands for two codes,
    // or a code without a label of its own ("неизвестно (99)"), too.
    held_unit_ = unit_code;
    unit_box_->set_read_value(get_unit_name(unit_code), unit_code);
}

void ElectromagOutputsBlock::show_full_read(const ElectromagFullData::Outputs &outputs)
{
    // What this read did not give shows "—": never a value of an earlier read.
    if (outputs.unit_code)
        show_unit(*outputs.unit_code);
    else {
        held_unit_.reset();
        unit_box_->show_read(QString());
    }
    show_held_number(lower_range_, outputs.min_flow);
    show_held_number(upper_range_, outputs.max_flow);
    pulse_price_box_->show_read(outputs.pulse_price_text.value_or(QString()));
}

void ElectromagOutputsBlock::read_output_params()
{
    BusyCursor busy;
    const auto record = device_.read_pulse_price();
    if (!record) {
        log_->append_line(QStringLiteral("⚠️ Не удалось прочитать цену импульса"));
        return;
    }
    pulse_price_box_->show_read(record->text);
    log_->append_line(QStringLiteral("✅ Цена импульса (прочитано): %1").arg(record->text));
}

void ElectromagOutputsBlock::write_main_outputs()
{
    BusyCursor busy;
    guarded_call(log_, QStringLiteral("❌ Ошибка записи диапазона"), [this] { write_settings(); });
    guarded_call(log_, QStringLiteral("❌ Ошибка записи цены импульса"), [this] { write_output_params(); });
}

void ElectromagOutputsBlock::write_settings()
{
    BusyCursor busy;
    const QString unit_label = unit_box_->text().trimmed();
    const QString range_text = upper_range_->text();
    // The value the meter gave goes back exactly; a number typed that single
    // precision cannot hold is refused here, before the unit is changed.
    const std::optional<double> held = unchanged_number(upper_range_);
    const auto upper = held ? held : parse_instrument_number(range_text);
    const auto refusal = upper ? upper_range_refusal(*upper)
                               : QStringLiteral("«%1» не является числом").arg(range_text.trimmed());
    if (refusal && !held) {
        log_->append_line(QStringLiteral("❌ Некорректное значение диапазона: %1").arg(*refusal));
        return;
    }
    if (blank_or_dash(unit_label)) {
        log_->append_line(QStringLiteral("❌ Некорректное значение диапазона: единица не выбрана"));
        return;
    }
    const int unit_code = unit_box_->code().value_or(unit_code_for_label(unit_label).value_or(default_range_unit));
    const RangeFields fields{lower_range_, upper_range_, unit_box_, held_unit_};
    const std::optional<RangeRequest> request = range_request(fields, unit_code, *upper);
    if (!request) {
        log_->append_line(range_unchanged_line());
        return;
    }
    guarded_call(log_, QStringLiteral("❌ Ошибка при записи диапазона"), [&] {
        write_range_in_unit(device_, log_, *request, fields, wait_after_unit_change, [this] { read_settings(); });
    });
}

void ElectromagOutputsBlock::write_output_params()
{
    BusyCursor busy;
    bool changed = false;
    guarded_call(log_, QStringLiteral("❌ Ошибка записи цены импульса"), [&] {
        const QString desired_text = pulse_price_box_->text().trimmed();
        const auto desired = pulse_price_box_->code();
        if (!desired) {
            log_->append_line(QStringLiteral("⚠️ Неизвестное значение цены импульса: %1").arg(desired_text));
        } else if (unchanged_since_read(pulse_price_box_)) {
            // Nothing the user changed: nothing to compare or send.
        } else if (const auto current = device_.read_pulse_price(); !current) {
            log_->append_line(QStringLiteral("⚠️ Не удалось прочитать текущую цену импульса"));
        } else if (current->value != *desired) {
            const JournalNoteScope noted(device_.journal_note,
                                         write_note(JournalLabel::PulseWeight, current->text, desired_text));
            const ByteSlotWrite written = device_.write_pulse_price(*desired);
            changed = report_write(log_, judge_write(written.response, device_),
                                   QStringLiteral("✳️ Цена импульса: %1 → %2").arg(current->text, desired_text),
                                   QStringLiteral("❌ Цена импульса не записана"));
            if (changed)
                pulse_price_box_->show_read(desired_text);
        } else {
            pulse_price_box_->show_read(current->text);
        }
    });
    if (!changed)
        log_->append_line(QStringLiteral("ℹ️ Цена импульса не менялась"));
}

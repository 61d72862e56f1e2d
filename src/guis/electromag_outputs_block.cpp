#include "guis/electromag_outputs_block.h"

#include "devices/electromag_family_device.h"
#include "devices/journal_context.h"
#include "devices/value_limits.h"
#include "devices/write_outcome.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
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
    const ScreenSink sink(log_, this);
    start_job(this, device_, [sink, range = range_read(sink), pulse = pulse_read(sink)] {
        guarded_call(sink, QStringLiteral("❌ Ошибка чтения диапазона"), range);
        guarded_call(sink, QStringLiteral("❌ Ошибка чтения цены импульса"), pulse);
    });
}

void ElectromagOutputsBlock::read_settings()
{
    start_job(this, device_, range_read(ScreenSink(log_, this)));
}

std::function<void()> ElectromagOutputsBlock::range_read(const ScreenSink &sink)
{
    const auto show = [this](const RangeSettings &settings) {
        show_unit(settings.unit_code);
        show_held_number(lower_range_, settings.min_flow);
        show_held_number(upper_range_, settings.max_flow);
    };
    return [&device = device_, sink, show] {
        const auto settings = device.read_settings();
        if (!settings) {
            sink.say(QStringLiteral("❌ Не удалось прочитать Основные параметры"));
            return;
        }
        sink.show([show, settings = *settings] { show(settings); });
        sink.say(QStringLiteral("✅ Диапазон прочитан"));
    };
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
    start_job(this, device_, pulse_read(ScreenSink(log_, this)));
}

std::function<void()> ElectromagOutputsBlock::pulse_read(const ScreenSink &sink)
{
    return [&device = device_, sink, box = pulse_price_box_] {
        const auto record = device.read_pulse_price();
        if (!record) {
            sink.say(QStringLiteral("⚠️ Не удалось прочитать цену импульса"));
            return;
        }
        sink.show([box, text = record->text] { box->show_read(text); });
        sink.say(QStringLiteral("✅ Цена импульса (прочитано): %1").arg(record->text));
    };
}

void ElectromagOutputsBlock::write_main_outputs()
{
    const ScreenSink sink(log_, this);
    std::function<void()> range;
    guarded_call(sink, QStringLiteral("❌ Ошибка записи диапазона"), [&] { range = range_write(sink); });
    start_job(this, device_, [range, pulse = pulse_write(sink)] {
        if (range)
            range();
        pulse();
    });
}

void ElectromagOutputsBlock::write_settings()
{
    if (const std::function<void()> work = range_write(ScreenSink(log_, this)))
        start_job(this, device_, work);
}

std::function<void()> ElectromagOutputsBlock::range_write(const ScreenSink &sink)
{
    const QString unit_label = unit_box_->text().trimmed();
    const QString range_text = upper_range_->text();
    // The value the meter gave goes back exactly; a number typed that single
    // precision cannot hold is refused here, before the unit is changed.
    const std::optional<double> held = unchanged_number(upper_range_);
    const auto upper = held ? held : parse_instrument_number(range_text);
    const auto refusal = upper ? upper_range_refusal(*upper)
                               : QStringLiteral("«%1» не является числом").arg(range_text.trimmed());
    if (refusal && !held) {
        sink.say(QStringLiteral("❌ Некорректное значение диапазона: %1").arg(*refusal));
        return {};
    }
    if (blank_or_dash(unit_label)) {
        sink.say(QStringLiteral("❌ Некорректное значение диапазона: единица не выбрана"));
        return {};
    }
    const int unit_code = unit_box_->code().value_or(unit_code_for_label(unit_label).value_or(default_range_unit));
    const RangeFields fields{lower_range_, upper_range_, unit_box_, held_unit_};
    const std::optional<RangeRequest> request = range_request(fields, unit_code, *upper);
    if (!request) {
        sink.say(range_unchanged_line());
        return {};
    }
    return [&device = device_, sink, request = *request, fields, wait = wait_after_unit_change,
            reread = range_read(sink)] {
        guarded_call(sink, QStringLiteral("❌ Ошибка при записи диапазона"),
                     [&] { write_range_in_unit(device, sink, request, fields, wait, reread); });
    };
}

void ElectromagOutputsBlock::write_output_params()
{
    start_job(this, device_, pulse_write(ScreenSink(log_, this)));
}

std::function<void()> ElectromagOutputsBlock::pulse_write(const ScreenSink &sink)
{
    const QString desired_text = pulse_price_box_->text().trimmed();
    const std::optional<int> desired = pulse_price_box_->code();
    const bool unchanged = unchanged_since_read(pulse_price_box_);
    return [&device = device_, sink, box = pulse_price_box_, desired_text, desired, unchanged] {
        bool changed = false;
        guarded_call(sink, QStringLiteral("❌ Ошибка записи цены импульса"), [&] {
            if (!desired) {
                sink.say(QStringLiteral("⚠️ Неизвестное значение цены импульса: %1").arg(desired_text));
            } else if (unchanged) {
                // Nothing the user changed: nothing to compare or send.
            } else if (const auto current = device.read_pulse_price(); !current) {
                sink.say(QStringLiteral("⚠️ Не удалось прочитать текущую цену импульса"));
            } else if (current->value != *desired) {
                const JournalNoteScope noted(device.journal_note,
                                             write_note(JournalLabel::PulseWeight, current->text, desired_text));
                const ByteSlotWrite written = device.write_pulse_price(*desired);
                changed = report_write(sink, judge_write(written.response, device),
                                       QStringLiteral("✳️ Цена импульса: %1 → %2").arg(current->text, desired_text),
                                       QStringLiteral("❌ Цена импульса не записана"));
                if (changed)
                    sink.show([box, desired_text] { box->show_read(desired_text); });
            } else {
                sink.show([box, text = current->text] { box->show_read(text); });
            }
        });
        if (!changed)
            sink.say(QStringLiteral("ℹ️ Цена импульса не менялась"));
    };
}

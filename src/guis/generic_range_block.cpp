#include "guis/generic_range_block.h"

#include "devices/code_tables.h"
#include "devices/generic_device.h"
#include "devices/journal_context.h"
#include "devices/range_write.h"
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

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int generic_range_chars = 20;

// Shows a code the device holds in its drop-down, added to the list when it is not there.
void show_generic_code(ChoiceBox *box, const QString &text, int code)
{
    if (box->findText(text) < 0)
        box->addItem(text, code);
    box->set_read_value(text, code);
}

// The number an entry asks for: the device's own, exact, while the entry
// shows it; else what was typed (a comma or a point). Nothing, with `error`,
// for a text that is no number.
std::optional<double> generic_range_number(const QLineEdit *entry, QString &error)
{
    if (const std::optional<double> held = unchanged_number(entry))
        return held;
    const std::optional<double> typed = parse_instrument_number(entry->text());
    if (!typed && error.isEmpty())
        error = QStringLiteral("«%1» — не число").arg(entry->text().trimmed());
    return typed;
}

} // namespace

GenericRangeBlock::GenericRangeBlock(GenericDevice &device, LogPane *log, GenericLevel level, QWidget *parent)
    : BlockFrame(QStringLiteral("Диапазон"), {HeaderButtons::AfterTitle, 40, 8}, parent),
      wait_after_unit_change(wait_for_unit_change), device_(device), log_(log), unit_(new ChoiceBox(this)),
      lower_(new QLineEdit(dash(), this)), upper_(new QLineEdit(dash(), this)), damping_(new QLineEdit(dash(), this)),
      transfer_(new ChoiceBox(this)), protection_(new QLineEdit(dash(), this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this, &GenericRangeBlock::read_range);
    const bool writes = level == GenericLevel::Service;
    if (writes)
        connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
                &GenericRangeBlock::write_range);
    QStringList unit_names;
    QList<int> unit_codes;
    for (const auto &[code, name] : unit_map()) {
        unit_codes << code;
        unit_names << name;
    }
    unit_->set_choices(unit_names, unit_codes);
    QStringList transfer_names;
    QList<int> transfer_codes;
    // A device's code outside the table is added to the list when read.
    for (const auto &[code, name] : transfer_function_codes()) {
        transfer_codes << code;
        transfer_names << name;
    }
    transfer_->set_choices(transfer_names, transfer_codes);
    for (ChoiceBox *box : {unit_, transfer_}) {
        box->show_read(QString());
        box->setEnabled(writes);
        set_width_in_chars(box, generic_range_chars);
    }
    for (QLineEdit *entry : {lower_, upper_, damping_, protection_}) {
        entry->setReadOnly(!writes || entry == protection_);
        set_width_in_chars(entry, generic_range_chars);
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
    start_job(this, device_, range_read());
}

std::function<void()> GenericRangeBlock::range_read()
{
    return [&device = device_, sink = ScreenSink(log_, this), block = QPointer<GenericRangeBlock>(this)] {
        guarded_call(sink, QStringLiteral("❌ Ошибка чтения диапазона"), [&] {
            const std::optional<RangeSettings> range = device.read_settings();
            if (!range) {
                sink.show([block] { block->show({}); });
                sink.say(QStringLiteral("⚠️ Прибор не дал диапазон"));
                return;
            }
            sink.show([block, outputs = generic_outputs(*range)] { block->show(outputs); });
            sink.say(QStringLiteral("✅ Диапазон прочитан: %1 … %2 %3")
                         .arg(format_general6(range->min_flow), format_general6(range->max_flow),
                              get_unit_name(range->unit_code)));
        });
    };
}

void GenericRangeBlock::show_full_read(const GenericFullData::Outputs &outputs)
{
    show(outputs);
}

void GenericRangeBlock::show(const GenericFullData::Outputs &outputs)
{
    // What this read did not give shows «—» and is forgotten: never an earlier read's value.
    held_unit_ = outputs.unit_code;
    if (outputs.unit_code)
        show_generic_code(unit_, get_unit_name(*outputs.unit_code), *outputs.unit_code);
    else
        unit_->show_read(QString());
    show_held_number(lower_, outputs.min_flow, NumberShape::General6);
    show_held_number(upper_, outputs.max_flow, NumberShape::General6);
    show_held_number(damping_, outputs.damping, NumberShape::General6);
    if (outputs.transfer_function)
        show_generic_code(transfer_, transfer_function_text(*outputs.transfer_function), *outputs.transfer_function);
    else
        transfer_->show_read(QString());
    show_read_in_entry(protection_,
                       outputs.write_protection ? write_protection_text(*outputs.write_protection) : dash());
}

void GenericRangeBlock::write_range()
{
    const ScreenSink sink(log_, this);
    const QString error_line = QStringLiteral("❌ Ошибка записи диапазона");
    std::function<void()> work;
    guarded_call(sink, error_line, [&] { work = changes_write(sink); });
    if (work)
        start_job(this, device_, [sink, error_line, work] { guarded_call(sink, error_line, work); });
}

std::function<void()> GenericRangeBlock::changes_write(const ScreenSink &sink)
{
    // Everything is checked before the first frame goes out.
    const bool lower_changed = changed_by_user(lower_);
    const bool range_changed =
        lower_changed || changed_by_user(upper_) || changed_by_user(unit_);
    std::optional<RangeRequest> request;
    const RangeFields fields{lower_, upper_, unit_, held_unit_, true, NumberShape::General6};
    if (range_changed) {
        QString error;
        const std::optional<double> lower = generic_range_number(lower_, error);
        const std::optional<double> upper = generic_range_number(upper_, error);
        const std::optional<int> unit_code = unit_->code();
        if (!lower || !upper) {
            sink.say(QStringLiteral("❌ Некорректное значение диапазона: %1").arg(error));
            return {};
        }
        if (!unit_code) {
            sink.say(QStringLiteral("❌ Некорректное значение диапазона: единица не выбрана"));
            return {};
        }
        // A lower value above the upper one is a reverse-acting output, the device's to take
        // or refuse; equal ones leave no span.
        if (*lower == *upper) {
            sink.say(QStringLiteral("❌ Некорректное значение диапазона: нижняя и верхняя границы равны («%1»)")
                         .arg(upper_->text().trimmed()));
            return {};
        }
        request = range_request(fields, *unit_code, *upper, lower_changed ? lower : std::nullopt);
    }
    std::optional<double> damping;
    if (changed_by_user(damping_)) {
        QString error;
        damping = generic_range_number(damping_, error);
        if (const std::optional<QString> refused = damping ? damping_time_refusal(*damping) : std::nullopt) {
            error = *refused;
            damping.reset();
        }
        if (!damping) {
            sink.say(QStringLiteral("❌ Некорректное значение демпфирования: %1").arg(error));
            return {};
        }
    }
    const std::optional<int> transfer = unchanged_since_read(transfer_) ? std::nullopt : transfer_->code();
    if (!request && !damping && !transfer) {
        sink.say(QStringLiteral("ℹ️ Изменений нет — записывать нечего"));
        return {};
    }

    return [&device = device_, sink, request, fields, wait = wait_after_unit_change, reread = range_read(), damping,
            transfer, held_damping = last_read(damping_), held_transfer = last_read(transfer_)] {
        if (request && !write_range_in_unit(device, sink, *request, fields, wait, reread))
            return;
        if (damping)
            write_damping(device, sink, *damping, held_damping);
        if (transfer)
            write_transfer_function(device, sink, *transfer, held_transfer);
        sink.say(QStringLiteral("↻ Перечитываю диапазон…"));
        reread();
    };
}

void GenericRangeBlock::write_damping(GenericDevice &device, const ScreenSink &sink, double seconds,
                                      const std::optional<QString> &held)
{
    const auto in_seconds = [](const QString &value) { return QStringLiteral("%1 с").arg(value); };
    const QString written = held_number_text(seconds, NumberShape::General6);
    const JournalNoteScope noted(device.journal_note,
                                 write_note(JournalLabel::Damping,
                                            held ? std::optional<QString>(in_seconds(*held)) : std::nullopt,
                                            in_seconds(written)));
    report_write(sink, judge_write(device.write_damping(seconds), device),
                 QStringLiteral("✅ Демпфирование записано: %1 с").arg(written),
                 QStringLiteral("❌ Демпфирование не записано"));
}

void GenericRangeBlock::write_transfer_function(GenericDevice &device, const ScreenSink &sink, int code,
                                                const std::optional<QString> &held)
{
    const QString written = transfer_function_text(code);
    const JournalNoteScope noted(device.journal_note, write_note(JournalLabel::TransferFunction, held, written));
    report_write(sink, judge_write(device.write_command_47(code), device),
                 QStringLiteral("✅ Передаточная функция записана: «%1»").arg(written),
                 QStringLiteral("❌ Передаточная функция не записана"));
}

#include "guis/range_write.h"

#include "devices/base_device.h"
#include "devices/journal_context.h"
#include "guis/choice_box.h"
#include "guis/last_read.h"
#include "guis/screen_sink.h"
#include "guis/write_report.h"
#include "utils/number_text.h"

#include <QLineEdit>

namespace {

QString range_text(const QString &upper_range, const QString &unit_label)
{
    return QStringLiteral("%1 %2").arg(upper_range, unit_label);
}

QString span_text(const QString &lower_range, const QString &upper_range, const QString &unit_label)
{
    return QStringLiteral("%1 … %2").arg(lower_range, range_text(upper_range, unit_label));
}

} // namespace

std::optional<RangeRequest> range_request(const RangeFields &fields, int unit_code, double upper,
                                          std::optional<double> typed_lower)
{
    const bool unit_kept = fields.held_unit == unit_code;
    if (unit_kept && unchanged_number(fields.upper) && !typed_lower)
        return std::nullopt;
    RangeRequest request;
    request.unit_code = unit_code;
    request.unit_label = fields.unit->text().trimmed();
    request.upper_range = upper;
    request.unit_before = fields.held_unit;
    request.lower_typed = fields.lower_typed;
    request.shape = fields.shape;
    if (typed_lower)
        request.lower_range = typed_lower;
    else if (const std::optional<double> lower = unchanged_number(fields.lower); lower && (unit_kept || *lower == 0.0))
        request.lower_range = lower;
    const std::optional<QString> value = last_read(fields.upper);
    const std::optional<QString> unit_label = last_read(fields.unit);
    const std::optional<QString> lower = last_read(fields.lower);
    if (value && unit_label && !fields.lower_typed)
        request.held_range = range_text(*value, *unit_label);
    else if (value && unit_label && lower)
        request.held_range = span_text(*lower, *value, *unit_label);
    return request;
}

bool write_range_in_unit(BaseDevice &device, const ScreenSink &sink, const RangeRequest &request,
                         const RangeFields &fields, const UnitChangeWait &wait,
                         const std::function<void()> &show_held_range)
{
    const int unit_code = request.unit_code;
    const QString upper = held_number_text(request.upper_range, request.shape);
    const QString &unit_label = request.unit_label;
    // A lower value the user typed is named too; our meters' goes back as held.
    const QString asked = request.lower_typed && request.lower_range
                              ? span_text(held_number_text(*request.lower_range, request.shape), upper, unit_label)
                              : range_text(upper, unit_label);
    const JournalNoteScope noted(device.journal_note, write_note(JournalLabel::Range, request.held_range, asked));
    const RangeWrite done =
        write_range_in_unit(device, unit_code, request.upper_range, wait, request.unit_before, request.lower_range);
    if (!done.unit.applied()) {
        sink.say(QStringLiteral("❌ Единица диапазона не записана: %1").arg(done.unit.reason));
        return false;
    }
    sink.show([fields, unit_code, unit_label] {
        fields.held_unit = unit_code;
        fields.unit->set_read_value(unit_label, unit_code);
    });
    const double lower = done.lower_sent.value_or(0.0);
    const QString lower_text = lower == 0.0 ? QStringLiteral("0") : held_number_text(lower, request.shape);
    if (!report_write(sink, *done.range,
                      QStringLiteral("✅ Диапазон записан: %1 … %2 %3").arg(lower_text, upper, unit_label),
                      QStringLiteral("❌ Диапазон не записан"))) {
        sink.say(QStringLiteral("↻ Перечитываю диапазон…"));
        show_held_range();
        if (done.half_done())
            sink.say(QStringLiteral("⚠️ Единица диапазона сменилась на «%1», а диапазон не записан: "
                                    "поля показывают то, что держит прибор")
                         .arg(unit_label));
        return false;
    }
    if (done.unit.kind == WriteOutcome::DoneWithWarning)
        sink.say(QStringLiteral("⚠️ %1").arg(done.unit.reason));
    sink.show([fields, upper_range = request.upper_range, lower_sent = done.lower_sent] {
        show_held_number(fields.upper, upper_range, fields.shape);
        show_held_number(fields.lower, lower_sent, fields.shape);
    });
    return true;
}

QString range_unchanged_line()
{
    return QStringLiteral("ℹ️ Диапазон не менялся");
}

#include "guis/range_write.h"

#include "devices/base_device.h"
#include "devices/journal_context.h"
#include "guis/choice_box.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/write_report.h"
#include "utils/number_text.h"

#include <QLineEdit>

namespace {

QString range_text(const QString &upper_range, const QString &unit_label)
{
    return QStringLiteral("%1 %2").arg(upper_range, unit_label);
}

} // namespace

std::optional<QString> read_range_text(const QLineEdit *upper_range, const ChoiceBox *unit)
{
    const std::optional<QString> value = last_read(upper_range);
    const std::optional<QString> unit_label = last_read(unit);
    if (!value || !unit_label)
        return std::nullopt;
    return range_text(*value, *unit_label);
}

bool write_range_in_unit(BaseDevice &device, LogPane *log, const RangeRequest &request,
                         const std::function<void()> &wait, const std::function<void()> &show_held_range,
                         std::optional<int> &held_unit)
{
    const int unit_code = request.unit_code;
    const double upper_range = request.upper_range;
    const QString &unit_label = request.unit_label;
    const JournalNoteScope noted(device.journal_note,
                                 write_note(QStringLiteral("Макс. расход (20 мА)"), request.held_range,
                                            range_text(format_fixed(upper_range, 2), unit_label)));
    const RangeWrite done = write_range_in_unit(device, unit_code, upper_range, wait, held_unit);
    if (!done.unit.applied()) {
        log->append_line(QStringLiteral("❌ Единица диапазона не записана: %1").arg(done.unit.reason));
        return false;
    }
    held_unit = unit_code;
    if (!report_write(log, *done.range,
                      QStringLiteral("✅ Диапазон записан: 0 … %1 %2").arg(format_fixed(upper_range, 2), unit_label),
                      QStringLiteral("❌ Диапазон не записан"))) {
        log->append_line(QStringLiteral("↻ Перечитываю диапазон…"));
        show_held_range();
        if (done.half_done())
            log->append_line(QStringLiteral("⚠️ Единица диапазона сменилась на «%1», а диапазон не записан: "
                                            "поля показывают то, что держит прибор")
                                 .arg(unit_label));
        return false;
    }
    if (done.unit.kind == WriteOutcome::DoneWithWarning)
        log->append_line(QStringLiteral("⚠️ %1").arg(done.unit.reason));
    return true;
}

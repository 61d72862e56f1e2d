#include "guis/range_write.h"

#include "guis/log_pane.h"
#include "guis/write_report.h"
#include "utils/number_text.h"

bool write_range_in_unit(BaseDevice &device, LogPane *log, int unit_code, double upper_range,
                         const QString &unit_label, const std::function<void()> &wait,
                         const std::function<void()> &show_held_range, std::optional<int> &held_unit)
{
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

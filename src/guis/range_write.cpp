#include "guis/range_write.h"

#include "devices/base_device.h"
#include "devices/write_outcome.h"
#include "guis/log_pane.h"
#include "guis/write_report.h"
#include "utils/number_text.h"

#include <QThread>

namespace {
constexpr int unit_change_wait_ms = 3000;
} // namespace

void wait_for_unit_change()
{
    QThread::msleep(unit_change_wait_ms);
}

bool write_range_in_unit(BaseDevice &device, LogPane *log, int unit_code, double upper_range,
                         const QString &unit_label, const std::function<void()> &wait,
                         const std::function<void()> &show_held_range)
{
    const WriteOutcome unit = judge_write(device.write_command_44(unit_code));
    if (!unit.applied()) {
        log->append_line(QStringLiteral("❌ Единица диапазона не записана: %1").arg(unit.reason));
        return false;
    }
    wait();
    const WriteOutcome range = judge_write(device.write_command_35(unit_code, upper_range));
    if (!report_write(log, range,
                      QStringLiteral("✅ Диапазон записан: 0 … %1 %2").arg(format_fixed(upper_range, 2), unit_label),
                      QStringLiteral("❌ Диапазон не записан"))) {
        log->append_line(QStringLiteral("↻ Перечитываю диапазон…"));
        show_held_range();
        log->append_line(QStringLiteral("⚠️ Единица диапазона сменилась на «%1», а диапазон не записан: "
                                        "поля показывают то, что держит прибор")
                             .arg(unit_label));
        return false;
    }
    if (unit.kind == WriteOutcome::DoneWithWarning)
        log->append_line(QStringLiteral("⚠️ %1").arg(unit.reason));
    return true;
}

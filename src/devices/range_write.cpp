/*
 * Carries out a range write as a short sequence: the unit, the pause, a read of the lower value
 * when the caller gave none, then the range. Each step leaves its verdict in one RangeWrite, and
 * an early return leaves the later fields absent.
 */
#include "devices/range_write.h"

#include "devices/base_device.h"
#include "hart/hart_link.h"

namespace {
constexpr qint64 unit_change_wait_us = 3'000'000;
} // namespace

void wait_for_unit_change(HartLink &link)
{
    link.pause(unit_change_wait_us);
}

RangeWrite write_range_in_unit(BaseDevice &device, int unit_code, double upper_range,
                               const UnitChangeWait &wait, std::optional<int> unit_before,
                               std::optional<double> lower_range, UnitWrite unit)
{
    RangeWrite done{{WriteOutcome::Done, QString()}, false, std::nullopt, std::nullopt, false};
    // An unknown unit_before is an empty optional, which differs from every code, so the unit is
    // then sent.
    if (unit == UnitWrite::Always || unit_before != unit_code) {
        done.unit = judge_write(device.write_command_44(unit_code), device);
        done.unit_sent = true;
        if (!done.unit.applied())
            return done;
        done.unit_changed = unit_before && *unit_before != unit_code;
        wait(*device.serial);
    }
    if (!lower_range) {
        if (const std::optional<RangeSettings> held = device.read_settings())
            lower_range = held->min_flow;
    }
    // The range is marked Failed, not left absent: after a changed unit, half_done() must come out
    // true.
    if (!lower_range) {
        done.range = WriteOutcome{WriteOutcome::Failed,
                                  QStringLiteral("не удалось прочитать нижнюю границу диапазона (команда 15)")};
        return done;
    }
    done.lower_sent = lower_range;
    done.range = judge_write(device.write_command_35(unit_code, upper_range, *lower_range), device);
    return done;
}

#include "devices/range_write.h"

#include "devices/base_device.h"

#include <QThread>

namespace {
constexpr int unit_change_wait_ms = 3000;
} // namespace

void wait_for_unit_change()
{
    QThread::msleep(unit_change_wait_ms);
}

RangeWrite write_range_in_unit(BaseDevice &device, int unit_code, double upper_range,
                               const std::function<void()> &wait)
{
    RangeWrite done{judge_write(device.write_command_44(unit_code)), std::nullopt};
    if (!done.unit.applied())
        return done;
    wait();
    done.range = judge_write(device.write_command_35(unit_code, upper_range));
    return done;
}

#include "devices/range_write.h"

#include "devices/base_device.h"
#include "hart/port_session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
constexpr int unit_change_wait_ms = 3000;
} // namespace

void wait_for_unit_change()
{
    // The thread's events go on meanwhile, so the window answers. Once the
    // program is quitting its event loops end at once; the rest is slept.
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer::singleShot(unit_change_wait_ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    if (const qint64 left = unit_change_wait_ms - waited.elapsed(); left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

RangeWrite write_range_in_unit(BaseDevice &device, int unit_code, double upper_range,
                               const std::function<void()> &wait, std::optional<int> unit_before, double lower_range)
{
    // The port stays busy through the wait: nothing else comes between the two commands.
    std::optional<PortSession::Busy> busy;
    if (PortSession *session = session_of(device.serial.get()))
        busy.emplace(*session);
    RangeWrite done{judge_write(device.write_command_44(unit_code), device), std::nullopt, false};
    if (!done.unit.applied())
        return done;
    done.unit_changed = unit_before && *unit_before != unit_code;
    wait();
    done.range = judge_write(device.write_command_35(unit_code, upper_range, lower_range), device);
    return done;
}

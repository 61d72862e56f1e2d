#include "guis/device_status_line.h"

#include "devices/base_device.h"
#include "devices/device_status.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "hart/port_session.h"
#include "monitor/live_monitor.h"
#include "utils/main_thread.h"

#include <QTimer>

namespace {

QString status_colour(quint8 status)
{
    if (status & device_status::MALFUNCTION)
        return QStringLiteral("#c62828");
    return status == 0 ? QStringLiteral("#2e7d32") : QStringLiteral("#b26a00");
}

} // namespace

DeviceStatusLine::DeviceStatusLine(const std::shared_ptr<BaseDevice> &device, LogPane *log, QWidget *parent)
    : QLabel(QStringLiteral("Состояние прибора: не прочитано"), parent), device_(device), log_(log)
{
    // Read as the status it shows, described as what it is.
    setAccessibleDescription(QStringLiteral("Состояние прибора"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPointer<DeviceStatusLine> line(this);
    // Told on the port's thread inside each exchange.
    device->on_device_status = [line](quint8 status) {
        on_main_thread([line, status] {
            if (line)
                line->note_reply(status);
        });
    };
    if (PortSession *session = session_of(device->serial.get()))
        connect(session, &PortSession::busy_changed, this, [this](bool busy) {
            if (!busy && more_status_due_)
                read_more_status();
        });
}

void DeviceStatusLine::show_status(quint8 status)
{
    setText(device_status_line(status));
    setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(status_colour(status)));
}

void DeviceStatusLine::follow(const LiveMonitor &monitor)
{
    connect(&monitor, &LiveMonitor::sampled, this, [this, &monitor](int index) {
        if (const std::optional<quint8> status = monitor.samples().at(index).device_status)
            show_status(*status);
    });
}

void DeviceStatusLine::note_reply(quint8 status)
{
    const bool more_appeared =
        (status & device_status::MORE_STATUS) && !(replied_.value_or(0) & device_status::MORE_STATUS);
    replied_ = status;
    show_status(status);
    if (log_)
        log_->note_status(status);
    if (!more_appeared)
        return;
    // Told inside another exchange: command 48 waits until the port is free
    // (a driver without a port session has no exchange to wait for).
    more_status_due_ = true;
    const std::shared_ptr<BaseDevice> device = device_.lock();
    if (device && !session_of(device->serial.get()))
        QTimer::singleShot(0, this, [this] {
            if (more_status_due_)
                read_more_status();
        });
}

void DeviceStatusLine::read_more_status()
{
    more_status_due_ = false;
    const std::shared_ptr<BaseDevice> device = device_.lock();
    if (!device || !log_)
        return;
    const ScreenSink log(log_, this);
    start_job(this, *device, [device, log] {
        guarded_call(log, additional_status_unread_line(), [&] {
            const std::optional<QByteArray> more = device->read_command_48();
            if (!more) {
                log.say(additional_status_unread_line());
                return;
            }
            for (const QString &line : additional_status_lines(decode_additional_status(*more)))
                log.say(line);
        });
    });
}

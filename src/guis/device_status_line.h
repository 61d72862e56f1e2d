#pragma once

#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>

class BaseDevice;
class LiveMonitor;
class LogPane;

// The meter's field device status in one line above a screen's blocks:
// "Состояние прибора: не прочитано" until the first reply, then the status of
// every reply in words, red for a device malfunction, amber for any other bit,
// green when clear, and after a fault bit what to check; the samples of
// continuous reading too. The screen's log is told the status of every reply
// of the driver (it decides the signs of the results). When a reply of the
// screen's driver newly reports more status, command 48 is read once, after
// the exchange under way, and its lines go to the screen's log.
class DeviceStatusLine : public QLabel {
    Q_OBJECT
public:
    // Becomes the driver's `on_device_status`; a screen made later on the same
    // driver takes it over, and the driver tells nothing to a line that is gone.
    DeviceStatusLine(const std::shared_ptr<BaseDevice> &device, LogPane *log, QWidget *parent = nullptr);

    void show_status(quint8 status);
    // Shows the status of each sample of `monitor`'s runs that carries one.
    void follow(const LiveMonitor &monitor);

private:
    // A reply of the screen's driver: shown, and command 48 read when more status appeared.
    void note_reply(quint8 status);
    void read_more_status();

    std::weak_ptr<BaseDevice> device_;
    QPointer<LogPane> log_;
    std::optional<quint8> replied_;
    bool more_status_due_ = false;
};

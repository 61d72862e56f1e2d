#pragma once

#include "devices/base_device.h"
#include "devices/device_map.h"

#include <functional>
#include <memory>
#include <optional>

// The instrument found on a link, and the driver class its device type code chooses.
struct Detection {
    DeviceIdentity identity;
    DriverClass driver_class;
    QByteArray address;   // the long address every later request carries
};

// "ℹ️ Подключен расходомер {model label}" when the family chosen for the
// instrument is not the probe's, whose driver is then replaced; else nothing.
std::optional<QString> driver_switch_line(DriverClass chosen, const DeviceIdentity &identity);

// Finds the instrument on an open link as every path of the program does:
// an electromagnetic driver probes short addresses 0 to 15 with command 0,
// calling `before_poll` with each address first; its frames and failure lines
// go to `log`. Nothing when no instrument answered.
std::optional<Detection> detect_instrument(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                           const std::function<void(int address)> &before_poll = {});

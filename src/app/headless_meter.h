#pragma once

#include "devices/device_map.h"
#include "devices/device_records.h"
#include "hart/serial_link.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the commands without a window share: the port opened, the instrument
// found on it, and how they end.

// Opens a port by name; throws LinkError when it cannot.
using LinkOpener = std::function<std::shared_ptr<SerialLink>(const QString &port)>;

struct HeadlessOutcome {
    int exit_code = 1;   // an ExitStatus
    QString reason;      // the line for standard error; empty when there is nothing to say
};

// The instrument detected on a port.
struct FoundMeter {
    DeviceIdentity identity;
    DriverClass family = DriverClass::Electromag;
    std::shared_ptr<SerialLink> link;
    std::optional<QByteArray> address;
};

// Opens the port and detects the instrument on it as the main window does
// (polling addresses 0 to 15). When it cannot: the failure, with its reason.
std::variant<FoundMeter, HeadlessOutcome> find_meter_on_port(const QString &port, const LinkOpener &open_link);

// "tarvolen: {line}" on standard error.
void print_error_line(const QString &line);

#pragma once

#include "devices/base_device.h"
#include "devices/device_map.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

// The instrument found on a link, and the driver class its device type code chooses.
struct Detection {
    DeviceIdentity identity;
    DriverClass driver_class;
    QByteArray address;   // the long address every later request carries
};

// What the connection log tells of the family chosen for the instrument:
// nothing for the electromagnetic one, the line of a device of no family
// the program knows («ℹ️ Подключен прибор HART: …»), else
// "ℹ️ Подключен расходомер {model label}".
std::optional<QString> driver_switch_line(DriverClass chosen, const DeviceIdentity &identity);

// Finds the instrument on an open link as every path of the program does:
// a probe of no family polls short addresses 0 to 15 with command 0,
// calling `before_poll` with each address first; its frames and failure lines
// go to `log`. Nothing when no instrument answered.
std::optional<Detection> detect_instrument(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                           const std::function<void(int address)> &before_poll = {});

// The polling addresses of a loop: HART 5 meters take 0 to 15, HART 6 and 7 up to 63.
constexpr int HIGHEST_HART5_POLL_ADDRESS = 15;
constexpr int HIGHEST_POLL_ADDRESS = 63;

// Every instrument on a loop (several meters on one pair, each at its own
// polling address): polls each address 0 to `highest` with command 0, as
// detect_instrument does, and adds every one that answers to `found`, in
// address order, as soon as it answers: what was found stays there when a
// later poll throws. `go_on`, called with each address before it is polled,
// ends the scan there when it returns false.
void scan_loop(const std::shared_ptr<HartLink> &link, const LogCallback &log, int highest,
               std::vector<Detection> &found, const std::function<bool(int address)> &go_on = {});

// The highest polling address a scan of the loop asks, "link/highest_poll_address":
// 15 unless set, up to 63.
int highest_poll_address(const QSettings &settings);

// The instrument at one polling address (0 to 63) of a loop; nothing when none answers there.
std::optional<Detection> detect_instrument_at(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                              int poll_address);

#pragma once

#include "devices/base_device.h"
#include "devices/device_map.h"
#include "devices/device_records.h"
#include "hart/port_session.h"

#include <QString>
#include <memory>
#include <optional>

class ReaderFrame;

// One detected instrument in the device list.
struct DeviceEntry {
    QString name;                          // the meter as listed: meter_title
    DriverClass driver_class;
    std::shared_ptr<PortSession> session;  // the entry's port, on a thread of its own
    std::shared_ptr<BaseDevice> device;    // the user-level driver, on the session's link
    ReaderFrame *gui = nullptr;            // made on the first "▶", kept for the run
    DeviceIdentity info;
    std::optional<QString> type_switch_msg;
};

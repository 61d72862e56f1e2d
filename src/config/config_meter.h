#pragma once

#include "config/meter_config.h"
#include "devices/base_device.h"

#include <QStringList>
#include <memory>

// A detected meter whose configuration is read and written: its family's
// service driver on the link where it was found. Both levels read through it;
// only the service level writes.
class ConfigMeter {
public:
    ConfigMeter(DriverClass family, const DeviceIdentity &identity, std::shared_ptr<HartLink> link,
                std::optional<QByteArray> address, LogCallback log = {});
    // On the link, address and log of a screen's driver.
    ConfigMeter(DriverClass family, const DeviceIdentity &identity, const BaseDevice &driver);
    ~ConfigMeter();

    DriverClass family() const { return info_.family; }
    const ConfigMeterInfo &info() const { return info_; }

    // The family's service driver.
    BaseDevice &driver() const { return *driver_; }
    // The steps of the full read by which the configuration is read.
    int read_steps() const;
    // The tag alone; nothing when the meter gives none.
    std::optional<QString> read_tag() const;

private:
    ConfigMeterInfo info_;
    std::unique_ptr<BaseDevice> driver_;
};

// What reading a meter's configuration gave: the values it holds and, for
// each read that got nothing, "{what}: {why}".
struct ConfigRead {
    MeterConfig config;
    QStringList errors;
};

// Reads every value of the configuration with the service driver's full read.
// A number the meter sends that is no finite number is left out as not given.
ConfigRead read_meter_config(ConfigMeter &meter);

#pragma once

#include "config/meter_config.h"
#include "devices/base_device.h"

#include <QStringList>
#include <memory>

class ElectromagExpDevice;
class VortexExpDevice;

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

    // The family's service driver: exactly one of them is there.
    ElectromagExpDevice *electromag() const { return electromag_.get(); }
    VortexExpDevice *vortex() const { return vortex_.get(); }
    BaseDevice &driver() const;

private:
    ConfigMeterInfo info_;
    std::unique_ptr<ElectromagExpDevice> electromag_;
    std::unique_ptr<VortexExpDevice> vortex_;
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

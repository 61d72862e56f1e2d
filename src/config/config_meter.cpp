#include "config/config_meter.h"

#include "config/config_families.h"
#include "devices/meter_families.h"

ConfigMeter::ConfigMeter(DriverClass family, const DeviceIdentity &identity, std::shared_ptr<HartLink> link,
                         std::optional<QByteArray> address, LogCallback log)
    : info_(config_meter_info(family, identity)),
      driver_(meter_families().at(family).service_driver(nullptr, std::move(address), std::move(link), std::move(log)))
{
    driver_->universal_revision = identity.universal_revision;
}

ConfigMeter::ConfigMeter(DriverClass family, const DeviceIdentity &identity, const BaseDevice &driver)
    : ConfigMeter(family, identity, driver.serial, driver.address, driver.log)
{
    driver_->journal = driver.journal;
}

ConfigMeter::~ConfigMeter() = default;

int ConfigMeter::read_steps() const
{
    return config_families().at(family()).read_steps;
}

std::optional<QString> ConfigMeter::read_tag() const
{
    return config_families().at(family()).read_tag(*driver_);
}

ConfigRead read_meter_config(ConfigMeter &meter)
{
    ConfigRead read = config_families().at(meter.family()).read(meter.driver());
    read.config.meter = meter.info();
    return read;
}

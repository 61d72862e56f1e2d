#include "config/config_meter.h"

#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"

#include <cmath>

namespace {

void put_text(MeterConfig &config, const QString &key, const std::optional<QString> &text)
{
    if (text)
        config.values[key] = {*text, std::nullopt};
}

void put_code(MeterConfig &config, const QString &key, const std::optional<int> &code)
{
    if (code)
        config.values[key] = {*code, std::nullopt};
}

void put_number(MeterConfig &config, const QString &key, const std::optional<double> &number,
                std::optional<int> unit_code = std::nullopt)
{
    if (number && std::isfinite(*number))
        config.values[key] = {*number, unit_code};
}

void put_identity(MeterConfig &config, const IdentityTexts &texts)
{
    put_text(config, QStringLiteral("tag"), texts.tag);
    put_text(config, QStringLiteral("descriptor"), texts.descriptor);
    put_text(config, QStringLiteral("message"), texts.message);
    put_text(config, QStringLiteral("long_tag"), texts.long_tag);
}

void put_range(MeterConfig &config, const RangeValues &range)
{
    put_code(config, QStringLiteral("range_unit"), range.unit_code);
    if (!range.unit_code)
        return;
    put_number(config, QStringLiteral("range_lower"), range.min_flow, range.unit_code);
    put_number(config, QStringLiteral("range_upper"), range.max_flow, range.unit_code);
}

ConfigRead electromag_config(ElectromagExpDevice &device)
{
    const ElectromagFullRead read = device.read_all_data();
    const ElectromagFullData &d = read.data;
    ConfigRead out{{}, read.errors};
    MeterConfig &c = out.config;
    put_identity(c, d.device_info);
    if (d.device_info.date)
        c.values[QStringLiteral("date")] = {*d.device_info.date, std::nullopt};
    put_range(c, d.outputs);
    put_code(c, QStringLiteral("pulse_weight"), d.outputs.pulse_price_code);
    put_code(c, QStringLiteral("flow_direction"), d.extra.flow_direction);
    put_number(c, QStringLiteral("low_flow_cutoff"), d.extra.low_flow_cutoff);
    put_code(c, QStringLiteral("damping"), d.extra.damping_time_code);
    put_code(c, QStringLiteral("empty_pipe_diagnostics"), d.extra.empty_pipe_diag);
    put_number(c, QStringLiteral("k_factor"), d.device_info.sensor_coeff);
    return out;
}

ConfigRead vortex_config(VortexExpDevice &device)
{
    const VortexFullRead read = device.read_all_data();
    const VortexFullData &d = read.data;
    ConfigRead out{{}, read.errors};
    MeterConfig &c = out.config;
    put_identity(c, d.device_info);
    if (const auto &date = d.device_info.date_tuple; date && date->day && date->month && date->year)
        c.values[QStringLiteral("date")] = {DayMonthYear{*date->day, *date->month, *date->year}, std::nullopt};
    put_code(c, QStringLiteral("measuring_mode"), d.media.vortex_mode);
    put_range(c, d.outputs);
    put_number(c, QStringLiteral("damping"), d.outputs.avg_damping);
    put_number(c, QStringLiteral("liquid_density"), d.media.liquid_density, d.media.liquid_density_unit);
    put_number(c, QStringLiteral("gas_density"), d.media.gas_density, d.media.gas_density_unit);
    put_number(c, QStringLiteral("gas_pressure"), d.media.gas_press, d.media.gas_press_unit);
    put_number(c, QStringLiteral("gas_temperature"), d.media.gas_temperature, d.media.gas_temperature_unit);
    return out;
}

} // namespace

ConfigMeter::ConfigMeter(DriverClass family, const DeviceIdentity &identity, std::shared_ptr<HartLink> link,
                         std::optional<QByteArray> address, LogCallback log)
    : info_(config_meter_info(family, identity))
{
    if (family == DriverClass::Vortex)
        vortex_ = std::make_unique<VortexExpDevice>(nullptr, std::move(address), std::move(link), std::move(log));
    else
        electromag_ =
            std::make_unique<ElectromagExpDevice>(nullptr, std::move(address), std::move(link), std::move(log));
}

ConfigMeter::ConfigMeter(DriverClass family, const DeviceIdentity &identity, const BaseDevice &driver)
    : ConfigMeter(family, identity, driver.serial, driver.address, driver.log)
{
}

ConfigMeter::~ConfigMeter() = default;

BaseDevice &ConfigMeter::driver() const
{
    if (vortex_)
        return *vortex_;
    return *electromag_;
}

ConfigRead read_meter_config(ConfigMeter &meter)
{
    ConfigRead read = meter.vortex() ? vortex_config(*meter.vortex()) : electromag_config(*meter.electromag());
    read.config.meter = meter.info();
    return read;
}

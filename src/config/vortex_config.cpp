#include "config/vortex_config.h"

#include "config/shared_config_rows.h"
#include "devices/value_limits.h"
#include "devices/vortex_exp_device.h"
#include "devices/vortex_modes.h"
#include "devices/vortex_outcome.h"

namespace {

using VortexRows = FamilyConfigRows<VortexExpDevice>;
using VortexData = VortexRows::Data;

WriteOutcome write_vortex_tag_block(VortexExpDevice &driver, const QString &tag, const QString &descriptor,
                                    std::optional<DayMonthYear> date)
{
    std::optional<PartialDate> parts;
    if (date)
        parts = PartialDate{date->day, date->month, date->year};
    return judge_write(driver.write_tag_descriptor_date(tag, descriptor, parts), driver);
}

// The date only when the meter sent a day, a month and a year.
std::optional<ConfigValue> vortex_config_date(const VortexData &d)
{
    const auto &date = d.device_info.date_tuple;
    if (!date || !date->day || !date->month || !date->year)
        return std::nullopt;
    return ConfigValue{DayMonthYear{*date->day, *date->month, *date->year}, std::nullopt};
}

// A medium's value in its unit, written by a device-specific command.
VortexRows::Write medium_write(const QString &key, const QString &label,
                               std::optional<double> VortexMedia::*value, std::optional<int> VortexMedia::*unit,
                               CommandResult (VortexExpDevice::*write)(double, std::optional<int>))
{
    return VortexRows::alone({number_setting(key, label),
                              [value, unit](const VortexData &d) { return config_number(d.media.*value, d.media.*unit); }},
                             [write](VortexExpDevice &driver, const WriteValues &v) {
                                 return judge_command((driver.*write)(v.number(0), v.unit(0)), driver);
                             });
}

} // namespace

ConfigFamily vortex_config_family()
{
    QList<VortexRows::Write> writes =
        identity_writes<VortexExpDevice>(QStringLiteral("Дескриптор"), vortex_config_date, write_vortex_tag_block);
    // The measuring mode before the range, whose units depend on it.
    writes << VortexRows::alone({code_setting(QStringLiteral("measuring_mode"), QStringLiteral("Режим измерения"),
                                              vortex_mode_labels()),
                                 [](const VortexData &d) { return config_code(d.media.vortex_mode); }},
                                [](VortexExpDevice &driver, const WriteValues &v) {
                                    return judge_command(driver.write_vortex_mode(v.code(0)), driver);
                                })
           << range_config_write<VortexExpDevice>(
                  QStringLiteral("режим измерения не записан, а единицы диапазона зависят от него"))
           << VortexRows::alone({number_setting(QStringLiteral("damping"), QStringLiteral("Демпфирование"),
                                                QStringLiteral("с"), ConfigGroup::Configuration, damping_time_refusal),
                                 [](const VortexData &d) { return config_number(d.outputs.avg_damping); }},
                                [](VortexExpDevice &driver, const WriteValues &v) {
                                    return judge_write(driver.write_damping(v.number(0)), driver);
                                })
           << medium_write(QStringLiteral("liquid_density"), QStringLiteral("Плотность жидкости"),
                           &VortexMedia::liquid_density, &VortexMedia::liquid_density_unit,
                           &VortexExpDevice::write_liquid_density)
           << medium_write(QStringLiteral("gas_density"), QStringLiteral("Плотность газа"), &VortexMedia::gas_density,
                           &VortexMedia::gas_density_unit, &VortexExpDevice::write_gas_density)
           << medium_write(QStringLiteral("gas_pressure"), QStringLiteral("Давление газа или пара"), &VortexMedia::gas_press,
                           &VortexMedia::gas_press_unit, &VortexExpDevice::write_gas_pressure)
           << medium_write(QStringLiteral("gas_temperature"), QStringLiteral("Температура газа или пара"),
                           &VortexMedia::gas_temperature, &VortexMedia::gas_temperature_unit,
                           &VortexExpDevice::write_gas_temperature);
    return make_config_family<VortexExpDevice>(writes, [](VortexExpDevice &driver) {
        const auto record = driver.read_tag_descriptor_date();
        return record ? std::optional<QString>(record->tag) : std::nullopt;
    });
}

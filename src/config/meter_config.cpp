#include "config/meter_config.h"

#include "config/config_families.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

QString config_group_title(ConfigGroup group)
{
    switch (group) {
    case ConfigGroup::Identity:
        return QStringLiteral("Идентификация");
    case ConfigGroup::Configuration:
        return QStringLiteral("Конфигурация");
    case ConfigGroup::Calibration:
        break;
    }
    return QStringLiteral("Калибровка");
}

QString config_group_key(ConfigGroup group)
{
    switch (group) {
    case ConfigGroup::Identity:
        return QStringLiteral("identity");
    case ConfigGroup::Configuration:
        return QStringLiteral("configuration");
    case ConfigGroup::Calibration:
        break;
    }
    return QStringLiteral("calibration");
}

bool same_value(const ConfigValue &a, const ConfigValue &b)
{
    if (a.unit_code != b.unit_code || a.value.index() != b.value.index())
        return false;
    if (const double *x = std::get_if<double>(&a.value))
        return float(*x) == float(std::get<double>(b.value));
    if (const DayMonthYear *x = std::get_if<DayMonthYear>(&a.value)) {
        const DayMonthYear &y = std::get<DayMonthYear>(b.value);
        return x->day == y.day && x->month == y.month && x->year == y.year;
    }
    if (const QString *x = std::get_if<QString>(&a.value))
        return *x == std::get<QString>(b.value);
    return std::get<int>(a.value) == std::get<int>(b.value);
}

const QList<ConfigSetting> &config_settings(DriverClass family)
{
    return config_families().at(family).settings;
}

QString config_value_text(const ConfigSetting &setting, const ConfigValue &value)
{
    if (const QString *t = std::get_if<QString>(&value.value))
        return QStringLiteral("«%1»").arg(*t);
    if (const int *c = std::get_if<int>(&value.value))
        return setting.code_text ? setting.code_text(*c) : QString::number(*c);
    if (const DayMonthYear *d = std::get_if<DayMonthYear>(&value.value))
        return date_text(*d);
    const QString number = format_general6(std::get<double>(value.value));
    const QString unit = value.unit_code ? get_unit_name(*value.unit_code) : setting.fixed_unit;
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString family_key(DriverClass family)
{
    return family.key();
}

std::optional<DriverClass> family_of_key(const QString &key)
{
    for (const auto &row : config_families().rows())
        if (row.first.key() == key)
            return row.first;
    return std::nullopt;
}

ConfigMeterInfo config_meter_info(DriverClass family, const DeviceIdentity &identity)
{
    return {family, identity.model, identity.manufacturer_id, identity.device_id, identity.serial_number,
            identity.polling_addr};
}


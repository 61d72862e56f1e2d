#include "config/meter_config.h"

#include "devices/code_tables.h"
#include "devices/meter_families.h"
#include "devices/value_limits.h"
#include "devices/vortex_modes.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

namespace {

ConfigSetting text(const QString &key, const QString &label, int max_chars,
                   TextCharset charset = TextCharset::PackedAscii)
{
    return {key, ConfigGroup::Identity, label, ConfigSetting::Text, max_chars, charset, {}, {}, {}, nullptr};
}

ConfigSetting date()
{
    return {QStringLiteral("date"), ConfigGroup::Identity, QStringLiteral("Дата"), ConfigSetting::Date, 0, {}, {}, {}, {},
            nullptr};
}

ConfigSetting number(const QString &key, const QString &label, const QString &fixed_unit = {},
                     ConfigGroup group = ConfigGroup::Configuration,
                     std::optional<QString> (*refusal)(double) = nullptr)
{
    return {key, group, label, ConfigSetting::Number, 0, {}, {}, fixed_unit, {}, refusal};
}

// A code of one of the meter's tables, the one its screen offers in a drop-down.
ConfigSetting code(const QString &key, const QString &label, const CodeTable &table, const QString &unit = {})
{
    const auto words = [&table, unit](int c) {
        const QString text = code_text(table, c);
        return unit.isEmpty() || !table.count(c) ? text : text + QLatin1Char(' ') + unit;
    };
    const auto known = [&table](int c) { return table.count(c) > 0; };
    return {key, ConfigGroup::Configuration, label, ConfigSetting::Code, 0, {}, words, {}, known, nullptr};
}

QList<ConfigSetting> shared_identity(const QString &descriptor_label)
{
    return {text(QStringLiteral("tag"), QStringLiteral("Тег"), 8),
            text(QStringLiteral("descriptor"), descriptor_label, 16),
            date(),
            text(QStringLiteral("message"), QStringLiteral("Сообщение"), 32),
            text(QStringLiteral("long_tag"), QStringLiteral("Длинная метка"), 32, TextCharset::PrintableAscii)};
}

QList<ConfigSetting> range()
{
    return {{QStringLiteral("range_unit"), ConfigGroup::Configuration, QStringLiteral("Единица диапазона"),
             ConfigSetting::Code, 0, {}, get_unit_name, {}, unit_code_known, nullptr},
            number(QStringLiteral("range_lower"), QStringLiteral("Нижняя граница диапазона")),
            number(QStringLiteral("range_upper"), QStringLiteral("Верхняя граница диапазона"), {},
                   ConfigGroup::Configuration, upper_range_refusal)};
}

QList<ConfigSetting> electromag_settings()
{
    QList<ConfigSetting> s = shared_identity(QStringLiteral("Дескриптор (зав№)"));
    s << range();
    s << code(QStringLiteral("pulse_weight"), QStringLiteral("Цена импульса"), pulse_price_codes())
      << code(QStringLiteral("flow_direction"), QStringLiteral("Направление потока"), flow_direction_codes())
      << number(QStringLiteral("low_flow_cutoff"), QStringLiteral("Отсечка малых расходов"), QStringLiteral("%"))
      << code(QStringLiteral("damping"), QStringLiteral("Демпфирование"),
              dmf_price_codes(), QStringLiteral("с"))
      << code(QStringLiteral("empty_pipe_diagnostics"), QStringLiteral("Диагностика пустой трубы"),
              on_off_codes())
      << number(QStringLiteral("k_factor"), QStringLiteral("К-фактор"), {}, ConfigGroup::Calibration);
    return s;
}

QList<ConfigSetting> vortex_settings()
{
    QList<ConfigSetting> s = shared_identity(QStringLiteral("Дескриптор"));
    s << code(QStringLiteral("measuring_mode"), QStringLiteral("Режим измерения"), vortex_mode_labels());
    s << range();
    s << number(QStringLiteral("damping"), QStringLiteral("Демпфирование"), QStringLiteral("с"),
                ConfigGroup::Configuration, damping_time_refusal)
      << number(QStringLiteral("liquid_density"), QStringLiteral("Плотность жидкости"))
      << number(QStringLiteral("gas_density"), QStringLiteral("Плотность газа"))
      << number(QStringLiteral("gas_pressure"), QStringLiteral("Давление газа"))
      << number(QStringLiteral("gas_temperature"), QStringLiteral("Температура газа"));
    return s;
}

} // namespace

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
    static const QList<ConfigSetting> electromag = electromag_settings();
    static const QList<ConfigSetting> vortex = vortex_settings();
    return family == DriverClass::Vortex ? vortex : electromag;
}

QString config_value_text(const ConfigSetting &setting, const ConfigValue &value)
{
    if (const QString *t = std::get_if<QString>(&value.value))
        return QStringLiteral("«%1»").arg(*t);
    if (const int *c = std::get_if<int>(&value.value))
        return setting.code_text ? setting.code_text(*c) : QString::number(*c);
    if (const DayMonthYear *d = std::get_if<DayMonthYear>(&value.value))
        return QStringLiteral("%1.%2.%3")
            .arg(d->day, 2, 10, QLatin1Char('0'))
            .arg(d->month, 2, 10, QLatin1Char('0'))
            .arg(d->year, 4, 10, QLatin1Char('0'));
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
    for (const auto &row : meter_families().rows())
        if (row.first.key() == key)
            return row.first;
    return std::nullopt;
}

ConfigMeterInfo config_meter_info(DriverClass family, const DeviceIdentity &identity)
{
    return {family, identity.model, identity.manufacturer_id, identity.device_id, identity.serial_number,
            identity.polling_addr};
}

QString device_id_text(quint32 device_id)
{
    return QStringLiteral("%1").arg(device_id, 6, 16, QLatin1Char('0')).toUpper();
}

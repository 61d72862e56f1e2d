#include "reports/vortex_report.h"

#include "devices/device_map.h"
#include "devices/vortex_modes.h"
#include "reports/report_values.h"
#include "utils/number_text.h"
#include "utils/dash.h"

using namespace report;

namespace {

QStringList identity_lines(const VortexFullData::DeviceInfo &info)
{
    // The meter's own descriptor: an empty one stays empty, and the device
    // id, on a line of its own, never stands in for it.
    QStringList lines{
        QStringLiteral("[Информация о приборе]"),
        QStringLiteral("Модель: ") + info.model.value_or(QStringLiteral("Кредан-А")),
        QStringLiteral("Тег (позиция): ") + text_or_dash(info.tag),
        QStringLiteral("Дескриптор (зав№): ") + text_or_dash(info.descriptor),
    };
    if (info.serial_number)
        lines << QStringLiteral("ID прибора: ") + device_id_text(*info.serial_number);
    lines << QStringLiteral("Длинная метка: ") + text_or_dash(info.long_tag)
          << QStringLiteral("Сообщение: ") + text_or_dash(info.message)
          << QStringLiteral("Дата (Cmd13): ") + text_or_dash(info.date);
    return lines;
}

QStringList vortex_live_lines(const LiveReadings &values)
{
    if (values.empty())
        return {dash()};
    const auto three_decimals = [](const std::optional<double> &value) { return format_fixed(value.value_or(0), 3); };
    return {
        QStringLiteral("Текущий расход (PV): %1 %2").arg(three_decimals(values.pv), unit_text(values.pv_unit)),
        QStringLiteral("Накопленный расход (TV): %1 %2").arg(three_decimals(values.tv), unit_text(values.tv_unit)),
        QStringLiteral("Процент от шкалы (SV): %1 %2").arg(three_decimals(values.sv), unit_text(values.sv_unit)),
        QStringLiteral("Ток: %1 мА").arg(three_decimals(values.current)),
    };
}

QStringList vortex_output_lines(const VortexFullData::Outputs &outputs)
{
    const QString unit = unit_text(outputs.unit_code);
    return {
        QStringLiteral("Мин. расход (4 мА): %1 %2").arg(fixed_or_dash(outputs.min_flow, 2), unit),
        QStringLiteral("Макс. расход (20 мА): %1 %2").arg(fixed_or_dash(outputs.max_flow, 2), unit),
        QStringLiteral("Время демпфирования: %1 сек").arg(fixed_or_dash(outputs.avg_damping, 2)),
    };
}

QString mode_text(const std::optional<int> &mode)
{
    if (!mode)
        return dash();
    const auto it = vortex_mode_labels().find(*mode);
    return it != vortex_mode_labels().end() ? it->second : QString::number(*mode);
}

QStringList media_lines(const VortexMedia &media)
{
    QStringList lines{QStringLiteral("Режим измерения: ") + mode_text(media.vortex_mode)};
    struct Medium {
        VortexMediumValue name;
        std::optional<double> VortexMedia::*value;
        std::optional<int> VortexMedia::*unit;
    };
    static const Medium MEDIUM[] = {
        {VortexMediumValue::LiquidDensity, &VortexMedia::liquid_density, &VortexMedia::liquid_density_unit},
        {VortexMediumValue::GasDensity, &VortexMedia::gas_density, &VortexMedia::gas_density_unit},
        {VortexMediumValue::Pressure, &VortexMedia::gas_press, &VortexMedia::gas_press_unit},
        {VortexMediumValue::Temperature, &VortexMedia::gas_temperature, &VortexMedia::gas_temperature_unit},
    };
    // Every value the meter holds, named as the screen names it in the meter's mode.
    for (const Medium &m : MEDIUM) {
        if (const std::optional<double> &value = media.*m.value)
            lines << QStringLiteral("%1: %2 %3")
                         .arg(vortex_medium_caption(m.name, media.vortex_mode), format_general6(*value),
                              unit_text(media.*m.unit));
    }
    return lines;
}

} // namespace

QString vortex_report_text(const VortexFullData &data, const QStringList &errors)
{
    QStringList lines = identity_lines(data.device_info);
    lines << QString() << QStringLiteral("[Показания прибора]") << vortex_live_lines(data.current_values);
    lines << QString() << QStringLiteral("[Выходные сигналы]") << vortex_output_lines(data.outputs);
    lines << QString() << QStringLiteral("[Параметры среды]") << media_lines(data.media);
    lines << errors_section(errors);
    return joined_lines(lines);
}

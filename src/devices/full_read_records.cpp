#include "devices/full_read_records.h"

#include "devices/code_tables.h"

#include <cmath>
#include <limits>

namespace {

// A number a decoded field holds, or nothing for one missing, cut short or not
// a number.
std::optional<double> number_in(const QVariantMap &parsed, const QString &key)
{
    const QVariant value = parsed.value(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// A whole-number code (a unit, a mode) a decoded field holds, or nothing.
std::optional<int> code_in(const QVariantMap &parsed, const QString &key)
{
    const auto number = number_in(parsed, key);
    if (!number || std::floor(*number) != *number || *number < std::numeric_limits<int>::min()
        || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

} // namespace

bool LiveReadings::empty() const
{
    return !current && !pv_unit && !pv && !sv_unit && !sv && !tv_unit && !tv && !qv_unit && !qv && !percent_of_range;
}

LiveReadings live_readings(const LiveValues &v)
{
    LiveReadings readings;
    readings.current = v.current;
    readings.pv_unit = v.pv_unit;
    readings.pv = v.pv;
    if (v.variables >= 2) {
        readings.sv_unit = v.sv_unit;
        readings.sv = v.sv;
    }
    if (v.variables >= 3) {
        readings.tv_unit = v.tv_unit;
        readings.tv = v.tv;
    }
    if (v.variables >= 4) {
        readings.qv_unit = v.qv_unit;
        readings.qv = v.qv;
    }
    return readings;
}

VortexMedia media_of_reply(const QString &branch, const QVariantMap &parsed)
{
    VortexMedia media;
    media.vortex_mode = code_in(parsed, QStringLiteral("vortex_mode"));
    if (branch == QLatin1String("liquid")) {
        media.liquid_density = number_in(parsed, QStringLiteral("vortex_liquid_density"));
        media.liquid_density_unit = code_in(parsed, QStringLiteral("vortex_liquid_density_unit"));
    } else {
        media.gas_density = number_in(parsed, QStringLiteral("vortex_gas_density"));
        media.gas_density_unit = code_in(parsed, QStringLiteral("vortex_gas_density_unit"));
        media.gas_press = number_in(parsed, QStringLiteral("vortex_gas_press"));
        media.gas_press_unit = code_in(parsed, QStringLiteral("vortex_gas_press_unit"));
        media.gas_temperature = number_in(parsed, QStringLiteral("vortex_gas_temperature"));
        media.gas_temperature_unit = code_in(parsed, QStringLiteral("vortex_gas_temperature_unit"));
    }
    return media;
}

GenericFullData::Outputs generic_outputs(const RangeSettings &range)
{
    GenericFullData::Outputs outputs;
    outputs.unit_code = range.unit_code;
    outputs.min_flow = range.min_flow;
    outputs.max_flow = range.max_flow;
    outputs.damping = range.avg_damping;
    outputs.transfer_function = range.transfer_function;
    outputs.write_protection = range.write_protection;
    return outputs;
}

QString transfer_function_text(int code)
{
    const CodeTable &table = transfer_function_codes();
    const auto known = table.find(code);
    return known != table.end() ? known->second : QStringLiteral("код %1").arg(code);
}

QString write_protection_text(int code)
{
    switch (code) {
    case 0: return QStringLiteral("нет");
    case 1: return QStringLiteral("включена");
    default: return QStringLiteral("код %1").arg(code);
    }
}

#include "flow_units.h"

namespace sim {

namespace {

constexpr double litre = 0.001;
constexpr double us_gallon = 0.003785411784;
constexpr double imperial_gallon = 0.00454609;
constexpr double cubic_foot = 0.028316846592;
constexpr double barrel = 0.158987294928;
constexpr double pound = 0.45359237;
constexpr double per_second = 3600.0;
constexpr double per_minute = 60.0;
constexpr double per_day = 1.0 / 24.0;

constexpr FlowUnit volume_units[] = {
    {15, false, cubic_foot * per_minute},
    {16, false, us_gallon * per_minute},
    {17, false, litre * per_minute},
    {18, false, imperial_gallon * per_minute},
    {19, false, 1.0},
    {22, false, us_gallon * per_second},
    {24, false, litre * per_second},
    {26, false, cubic_foot * per_second},
    {28, false, per_second},
    {29, false, per_day},
    {130, false, cubic_foot},
    {131, false, per_minute},
    {134, false, barrel},
    {135, false, barrel * per_day},
    {136, false, us_gallon},
    {138, false, litre},
    {235, false, us_gallon * per_day},
    {240, false, litre * 0.001 * per_second},
};

constexpr FlowUnit vortex_only_units[] = {
    {121, false, 1.0},           // normal m³/h
    {182, false, per_minute},    // normal m³/min
    {70, true, 0.001 * per_second},
    {71, true, 0.001 * per_minute},
    {72, true, 0.001},
    {73, true, per_second},
    {74, true, per_minute},
    {75, true, 1.0},
    {76, true, per_day},
    {77, true, 1000.0 * per_minute},
    {78, true, 1000.0},
    {79, true, 1000.0 * per_day},
    {80, true, pound * per_second},
    {81, true, pound * per_minute},
    {82, true, pound},
    {83, true, pound * per_day},
};

// The pressure transmitter's units, to kPa.
constexpr FlowUnit pressure_units[] = {
    {6, false, 6.894757},    // psi
    {7, false, 100.0},       // bar
    {8, false, 0.1},         // mbar
    {11, false, 0.001},      // Pa
    {12, false, 1.0},        // kPa
    {14, false, 101.325},    // atm
    {237, false, 1000.0},    // MPa
};

template <typename Table>
std::optional<FlowUnit> find_in(const Table &table, quint8 code)
{
    for (const FlowUnit &unit : table)
        if (unit.code == code)
            return unit;
    return std::nullopt;
}

} // namespace

std::optional<FlowUnit> find_flow_unit(quint8 code, DeviceKind kind)
{
    if (kind == DeviceKind::Generic)
        return find_in(pressure_units, code);
    if (auto unit = find_in(volume_units, code))
        return unit;
    if (kind == DeviceKind::Vortex)
        return find_in(vortex_only_units, code);
    return std::nullopt;
}

double medium_density(const State &state)
{
    constexpr double kg_per_m3_per_g_per_cm3 = 1000.0;
    return state.vortex_mode <= 1 ? state.liquid_density * kg_per_m3_per_g_per_cm3
                                  : state.gas_density;
}

double to_cubic_metres_per_hour(double value, const FlowUnit &unit, double density)
{
    const double base = value * unit.to_base;
    return unit.mass ? base / density : base;
}

double from_cubic_metres_per_hour(double value, const FlowUnit &unit, double density)
{
    const double base = unit.mass ? value * density : value;
    return base / unit.to_base;
}

} // namespace sim

#include "monitor/live_families.h"

namespace {

constexpr int CUBIC_METRES_PER_HOUR = 19;
constexpr int CUBIC_METRES = 43;
constexpr int PERCENT = 57;

// Flow rate in m³/h, totals in m³, the secondary variable in `sv_unit`.
LiveValues factory_units(int sv_unit)
{
    LiveValues units;
    units.pv_unit = CUBIC_METRES_PER_HOUR;
    units.sv_unit = sv_unit;
    units.tv_unit = CUBIC_METRES;
    units.qv_unit = CUBIC_METRES;
    return units;
}

} // namespace

FamilyTable<LiveFamily> &live_families()
{
    static FamilyTable<LiveFamily> table{
        {DriverClass::Electromag, {electromag_live_columns(), factory_units(CUBIC_METRES)}},
        {DriverClass::Vortex, {vortex_live_columns(), factory_units(PERCENT)}},
        // Its units are whatever the device says: none is assumed.
        {DriverClass::Generic, {generic_live_columns(), LiveValues{}}},
    };
    return table;
}

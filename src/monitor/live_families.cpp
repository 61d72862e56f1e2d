#include "monitor/live_families.h"

LiveValues factory_flow_units(int sv_unit)
{
    constexpr int CUBIC_METRES_PER_HOUR = 19;
    constexpr int CUBIC_METRES = 43;
    LiveValues units;
    units.pv_unit = CUBIC_METRES_PER_HOUR;
    units.sv_unit = sv_unit;
    units.tv_unit = CUBIC_METRES;
    units.qv_unit = CUBIC_METRES;
    return units;
}

FamilyTable<LiveFamily> &live_families()
{
#define TARVOLEN_LIVE_FAMILY_ENTRY(driver_class, name) {DriverClass::driver_class, name##_live_family()},
    static FamilyTable<LiveFamily> table{TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_LIVE_FAMILY_ENTRY)};
#undef TARVOLEN_LIVE_FAMILY_ENTRY
    return table;
}

#include "devices/meter_families.h"

FamilyTable<MeterFamily> &meter_families()
{
#define TARVOLEN_METER_FAMILY_ENTRY(driver_class, name) {DriverClass::driver_class, name##_meter_family()},
    static FamilyTable<MeterFamily> table{TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_METER_FAMILY_ENTRY)};
#undef TARVOLEN_METER_FAMILY_ENTRY
    return table;
}

#pragma once

#include "devices/builtin_families.h"
#include "devices/device_records.h"
#include "devices/family_table.h"
#include "monitor/monitor_csv.h"

#include <QList>

// What continuous reading knows of a family: the readings it records, in the
// order its screens show them (the CSV's columns), and the units the meter
// comes from the factory with, for the CSV's headings when no sample of a run
// was answered.
struct LiveFamily {
    QList<LiveColumn> columns;
    LiveValues factory_units;
};

// The units a flowmeter leaves the factory with: flow rate in m³/h, totals
// in m³, the secondary variable in `sv_unit` (a HART unit code).
LiveValues factory_flow_units(int sv_unit);

// Each built-in family's row, written in its own file.
#define TARVOLEN_LIVE_FAMILY_ROW(driver_class, name) LiveFamily name##_live_family();
TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_LIVE_FAMILY_ROW)
#undef TARVOLEN_LIVE_FAMILY_ROW

// The built-in families, and any family registered since.
FamilyTable<LiveFamily> &live_families();

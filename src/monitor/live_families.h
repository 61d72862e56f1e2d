#pragma once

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

// The electromagnetic and the vortex family, and any family registered since.
FamilyTable<LiveFamily> &live_families();

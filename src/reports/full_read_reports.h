#pragma once

#include "devices/base_device.h"
#include "devices/builtin_families.h"
#include "devices/device_records.h"
#include "devices/family_table.h"

#include <QString>
#include <functional>

// A full read of the meter as its report's text, and the number of reads that
// got nothing (they are in the report's section of read errors).
struct FullReadReport {
    QString text;
    int error_count = 0;
};

// Reads the meter with its family's service driver and words the report;
// `identity` is what detection found.
using ReportMaker = std::function<FullReadReport(BaseDevice &service_driver, const DeviceIdentity &identity)>;

// Each built-in family's row, written in its own file.
#define TARVOLEN_REPORT_FAMILY_ROW(driver_class, name) \
    FullReadReport name##_report_family(BaseDevice &service_driver, const DeviceIdentity &identity);
TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_REPORT_FAMILY_ROW)
#undef TARVOLEN_REPORT_FAMILY_ROW

// The built-in families' reports, and any registered since.
FamilyTable<ReportMaker> &report_families();

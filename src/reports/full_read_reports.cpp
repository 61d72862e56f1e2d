#include "reports/full_read_reports.h"

FamilyTable<ReportMaker> &report_families()
{
#define TARVOLEN_REPORT_FAMILY_ENTRY(driver_class, name) {DriverClass::driver_class, name##_report_family},
    static FamilyTable<ReportMaker> table{TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_REPORT_FAMILY_ENTRY)};
#undef TARVOLEN_REPORT_FAMILY_ENTRY
    return table;
}

#include "devices/generic_device.h"
#include "reports/full_read_reports.h"
#include "reports/generic_report.h"

FullReadReport generic_report_family(BaseDevice &driver, const DeviceIdentity &id)
{
    const GenericFullRead result = dynamic_cast<GenericDevice &>(driver).read_all_data();
    return {generic_report_text(id.model, result.data, result.errors), int(result.errors.size())};
}

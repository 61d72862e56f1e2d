#include "devices/vortex_exp_device.h"
#include "reports/full_read_reports.h"
#include "reports/vortex_report.h"

FullReadReport vortex_report_family(BaseDevice &driver, const DeviceIdentity &)
{
    const VortexFullRead result = dynamic_cast<VortexExpDevice &>(driver).read_all_data();
    return {vortex_report_text(result.data, result.errors), int(result.errors.size())};
}

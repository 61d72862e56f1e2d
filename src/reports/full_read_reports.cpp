#include "reports/full_read_reports.h"

#include "devices/electromag_exp_device.h"
#include "devices/generic_device.h"
#include "devices/vortex_exp_device.h"
#include "reports/electromag_report.h"
#include "reports/generic_report.h"
#include "reports/vortex_report.h"

namespace {

FullReadReport electromag_full_read_report(BaseDevice &driver, const DeviceIdentity &id)
{
    auto &device = dynamic_cast<ElectromagExpDevice &>(driver);
    const ElectromagFullRead result = device.read_all_data();
    const QString model = id.model.isEmpty() ? device.model_name() : id.model;
    const ElectromagIdentityTexts identity = electromag_identity_texts(result.data.device_info, model);
    return {electromag_report_text(identity, result.data, result.errors), int(result.errors.size())};
}

FullReadReport vortex_full_read_report(BaseDevice &driver, const DeviceIdentity &)
{
    const VortexFullRead result = dynamic_cast<VortexExpDevice &>(driver).read_all_data();
    return {vortex_report_text(result.data, result.errors), int(result.errors.size())};
}

FullReadReport generic_full_read_report(BaseDevice &driver, const DeviceIdentity &id)
{
    const GenericFullRead result = dynamic_cast<GenericDevice &>(driver).read_all_data();
    return {generic_report_text(id.model, result.data, result.errors), int(result.errors.size())};
}

} // namespace

FamilyTable<ReportMaker> &report_families()
{
    static FamilyTable<ReportMaker> table{
        {DriverClass::Electromag, electromag_full_read_report},
        {DriverClass::Vortex, vortex_full_read_report},
        {DriverClass::Generic, generic_full_read_report},
    };
    return table;
}

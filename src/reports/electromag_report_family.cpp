#include "devices/electromag_exp_device.h"
#include "reports/electromag_report.h"
#include "reports/full_read_reports.h"

FullReadReport electromag_report_family(BaseDevice &driver, const DeviceIdentity &id)
{
    auto &device = dynamic_cast<ElectromagExpDevice &>(driver);
    const ElectromagFullRead result = device.read_all_data();
    const QString model = id.model.isEmpty() ? device.model_name() : id.model;
    const ElectromagIdentityTexts identity = electromag_identity_texts(result.data.device_info, model);
    return {electromag_report_text(identity, result.data, result.errors), int(result.errors.size())};
}

#include "headless/headless_full_read.h"

#include "headless/exit_status.h"
#include "devices/device_map.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "hart/link_opener.h"
#include "reports/electromag_report.h"
#include "reports/report_file.h"
#include "reports/vortex_report.h"
#include "utils/console.h"

const QString REPORT_BEGIN_LINE = QStringLiteral("-----BEGIN TARVOLEN REPORT-----");
const QString REPORT_END_LINE = QStringLiteral("-----END TARVOLEN REPORT-----");

namespace {

struct Report {
    QString text;
    int error_count = 0;
};

Report electromag_report(const DeviceIdentity &id, const std::shared_ptr<HartLink> &link,
                         const std::optional<QByteArray> &address)
{
    ElectromagExpDevice device(nullptr, address, link);
    const ElectromagFullRead result = device.read_all_data();
    const QString model = id.model.isEmpty() ? device.model_name() : id.model;
    const ElectromagIdentityTexts identity = electromag_identity_texts(result.data.device_info, model);
    return {electromag_report_text(identity, result.data, result.errors), int(result.errors.size())};
}

Report vortex_report(const std::shared_ptr<HartLink> &link, const std::optional<QByteArray> &address)
{
    const VortexFullRead result = VortexExpDevice(nullptr, address, link).read_all_data();
    return {vortex_report_text(result.data, result.errors), int(result.errors.size())};
}

} // namespace

HeadlessOutcome headless_full_read(const QString &port, const QString &output, const LinkOpener &open_link)
{
    if (!output.isEmpty()) {
        const QString problem = report_path_problem(output);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--output: %1").arg(problem)};
    }

    auto found = find_meter_on_port(port, open_link);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &meter = std::get<FoundMeter>(found);
    Report report;
    if (meter.family == DriverClass::Vortex) {
        console_print(QStringLiteral("ℹ️ Подключен расходомер %1").arg(model_label(meter.identity.device_id)));
        report = vortex_report(meter.link, meter.address);
    } else {
        report = electromag_report(meter.identity, meter.link, meter.address);
    }

    if (output.isEmpty()) {
        console_print(REPORT_BEGIN_LINE);
        console_print(report.text.chopped(1));   // console_print ends the last line itself
        console_print(REPORT_END_LINE);
    } else {
        const ReportSave saved = save_report(output, report.text);
        if (!saved.saved)
            return {EXIT_FAILED, QStringLiteral("не удалось сохранить отчёт в %1: %2").arg(output, saved.error)};
    }
    if (report.error_count > 0)
        return {EXIT_PARTLY_FAILED,
                QStringLiteral("отчёт составлен с ошибками чтения (%1), они в разделе [Ошибки чтения]")
                    .arg(report.error_count)};
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_full_read(const OptionValues &values)
{
    const QString port = values.value(QStringLiteral("port"));
    const QString output = values.value(QStringLiteral("output"));
    if (port.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("--full-read требует --port ПОРТ (см. --help)")};
    if (values.is_set(QStringLiteral("output")) && output.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("--output требует имя файла (см. --help)")};
    return headless_full_read(port, output, open_link);
}

#include "headless/headless_full_read.h"

#include "headless/exit_status.h"
#include "devices/detection.h"
#include "devices/fault_watch.h"
#include "devices/meter_families.h"
#include "hart/link_opener.h"
#include "reports/full_read_reports.h"
#include "reports/report_heading.h"
#include "reports/report_file.h"
#include "utils/console.h"

const QString REPORT_BEGIN_LINE = QStringLiteral("-----BEGIN TARVOLEN REPORT-----");
const QString REPORT_END_LINE = QStringLiteral("-----END TARVOLEN REPORT-----");

HeadlessOutcome headless_full_read(const QString &port, const QString &output, const LinkOpener &open_link,
                                   std::optional<int> address)
{
    if (!output.isEmpty()) {
        const QString problem = report_path_problem(output);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--output: %1").arg(problem)};
    }

    auto found = find_meter_on_port(port, open_link, {}, address);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &meter = std::get<FoundMeter>(found);
    if (const std::optional<QString> line = driver_switch_line(meter.family, meter.identity))
        console_print(*line);
    const std::unique_ptr<BaseDevice> driver =
        meter_families().at(meter.family).service_driver(nullptr, meter.address, meter.link, {});
    driver->universal_revision = meter.identity.universal_revision;
    // The report names the meter by the tag the read gives.
    driver->journal = headless_journal(meter, port);
    FullReadReport report;
    {
        const FaultWatch watch(*driver);
        report = report_families().at(meter.family)(*driver, meter.identity);
        report.text = report_with_heading(report.text, heading_of_read(*driver, watch));
    }

    if (output.isEmpty()) {
        print_result(REPORT_BEGIN_LINE);
        print_result(report.text.chopped(1));   // print_result ends the last line itself
        print_result(REPORT_END_LINE);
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
    const auto address = chosen_address(values);
    if (const auto *wrong = std::get_if<HeadlessOutcome>(&address))
        return *wrong;
    return headless_full_read(port, output, open_link, std::get<std::optional<int>>(address));
}

#include "headless/headless_monitor.h"

#include "headless/exit_status.h"
#include "headless/monitor_csv_file.h"
#include "headless/stop_signal.h"
#include "devices/detection.h"
#include "hart/link_opener.h"
#include "hart/port_session.h"
#include "monitor/live_families.h"
#include "reports/report_file.h"
#include "utils/console.h"
#include "utils/dash.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QEventLoop>
#include <cmath>

namespace {

constexpr double shortest_interval_s = 0.1;
constexpr double longest_interval_s = 86400;

} // namespace

QString monitor_line(const LiveSample &sample, const QList<LiveColumn> &columns)
{
    QStringList parts{csv_time(sample.time_ms)};
    if (!sample.values)
        parts << QStringLiteral("нет ответа");
    for (const LiveColumn &column : sample.values ? columns : QList<LiveColumn>{}) {
        const std::optional<double> value = value_of(*sample.values, column.variable);
        if (!value) {
            parts << QStringLiteral("%1: %2").arg(column.caption, dash());
            continue;
        }
        const std::optional<int> unit = unit_of(*sample.values, column.variable);
        parts << QStringLiteral("%1: %2 %3").arg(column.caption, csv_number(float(*value)),
                                                 unit ? get_unit_name(*unit) : QStringLiteral("мА"));
    }
    return parts.join(QStringLiteral("; "));
}

HeadlessOutcome headless_monitor(const MonitorRequest &request, const LinkOpener &open_link,
                                 const StopSignal &on_stop)
{
    if (!request.csv.isEmpty()) {
        const QString problem = report_path_problem(request.csv);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--csv: %1").arg(problem)};
    }
    std::shared_ptr<PortSession> session;
    try {
        session = PortSession::open(request.port, open_link);
    } catch (const std::exception &e) {
        // The link's message already names the port, with the system's reason.
        return {EXIT_FAILED, QString::fromUtf8(e.what())};
    }

    const std::optional<Detection> found = find_meter_on_link(session->link(), messages_to_stderr, request.address);
    if (!found)
        return {EXIT_FAILED, no_meter_reason(request.port, request.address)};
    const std::shared_ptr<BaseDevice> driver =
        make_driver(found->driver_class, found->address, session->link(), messages_to_stderr);
    const LiveFamily &family = live_families().at(found->driver_class);
    const QList<LiveColumn> &columns = family.columns;

    std::optional<MonitorCsvFile> csv;
    if (!request.csv.isEmpty()) {
        csv.emplace(request.csv, columns, family.factory_units);
        if (!csv->begin()) {
            session->close();
            return {EXIT_FAILED, QStringLiteral("не удалось сохранить CSV в %1: %2").arg(request.csv, csv->error())};
        }
    }

    LiveMonitor monitor;
    QEventLoop loop;
    MonitorEnd how = MonitorEnd::Stopped;
    QString detail;
    bool csv_failed = false;
    QObject::connect(&monitor, &LiveMonitor::sampled, [&](int index) {
        // The row first: a line on the screen is in the file too.
        if (csv && !csv_failed && !csv->add(monitor.samples(), index)) {
            csv_failed = true;
            monitor.stop();
        }
        print_result(monitor_line(monitor.samples().at(index), columns));
    });
    QObject::connect(&monitor, &LiveMonitor::ended, [&](MonitorEnd end, const QString &text) {
        how = end;
        detail = text;
        loop.quit();
    });
    on_stop([&monitor] { monitor.stop(); });
    monitor.start(driver, request.plan);
    loop.exec();
    on_stop([] {});
    session->close();

    const SampleStore &samples = monitor.samples();
    if (csv_failed)
        return {EXIT_FAILED, QStringLiteral("не удалось записать CSV в %1: %2").arg(request.csv, csv->error())};
    if (how == MonitorEnd::LinkBroken)
        return {samples.empty() ? EXIT_FAILED : EXIT_PARTLY_FAILED,
                QStringLiteral("связь с прибором потеряна после %1 показаний: %2").arg(samples.size()).arg(detail)};
    if (monitor.missed() > 0)
        return {EXIT_PARTLY_FAILED,
                QStringLiteral("без ответа %1 показаний из %2").arg(monitor.missed()).arg(samples.size())};
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_monitor(const OptionValues &values)
{
    MonitorRequest request;
    request.port = values.value(QStringLiteral("port"));
    request.csv = values.value(QStringLiteral("csv"));
    QString wrong;
    if (request.port.isEmpty())
        wrong = QStringLiteral("--monitor требует --port ПОРТ (см. --help)");
    if (values.is_set(QStringLiteral("interval"))) {
        const std::optional<double> seconds = parse_number(values.value(QStringLiteral("interval")));
        if (!seconds || *seconds < shortest_interval_s || *seconds > longest_interval_s)
            wrong = QStringLiteral("--interval: число секунд от 0.1 до 86400 (см. --help)");
        else
            request.plan.interval_ms = int(std::lround(*seconds * 1000));
    }
    if (values.is_set(QStringLiteral("count"))) {
        bool ok = false;
        const int count = values.value(QStringLiteral("count")).toInt(&ok);
        if (!ok || count < 1)
            wrong = QStringLiteral("--count: целое число показаний больше нуля (см. --help)");
        else
            request.plan.count = count;
    }
    if (values.is_set(QStringLiteral("csv")) && request.csv.isEmpty())
        wrong = QStringLiteral("--csv требует имя файла (см. --help)");
    if (!wrong.isEmpty())
        return {EXIT_WRONG_USAGE, wrong};
    const auto address = chosen_address(values);
    if (const auto *wrong_address = std::get_if<HeadlessOutcome>(&address))
        return *wrong_address;
    request.address = std::get<std::optional<int>>(address);

    return headless_monitor(request, open_link, call_on_stop_signal);
}

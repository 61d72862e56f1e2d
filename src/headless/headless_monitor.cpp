#include "headless/headless_monitor.h"

#include "headless/exit_status.h"
#include "headless/monitor_csv_file.h"
#include "headless/stop_signal.h"
#include "devices/detection.h"
#include "hart/port_session.h"
#include "reports/report_file.h"
#include "utils/console.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <cmath>

namespace {

constexpr double shortest_interval_s = 0.1;
constexpr double longest_interval_s = 86400;

// The driver's messages go to standard error, its frames nowhere: standard
// output carries the samples.
void messages_to_stderr(const std::optional<QString> &sent, const QString &received)
{
    if (!sent)
        print_error_line(received);
}

// The units each family comes from the factory with, for the CSV's headings
// when no sample of the run was answered.
LiveValues factory_units(DriverClass family)
{
    constexpr int cubic_metres_per_hour = 19;
    constexpr int cubic_metres = 43;
    constexpr int percent = 57;
    LiveValues units;
    units.pv_unit = cubic_metres_per_hour;
    units.sv_unit = family == DriverClass::Vortex ? percent : cubic_metres;
    units.tv_unit = cubic_metres;
    units.qv_unit = cubic_metres;
    return units;
}

} // namespace

QString monitor_line(const LiveSample &sample, const QList<LiveColumn> &columns)
{
    QStringList parts{csv_time(sample.time_ms)};
    if (!sample.values)
        parts << QStringLiteral("нет ответа");
    for (const LiveColumn &column : sample.values ? columns : QList<LiveColumn>{}) {
        const std::optional<int> unit = unit_of(*sample.values, column.variable);
        parts << QStringLiteral("%1: %2 %3").arg(column.caption,
                                                 csv_number(float(value_of(*sample.values, column.variable))),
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
        return {EXIT_FAILED,
                QStringLiteral("не удалось открыть порт %1: %2").arg(request.port, QString::fromUtf8(e.what()))};
    }

    const std::optional<Detection> found = detect_instrument(session->link(), messages_to_stderr);
    if (!found)
        return {EXIT_FAILED, QStringLiteral("прибор не отвечает на порту %1 (адреса опроса 0…15)").arg(request.port)};
    const DriverClass cls = found->driver_class;
    const std::shared_ptr<BaseDevice> driver =
        make_driver(cls, nullptr, found->address, session->link(), messages_to_stderr);
    const QList<LiveColumn> columns = cls == DriverClass::Vortex ? vortex_live_columns() : electromag_live_columns();

    std::optional<MonitorCsvFile> csv;
    if (!request.csv.isEmpty()) {
        csv.emplace(request.csv, columns, factory_units(cls));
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
        console_print(monitor_line(monitor.samples().at(index), columns));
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

int run_headless_monitor(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.\n"
        "\n"
        "Непрерывное чтение без окна:\n"
        "  tarvolen --port ПОРТ --monitor [--interval С] [--count N] [--csv ФАЙЛ]\n"
        "Находит прибор на порту (адреса опроса 0…15) и читает его показания (команда 3)\n"
        "раз в С секунд (без --interval — так часто, как позволяет линия), печатая одну\n"
        "строку на показание. Останавливается после N показаний, по Ctrl+C или по сигналу\n"
        "завершения (SIGTERM, SIGHUP) и закрывает порт. ФАЙЛ пишется по ходу чтения:\n"
        "все показания в CSV для табличного редактора (UTF-8, «;» между полями, десятичная\n"
        "запятая), строка за строкой, так что при обрыве теряется не больше последнего показания.\n"
        "Код выхода: 0 все показания получены; 3 были показания без ответа или связь\n"
        "прервалась; 1 ничего не сделано (порт, нет прибора, запись файла);\n"
        "2 ошибка в командной строке (и папка ФАЙЛа, которой нет или в которой нельзя создать файл).\n"
        "Причина — одной строкой в стандартный поток ошибок."));
    add_help_option(parser);
    parser.addOption({QStringLiteral("port"), QStringLiteral("Порт HART-модема (например, COM3 или /dev/ttyUSB0)."),
                      QStringLiteral("ПОРТ")});
    parser.addOption({QStringLiteral("monitor"), QStringLiteral("Непрерывное чтение показаний без окна.")});
    parser.addOption({QStringLiteral("interval"),
                      QStringLiteral("Секунд от начала одного показания до начала следующего, от 0.1 до 86400."),
                      QStringLiteral("С")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Сколько показаний снять (по умолчанию — до Ctrl+C)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("csv"), QStringLiteral("Файл CSV со всеми показаниями."), QStringLiteral("ФАЙЛ")});
    if (const std::optional<int> answered = parse_or_answer(parser, arguments))
        return *answered;

    MonitorRequest request;
    request.port = parser.value(QStringLiteral("port"));
    request.csv = parser.value(QStringLiteral("csv"));
    QString wrong;
    if (request.port.isEmpty())
        wrong = QStringLiteral("--monitor требует --port ПОРТ (см. --help)");
    if (parser.isSet(QStringLiteral("interval"))) {
        const std::optional<double> seconds = parse_number(parser.value(QStringLiteral("interval")));
        if (!seconds || *seconds < shortest_interval_s || *seconds > longest_interval_s)
            wrong = QStringLiteral("--interval: число секунд от 0.1 до 86400 (см. --help)");
        else
            request.plan.interval_ms = int(std::lround(*seconds * 1000));
    }
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        const int count = parser.value(QStringLiteral("count")).toInt(&ok);
        if (!ok || count < 1)
            wrong = QStringLiteral("--count: целое число показаний больше нуля (см. --help)");
        else
            request.plan.count = count;
    }
    if (parser.isSet(QStringLiteral("csv")) && request.csv.isEmpty())
        wrong = QStringLiteral("--csv требует имя файла (см. --help)");
    if (!wrong.isEmpty()) {
        print_error_line(wrong);
        return EXIT_WRONG_USAGE;
    }

    const HeadlessOutcome outcome = headless_monitor(request, open_link, call_on_stop_signal);
    if (!outcome.reason.isEmpty())
        print_error_line(outcome.reason);
    return outcome.exit_code;
}

// The monitor without a window: in process against the simulator (samples,
// silence, no instrument, a stop, a file that cannot be written), and the
// program itself against tarvolen-sim on a pseudo-terminal, stopped by Ctrl+C.
#include "hart/port_session.h"
#include "headless/headless_monitor.h"
#include "headless/monitor_csv_file.h"
#include "log_recorder.h"
#include "sim_link.h"
#include "sim_process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <signal.h>

namespace {

// Anchored only at the start, so a whole printed line can be matched against it. It wants
// milliseconds and a numeric offset, as in 2025-03-14T10:10:30.250+03:00; a time ending in Z does
// not match.
const QRegularExpression SAMPLE_TIME(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d"));

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks the byte-order mark, drops its three bytes and splits on CRLF. A file that cannot be
// opened gives an empty list, and one without the mark gives a single explanatory line, so a
// failed comparison shows which it was.
QStringList csv_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("no byte-order mark")};
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // Each line ends in CRLF, so the split leaves an empty piece after the last one: "a\r\nb\r\n"
    // gives three pieces and two lines. Without this the line counts in the tests would be one too
    // high.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The in-process meter the opener gives, and the link it opened.
struct Bench {
    // Shared with the link, so faults a test sets here before the run act on the exchanges of the
    // run.
    std::shared_ptr<sim::Instrument> instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Vortex);
    // Null until the opener is called. It is kept after the run so that a test can write to it and
    // see that the port was closed.
    std::shared_ptr<sim::SimLink> link;
    // Port names in the order they were asked for; an empty list proves that the run never got as
    // far as the port.
    QStringList opened;

    LinkOpener opener()
    {
        // The lambda holds a pointer to this Bench, which must therefore outlive the run that uses
        // the opener.
        return [this](const QString &port) {
            opened << port;
            link = std::make_shared<sim::SimLink>(instrument);
            return link;
        };
    }
};

// Drops the handler it is given, so a run using it can end only by its count or by a failure.
const StopSignal no_stop = [](std::function<void()>) {};

} // namespace

// Qt Test calls the private slots in turn; a slot whose name ends in _data is not a test but fills
// the rows for the slot of the same name without the ending.
class TestHeadlessMonitor : public QObject {
    Q_OBJECT
private slots:
    void samples_are_printed_and_written();
    void unanswered_samples_are_made_but_reported();
    void no_instrument_makes_nothing();
    void a_stop_ends_the_run_with_the_file_complete();
    void an_unwritable_file_is_refused_before_the_port();
    void the_file_is_whole_after_every_sample_data();
    void the_file_is_whole_after_every_sample();
    void variables_not_sent_are_dashes_data();
    void variables_not_sent_are_dashes();
    void program_stops_on_ctrl_c_data();
    void program_stops_on_ctrl_c();
    void program_refuses_a_wrong_command_line_data();
    void program_refuses_a_wrong_command_line();
};

void TestHeadlessMonitor::samples_are_printed_and_written()
{
    Bench bench;
    // Makes the readings differ from sample to sample, which the comparison of the first and
    // fourth lines below relies on.
    bench.instrument->state().flow_moves = true;
    QTemporaryDir dir;
    const QString csv = dir.filePath("m.csv");
    ConsoleRecorder console;
    // The inner pair is the interval and the count: here the interval is left unset and the run
    // ends after 4 samples.
    const HeadlessOutcome outcome = headless_monitor({"COM7", {std::nullopt, 4}, csv, {}}, bench.opener(), no_stop);
    QCOMPARE(outcome.exit_code, 0);
    QCOMPARE(outcome.reason, QString());
    QCOMPARE(bench.opened, QStringList{"COM7"});

    QCOMPARE(console.lines.size(), 4);
    for (const QString &line : console.lines) {
        QVERIFY2(SAMPLE_TIME.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(line.contains("; Текущий расход: ") && line.contains(" м³/ч; Накопленный расход: ")
                     && line.contains(" %; Ток: ") && line.endsWith(" мА"),
                 qPrintable(line));
    }
    // Section 1 onwards leaves out the time, which would differ even if the readings stood still.
    QVERIFY(console.lines[0].section("; ", 1) != console.lines[3].section("; ", 1));

    const QStringList lines = csv_lines(csv);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("Время;Текущий расход, м³/ч;Накопленный расход, м³;Процент от шкалы, %;Ток, мА;Состояние прибора"));
    // The file holds what was printed, in its own format, and each reply's status.
    for (int i = 0; i < 4; ++i) {
        // The printed line separates with "; " and the file with ";", yet the first field of both
        // must be the same time text.
        QCOMPARE(lines[i + 1].section(';', 0, 0), console.lines[i].section("; ", 0, 0));
        QCOMPARE(lines[i + 1].section(';', -1), QString("0x00"));
    }
    // The port is closed.
    QVERIFY_THROWS_EXCEPTION(LinkError, bench.link->write_all("x"));
}

void TestHeadlessMonitor::unanswered_samples_are_made_but_reported()
{
    Bench bench;
    // Only command 3, the one that reads the samples, goes unanswered. The meter is still found,
    // so the run goes ahead and ends with code 3, not with the code 1 of a port where nothing
    // answers.
    bench.instrument->faults().silent_commands = {3};
    QTemporaryDir dir;
    const QString csv = dir.filePath("m.csv");
    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_monitor({"COM7", {std::nullopt, 3}, csv, {}}, bench.opener(), no_stop);
    QCOMPARE(outcome.exit_code, 3);
    QCOMPARE(outcome.reason, QStringLiteral("без ответа 3 показаний из 3"));
    // Each sample's two repeats are said before it.
    const QStringList retry{QStringLiteral("🔁 Повтор 1 из 2: нет ответа на команду 3"),
                            QStringLiteral("🔁 Повтор 2 из 2: нет ответа на команду 3")};
    QCOMPARE(console.lines.size(), 9);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(console.lines.mid(3 * i, 2), retry);
        QVERIFY2(console.lines[3 * i + 2].endsWith("; нет ответа"), qPrintable(console.lines[3 * i + 2]));
    }
    const QStringList lines = csv_lines(csv);
    QCOMPARE(lines.size(), 4);
    // The headings of a run the meter answered, in the family's factory units.
    QCOMPARE(lines[0], QStringLiteral("Время;Текущий расход, м³/ч;Накопленный расход, м³;Процент от шкалы, %;Ток, мА;Состояние прибора"));
    // Six columns have five separators, so a row ending in five of them holds the time and nothing
    // else, not even a status.
    for (int i = 1; i < 4; ++i)
        QVERIFY2(lines[i].endsWith(";;;;;"), qPrintable(lines[i]));
}

void TestHeadlessMonitor::no_instrument_makes_nothing()
{
    Bench bench;
    bench.instrument->faults().silent = true;
    QTemporaryDir dir;
    const QString csv = dir.filePath("m.csv");
    const HeadlessOutcome outcome = headless_monitor({"COM7", {std::nullopt, 3}, csv, {}}, bench.opener(), no_stop);
    QCOMPARE(outcome.exit_code, 1);
    QCOMPARE(outcome.reason, QStringLiteral("прибор не отвечает на порту COM7 (адреса опроса 0…15)"));
    // A run that finds no meter must leave no file behind, not even one with just the heading.
    QVERIFY(!QFile::exists(csv));
    // The port is closed on its session's thread by the time the program ends.
    PortSession::await_closed_ports();
    QVERIFY_THROWS_EXCEPTION(LinkError, bench.link->write_all("x"));
}

void TestHeadlessMonitor::a_stop_ends_the_run_with_the_file_complete()
{
    Bench bench;
    QTemporaryDir dir;
    const QString csv = dir.filePath("m.csv");
    // Filled when the run hands its handler to on_stop. The timer captures the variable by
    // reference, so it calls whatever is stored by then; calling it while still empty would throw.
    std::function<void()> stop;
    const StopSignal on_stop = [&stop](std::function<void()> handler) { stop = std::move(handler); };
    ConsoleRecorder console;
    // Stopped from the event loop a little after it starts, as Ctrl+C would.
    QTimer::singleShot(300, [&stop] { stop(); });
    // No count is given, so the stop is the only thing that ends this run normally.
    const HeadlessOutcome outcome = headless_monitor({"COM7", {100, std::nullopt}, csv, {}}, bench.opener(), on_stop);
    QCOMPARE(outcome.exit_code, 0);
    QVERIFY(!console.lines.isEmpty());
    // One row for each printed line plus the heading: the sample under way at the stop may not be
    // in one place and missing from the other.
    QCOMPARE(csv_lines(csv).size(), console.lines.size() + 1);
}

void TestHeadlessMonitor::an_unwritable_file_is_refused_before_the_port()
{
    Bench bench;
    QTemporaryDir dir;
    const QString csv = dir.filePath("no such folder/m.csv");
    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_monitor({"COM7", {std::nullopt, 1}, csv, {}}, bench.opener(), no_stop);
    QCOMPARE(outcome.exit_code, 2);
    QVERIFY2(outcome.reason.startsWith(QStringLiteral("--csv: папки для отчёта нет: ")), qPrintable(outcome.reason));
    // The folder is checked before the opener is called, so a mistyped path costs no traffic on
    // the port.
    QCOMPARE(bench.opened, QStringList());
    QVERIFY(console.lines.isEmpty());
}

void TestHeadlessMonitor::the_file_is_whole_after_every_sample_data()
{
    QTest::addColumn<QList<int>>("flow_units");   // per sample; 0: no reply
    QTest::newRow("all answered") << QList<int>{19, 19, 19};
    // The return to 19 at the end must use the column that is already there: the heading then has
    // two flow columns, not three.
    QTest::newRow("a unit changes half-way") << QList<int>{19, 19, 17, 17, 19};
    // While nothing has answered, the heading comes from the usual units. Once 17 arrives the
    // heading still has a single flow column, since 19 was never read.
    QTest::newRow("silent, then answered in another unit") << QList<int>{0, 0, 17, 0, 17};
    QTest::newRow("never answered") << QList<int>{0, 0, 0};
}

// Written a sample at a time, the file is after each sample the CSV of the
// samples so far, byte for byte; a unit that changes adds a column and the
// rows before are written again.
void TestHeadlessMonitor::the_file_is_whole_after_every_sample()
{
    QFETCH(QList<int>, flow_units);
    QTemporaryDir dir;
    const QString path = dir.filePath("m.csv");
    // The units for the heading while no sample has been answered; both the file and monitor_csv
    // get the same ones, or they could not agree byte for byte.
    LiveValues usual;
    usual.pv_unit = 19;
    usual.sv_unit = 57;
    usual.tv_unit = 43;
    MonitorCsvFile file(path, vortex_live_columns(), usual);
    QVERIFY(file.begin());
    SampleStore store;
    // An empty store already gives a heading, and begin() must have put it on disk before the
    // first sample.
    QCOMPARE(file_bytes(path), monitor_csv(store, vortex_live_columns(), usual));
    for (int i = 0; i < flow_units.size(); ++i) {
        LiveSample sample{1741936530250 + i * 500, std::nullopt, std::nullopt};
        if (flow_units[i] != 0) {
            LiveValues values = usual;
            values.pv_unit = flow_units[i];
            values.pv = 25.5 + i;
            values.current = 8;
            sample.values = values;
        }
        // The store must hold the sample before add() is called, because add() gets the store and
        // the index of the new sample, not the sample itself.
        store.append(sample);
        QVERIFY(file.add(store, i));
        QCOMPARE(file_bytes(path), monitor_csv(store, vortex_live_columns(), usual));
    }
    const QStringList lines = csv_lines(path);
    QCOMPARE(lines.size(), flow_units.size() + 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Время;Текущий расход, ")), qPrintable(lines[0]));
    // Counts the flow columns in the heading: two only where both units were read, otherwise one.
    QCOMPARE(lines[0].count(QStringLiteral("Текущий расход, ")), flow_units.contains(17) && flow_units.contains(19) ? 2 : 1);
}

// A device that stops after its last variable: the line shows the others as
// absent, never as a zero.
void TestHeadlessMonitor::variables_not_sent_are_dashes_data()
{
    QTest::addColumn<int>("variables");
    QTest::addColumn<QString>("readings");
    QTest::newRow("one") << 1 << "Текущий расход: 25,5 м³/ч; Накопленный расход: —; Процент от шкалы: —; Ток: 8 мА";
    QTest::newRow("two") << 2 << "Текущий расход: 25,5 м³/ч; Накопленный расход: —; Процент от шкалы: 2 %; Ток: 8 мА";
    QTest::newRow("four") << 4
                          << "Текущий расход: 25,5 м³/ч; Накопленный расход: 3 м³; Процент от шкалы: 2 %; Ток: 8 мА";
}

void TestHeadlessMonitor::variables_not_sent_are_dashes()
{
    QFETCH(int, variables);
    QFETCH(QString, readings);
    // The values are the current, then unit and value for each of four variables, then how many
    // were sent. The percentage is the second variable and the total the third, so with 2 sent the
    // percentage is shown and the total is a dash.
    const LiveSample sample{1741936530250, LiveValues{8, 19, 25.5, 57, 2, 43, 3, 43, 4, variables}, std::nullopt};
    QCOMPARE(monitor_line(sample, vortex_live_columns()).section("; ", 1), readings);
}

void TestHeadlessMonitor::program_stops_on_ctrl_c_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("termination") << int(SIGTERM);
    QTest::newRow("hang-up") << int(SIGHUP);
}

void TestHeadlessMonitor::program_stops_on_ctrl_c()
{
    QFETCH(int, signal_number);
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("electromag"),
                                     QStringLiteral("--moving-flow")});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir dir;
    const QString csv = dir.filePath("m.csv");
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen",
                  {"--port", simulator.link_path(), "--monitor", "--csv", csv});
    QVERIFY(program.waitForStarted());
    QByteArray out;
    // The macro evaluates its condition again and again, so the output is added up inside it; each
    // pass takes only what has arrived since the last.
    QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).count('\n') >= 3, 20000);
    // While it runs, the file holds the heading and every sample printed.
    QVERIFY(csv_lines(csv).size() >= out.count('\n') + 1);
    ::kill(pid_t(program.processId()), signal_number);
    QVERIFY(program.waitForFinished(20000));
    // A signal left to its default action would end the process as a crash; a normal exit shows
    // that it was handled.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Lines printed between the last read and the exit are still in the pipe; without them the
    // count below would fall short of the file.
    out += program.readAllStandardOutput();
    const QStringList printed = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    const QStringList lines = csv_lines(csv);
    QCOMPARE(lines.size(), printed.size() + 1);
    QCOMPARE(lines.last().section(';', 0, 0), printed.last().section("; ", 0, 0));
    QCOMPARE(lines[0], QStringLiteral("Время;Текущий расход, м³/ч;Объём прямого потока, м³;Объём обратного потока, м³;"
                                      "Разница накопленных объёмов, м³;Ток, мА;Состояние прибора"));
}

void TestHeadlessMonitor::program_refuses_a_wrong_command_line_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no port") << QStringList{"--monitor"} << "tarvolen: --monitor требует --port ПОРТ (см. --help)";
    QTest::newRow("interval zero") << QStringList{"--monitor", "--port", "X", "--interval", "0"}
                                   << "tarvolen: --interval: число секунд от 0.1 до 86400 (см. --help)";
    QTest::newRow("interval no number") << QStringList{"--monitor", "--port", "X", "--interval", "nan"}
                                        << "tarvolen: --interval: число секунд от 0.1 до 86400 (см. --help)";
    QTest::newRow("count zero") << QStringList{"--monitor", "--port", "X", "--count", "0"}
                                << "tarvolen: --count: целое число показаний больше нуля (см. --help)";
    QTest::newRow("csv without monitor") << QStringList{"--port", "X", "--csv", "m.csv"}
                                         << "tarvolen: --csv действует только вместе с --monitor или --journal";
    QTest::newRow("count without monitor") << QStringList{"--port", "X", "--count", "5"}
                                           << "tarvolen: --interval и --count действуют только вместе с --monitor";
    // The port X does not exist either, so this reason also shows that the folder is checked
    // first.
    QTest::newRow("csv folder missing") << QStringList{"--monitor", "--port", "X", "--csv", "/nonexistent-folder/m.csv"}
                                        << "tarvolen: --csv: папки для отчёта нет: /nonexistent-folder";
}

void TestHeadlessMonitor::program_refuses_a_wrong_command_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen", arguments);
    // A program that started monitoring instead of refusing would run on and fail here at the
    // timeout.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()).split('\n').first(), reason);
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

// Runs on a QCoreApplication, so no display is needed, while the timer and the processes still get
// their event loop.
QTEST_GUILESS_MAIN(TestHeadlessMonitor)
#include "test_headless_monitor.moc"

// The full read without a window: the program itself against tarvolen-sim on a
// pseudo-terminal and on a serial port (one end of a null-modem pair), and the
// same read in process where the instrument is told to stay silent on a command.
#include "headless/headless_full_read.h"
#include "expected_files.h"
#include "log_recorder.h"
#include "program_run.h"
#include "null_modem_pair.h"
#include "sim_link.h"
#include "request_record.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <signal.h>

namespace {

const QString REPORT_BEGIN = QStringLiteral("-----BEGIN TARVOLEN REPORT-----");
const QString REPORT_END = QStringLiteral("-----END TARVOLEN REPORT-----");

QString file_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lines between the marker lines, each ended by "\n" as in a report file;
// empty when the markers are missing.
QString report_between_markers(const QStringList &lines)
{
    const int begin = lines.indexOf(REPORT_BEGIN);
    const int end = lines.indexOf(REPORT_END);
    if (begin < 0 || end < begin)
        return {};
    QString text;
    for (int i = begin + 1; i < end; ++i)
        text += lines[i] + '\n';
    return text;
}

LinkOpener opener_for(const std::shared_ptr<sim::Instrument> &instrument)
{
    return [instrument](const QString &) { return std::make_shared<sim::SimLink>(instrument); };
}

// The report's closing lines from "[Ошибки чтения]" on.
QStringList errors_section(const QString &report)
{
    const QStringList lines = report.split('\n', Qt::SkipEmptyParts);
    const int head = lines.indexOf("[Ошибки чтения]");
    return head < 0 ? QStringList() : lines.mid(head);
}

} // namespace

class TestHeadlessFullRead : public QObject {
    Q_OBJECT
private slots:
    void program_against_simulator_data();
    void program_against_simulator();
    void program_stopped_while_the_meter_replies();
    void program_on_a_port_that_does_not_open();
    void read_errors_give_status_3_data();
    void read_errors_give_status_3();
    void no_report_gives_status_1_data();
    void no_report_gives_status_1();
    void unusable_output_refused_before_the_port_data();
    void unusable_output_refused_before_the_port();
    void fault_heads_the_report_data();
    void fault_heads_the_report();
};

void TestHeadlessFullRead::program_against_simulator_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("serial_port");   // else the simulator's own pseudo-terminal
    QTest::addColumn<bool>("to_file");
    QTest::addColumn<bool>("verbose");   // the frames on standard error
    QTest::addColumn<QString>("expected_file");
    QTest::newRow("electromagnetic, report to a file")
        << "electromag" << false << true << false << "headless_electromag_simulator.txt";
    QTest::newRow("vortex, report on standard output")
        << "vortex" << false << false << false << "headless_vortex_simulator.txt";
    QTest::newRow("electromagnetic on a serial port, report to a file, with frames")
        << "electromag" << true << true << true << "headless_electromag_simulator.txt";
    QTest::newRow("vortex on a serial port, report on standard output, with frames")
        << "vortex" << true << false << true << "headless_vortex_simulator.txt";
}

void TestHeadlessFullRead::program_against_simulator()
{
    QFETCH(QString, device);
    QFETCH(bool, serial_port);
    QFETCH(bool, to_file);
    QFETCH(bool, verbose);
    QFETCH(QString, expected_file);
    std::unique_ptr<NullModemPair> cable;
    std::unique_ptr<sim::SimulatorProcess> simulator;
    QString port;
    if (serial_port) {
        cable = std::make_unique<NullModemPair>();
        QVERIFY2(cable->wait_until_ready(), qPrintable(cable->error()));
        simulator = std::make_unique<sim::SimulatorProcess>(QStringList{"--device", device},
                                                            sim::OnSerialPort{cable->simulator_end()});
        port = cable->program_end();
    } else {
        simulator = std::make_unique<sim::SimulatorProcess>(QStringList{"--device", device});
        port = simulator->link_path();
    }
    QVERIFY2(simulator->wait_for_link(), "tarvolen-sim did not start serving");
    QTemporaryDir dir;
    const QString output = dir.filePath("report.txt");

    QStringList arguments{"--port", port, "--full-read"};
    if (to_file)
        arguments << "--output" << output;
    if (verbose)
        arguments << "--verbose";
    // The engineer's name is the program's setting.
    const ProgramSettings settings{QString()};
    QSettings(settings.path() + "/Tarvolen/tarvolen.conf", QSettings::IniFormat)
        .setValue("engineer/name", QStringLiteral("Сидоров С. С."));
    const QDateTime started = QDateTime::currentDateTime().addMSecs(-1000);
    const Run run = run_program(arguments, {}, settings.path());
    const QDateTime ended = QDateTime::currentDateTime();

    QCOMPARE(run.exit_code, 0);
    // Standard output is the report alone, or nothing when it goes to a file.
    const QString report = to_file ? file_text(output) : report_between_markers(run.out);
    const ReportParts parts = report_parts(report);
    QCOMPARE(parts.body.split('\n'), expected_text(expected_file).split('\n'));
    // Its heading: when, which meter (its tag as read), its status, who.
    QCOMPARE(parts.fault_line, QString());
    const bool vortex = device == QStringLiteral("vortex");
    const QString id = vortex ? QStringLiteral("02A35C") : QStringLiteral("01E240");
    QCOMPARE(heading_value(parts, "Прибор: "),
             (vortex ? QStringLiteral("Кредан-А FV-205 · ID ") : QStringLiteral("Сорвел-А FT-101 · ID ")) + id
                 + QStringLiteral(" · адрес 0 · ") + port);
    QCOMPARE(heading_value(parts, "ID прибора: "), id);
    QCOMPARE(heading_value(parts, "Состояние прибора: "), QStringLiteral("неисправностей нет"));
    QCOMPARE(heading_value(parts, "Инженер: "), QStringLiteral("Сидоров С. С."));
    const QString read_at = heading_value(parts, "Время чтения: ");
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\(UTC[+-]\\d\\d:\\d\\d\\)$")
                 .match(read_at)
                 .hasMatch(),
             qPrintable(read_at));
    const QDateTime read_time = QDateTime::fromString(read_at.left(19), "dd.MM.yyyy HH:mm:ss");
    QVERIFY2(started <= read_time && read_time <= ended, qPrintable(read_at));
    if (to_file)
        QCOMPARE(run.out, QStringList());
    else
        QVERIFY(run.out.first() == REPORT_BEGIN && run.out.last() == REPORT_END);
    // Standard error: the driver chosen for a meter other than the probe's,
    // and the frames when asked for, every request the simulator's record
    // holds, one exchange for each.
    const QStringList frames = run.err.filter(QRegularExpression("^(📤|📥)"));
    QStringList said = run.err;
    for (const QString &frame : frames)
        said.removeOne(frame);
    QCOMPARE(said, device == "vortex" ? QStringList{"ℹ️ Подключен расходомер Кредан-А"} : QStringList());
    QCOMPARE(frames.filter(QRegularExpression("^📤 ")).size(),
             verbose ? requests_in_record(simulator->record()).size() : 0);
}

// The operating system stops the program again and again, for longer than a
// read's time-outs, while the simulator answers over the real port: every reply
// that arrived meanwhile is taken when the program runs again.
void TestHeadlessFullRead::program_stopped_while_the_meter_replies()
{
    sim::SimulatorProcess simulator({"--device", "electromag"});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    QTemporaryDir dir;
    const QString output = dir.filePath("report.txt");
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen",
                  {"--port", simulator.link_path(), "--full-read", "--output", output});
    QVERIFY(program.waitForStarted());

    int stops = 0;
    for (; !program.waitForFinished(150) && stops < 200; ++stops) {
        ::kill(pid_t(program.processId()), SIGSTOP);
        QThread::msleep(stops % 3 == 2 ? 1300 : 300);
        ::kill(pid_t(program.processId()), SIGCONT);
    }
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(60000));
    QVERIFY2(stops >= 3, "the program was stopped during its exchanges");
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(report_parts(file_text(output)).body.split('\n'),
             expected_text("headless_electromag_simulator.txt").split('\n'));
}

void TestHeadlessFullRead::program_on_a_port_that_does_not_open()
{
    QTemporaryDir dir;
    const Run run = run_program({"--port", dir.filePath("no-such-port"), "--full-read",
                                 "--output", dir.filePath("report.txt")});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err.size(), 1);
    // Said once in the program's words, the system's reason after the colon.
    const QString said = "tarvolen: не удалось открыть порт " + dir.filePath("no-such-port") + ": ";
    QVERIFY2(run.err[0].startsWith(said) && run.err[0].size() > said.size(), qPrintable(run.err[0]));
    QCOMPARE(run.err[0].count("открыть порт", Qt::CaseInsensitive), 1);
    QVERIFY(!QFile::exists(dir.filePath("report.txt")));
}

void TestHeadlessFullRead::read_errors_give_status_3_data()
{
    QTest::addColumn<bool>("vortex");
    QTest::addColumn<int>("silent_command");
    QTest::addColumn<QString>("error_line");
    QTest::newRow("electromagnetic, no range") << false << 15 << "Диапазон: нет ответа";
    QTest::newRow("electromagnetic, no pulse weight") << false << 128 << "Цена импульса: нет ответа";
    QTest::newRow("vortex, no live values") << true << 3 << "Показания прибора (Cmd3): нет ответа";
}

void TestHeadlessFullRead::read_errors_give_status_3()
{
    QFETCH(bool, vortex);
    QFETCH(int, silent_command);
    QFETCH(QString, error_line);
    const auto instrument = std::make_shared<sim::Instrument>(vortex ? sim::DeviceKind::Vortex
                                                                     : sim::DeviceKind::Electromag);
    instrument->faults().silent_commands.insert(silent_command);
    QTemporaryDir dir;
    const QString output = dir.filePath("report.txt");

    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_full_read("ttyS7", output, opener_for(instrument));

    QCOMPARE(outcome.exit_code, 3);
    QVERIFY2(outcome.reason.contains("ошибками чтения"), qPrintable(outcome.reason));
    const QStringList section = errors_section(file_text(output));
    QVERIFY2(!section.isEmpty(), "the report ends with its read errors");
    // Command 128 carries four byte slots of the full read; each is its own error.
    QCOMPARE(section.value(1), error_line);
    QVERIFY(!console.lines.contains(REPORT_BEGIN));
}

void TestHeadlessFullRead::no_report_gives_status_1_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("folder_exists");
    QTest::addColumn<QString>("reason_start");
    QTest::newRow("no instrument") << true << true << "прибор не отвечает на порту ttyS7";
}

void TestHeadlessFullRead::no_report_gives_status_1()
{
    QFETCH(bool, silent);
    QFETCH(bool, folder_exists);
    QFETCH(QString, reason_start);
    const auto instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    instrument->faults().silent = silent;
    QTemporaryDir dir;
    const QString output = dir.filePath(folder_exists ? "report.txt" : "missing/report.txt");

    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_full_read("ttyS7", output, opener_for(instrument));

    QCOMPARE(outcome.exit_code, 1);
    QVERIFY2(outcome.reason.startsWith(reason_start), qPrintable(outcome.reason));
    QVERIFY(!outcome.reason.contains('\n'));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    QVERIFY(!console.lines.contains(REPORT_BEGIN));
    if (silent)   // detection polled every address before giving up
        QCOMPARE(instrument->requests().size(), 16);
}

// A report that could not be saved is refused before the port is opened, not
// after the whole read: exit status 2, and the port never touched.
void TestHeadlessFullRead::unusable_output_refused_before_the_port_data()
{
    QTest::addColumn<QString>("output");   // relative to a fresh temporary folder
    QTest::addColumn<QString>("reason_start");
    QTest::newRow("folder missing") << "missing/report.txt" << "--output: папки для отчёта нет: ";
    QTest::newRow("a folder, not a file") << "." << "--output: ";
    // A folder that takes no new file whoever asks, root included.
    QTest::newRow("folder not writable") << "/proc/report.txt" << "--output: в папку /proc нельзя записать отчёт: ";
}

void TestHeadlessFullRead::unusable_output_refused_before_the_port()
{
    QFETCH(QString, output);
    QFETCH(QString, reason_start);
    QTemporaryDir dir;
    bool port_opened = false;
    const HeadlessOutcome outcome = headless_full_read("ttyS7", QDir(dir.path()).filePath(output), [&](const QString &) {
        port_opened = true;
        return std::make_shared<sim::SimLink>(std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag));
    });

    QCOMPARE(outcome.exit_code, 2);
    QVERIFY2(outcome.reason.startsWith(reason_start), qPrintable(outcome.reason));
    QVERIFY(!port_opened);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestHeadlessFullRead::fault_heads_the_report_data()
{
    QTest::addColumn<bool>("vortex");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("first_line");
    QTest::newRow("electromagnetic, malfunction")
        << false << 0x80
        << "Состояние прибора во время чтения: неисправность прибора — значения отчёта могут быть недостоверны";
    QTest::newRow("vortex, both variables out of limits")
        << true << 0x03
        << "Состояние прибора во время чтения: неосновная переменная вне пределов, основная переменная вне "
           "пределов — значения отчёта могут быть недостоверны";
    QTest::newRow("vortex, cold start and fixed current") << true << 0x28 << "";
}

// The report of a meter whose replies had a fault bit: the fault's line, then
// the report's lines as they are for a meter without one.
void TestHeadlessFullRead::fault_heads_the_report()
{
    QFETCH(bool, vortex);
    QFETCH(int, bits);
    QFETCH(QString, first_line);
    const auto report_of = [vortex](int status) {
        const auto instrument =
            std::make_shared<sim::Instrument>(vortex ? sim::DeviceKind::Vortex : sim::DeviceKind::Electromag);
        instrument->state().device_status = quint8(status);
        QTemporaryDir dir;
        const QString output = dir.filePath("report.txt");
        ConsoleRecorder console;
        const HeadlessOutcome outcome = headless_full_read("ttyS7", output, opener_for(instrument));
        return std::pair(outcome.exit_code, file_text(output));
    };
    const auto [clear_exit, clear_text] = report_of(0);
    QCOMPARE(clear_exit, 0);
    const ReportParts clear = report_parts(clear_text);
    QCOMPARE(clear.fault_line, QString());
    QVERIFY(clear.body.startsWith("[Информация о приборе]"));
    const auto [exit_code, report] = report_of(bits);
    QCOMPARE(exit_code, 0);
    QCOMPARE(report_parts(report).fault_line, first_line);
    QCOMPARE(report_parts(report).body, clear.body);
}

QTEST_GUILESS_MAIN(TestHeadlessFullRead)
#include "test_headless_full_read.moc"

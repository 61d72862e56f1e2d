// The meter's status and the loop test without a window, in process against
// the simulator: what is printed, the exit status, and that the loop test
// always ends with the meter's current returned to the measurement.
#include "devices/fixed_current.h"
#include "flaky_link.h"
#include "headless/loop_test_command.h"
#include "headless/status_command.h"
#include "journal/journal_reader.h"
#include "log_recorder.h"
#include "program_run.h"
#include "request_record.h"
#include "sim_link.h"
#include "sim_process.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>
#include <signal.h>

namespace {

// Presets of the meter go into instrument->state() before a run, and its recorded requests are
// read back after it. The instrument is shared by every link opened on it, so both survive a link
// being closed. `link` stays null until the opener has been called.
struct Bench {
    explicit Bench(sim::DeviceKind kind = sim::DeviceKind::Electromag)
        : instrument(std::make_shared<sim::Instrument>(kind))
    {
    }
    std::shared_ptr<sim::Instrument> instrument;
    std::shared_ptr<sim::SimLink> link;

    // The returned function captures this Bench, so the Bench must outlive it. Each call makes a
    // new link to the same instrument and keeps it in `link`, which lets a test close the line
    // under a running command. The port name is ignored.
    LinkOpener opener()
    {
        return [this](const QString &) {
            link = std::make_shared<sim::SimLink>(instrument);
            return link;
        };
    }
    // Each entry reads as the command number, a colon and the data bytes in hex, such as "40: 41
    // 40 00 00". The "^40:" and "^48:" filters below depend on that form.
    QStringList requests() const { return long_requests(instrument->requests()); }
};

// Drops the handler it is given, so a loop test run with it ends only by itself: after the last
// value or on a failure.
const StopSignal no_stop = [](std::function<void()>) {};

// The journal of changes under `data_home` (the program's XDG_DATA_HOME).
QString journal_under(const QString &data_home)
{
    // The search is recursive, so the folders the program makes below its data home need not be
    // known here. With no journal yet the result is an empty string.
    QDirIterator found(data_home, {QStringLiteral("journal.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}

QList<JournalRecord> journal_records(const QString &path)
{
    QList<JournalRecord> records;
    // The handler copies each record and returns true to have the reader go on to the next, so the
    // list keeps the order of the file.
    JournalReader(path).read([&records](const JournalRecord &r) {
        records << r;
        return true;
    });
    return records;
}

} // namespace

class TestHeadlessCommissioning : public QObject {
    Q_OBJECT
private slots:
    // The journal of changes of the commands run in process goes here.
    void initTestCase() { qputenv("XDG_DATA_HOME", data_home.path().toUtf8()); }
    // Qt Test runs this before every test function and every data row, so the journal read after a
    // run holds that run's records alone. Before the first journal exists the name is empty and
    // the removal merely returns false.
    void init() { QFile::remove(journal_under(data_home.path())); }
    void status_is_printed_data();
    void status_is_printed();
    void no_meter_no_status();
    void loop_test_steps_through_the_values_data();
    void loop_test_steps_through_the_values();
    void a_stop_returns_the_current_at_once();
    void a_lost_port_is_said();
    void a_pulled_line_stops_the_test();
    void program_returns_the_current_on_a_signal_data();
    void program_returns_the_current_on_a_signal();
    void program_refuses_without_the_password();
    void every_fix_is_journaled();
    void a_killed_program_leaves_an_unknown_outcome();

private:
    // Set through the environment of this process, so a child started with the system environment
    // inherits it too. The test that kills the program replaces it with a folder of its own.
    QTemporaryDir data_home;
};

// The device status alone decides the exit code: 0x80 and 0x01 give 3, while 0x08 and additional
// status without a fault give 0. Command 48 is expected once where there are additional bytes and
// not at all elsewhere.
void TestHeadlessCommissioning::status_is_printed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("more");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<int>("command_48s");
    QTest::newRow("electromagnetic, clear")
        << int(sim::DeviceKind::Electromag) << 0 << QByteArray() << QStringList{"✅ Неисправностей нет"} << 0 << 0;
    QTest::newRow("vortex, fault")
        << int(sim::DeviceKind::Vortex) << 0x80 << QByteArray()
        << QStringList{"❌ Состояние прибора: неисправность прибора — проверьте электронику и подключение датчика"}
        << 3 << 0;
    QTest::newRow("electromagnetic, primary variable out of limits")
        << int(sim::DeviceKind::Electromag) << 0x01 << QByteArray()
        << QStringList{"⚠️ Состояние прибора: основная переменная вне пределов — проверьте расход и пределы датчика"}
        << 3 << 0;
    QTest::newRow("electromagnetic, loop current fixed: a note")
        << int(sim::DeviceKind::Electromag) << 0x08 << QByteArray()
        << QStringList{"⚠️ Состояние прибора: ток петли зафиксирован"} << 0 << 0;
    // The status column is 0 here, yet the line about additional status is expected, so that
    // notice has to come from the additional bytes being present.
    QTest::newRow("electromagnetic, more status")
        << int(sim::DeviceKind::Electromag) << 0 << QByteArray::fromHex("0000000000000100000000000000")
        << QStringList{"⚠️ Состояние прибора: есть дополнительный статус", "ℹ️ Дополнительное состояние:",
                       "   • Расширенное состояние: требуется обслуживание"}
        << 0 << 1;
    // Both conditions share one line, and the exit code 3 comes from the fault. Of the fourteen
    // additional bytes, the first six are printed as they are, in hex.
    QTest::newRow("vortex, fault and device-specific status")
        << int(sim::DeviceKind::Vortex) << 0x80 << QByteArray::fromHex("0200000000000000000000000000")
        << QStringList{"❌ Состояние прибора: неисправность прибора, есть дополнительный статус — проверьте "
                       "электронику и подключение датчика",
                       "ℹ️ Дополнительное состояние:", "   • Состояние, специфичное для прибора: 02 00 00 00 00 00"}
        << 3 << 1;
}

void TestHeadlessCommissioning::status_is_printed()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, more);
    QFETCH(QStringList, lines);
    QFETCH(int, exit_code);
    QFETCH(int, command_48s);
    Bench bench{sim::DeviceKind(kind)};
    // The state is filled in before the command runs, because the status is read from the
    // instrument during the call.
    bench.instrument->state().device_status = quint8(status);
    bench.instrument->state().additional_status = more;
    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_status("COM4", bench.opener());
    QCOMPARE(outcome.exit_code, exit_code);
    // One reason serves every non-zero row, so the primary variable being out of limits is
    // reported as a fault as well.
    QCOMPARE(outcome.reason, exit_code ? QString("прибор сообщает о неисправности") : QString());
    QVERIFY(!console.lines.isEmpty());
    // Taken from the instrument instead of being written out, in the form the command prints: hex
    // in capitals.
    const QString device_id = QString::fromLatin1(bench.instrument->state().device_id.toHex().toUpper());
    // The first line joins the meter's name and ID to the first status line with ": ". Section 0
    // is the part before the first separator, for instance "Кредан-А, ID …".
    QCOMPARE(console.lines.first().section(": ", 0, 0), QStringLiteral("%1, ID %2")
                                                            .arg(kind == int(sim::DeviceKind::Vortex) ? "Кредан-А"
                                                                                                      : "Сорвел-А")
                                                            .arg(device_id));
    QStringList printed = console.lines;
    // Keeps everything after the first ": ", including later separators: "Состояние прибора:
    // неисправность прибора…" stays whole and can be compared with the table.
    printed[0] = printed[0].section(": ", 1);
    QCOMPARE(printed, lines);
    QCOMPARE(bench.requests().filter(QRegularExpression("^48:")).size(), command_48s);
}

void TestHeadlessCommissioning::no_meter_no_status()
{
    Bench bench;
    bench.instrument->state().poll_address = 20;   // answers no polling address 0…15
    // The opener succeeds here, so the failure is that of a silent meter on a working port; the
    // reason names the port and the range of addresses tried.
    const HeadlessOutcome outcome = headless_status("COM4", bench.opener());
    QCOMPARE(outcome.exit_code, 1);
    QCOMPARE(outcome.reason, QString("прибор не отвечает на порту COM4 (адреса опроса 0…15)"));
}

// The data of command 40 is the current as a big-endian IEEE 754 single: 4 is 40 80 00 00, 12 is
// 41 40 00 00, 20 is 41 a0 00 00. Zero returns the output to the measurement, and each row ends
// with it, whatever happened before.
void TestHeadlessCommissioning::loop_test_steps_through_the_values_data()
{
    QTest::addColumn<QList<double>>("currents");
    QTest::addColumn<bool>("protected_meter");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("4, 12, 20")
        << QList<double>{4, 12, 20} << false
        << QStringList{"40: 40 80 00 00", "40: 41 40 00 00", "40: 41 a0 00 00", "40: 00 00 00 00"}
        << QStringList{"✅ Задано 4.000 мА, прибор подтвердил 4.000 мА",
                       "✅ Задано 12.000 мА, прибор подтвердил 12.000 мА",
                       "✅ Задано 20.000 мА, прибор подтвердил 20.000 мА",
                       "✅ Режим фиксированного тока снят: ток петли снова следует измерению"}
        << 0;
    // The refusal of 22.5 ends the stepping: 12 is absent from the requests. The return is still
    // sent and confirmed, but the exit code is 3.
    QTest::newRow("a value the meter refuses stops the test")
        << QList<double>{4, 22.5, 12} << false
        << QStringList{"40: 40 80 00 00", "40: 41 b4 00 00", "40: 00 00 00 00"}
        << QStringList{"✅ Задано 4.000 мА, прибор подтвердил 4.000 мА",
                       "❌ 22.500 мА: переданный параметр слишком велик (код 3)",
                       "✅ Режим фиксированного тока снят: ток петли снова следует измерению"}
        << 3;
    // The return is sent even though the first write was refused, but no line announces it: the
    // expected output stops at the refusal.
    QTest::newRow("write-protected meter")
        << QList<double>{4} << true << QStringList{"40: 40 80 00 00", "40: 00 00 00 00"}
        << QStringList{"❌ 4.000 мА: защита от записи (код 7)"} << 3;
}

void TestHeadlessCommissioning::loop_test_steps_through_the_values()
{
    QFETCH(QList<double>, currents);
    QFETCH(bool, protected_meter);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, printed);
    QFETCH(int, exit_code);
    Bench bench;
    bench.instrument->state().write_protect = protected_meter;
    ConsoleRecorder console;
    // The third field is the hold in milliseconds; 0 goes on to the next value without waiting.
    const HeadlessOutcome outcome = headless_loop_test({"COM4", currents, 0, {}}, bench.opener(), no_stop);
    QCOMPARE(outcome.exit_code, exit_code);
    // The whole filtered list is compared, so an extra, missing or reordered command 40 fails the
    // row.
    QCOMPARE(bench.requests().filter(QRegularExpression("^40:")), sent);
    // The first line is the warning to the operator, checked on its own below; the rest is
    // compared with the table.
    QCOMPARE(console.lines.mid(1), printed);
    QCOMPARE(console.lines.first(), QString("⚠️ Ток петли фиксируется: контур выходит из автоматического "
                                            "регулирования (предупредите оператора)"));
    // The meter follows the measurement again (a protected one never left it).
    QVERIFY(!bench.instrument->state().fixed_current);
}

void TestHeadlessCommissioning::a_stop_returns_the_current_at_once()
{
    Bench bench;
    std::function<void()> stop;
    // Keeps the handler the loop test registers, so that the timer can call it as a signal would.
    // It must be registered before the timer fires: calling an empty std::function throws.
    const StopSignal on_stop = [&stop](std::function<void()> handler) { stop = std::move(handler); };
    // The stop comes while the first value is held for an hour.
    QTimer::singleShot(50, [&stop] { stop(); });
    ConsoleRecorder console;
    // The call blocks here while its waiting lets the timer run. With a hold of 3600 * 1000 ms it
    // can finish in reasonable time only because the stop cuts the hold short.
    const HeadlessOutcome outcome = headless_loop_test({"COM4", {8, 16}, 3600 * 1000, {}}, bench.opener(), on_stop);
    QCOMPARE(outcome.exit_code, 3);
    // The value being held when the stop comes counts as passed, hence 1 of 2.
    QCOMPARE(outcome.reason, QString("проверка прервана: пройдено значений 1 из 2"));
    // 8 mA is 41 00 00 00 and the zero follows it directly; 16 mA is not sent.
    QCOMPARE(bench.requests().filter(QRegularExpression("^40:")),
             (QStringList{"40: 41 00 00 00", "40: 00 00 00 00"}));
    QVERIFY(!bench.instrument->state().fixed_current);
}

void TestHeadlessCommissioning::a_lost_port_is_said()
{
    Bench bench;
    std::function<void()> stop;
    const StopSignal on_stop = [&stop](std::function<void()> handler) { stop = std::move(handler); };
    // The cable is pulled while the current is held, and the test is stopped.
    QTimer::singleShot(50, [&bench, &stop] {
        // The link is closed before the stop is given, in the same callback, so the return of the
        // current is attempted on a line that is already gone.
        bench.link->close();
        stop();
    });
    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_loop_test({"COM4", {8}, 3600 * 1000, {}}, bench.opener(), on_stop);
    QCOMPARE(outcome.exit_code, 1);
    // Only the beginning is compared, since what follows the colon is the cause of the failure.
    QVERIFY2(outcome.reason.startsWith("выход из режима фиксированного тока не подтверждён: "), qPrintable(outcome.reason));
    QVERIFY2(console.lines.last().startsWith("⚠️ Прибор может оставаться в режиме фиксированного тока: "),
             qPrintable(console.lines.last()));
    // The return did not reach the instrument, so its current really is still fixed, which is what
    // the printed warning says.
    QVERIFY(bench.instrument->state().fixed_current);
}

// The modem is pulled once the first current is held: the next is not sent,
// the return is tried once and said once, and the journal says both.
void TestHeadlessCommissioning::a_pulled_line_stops_the_test()
{
    Bench bench;
    std::shared_ptr<FlakyLink> flaky;
    // Wraps the simulated link in one that can be broken at a chosen exchange. The wrapper is kept
    // in `flaky` so that its own hook can reach it; the hook captures it by reference and so does
    // not keep it alive.
    const LinkOpener opener = [&bench, &flaky](const QString &port) {
        flaky = std::make_shared<FlakyLink>(bench.opener()(port));
        flaky->on_read = [&bench, &flaky] {
            // The break is set once, when the instrument has received its first command 40. The
            // exchange under way still completes, so 4 mA is confirmed, and the next one fails.
            if (!flaky->break_at && bench.requests().filter(QRegularExpression("^40:")).size() == 1)
                flaky->break_at = flaky->exchanges;
        };
        return flaky;
    };
    ConsoleRecorder console;
    const HeadlessOutcome outcome = headless_loop_test({"COM4", {4, 12, 20}, 0, {}}, opener, no_stop);

    QCOMPARE(outcome.exit_code, 1);
    const QString not_sent = QStringLiteral("не отправлено: порт пропал");
    QCOMPARE(outcome.reason, "выход из режима фиксированного тока не подтверждён: " + not_sent);
    // What is printed before the notice about fixing the current is skipped. The list is compared
    // to its end, which proves that the warning is printed once.
    QCOMPARE(console.lines.mid(console.lines.indexOf(fixed_current_notice()) + 1),
             (QStringList{"✅ Задано 4.000 мА, прибор подтвердил 4.000 мА", "❌ 12.000 мА: " + not_sent,
                          still_fixed_warning(not_sent)}));
    // Neither 12 mA nor the return got through to the instrument; the one command 40 it knows is
    // the 4 mA.
    QCOMPARE(bench.requests().filter(QRegularExpression("^40:")), QStringList{"40: 40 80 00 00"});
    QVERIFY(bench.instrument->state().fixed_current);
    QStringList records;
    for (const JournalRecord &r : journal_records(journal_under(data_home.path())))
        records << r.intent.new_value + " | " + outcome_text(r);
    // Writes that were not sent are journaled as well, each with that as its outcome, and so is
    // the failed return.
    QCOMPARE(records, (QStringList{"4.000 мА | выполнено", "12.000 мА | " + not_sent,
                                   "снят (ток следует измерению) | " + not_sent}));
}

// Each of these signals can be handled by the program and has to end in the same orderly way.
// SIGKILL cannot be handled, and has its own test below.
void TestHeadlessCommissioning::program_returns_the_current_on_a_signal_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("termination") << int(SIGTERM);
    QTest::newRow("hang-up") << int(SIGHUP);
}

// The program itself, holding the first current for an hour, is told to stop:
// the last command the meter gets is 40 with 0.
void TestHeadlessCommissioning::program_returns_the_current_on_a_signal()
{
    QFETCH(int, signal_number);
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("vortex")});
    QVERIFY(simulator.wait_for_link());
    const ProgramSettings settings;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen",
                  {"--port", simulator.link_path(), "--loop-test", "4,20", "--hold", "3600", "--password-stdin"});
    QVERIFY(program.waitForStarted());
    program.write("2468\n");
    // Ends the program's standard input after the one password line.
    program.closeWriteChannel();
    QByteArray out;
    // Each read takes away what it returns, so the output is gathered in `out`. Waiting for the
    // confirmation of 4 mA makes the signal arrive during the hold and not during start-up.
    QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).contains("подтвердил 4.000 мА"), 30000);
    ::kill(pid_t(program.processId()), signal_number);
    QVERIFY(program.waitForFinished(30000));
    // A signal left to its default action would give CrashExit. A normal exit with code 3 shows
    // that the program handled it, as with the stop in process.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 3);
    out += program.readAllStandardOutput();
    QVERIFY2(out.trimmed().endsWith("✅ Режим фиксированного тока снят: ток петли снова следует измерению"),
             out.constData());
    const QStringList sent = long_requests(requests_in_record(simulator.record()));
    QCOMPARE(sent.filter(QRegularExpression("^40:")), (QStringList{"40: 40 80 00 00", "40: 00 00 00 00"}));
    // Compared without the filter: no long request of any other command follows the return.
    QCOMPARE(sent.last(), QString("40: 00 00 00 00"));
}

void TestHeadlessCommissioning::program_refuses_without_the_password()
{
    const ProgramSettings settings;
    const Run run = run_program({"--port", "/dev/null", "--loop-test", "4,20", "--password-stdin"}, "1111\n", settings.path());
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, QStringList{"tarvolen: неверный сервисный пароль"});
    // The password is right this time, so the refusal is about the value: 30 lies above 23 mA. It
    // gives 2 where the wrong password gives 1.
    const Run wrong = run_program({"--port", "/dev/null", "--loop-test", "4,30", "--password-stdin"}, "2468\n", settings.path());
    QCOMPARE(wrong.exit_code, 2);
    QCOMPARE(wrong.err, QStringList{"tarvolen: --loop-test: ток должен быть от 3.5 до 23 мА"});
}

void TestHeadlessCommissioning::every_fix_is_journaled()
{
    Bench bench;
    ConsoleRecorder console;
    // 22.5 lies within the 3.5 to 23 mA the command line accepts, so it is the meter that refuses
    // it. Three records result: the value set, the value refused and the return.
    QCOMPARE(headless_loop_test({"COM4", {4, 22.5}, 0, {}}, bench.opener(), no_stop).exit_code, 3);
    const QList<JournalRecord> records = journal_records(journal_under(data_home.path()));
    QStringList lines;
    for (const JournalRecord &r : records)
        lines << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                     .arg(r.intent.level, r.intent.port, r.intent.operation, r.intent.label, old_value_text(r),
                          r.intent.new_value, QString::number(r.intent.command), outcome_text(r));
    QCOMPARE(lines, (QStringList{
                        "без окна | COM4 | Проверка токовой петли | Фиксированный ток | не прочитано | 4.000 мА | 40 | "
                        "выполнено",
                        "без окна | COM4 | Проверка токовой петли | Фиксированный ток | не прочитано | 22.500 мА | 40 | "
                        "отказ: переданный параметр слишком велик (код 3)",
                        "без окна | COM4 | Проверка токовой петли | Фиксированный ток | не прочитано | снят (ток следует "
                        "измерению) | 40 | выполнено"}));
    // A reference into `records`, which has to stay alive and unchanged while `meter` is used.
    const JournalMeter &meter = records.first().intent.meter;
    QCOMPARE(meter.family, QString("electromag"));
    QCOMPARE(meter.model, QString("Сорвел-А"));
    QCOMPARE(meter.device_id, QString::fromLatin1(bench.instrument->state().device_id.toHex().toUpper()));
    QCOMPARE(meter.polling_address, 0);
}

// Killed while it waits for the reply to its write (the meter keeps silent):
// the journal holds the intent, readable, with no outcome.
void TestHeadlessCommissioning::a_killed_program_leaves_an_unknown_outcome()
{
    // The simulator leaves command 40 unanswered, so the program gets as far as its first write
    // and waits there.
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("electromag"), QStringLiteral("--silent"),
                                     QStringLiteral("40")});
    QVERIFY(simulator.wait_for_link());
    const ProgramSettings settings;
    // A data home of its own, so the journal found in it can come from no other run.
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen",
                  {"--port", simulator.link_path(), "--loop-test", "12", "--password-stdin"});
    QVERIFY(program.waitForStarted());
    program.write("2468\n");
    program.closeWriteChannel();
    // The intent is on the disk before the request goes out.
    QTRY_VERIFY_WITH_TIMEOUT(requests_in_record(simulator.record()).size() > 0
                                 && long_request_commands(requests_in_record(simulator.record())).contains(40),
                             30000);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(30000));
    // SIGKILL gives the program no chance to add an outcome or to send the return, and Qt reports
    // such an end as a crash.
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    const QList<JournalRecord> records = journal_records(journal_under(home.path()));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().intent.new_value, QString("12.000 мА"));
    // The text is made from the record having no outcome; an intent without one is read back as a
    // normal record.
    QCOMPARE(outcome_text(records.first()), QString("результат неизвестен"));
}

// Supplies the application object, whose event loop the timers above need. The .moc file is
// included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestHeadlessCommissioning)
#include "test_headless_commissioning.moc"

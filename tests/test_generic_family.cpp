// Another maker's HART device: a device type no family claims is the generic
// family, named by the codes of its command 0, and no path of the program
// sends it a device-specific command (128–253): the driver withholds them,
// and the screens, the full read, the configuration and the continuous
// reading ask it universal commands only.
#include "config/config_file.h"
#include "devices/electromag_exp_device.h"
#include "devices/generic_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/generic_gui.h"
#include "guis/generic_identity_block.h"
#include "guis/generic_range_block.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "journal/journal_reader.h"
#include "program_run.h"
#include "request_record.h"
#include "settle.h"
#include "sim_process.h"
#include "sim_loop.h"
#include "simulated_meter.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// The commands among `commands` that a generic device must never get.
QList<int> device_specific_of(const QList<int> &commands)
{
    // The range is inclusive at both ends, so {3, 128, 253, 254} gives {128, 253}. Order and
    // duplicates are kept, so a failed comparison with the empty list still shows what was sent.
    QList<int> found;
    for (const int command : commands)
        if (command >= 128 && command <= 253)
            found << command;
    return found;
}

// Those a meter received in `requests`.
QList<int> device_specific(const QList<QByteArray> &requests)
{
    // The raw frames are decoded by long_request_commands, so this sees only the commands that
    // helper returns. An empty result therefore needs a second check that something was received
    // at all.
    return device_specific_of(long_request_commands(requests));
}

} // namespace

// Checks the withholding rule at three depths: a bare driver on an in-process link, the real
// screens in a window fixture, and the program run without a window against a simulator process.
// Each slot builds its own instruments, so the slots do not depend on one another's order. The
// tests that inspect a device's requests also check that the device was really asked something,
// because an empty list would satisfy the rule too.
class TestGenericFamily : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names must change together.
    void device_specific_commands_are_withheld_data();
    void device_specific_commands_are_withheld();
    void another_makers_device_is_named_by_its_codes();
    void no_path_sends_it_a_device_specific_command();
    void a_loop_of_every_kind_is_listed_and_opened();
    void commands_without_a_window_data();
    void commands_without_a_window();
    void configuration_and_loop_test_without_a_window();
};

// The generic rows stand on both sides of the lower limit: 127 is still sent, 128 is not, and 253
// closes the withheld range. The last two rows send 128 and 144 through the drivers that own them,
// so it is the family and not the number alone that decides.
void TestGenericFamily::device_specific_commands_are_withheld_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("sent");
    QTest::newRow("generic, live values (3)") << "generic" << 3 << true;
    QTest::newRow("generic, status (48)") << "generic" << 48 << true;
    QTest::newRow("generic, a reserved universal number (127)") << "generic" << 127 << true;
    QTest::newRow("generic, our byte slot (128)") << "generic" << 128 << false;
    QTest::newRow("generic, our float slot write (133)") << "generic" << 133 << false;
    QTest::newRow("generic, a vortex medium (144)") << "generic" << 144 << false;
    QTest::newRow("generic, the last device-specific (253)") << "generic" << 253 << false;
    QTest::newRow("electromagnetic, its byte slot (128)") << "electromag" << 128 << true;
    QTest::newRow("vortex, its medium (144)") << "vortex" << 144 << true;
}

// One rule where every frame goes out: a generic driver does not send a
// device-specific command, says why, and journals nothing; our families' do.
void TestGenericFamily::device_specific_commands_are_withheld()
{
    QFETCH(QString, family);
    QFETCH(int, command);
    QFETCH(bool, sent);
    // A "generic" row gets the simulated electromagnetic meter, the same kind that answers 128 in
    // the "electromag" row. The missing reply to 128 is then the generic driver's doing and not
    // the instrument's.
    const auto instrument = std::make_shared<sim::Instrument>(family == "vortex" ? sim::DeviceKind::Vortex
                                                                                 : sim::DeviceKind::Electromag);
    const auto link = std::make_shared<sim::SimLink>(instrument);
    // The long address is the device type followed by the device ID. With it the driver needs no
    // detection, which would add requests to the list compared below.
    const QByteArray address = instrument->state().device_type + instrument->state().device_id;
    LogRecorder log;
    std::unique_ptr<BaseDevice> driver;
    if (family == "generic")
        driver = std::make_unique<GenericDevice>(address, link, log.callback());
    else if (family == "vortex")
        driver = std::make_unique<VortexExpDevice>(address, link, log.callback());
    else
        driver = std::make_unique<ElectromagExpDevice>(address, link, log.callback());
    QTemporaryDir dir;
    // The journal is attached before the command goes out. Without it the missing file at the end
    // would prove nothing.
    driver->journal = journal_context(std::make_shared<WriteJournal>(dir.filePath("journal.jsonl")), "без окна",
                                      "COM1", driver->family(), DeviceIdentity{});

    // The same four zero bytes go with every command, since only the sending and the arrival of a
    // reply are checked, not what the reply says.
    const std::optional<Response> reply = driver->send_command(command, QByteArray(4, '\0'));
    // The whole list is compared, so a sent command must arrive exactly once; a repeat or an extra
    // query fails the row as surely as a withheld command that got through.
    QCOMPARE(long_request_commands(instrument->requests()), sent ? QList<int>{command} : QList<int>{});
    QCOMPARE(reply.has_value(), sent);
    if (!sent) {
        // QString::arg replaces every %1, so one argument fills both places where the number
        // stands. The list comparison also requires this to be the only message logged.
        QCOMPARE(log.messages(),
                 QStringList{QStringLiteral("❌ Ошибка при отправке команды %1: команда %1 не отправлена: команды "
                                            "128–253 у каждого изготовителя свои, а этот прибор программа знает "
                                            "только по универсальным командам")
                                 .arg(command)});
        QVERIFY(!QFile::exists(dir.filePath("journal.jsonl")));
    }
}

// Its family, its name in the device list and the line that says what the
// program knows of it; its screen names its codes.
void TestGenericFamily::another_makers_device_is_named_by_its_codes()
{
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    const auto meter = f.plug("COM1", sim::DeviceKind::Generic);
    f.open_screen("COM1", false);
    QCOMPARE(f.window->devices.size(), std::size_t(1));
    const DeviceEntry &entry = f.window->devices.front();
    // The family noted in the list entry and the class of the driver object are separate facts, so
    // both are checked.
    QCOMPARE(entry.driver_class, DriverClass::Generic);
    QVERIFY(dynamic_cast<GenericDevice *>(entry.device.get()));
    // The same text must appear in the device's name and in the message about its type, so it is
    // written once.
    const QString codes = QStringLiteral("изготовитель 0x26, тип 0x2603, HART 7");
    QCOMPARE(entry.name, QStringLiteral("Прибор HART (%1) PT-101 · ID 0A1B01 · адрес 0 · COM1").arg(codes));
    QCOMPARE(entry.type_switch_msg,
             std::optional<QString>(
                 QStringLiteral("ℹ️ Подключен прибор HART: %1 — программа знает только его универсальные команды")
                     .arg(codes)));
    auto *screen = qobject_cast<GenericReaderFrame *>(f.window->current_frame);
    QVERIFY(screen);
    QCOMPARE(screen->title(), entry.name);
    // The opening reads may still be running here, so QTRY_VERIFY keeps the event loop turning
    // until the line appears or its time-out passes.
    QTRY_VERIFY(screen->log()->toPlainText().contains(QStringLiteral("✅ Прочитаны: тег, дескриптор и дата, сообщение, "
                                                                     "длинная метка")));
    QCOMPARE(screen->identity_block()->tag_entry()->text(), QStringLiteral("PT-101"));
    QTRY_VERIFY(screen->log()->toPlainText().contains(QStringLiteral("✅ Диапазон прочитан: 0 … 1000 кПа")));
    QCOMPARE(screen->range_block()->upper_entry()->text(), QStringLiteral("1000"));

    // A read that gets nothing shows nothing from the one before.
    meter->faults().silent_commands.insert(15);
    // Command 15 carries the range, and 13 the tag, descriptor and date. The message and the long
    // tag are still answered, which is why the warning below names only the one group.
    meter->faults().silent_commands.insert(13);
    // Both blocks hold good values from the opening reads, 1000 and PT-101, so a dash afterwards
    // can only mean that the old value was cleared.
    screen->range_block()->read_range();
    screen->identity_block()->read_device_info();
    // The comparisons below do not wait, so the two reads must be over before them.
    settle();
    QCOMPARE(screen->range_block()->upper_entry()->text(), QStringLiteral("—"));
    QCOMPARE(screen->identity_block()->tag_entry()->text(), QStringLiteral("—"));
    QVERIFY(screen->log()->toPlainText().contains(QStringLiteral("⚠️ Прибор не дал диапазон")));
    QVERIFY(screen->log()->toPlainText().contains(QStringLiteral("⚠️ Прибор не дал: тег, дескриптор и дата")));
}

// The screens of both levels with their reads, the full read and its report,
// the configuration saved and compared, and the continuous reading: the
// device received universal commands only.
void TestGenericFamily::no_path_sends_it_a_device_specific_command()
{
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    const auto meter = f.plug("COM1", sim::DeviceKind::Generic);
    f.open_screen("COM1", true);
    auto *screen = qobject_cast<GenericExpReaderFrame *>(f.window->current_frame);
    QVERIFY(screen);
    // Lets the opening read report its result before the full read is asked for. Only the start of
    // the line is matched, whatever groups follow it.
    QTRY_VERIFY(screen->log()->toPlainText().contains(QStringLiteral("✅ Прочитаны:")));

    QTemporaryDir dir;
    const QString report = dir.filePath("report.txt");
    // Answers the question for a file name without a dialog, so it must be set before the read
    // starts. The path is captured by value and stays valid for as long as the screen keeps the
    // function.
    screen->ask_save_path = [report](const QString &) { return std::optional<QString>(report); };
    screen->read_all_and_save();
    settle();
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral("Модель: Прибор HART (изготовитель 0x26, тип 0x2603, HART 7)")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Тег: PT-101")), qPrintable(text));
    // A report can hold the right tag and model and still list failed reads under this heading, so
    // its absence is checked separately.
    QVERIFY2(!text.contains(QStringLiteral("[Ошибки чтения]")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Верхняя граница (20 мА): 1000.000 кПа")), qPrintable(text));

    const QString config = dir.filePath("config.json");
    ConfigActions *actions = f.window->config_actions;
    // Saving and opening are given the same path, so the comparison further down reads the file
    // just saved and must find no difference.
    actions->ask_save_path = [config](const QString &) { return std::optional<QString>(config); };
    actions->ask_open_path = [config] { return std::optional<QString>(config); };
    // click() does nothing on a disabled button, so the test waits until the action is available;
    // the same holds for the comparison below.
    QTRY_VERIFY(actions->save_btn->isEnabled());
    actions->save_btn->click();
    QTRY_VERIFY(QFile::exists(config));
    const MeterConfig saved = load_config_file(config);
    QCOMPARE(saved.meter.family, DriverClass::Generic);
    // std::get throws if the stored value is not text, so this also checks the type the tag was
    // loaded with.
    QCOMPARE(std::get<QString>(saved.values.at(QStringLiteral("tag")).value), QStringLiteral("PT-101"));
    QTRY_VERIFY(actions->compare_btn->isEnabled());
    actions->compare_btn->click();
    QTRY_VERIFY(screen->log()->toPlainText().contains(QStringLiteral("✅ Конфигурация совпадает с файлом")));

    MonitorPanel *monitor = screen->readings_block()->monitor();
    monitor->start_monitor();
    // Two samples show that the reading goes on after the first. The limit is 20 seconds because
    // the samples come one after another, not at once.
    QTRY_VERIFY_WITH_TIMEOUT(monitor->monitor().samples().size() >= 2, 20000);
    monitor->stop_monitor();

    // One check after the last action covers all the paths above together.
    QCOMPARE(device_specific(meter->requests()), QList<int>{});
    // An empty request list would pass the line above, so command 3, the live values, must be
    // among what the meter received.
    QVERIFY(long_request_commands(meter->requests()).contains(3));
}

// Our two meters and two transmitters of another maker (HART 5 with one
// variable, HART 7 with four) on one loop: each listed by its family and
// codes; each transmitter's screen reads what it has, and none of them got a
// device-specific command.
void TestGenericFamily::a_loop_of_every_kind_is_listed_and_opened()
{
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    // The identities go to the generic entries in order: address 2 gets maker 0x26, HART 5 and one
    // variable, address 3 gets maker 0x37, HART 7 and four.
    const auto loop = loop_of({"electromag@0", "vortex@1", "generic@2", "generic@3"},
                              {sim::GenericIdentity{0x26, 0x2603, 5, 1}, sim::GenericIdentity{0x37, 0x3701, 7, 4}});
    f.loops["COM5"] = loop;
    // Must be set before connecting, since the test expects all four devices to be found and not
    // just the first.
    f.window->port_row->whole_loop_box->setChecked(true);
    f.connect_to("COM5");
    QCOMPARE(f.window->devices.size(), std::size_t(4));
    QList<DriverClass> families;
    for (const DeviceEntry &entry : f.window->devices)
        families << entry.driver_class;
    QCOMPARE(families, (QList<DriverClass>{DriverClass::Electromag, DriverClass::Vortex, DriverClass::Generic,
                                           DriverClass::Generic}));
    // The type code is shown by revision: for HART 5 only the low byte of 0x2603, 0x03, beside the
    // maker's code; for HART 7 below, the full 0x3701. The match stops before the ID and the
    // address.
    QVERIFY2(f.window->devices.at(2).name.startsWith("Прибор HART (изготовитель 0x26, тип 0x03, HART 5) PT-101 · "),
             qPrintable(f.window->devices.at(2).name));
    QVERIFY2(f.window->devices.at(3).name.startsWith("Прибор HART (изготовитель 0x37, тип 0x3701, HART 7) PT-101 · "),
             qPrintable(f.window->devices.at(3).name));

    // One variable: PV, the loop current and the percent of range are shown, nothing stands for SV, TV, QV.
    const QList<QStringList> captions{{"PV", "Ток петли", "Процент диапазона"},
                                      {"PV", "SV", "TV", "QV", "Ток петли", "Процент диапазона"}};
    // 2 and 3 are positions in the device list and, in the check after this loop, also places on
    // the simulated loop. They match because the devices are listed in the order of their
    // addresses.
    for (const int index : {2, 3}) {
        // The opening call takes whatever the selector shows, so the selection comes first.
        f.window->port_row->device_selector->setCurrentIndex(index);
        f.window->open_selected_device_gui();
        auto *screen = qobject_cast<GenericReaderFrame *>(f.window->current_frame);
        QVERIFY(screen);
        // The table is looked at only after the screen's read sequence has ended and rows have
        // appeared; earlier it could be empty or incomplete.
        QTRY_VERIFY(!read_sequence_running(screen));
        QTRY_VERIFY(!screen->readings_block()->table()->rows().isEmpty());
        // Keeps the caption before the first ": " of each row, so "PV: 5" gives "PV". The readings
        // themselves are not compared.
        QStringList shown;
        for (const QString &row : screen->readings_block()->table()->rows())
            shown << row.section(QStringLiteral(": "), 0, 0);
        // Compares number and order as well, so an SV row on the one-variable device fails. Index
        // 2 takes the first caption list, index 3 the second.
        QCOMPARE(shown, captions[index - 2]);
    }
    for (const int index : {2, 3})
        QCOMPARE(device_specific_of(loop->at(index).addressed_commands()), QList<int>{});
    QVERIFY(loop->at(3).addressed_commands().contains(3));
}

void TestGenericFamily::commands_without_a_window_data()
{
    // FILE is only a mark here, because the temporary directory does not exist until the test body
    // runs.
    QTest::addColumn<QStringList>("arguments");   // after --port PORT; FILE: a file of the test's own
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("line");            // on standard output
    QTest::addColumn<QStringList>("device");      // the simulated device's options past --device generic
    QTest::newRow("scan") << QStringList{"--scan"} << 0
                          << "адрес 0: прибор HART (generic), изготовитель 0x26, тип 2603, ID 0A1B2C, тег «PT-101»"
                          << QStringList{};
    // The whole line is compared, so it depends on the compact form and on the alphabetical key
    // order. The maker's code is a decimal number here: 0x26 is 38.
    QTest::newRow("scan as JSON") << QStringList{"--scan", "--json"} << 0
                                  << "{\"address\":0,\"device_id\":\"0A1B2C\",\"device_type\":\"2603\","
                                     "\"family\":\"generic\",\"manufacturer_code\":38,\"model\":\"прибор HART\","
                                     "\"tag\":\"PT-101\"}"
                                  << QStringList{};
    QTest::newRow("status") << QStringList{"--status"} << 0
                            << "Прибор HART (изготовитель 0x26, тип 0x2603, HART 7), ID 0A1B2C: ✅ Неисправностей нет"
                            << QStringList{};
    QTest::newRow("full read") << QStringList{"--full-read"} << 0 << "Тег: PT-101" << QStringList{};
    QTest::newRow("configuration saved") << QStringList{"--save-config", "FILE"} << 0
                                         << "✅ Конфигурация сохранена в FILE" << QStringList{};
    // A HART 5 device with one variable: nothing asked that it has not got, so nothing missing.
    const QStringList hart_5{"--generic-revision", "5", "--generic-variables", "1"};
    // The long tag must come out as a dash and without an error, since the test body also rejects
    // a report that has the read errors heading.
    QTest::newRow("HART 5, full read") << QStringList{"--full-read"} << 0 << "Длинная метка: —" << hart_5;
    QTest::newRow("HART 5, configuration saved") << QStringList{"--save-config", "FILE"} << 0
                                                 << "✅ Конфигурация сохранена в FILE" << hart_5;
}

// Every command for a meter takes another maker's device; the simulated
// transmitter received no device-specific command.
void TestGenericFamily::commands_without_a_window()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, line);
    QFETCH(QStringList, device);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.json"));
    // QFETCH makes local copies, so putting the real path in place of FILE leaves the row's data
    // untouched. The expected line needs the same replacement.
    arguments.replaceInStrings(QStringLiteral("FILE"), file);
    line.replace(QStringLiteral("FILE"), file);
    // Each row starts its own simulator, so the record examined below holds the requests of this
    // one run.
    sim::SimulatorProcess simulator(QStringList{"--device", "generic"} + device);
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not start serving");
    const Run run = run_program(QStringList{"--port", simulator.link_path()} + arguments);
    QCOMPARE(run.exit_code, exit_code);
    // The output is a list of lines and contains() looks for an equal element, so the expected
    // text must be a complete line and not a part of one.
    QVERIFY2(run.out.contains(line), qPrintable(run.out.join('\n') + '\n' + run.err.join('\n')));
    // Nothing the device was asked went missing.
    QVERIFY2(!run.out.contains(QStringLiteral("[Ошибки чтения]"))
                 && (run.out + run.err).filter(QStringLiteral("без того")).isEmpty(),
             qPrintable(run.out.join('\n') + '\n' + run.err.join('\n')));
    // The record is read after the simulator has stopped, when nothing more can be added to it.
    simulator.stop();
    // "<- {hex}": the command is the byte after the delimiter and the five address bytes of a long frame.
    const QStringList requests = simulator.record().filter(QRegularExpression("^<- "));
    QVERIFY(!requests.isEmpty());
    for (const QString &received : requests) {
        // Drops the three characters of "<- ", turns the hex into bytes and then strips the
        // leading FF preambles, however many there are, so that the delimiter comes first.
        QByteArray frame = QByteArray::fromHex(received.mid(3).toLatin1());
        while (frame.startsWith(char(0xFF)))
            frame.remove(0, 1);
        // A long frame starts with 82 and five address bytes, which puts the command at index 6.
        // Any other frame is taken as a short one: delimiter, one address byte, command at index
        // 2.
        const int at = frame.startsWith(char(0x82)) ? 6 : 2;
        QVERIFY2(frame.size() > at, qPrintable(received));
        // Without the cast to quint8, a platform with signed char would read command 128 as -128
        // and the check below would let it pass.
        const int command = quint8(frame[at]);
        QVERIFY2(command < 128 || command > 253, qPrintable(received));
    }
}

// The commissioning of another maker's device from a script: its file is
// compared and written back (only what was changed in it), and its loop
// is tested at the service level.
void TestGenericFamily::configuration_and_loop_test_without_a_window()
{
    QTemporaryDir dir;
    const ProgramSettings settings;
    const QByteArray password("2468\n");
    // One simulator serves all the runs below, so what the restore writes is still in the device
    // for the run after it.
    sim::SimulatorProcess simulator({"--device", "generic"});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not start serving");
    const QString port = simulator.link_path();
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    // The edited file is made from a real saved one, so it differs from the device in the two
    // values changed below and in nothing else.
    QCOMPARE(run_program({"--port", port, "--save-config", saved}).exit_code, 0);

    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject identity = root["identity"].toObject();
    identity["tag"] = "PT-202";
    root["identity"] = identity;
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject damping = configuration["damping"].toObject();
    damping["value"] = 2.5;
    // toObject() returns a copy, so a change reaches the document only when each level is put back
    // into the one above it: damping into configuration, configuration into root.
    configuration["damping"] = damping;
    root["configuration"] = configuration;
    const QString edited = dir.filePath(QStringLiteral("edited.json"));
    QFile out(edited);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(root).toJson());
    // Closing writes out the buffered text before another process opens the file.
    out.close();

    Run run = run_program({"--port", port, "--compare-config", edited});
    // Differences are reported by exit code 4, not by 0, so a script can tell them from a match.
    QCOMPARE(run.exit_code, 4);
    QVERIFY2(run.out.contains("   • Тег: в файле «PT-202», в приборе «PT-101»"), qPrintable(run.out.join('\n')));
    QVERIFY2(run.out.contains("   • Демпфирование: в файле 2.5 с, в приборе 0.5 с"), qPrintable(run.out.join('\n')));

    // Marks the end of the record so far; mid(before) then gives only what the next run sent.
    qsizetype before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited, "--yes", "--password-stdin"}, password,
                      settings.path());
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains("✅ Конфигурация совпадает с файлом"), qPrintable(run.out.join('\n')));
    QList<int> writes;
    // Picks out the writes among all requests: 17 message, 18 tag with descriptor and date, 22
    // long tag, 34 damping, 35 range, 44 unit.
    for (int command : request_commands(requests_in_record(simulator.record().mid(before))))
        if (command == 18 || command == 34 || command == 35 || command == 44 || command == 17 || command == 22)
            writes << command;
    // Only the tag and the damping were edited, so only 18 and 34 may appear, in this order.
    // Writing back an unchanged range would add 35 and fail.
    QCOMPARE(writes, (QList<int>{18, 34}));

    before = simulator.record().size();
    run = run_program({"--port", port, "--loop-test", "12", "--hold", "1", "--password-stdin"}, password,
                      settings.path());
    QCOMPARE(run.exit_code, 0);
    const QList<int> commands = request_commands(requests_in_record(simulator.record().mid(before)));
    // A count of one would mean that the output was fixed and never released.
    QCOMPARE(commands.count(40), 2);   // the current fixed, then given back to the measurement
    simulator.stop();
}

// The screens need a running QApplication, which this macro creates when Qt Widgets is in use. The
// .moc file is included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestGenericFamily)
#include "test_generic_family.moc"

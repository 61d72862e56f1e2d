// The program's scan of a loop and its commands for one meter among several,
// through a real serial link (a pseudo-terminal) against tarvolen-sim
// playing a loop of three meters.
#include "program_run.h"
#include "sim_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Every test starts a simulator of its own and reads the link's path only after wait_for_link has
// succeeded.
class TestHeadlessScan : public QObject {
    Q_OBJECT
private slots:
    void scan_lists_every_meter_data();
    void scan_lists_every_meter();
    void json_lines_stay_alone_on_standard_output();
    void scan_of_a_silent_line_fails();
    void a_command_works_on_the_meter_at_its_address_data();
    void a_command_works_on_the_meter_at_its_address();
};

namespace {

// Two meters share a family, so a reply has to be told apart by address and ID. The gaps between
// 1, 4 and 9 make a scan go on past addresses where nothing answers.
const QStringList LOOP{"--device", "electromag@1", "--device", "vortex@4", "--device", "electromag@9"};

} // namespace

void TestHeadlessScan::scan_lists_every_meter_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("JSON") << true;
}

void TestHeadlessScan::scan_lists_every_meter()
{
    QFETCH(bool, json);
    sim::SimulatorProcess simulator(LOOP);
    QVERIFY(simulator.wait_for_link());
    QStringList arguments{"--port", simulator.link_path(), "--scan"};
    if (json)
        arguments << "--json";
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, 0);
    // Addresses without a meter are an ordinary part of a scan and must leave nothing on standard
    // error.
    QCOMPARE(run.err, QStringList());
    if (!json) {
        // The list is compared whole, so its order by address counts too. The meters at 1 and 9
        // have the same type and tag and differ only in address and ID.
        QCOMPARE(run.out,
                 (QStringList{"адрес 1: Сорвел-А (electromag), изготовитель 0xc1, тип C1A4, ID 01E241, тег «FT-101»",
                              "адрес 4: Кредан-А (vortex), изготовитель 0xc2, тип C2D9, ID 02A360, тег «FV-205»",
                              "адрес 9: Сорвел-А (electromag), изготовитель 0xc1, тип C1A4, ID 01E249, тег «FT-101»"}));
        return;
    }
    QCOMPARE(run.out.size(), 3);
    const QJsonObject vortex = QJsonDocument::fromJson(run.out[1].toUtf8()).object();
    // toInt gives 0 for a JSON string, so the address and the manufacturer code have to be written
    // as numbers. The type and ID have to be strings, as toString is empty for a number.
    QCOMPARE(vortex["address"].toInt(), 4);
    QCOMPARE(vortex["family"].toString(), QString("vortex"));
    QCOMPARE(vortex["model"].toString(), QString("Кредан-А"));
    QCOMPARE(vortex["manufacturer_code"].toInt(), 0xc2);
    QCOMPARE(vortex["device_type"].toString(), QString("C2D9"));
    QCOMPARE(vortex["device_id"].toString(), QString("02A360"));
    QCOMPARE(vortex["tag"].toString(), QString("FV-205"));
}

// A meter that answers «занят» before its tag: the retry's line goes to
// standard error, and standard output stays one JSON object per line.
void TestHeadlessScan::json_lines_stay_alone_on_standard_output()
{
    sim::SimulatorProcess simulator({"--device", "electromag@1", "--device", "vortex@4", "--busy", "13=1"});
    QVERIFY(simulator.wait_for_link());
    const Run run = run_program({"--port", simulator.link_path(), "--scan", "--json"});
    QCOMPARE(run.exit_code, 0);
    // The busy answer must not cost a meter its place: both are still listed.
    QCOMPARE(run.out.size(), 2);
    for (const QString &line : run.out) {
        QJsonParseError error;
        QVERIFY2(QJsonDocument::fromJson(line.toUtf8(), &error).isObject(), qPrintable(line));
    }
    // Shows that a retry did take place. Without it the checks above would pass on a run where no
    // meter was busy.
    QVERIFY2(run.err.join('\n').contains("🔁"), qPrintable(run.err.join('\n')));
}

void TestHeadlessScan::scan_of_a_silent_line_fails()
{
    sim::SimulatorProcess simulator({"--device", "electromag", "--silent", "0"});
    QVERIFY(simulator.wait_for_link());
    const Run run = run_program({"--port", simulator.link_path(), "--scan"});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QStringList());
    QCOMPARE(run.err, QStringList{"tarvolen: ни один прибор не ответил на порту " + simulator.link_path()
                                  + " (адреса опроса 0…15)"});
}

void TestHeadlessScan::a_command_works_on_the_meter_at_its_address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("line");   // on standard output, or standard error for a failure
    QTest::newRow("the vortex meter at 4") << "4" << 0 << "Кредан-А, ID 02A360: ✅ Неисправностей нет";
    QTest::newRow("the second electromagnetic meter") << "9" << 0 << "Сорвел-А, ID 01E249: ✅ Неисправностей нет";
    // The link's path is not known until the simulator runs, so the row holds a placeholder that
    // the test fills in.
    QTest::newRow("no meter there") << "5" << 1 << "tarvolen: прибор не отвечает на порту {port} (адрес опроса 5)";
    // An empty address means that the option is left out altogether. The meter at 1, the lowest
    // address in the loop, is then the one expected.
    QTest::newRow("without an address: the first") << "" << 0 << "Сорвел-А, ID 01E241: ✅ Неисправностей нет";
}

void TestHeadlessScan::a_command_works_on_the_meter_at_its_address()
{
    QFETCH(QString, address);
    QFETCH(int, exit_code);
    QFETCH(QString, line);
    sim::SimulatorProcess simulator(LOOP);
    QVERIFY(simulator.wait_for_link());
    QStringList arguments{"--port", simulator.link_path(), "--status"};
    if (!address.isEmpty())
        arguments << "--address" << address;
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, exit_code);
    line.replace("{port}", simulator.link_path());
    // contains on a string list looks for an equal entry, not a part of one, so the whole line has
    // to match while other lines may stand beside it. A failure shows both streams.
    QVERIFY2((exit_code == 0 ? run.out : run.err).contains(line), qPrintable(run.out.join('\n') + run.err.join('\n')));
}

QTEST_MAIN(TestHeadlessScan)
#include "test_headless_scan.moc"

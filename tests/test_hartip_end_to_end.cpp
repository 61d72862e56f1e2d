// The program's commands without a window reach meters behind a HART-IP
// gateway (tarvolen-sim --hartip) over TCP and UDP; Debian's tshark, reading
// the gateway's capture, finds every packet a valid HART-IP message and the
// HART commands the simulator's record says it received.
#include "program_run.h"
#include "request_record.h"
#include "sim_process.h"
#include "tshark_check.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray PASSWORD("2468\n");

} // namespace

class TestHartIpEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void commands_through_a_gateway_data();
    void commands_through_a_gateway();
};

void TestHartIpEndToEnd::commands_through_a_gateway_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<QStringList>("arguments");   // after --port; "{dir}" is a folder of the test's
    QTest::addColumn<QList<int>>("commands");     // HART commands the run must send, among others
    QTest::addColumn<QString>("output_line");     // a line its standard output holds
    for (const bool udp : {false, true}) {
        const char *transport = udp ? "UDP" : "TCP";
        QTest::addRow("%s: full read", transport)
            << udp << QStringList{"--full-read"} << QList<int>{0, 13, 3, 15}
            << QStringLiteral("[Информация о приборе]");
        QTest::addRow("%s: configuration saved", transport)
            << udp << QStringList{"--save-config", "{dir}/meter.json"} << QList<int>{0, 13, 15}
            << QStringLiteral("✅ Конфигурация сохранена в {dir}/meter.json");
        QTest::addRow("%s: continuous reading", transport)
            << udp << QStringList{"--monitor", "--count", "2", "--interval", "1"} << QList<int>{0, 3}
            << QString();
        QTest::addRow("%s: scan", transport)
            << udp << QStringList{"--scan"} << QList<int>{0, 13}
            << QStringLiteral("адрес 0: Сорвел-А (electromag), изготовитель 0xc1, тип C1A4, ID 01E240, тег «FT-101»");
        QTest::addRow("%s: loop test", transport)
            << udp << QStringList{"--loop-test", "12", "--hold", "0", "--password-stdin"} << QList<int>{0, 40}
            << QString();
    }
}

void TestHartIpEndToEnd::commands_through_a_gateway()
{
    QFETCH(bool, udp);
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, commands);
    QFETCH(QString, output_line);

    QTemporaryDir dir;
    const QString pcap = dir.filePath("gateway.pcap");
    sim::SimulatorProcess gateway({"--device", "electromag", "--turnaround-ms", "5", "--pcap", pcap}, sim::OnHartIp{});
    QVERIFY(gateway.wait_for_link());
    const quint16 port = gateway.hartip_port();
    QVERIFY(port != 0);

    const QString address = QStringLiteral("%1://127.0.0.1:%2").arg(udp ? "hartip+udp" : "hartip").arg(port);
    arguments.replaceInStrings("{dir}", dir.path());
    const ProgramSettings settings;
    {
        // A silent polling address of the scan costs the reply time-out: short here, on the loopback.
        QSettings(settings.path() + "/Tarvolen/tarvolen.conf", QSettings::IniFormat)
            .setValue("link/hartip_reply_timeout_ms", 300);
    }
    const Run run = run_program(QStringList{"--port", address} + arguments, PASSWORD, settings.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err.join('\n') + '\n' + run.out.join('\n')));
    if (!output_line.isEmpty())
        QVERIFY2(run.out.contains(output_line.replace("{dir}", dir.path())), qPrintable(run.out.join('\n')));
    gateway.stop();

    // What the meter received, by the simulator's own record.
    const QList<int> received = request_commands(requests_in_record(gateway.record()));
    for (int command : commands)
        QVERIFY2(received.contains(command), qPrintable(QString::number(command)));

    // The same, as an independent decoder sees it on the wire.
    const TsharkView view = read_with_tshark(pcap, port);
    QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
    QCOMPARE(view.packets_without_hartip, 0);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QVERIFY(view.messages.size() >= 4);
    // The session opens first and closes last.
    QCOMPARE(view.messages.first().id, 0);
    QCOMPARE(view.messages.first().type, 0);
    QCOMPARE(view.messages.last().id, 1);
    QList<int> requested;
    for (const TsharkMessage &message : view.messages) {
        QVERIFY2(message.type == 0 || message.type == 1, qPrintable(describe(message)));
        if (message.type == 0 && message.id == 3) {
            QVERIFY2(message.command, qPrintable(describe(message)));
            requested << *message.command;
        }
    }
    QCOMPARE(requested, received);
}

QTEST_MAIN(TestHartIpEndToEnd)
#include "test_hartip_end_to_end.moc"

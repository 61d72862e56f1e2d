// The program's commands without a window reach meters behind a HART-IP
// gateway (tarvolen-sim --hartip) over TCP and UDP, in the clear (version 1)
// and secured by a key (version 2, TLS and DTLS); Debian's tshark, reading
// the gateway's capture, finds every packet a valid HART-IP message and the
// HART commands the simulator's record says it received.
#include "program_run.h"
#include "recording_proxy.h"
#include "request_record.h"
#include "sim_process.h"
#include "tshark_check.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray PASSWORD("2468\n");
const QString IDENTITY = QStringLiteral("gw1");
const QString KEY_HEX = QStringLiteral("00112233445566778899aabbccddeeff");

QString scheme(bool udp, bool secure)
{
    return QStringLiteral("%1%2").arg(secure ? "hartips" : "hartip", udp ? "+udp" : "");
}

// The key file --psk-file reads, in `dir`.
QString key_file(const QTemporaryDir &dir, const QString &hex = KEY_HEX)
{
    const QString path = dir.filePath("gateway.key");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(hex.toLatin1() + "\n");
    return path;
}

// Whether `bytes` are TLS or DTLS records, one after another to their end:
// content type 20 to 23, the protocol's major version byte `major` (3 for
// TLS, 254 for DTLS), the record's length at `length_at` of its header of
// `header` bytes (DTLS adds an epoch and a sequence number).
bool records(const QByteArray &bytes, int header, int length_at, quint8 major)
{
    int at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < header)
            return false;
        const quint8 type = quint8(bytes[at]);
        const int length = quint8(bytes[at + length_at]) << 8 | quint8(bytes[at + length_at + 1]);
        if (type < 20 || type > 23 || quint8(bytes[at + 1]) != major)
            return false;
        at += header + length;
    }
    return !bytes.isEmpty() && at == bytes.size();
}

bool tls_records(const QByteArray &stream)
{
    return records(stream, 5, 3, 3);
}

bool dtls_records(const QByteArray &datagram)
{
    return records(datagram, 13, 11, 0xFE);
}

} // namespace

class TestHartIpEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void commands_through_a_gateway_data();
    void commands_through_a_gateway();
    void secure_session_refused_data();
    void secure_session_refused();
    void nothing_in_the_clear_but_the_initiate_data();
    void nothing_in_the_clear_but_the_initiate();
    void stalled_dtls_handshake_begun_again();
    void key_kept_for_the_gateway();
};

void TestHartIpEndToEnd::commands_through_a_gateway_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<bool>("secure");             // HART-IP version 2 with a key, else version 1
    QTest::addColumn<QStringList>("arguments");   // after --port; "{dir}" is a folder of the test's
    QTest::addColumn<QList<int>>("commands");     // HART commands the run must send, among others
    QTest::addColumn<QString>("output_line");     // a line its standard output holds
    for (const bool secure : {false, true})
        for (const bool udp : {false, true}) {
            const char *transport = secure ? (udp ? "DTLS" : "TLS") : (udp ? "UDP" : "TCP");
            QTest::addRow("%s: full read", transport)
                << udp << secure << QStringList{"--full-read"} << QList<int>{0, 13, 3, 15}
                << QStringLiteral("[Информация о приборе]");
            QTest::addRow("%s: configuration saved", transport)
                << udp << secure << QStringList{"--save-config", "{dir}/meter.json"} << QList<int>{0, 13, 15}
                << QStringLiteral("✅ Конфигурация сохранена в {dir}/meter.json");
            QTest::addRow("%s: continuous reading", transport)
                << udp << secure << QStringList{"--monitor", "--count", "2", "--interval", "1"} << QList<int>{0, 3}
                << QString();
            QTest::addRow("%s: scan", transport)
                << udp << secure << QStringList{"--scan"} << QList<int>{0, 13}
                << QStringLiteral(
                       "адрес 0: Сорвел-А (electromag), изготовитель 0xc1, тип C1A4, ID 01E240, тег «FT-101»");
            QTest::addRow("%s: loop test", transport)
                << udp << secure << QStringList{"--loop-test", "12", "--hold", "0", "--password-stdin"}
                << QList<int>{0, 40} << QString();
        }
}

void TestHartIpEndToEnd::commands_through_a_gateway()
{
    QFETCH(bool, udp);
    QFETCH(bool, secure);
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, commands);
    QFETCH(QString, output_line);

    QTemporaryDir dir;
    const QString pcap = dir.filePath("gateway.pcap");
    QStringList simulator{"--device", "electromag", "--turnaround-ms", "5", "--pcap", pcap};
    if (secure)
        simulator << "--hartip-psk" << IDENTITY + ':' + KEY_HEX;
    sim::SimulatorProcess gateway(simulator, sim::OnHartIp{});
    QVERIFY(gateway.wait_for_link());
    const quint16 port = gateway.hartip_port();
    QVERIFY(port != 0);

    const QString address = QStringLiteral("%1://127.0.0.1:%2").arg(scheme(udp, secure)).arg(port);
    arguments.replaceInStrings("{dir}", dir.path());
    if (secure)
        arguments << "--psk-identity" << IDENTITY << "--psk-file" << key_file(dir);
    const ProgramSettings settings;
    {
        // A silent polling address of the scan costs the reply time-out: short here, on the loopback.
        QSettings(settings.path() + "/Tarvolen/tarvolen.conf", QSettings::IniFormat)
            .setValue("link/hartip_reply_timeout_ms", 300);
    }
    const Run run = run_program(QStringList{"--port", address} + arguments, PASSWORD, settings.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err.join('\n') + '\n' + run.out.join('\n')));
    // The key is never said.
    QVERIFY(!(run.out + run.err).join('\n').contains(KEY_HEX, Qt::CaseInsensitive));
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
    // Every message of the session in the version it was opened with.
    for (const TsharkMessage &message : view.messages)
        QVERIFY2(message.version == (secure ? 2 : 1), qPrintable(describe(message)));
}

void TestHartIpEndToEnd::secure_session_refused_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<QString>("gateway_key");   // the simulator's --hartip-psk; empty: version 1 only
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");         // "{port}": the gateway's

    const QString refused = "Шлюз HART-IP 127.0.0.1:{port} не принял ключ: идентификатор «%1» или ключ не те, что "
                            "заданы шлюзу";
    const QString version_1 = "Шлюз HART-IP 127.0.0.1:{port} работает только по HART-IP версии 1, без защиты; "
                              "защищённая сессия (версия 2) не открыта";
    const QString other_key = "ffeeddccbbaa99887766554433221100";
    for (const bool udp : {false, true}) {
        const char *layer = udp ? "DTLS" : "TLS";
        QTest::addRow("%s: wrong key", layer) << udp << IDENTITY + ':' + KEY_HEX << IDENTITY << other_key
                                              << refused.arg(IDENTITY);
        QTest::addRow("%s: wrong identity", layer) << udp << IDENTITY + ':' + KEY_HEX << "gw2" << KEY_HEX
                                                   << refused.arg("gw2");
        // A gateway without version 2: the program never falls back to a session in the clear.
        QTest::addRow("%s: version 1 gateway", layer) << udp << QString() << IDENTITY << KEY_HEX << version_1;
    }
}

// A secure session that cannot be had is one line, and nothing reaches the meter.
void TestHartIpEndToEnd::secure_session_refused()
{
    QFETCH(bool, udp);
    QFETCH(QString, gateway_key);
    QFETCH(QString, identity);
    QFETCH(QString, key);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QStringList simulator{"--device", "electromag", "--turnaround-ms", "5"};
    if (!gateway_key.isEmpty())
        simulator << "--hartip-psk" << gateway_key;
    sim::SimulatorProcess gateway(simulator, sim::OnHartIp{});
    QVERIFY(gateway.wait_for_link());
    const quint16 port = gateway.hartip_port();
    const ProgramSettings settings;
    {
        QSettings(settings.path() + "/Tarvolen/tarvolen.conf", QSettings::IniFormat)
            .setValue("link/hartip_connect_timeout_ms", 3000);
    }
    const Run run = run_program({"--port", QStringLiteral("%1://127.0.0.1:%2").arg(scheme(udp, true)).arg(port),
                                 "--psk-identity", identity, "--psk-file", key_file(dir, key), "--status"},
                                {}, settings.path());
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err.filter(QRegularExpression("^tarvolen: ")),
             QStringList{"tarvolen: " + QString(error).replace("{port}", QString::number(port))});
    QVERIFY(!(run.out + run.err).join('\n').contains(key, Qt::CaseInsensitive));
    gateway.stop();
    QCOMPARE(requests_in_record(gateway.record()).size(), 0);
}

void TestHartIpEndToEnd::nothing_in_the_clear_but_the_initiate_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("TLS") << false;
    QTest::newRow("DTLS") << true;
}

// What crosses the loopback in a full read over version 2: over TCP the
// session initiate and its response in the clear (version 2), then TLS
// records alone; over UDP DTLS records alone. No HART frame the meter got
// is anywhere in it.
void TestHartIpEndToEnd::nothing_in_the_clear_but_the_initiate()
{
    QFETCH(bool, udp);
    QTemporaryDir dir;
    sim::SimulatorProcess gateway({"--device", "electromag", "--turnaround-ms", "5", "--hartip-psk",
                                   IDENTITY + ':' + KEY_HEX},
                                  sim::OnHartIp{});
    QVERIFY(gateway.wait_for_link());
    RecordingProxy wire(udp, gateway.hartip_port());
    const Run run = run_program({"--port", QStringLiteral("%1://127.0.0.1:%2").arg(scheme(udp, true)).arg(wire.port()),
                                 "--psk-identity", IDENTITY, "--psk-file", key_file(dir), "--full-read"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err.join('\n')));
    gateway.stop();

    const QList<RecordingProxy::Payload> payloads = wire.payloads();
    QVERIFY(payloads.size() >= 4);
    if (udp) {
        for (const RecordingProxy::Payload &p : payloads)
            QVERIFY2(dtls_records(p.bytes), p.bytes.left(16).toHex(' ').constData());
    } else {
        const QByteArray sent = wire.stream(true);
        const QByteArray answered = wire.stream(false);
        // Version 2, request, session initiate, as primary master with its timer.
        QCOMPARE(sent.left(8).toHex(' '), QByteArray("02 00 00 00 00 00 00 0d"));
        QCOMPARE(answered.left(3).toHex(' '), QByteArray("02 01 00"));
        QVERIFY2(tls_records(sent.mid(13)), sent.mid(13, 16).toHex(' ').constData());
        QVERIFY2(tls_records(answered.mid(13)), answered.mid(13, 16).toHex(' ').constData());
    }
    const QList<QByteArray> frames = requests_in_record(gateway.record());
    QVERIFY(frames.size() >= 4);
    QByteArray everything;
    for (const RecordingProxy::Payload &p : payloads)
        everything += p.bytes;
    for (const QByteArray &frame : frames) {
        const QByteArray pdu = frame.mid(frame.lastIndexOf(char(0xFF)) + 1);
        QVERIFY2(!everything.contains(pdu), pdu.toHex(' ').constData());
    }
}

// The first DTLS handshake gets no answer (its ClientHello is lost): it is
// begun again with a fresh one, and the command is done.
void TestHartIpEndToEnd::stalled_dtls_handshake_begun_again()
{
    QTemporaryDir dir;
    sim::SimulatorProcess gateway({"--device", "electromag", "--turnaround-ms", "5", "--hartip-psk",
                                   IDENTITY + ':' + KEY_HEX},
                                  sim::OnHartIp{});
    QVERIFY(gateway.wait_for_link());
    RecordingProxy wire(true, gateway.hartip_port(), 1);
    const Run run = run_program({"--port", QStringLiteral("hartips+udp://127.0.0.1:%1").arg(wire.port()),
                                 "--psk-identity", IDENTITY, "--psk-file", key_file(dir), "--status"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err.join('\n')));
    QCOMPARE(run.err.filter("[WARNING]"),
             QStringList{QStringLiteral("[WARNING] Шлюз HART-IP 127.0.0.1:%1 не продолжил защищённое соединение "
                                        "(DTLS); оно начинается заново, повтор 1 из 2")
                             .arg(wire.port())});
}

// The key given once is kept for that gateway in a settings file only its
// owner may read, and serves the next run without the options.
void TestHartIpEndToEnd::key_kept_for_the_gateway()
{
    QTemporaryDir dir;
    sim::SimulatorProcess gateway({"--device", "electromag", "--turnaround-ms", "5", "--hartip-psk",
                                   IDENTITY + ':' + KEY_HEX},
                                  sim::OnHartIp{});
    QVERIFY(gateway.wait_for_link());
    const QString port = QStringLiteral("hartips://127.0.0.1:%1").arg(gateway.hartip_port());
    const ProgramSettings settings;
    const QString file = settings.path() + "/Tarvolen/tarvolen.conf";
    const Run first =
        run_program({"--port", port, "--psk-identity", IDENTITY, "--psk-file", key_file(dir), "--status"}, {},
                    settings.path());
    QVERIFY2(first.exit_code == 0, qPrintable(first.err.join('\n')));
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QSettings kept(file, QSettings::IniFormat);
    const QString group = QStringLiteral("hartip_keys/127.0.0.1:%1/").arg(gateway.hartip_port());
    QCOMPARE(kept.value(group + "identity").toString(), IDENTITY);
    QCOMPARE(kept.value(group + "key").toString(), KEY_HEX);

    const Run second = run_program({"--port", port, "--status"}, {}, settings.path());
    QVERIFY2(second.exit_code == 0, qPrintable(second.err.join('\n')));
    // Another gateway has no key kept.
    const Run other = run_program({"--port", "hartips://127.0.0.1:1", "--status"}, {}, settings.path());
    QCOMPARE(other.exit_code, 1);
    QVERIFY2(other.err.value(0).startsWith("tarvolen: Для шлюза HART-IP 127.0.0.1:1 не задан ключ (PSK)"),
             qPrintable(other.err.join('\n')));
}

QTEST_MAIN(TestHartIpEndToEnd)
#include "test_hartip_end_to_end.moc"

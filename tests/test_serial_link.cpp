// The real serial link over a pseudo-terminal, the test playing the
// instrument: where a read ends and what is dropped before a request.
#include "hart/hart_frame.h"
#include "hart/qserialport_link.h"
#include "log_recorder.h"
#include "pty_pair.h"
#include "scripted_link.h"

#include <QThread>
#include <QtTest>
#include <chrono>
#include <thread>

namespace {
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
const QByteArray REPLY_ADDRESS = hex("81 a4 00 12 34");

// Writes the request and reads as the drivers do, while the instrument sends
// `during` at once (while the request is still on the line) and `reply` once
// the request has crossed the line.
QByteArray exchange(PtyPair &pty, QSerialPortLink &link, const QByteArray &request, const QByteArray &reply,
                    const QByteArray &during = {})
{
    link.write_all(request);
    std::thread instrument([&] {
        if (!during.isEmpty())
            pty.write(during);
        std::this_thread::sleep_for(std::chrono::microseconds(StreamLink::character_us(request.size()) + 20'000));
        pty.write(reply);
    });
    const QByteArray read = link.read_reply(hart::MAX_REPLY_BYTES);
    instrument.join();
    return read;
}

QStringList warnings(const ConsoleRecorder &console)
{
    return console.lines.filter(QStringLiteral("[WARNING]"));
}
} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void request_reaches_the_instrument();
    void read_ends_only_at_the_reply_data();
    void read_ends_only_at_the_reply();
    void bytes_after_the_reply_are_dropped_before_the_next_request();
    void bytes_waiting_before_the_request_are_dropped();
    void bytes_during_the_request_are_dropped();
    void read_stops_at_max_bytes();
    void opening_a_missing_port_fails_with_its_name();
};

void TestSerialLink::request_reaches_the_instrument()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    const QByteArray request = hart::short_frame_command_0(0);
    link.write_all(request);
    QCOMPARE(pty.read_available(), request);
}

void TestSerialLink::read_ends_only_at_the_reply_data()
{
    QTest::addColumn<QByteArray>("before");   // what arrives ahead of the reply in the same read

    QByteArray broken = reply_frame(REPLY_ADDRESS, 3, hex("01"));
    broken[broken.size() - 1] = char(broken.back() ^ 0x01);
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("reply to another command") << reply_frame(REPLY_ADDRESS, 13, hex("01"));
    QTest::newRow("reply from another instrument") << reply_frame(hex("81 a4 00 12 35"), 3, hex("01"));
    QTest::newRow("same reply, wrong checksum") << broken;
    QTest::newRow("garbage with preamble bytes") << hex("ff ff 06 ff 00 13");
}

void TestSerialLink::read_ends_only_at_the_reply()
{
    QFETCH(QByteArray, before);
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 3, hex("05 06"));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), before + reply).toHex(' '),
             (before + reply).toHex(' '));
    // It ended at the reply, not at the time-out.
    QVERIFY(timer.elapsed() < QSerialPortLink::READ_TIMEOUT_MS);
}

void TestSerialLink::bytes_after_the_reply_are_dropped_before_the_next_request()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    ConsoleRecorder console;
    const QByteArray first = reply_frame(REPLY_ADDRESS, 3, hex("01 02 03"));
    const QByteArray copy = first;
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), first + copy), first);
    QCOMPARE(warnings(console), QStringList());

    const QByteArray second = reply_frame(REPLY_ADDRESS, 3, hex("04"));
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), second), second);
    QCOMPARE(warnings(console).size(), 1);
    QVERIFY2(warnings(console).first().contains(hart::hex_text(copy)), qPrintable(warnings(console).first()));
}

void TestSerialLink::bytes_waiting_before_the_request_are_dropped()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    ConsoleRecorder console;
    // A late reply of the same command sits in the operating system's buffer:
    // the link never read it.
    const QByteArray late = reply_frame(REPLY_ADDRESS, 13, hex("aa"));
    pty.write(late);
    QThread::msleep(50);

    const QByteArray reply = reply_frame(REPLY_ADDRESS, 13, hex("05 06"));
    const QByteArray request = hart::long_frame(ADDRESS, 13, {});
    const QByteArray read = exchange(pty, link, request, reply);
    QCOMPARE(read.toHex(' '), reply.toHex(' '));
    QCOMPARE(hart::parse_reply(read, request).data, hex("05 06"));
    QCOMPARE(warnings(console).size(), 1);
    QVERIFY(warnings(console).first().contains(hart::hex_text(late)));
}

void TestSerialLink::bytes_during_the_request_are_dropped()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    ConsoleRecorder console;
    // A copy of the reply to an earlier read of another slot comes in while the
    // request is still on the line: same command, same address, checksum right.
    const QByteArray request = hart::long_frame(ADDRESS, 128, hex("04"));
    const QByteArray echo_of_earlier = reply_frame(REPLY_ADDRESS, 128, hex("00 03"));
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 128, hex("04 05"));
    QCOMPARE(exchange(pty, link, request, reply, echo_of_earlier).toHex(' '), reply.toHex(' '));
    QCOMPARE(warnings(console).size(), 1);
    QVERIFY(warnings(console).first().contains(hart::hex_text(echo_of_earlier)));
}

void TestSerialLink::read_stops_at_max_bytes()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    const QByteArray big = reply_frame(REPLY_ADDRESS, 3, QByteArray(60, '\x11'));
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), big), big.left(hart::MAX_REPLY_BYTES));
    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES), big.mid(hart::MAX_REPLY_BYTES));
}

void TestSerialLink::opening_a_missing_port_fails_with_its_name()
{
    try {
        QSerialPortLink link("/dev/tarvolen-no-such-port");
        QFAIL("opened a port that does not exist");
    } catch (const LinkError &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("tarvolen-no-such-port"));
    }
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"

// The real serial link over a pseudo-terminal: a read ends with the reply frame.
#include "hart/hart_frame.h"
#include "hart/qserialport_link.h"
#include "pty_pair.h"
#include "scripted_link.h"

#include <QtTest>

namespace {
const QByteArray ADDRESS = hex("81 a4 00 12 34");
}

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void request_reaches_the_instrument();
    void read_ends_at_the_frame_and_keeps_what_follows();
    void frame_waiting_before_the_request_does_not_end_the_read();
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

void TestSerialLink::read_ends_at_the_frame_and_keeps_what_follows()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    const QByteArray first = reply_frame(ADDRESS, 3, hex("01 02 03"));
    const QByteArray second = reply_frame(ADDRESS, 13, hex("04"));
    pty.write(first + second);

    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES), first);
    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES), second);
}

void TestSerialLink::frame_waiting_before_the_request_does_not_end_the_read()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    const QByteArray late = reply_frame(ADDRESS, 3, hex("01"));
    pty.write(late + late);
    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES), late);   // the second copy stays waiting

    link.write_all(hart::long_frame(hex("c1 a4 00 12 34"), 13, {}));
    const QByteArray reply = reply_frame(ADDRESS, 13, hex("05 06"));
    pty.write(reply);
    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES), late + reply);
}

void TestSerialLink::read_stops_at_max_bytes()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name());
    const QByteArray big = reply_frame(ADDRESS, 3, QByteArray(60, '\x11'));
    pty.write(big);
    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES), big.left(hart::MAX_REPLY_BYTES));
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

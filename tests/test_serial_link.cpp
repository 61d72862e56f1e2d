// The real serial link over a pseudo-terminal, the test playing the
// instrument: where a read ends and what is dropped before a request.
#include "hart/hart_frame.h"
#include "hart/link_settings.h"
#include "hart/qserialport_link.h"
#include "log_recorder.h"
#include "pty_pair.h"
#include "scripted_link.h"
#include "settings_file.h"
#include "utils/system_error.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {
// The two addresses differ in bit 0x40 of the first byte (c1 against 81). Requests are built from
// the first and replies from the second, so the link has to accept 81 a4 00 12 34 as the answer to
// a request made from c1 a4 00 12 34.
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
const QByteArray REPLY_ADDRESS = hex("81 a4 00 12 34");

// The instrument's side of the line: byte k goes out one character time after
// byte k-1 was due, so a late thread catches up instead of falling behind.
void send_paced(PtyPair &pty, const QByteArray &bytes)
{
    // The deadlines count from this one moment: byte k waits for k + 1 character times, so even
    // the first byte arrives a full character after the call. With empty input the loop does not
    // run and the function returns at once, which is what exchange() relies on when nothing is
    // sent during the request.
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < bytes.size(); ++k) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(StreamLink::character_us(k + 1)));
        pty.write(bytes.mid(k, 1));
    }
}

// Room for the longest exchange here (two 40-byte frames) on a loaded machine.
const LinkTimeouts TIMEOUTS{2'000'000, LinkTimeouts::DEFAULT_FIRST_BYTE_US};

// Writes the request and reads as the drivers do, while the instrument sends
// `during` at once (while the request is still on the line) and `reply` once
// the request has crossed the line.
QByteArray exchange(PtyPair &pty, QSerialPortLink &link, const QByteArray &request, const QByteArray &reply,
                    const QByteArray &during = {})
{
    // A pseudo-terminal passes the request on without the delay of a real line, so the time it
    // would need is added below, counted from the moment write_all() returns.
    link.write_all(request);
    const auto written = std::chrono::steady_clock::now();
    // The instrument needs a thread of its own because read_reply() blocks this one while the
    // bytes are still trickling in.
    std::thread instrument([&] {
        send_paced(pty, during);
        // The wait is counted from the end of the write, not from the end of `during`, so bytes
        // sent early do not push the reply back. The extra 20 ms keeps the reply clear of the time
        // in which the request still counts as being on the line.
        std::this_thread::sleep_until(written + std::chrono::microseconds(
                                                    StreamLink::character_us(request.size()) + 20'000));
        send_paced(pty, reply);
    });
    const QByteArray read = link.read_reply(hart::MAX_REPLY_BYTES).bytes;
    // The thread uses the locals by reference, so it has to end before they go. Joining also means
    // that everything in `reply` has been sent when exchange() returns, including bytes after the
    // point where the read stopped; the tests of left-over bytes depend on that.
    instrument.join();
    return read;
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
    void a_port_plugged_back_in_is_opened_again();
    void port_left_in_any_state_opens_at_1200_8o1_data();
    void port_left_in_any_state_opens_at_1200_8o1();
    void system_error_texts_data();
    void system_error_texts();
    void port_error_texts_data();
    void port_error_texts();
    void port_open_refusals_data();
    void port_open_refusals();
    void port_held_by_another_link_is_said_in_use();
    void timeouts_from_settings_data();
    void timeouts_from_settings();
    void retry_limits_from_settings_data();
    void retry_limits_from_settings();
};

void TestSerialLink::request_reaches_the_instrument()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    const QByteArray request = hart::short_frame_command_0(0);
    // No event loop runs in this test, so a request left in QSerialPort's write buffer would not
    // get out. The compare below needs write_all() to have pushed the bytes through before it
    // returns.
    link.write_all(request);
    QCOMPARE(pty.read_available(), request);
}

void TestSerialLink::read_ends_only_at_the_reply_data()
{
    QTest::addColumn<QByteArray>("before");   // what arrives ahead of the reply in the same read

    // Flipping the lowest bit of the last byte spoils the checksum and nothing else. Address and
    // command still match the request, so a read that did not verify the checksum would end here,
    // ahead of the real reply.
    QByteArray broken = reply_frame(REPLY_ADDRESS, 3, hex("01"));
    broken[broken.size() - 1] = char(broken.back() ^ 0x01);
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("reply to another command") << reply_frame(REPLY_ADDRESS, 13, hex("01"));
    QTest::newRow("reply from another instrument") << reply_frame(hex("81 a4 00 12 35"), 3, hex("01"));
    QTest::newRow("same reply, wrong checksum") << broken;
    // The count byte is hex 33, so this false frame claims 51 data bytes and a checksum, 52 bytes
    // in all. The 40-byte reply behind it cannot fill that, and a read that waited for the false
    // frame to complete would run into the time-out.
    QTest::newRow("garbage with preamble bytes") << hex("ff ff 06 ff 00 33");   // its count runs past the reply
    // A burst-mode meter or a second master's exchange just before the reply:
    // the skipped frames do not count towards the length a reply may have.
    const QByteArray burst = burst_frame(REPLY_ADDRESS, 3, QByteArray(24, '\x11'));
    const QByteArray other = reply_frame(hex("81 a4 00 12 35"), 3, QByteArray(24, '\x22'));
    // The row names and the case itself depend on the size: 5 preambles, delimiter, 5 address
    // bytes, command, count, 2 status bytes, 24 data bytes and checksum make 40. With the 40-byte
    // reply behind it, the read has to return 80 bytes.
    QCOMPARE(burst.size(), 40);
    QCOMPARE(other.size(), 40);
    QTest::newRow("burst frame of 40 bytes") << burst;
    QTest::newRow("another instrument's reply of 40 bytes") << other;
}

void TestSerialLink::read_ends_only_at_the_reply()
{
    QFETCH(QByteArray, before);
    PtyPair pty;
    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 3, QByteArray(24, '\x33'));   // as long as command 3's
    // The bytes alone would also match if the read had simply waited for its time-out, so the time
    // is checked as well. At 11 bits a character, 80 bytes at 1200 baud take about 733 ms; with
    // the request's own time added, that still leaves room below the 2000 ms limit.
    QElapsedTimer timer;
    timer.start();
    // Skipped bytes are handed back together with the reply; picking the reply out of them is the
    // caller's work, as with hart::parse_reply() in a later test. The hex form makes a mismatch
    // readable in the test log.
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), before + reply).toHex(' '),
             (before + reply).toHex(' '));
    // It ended at the reply, not at the time-out.
    QVERIFY(timer.elapsed() < TIMEOUTS.read_us / 1000);
}

void TestSerialLink::bytes_after_the_reply_are_dropped_before_the_next_request()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    ConsoleRecorder console;
    const QByteArray first = reply_frame(REPLY_ADDRESS, 3, hex("01 02 03"));
    const QByteArray copy = first;
    // The read must stop after the first frame although an identical one follows without a gap.
    // When exchange() returns, the copy has been sent in full and is waiting ahead of the next
    // request.
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), first + copy), first);
    // Nothing is reported yet: the left-over bytes are dropped and logged when the next request is
    // written, not when the read ends.
    QCOMPARE(console.warnings(), QStringList());

    // The data differ from the copy's (04 against 01 02 03), so a link that took the left-over
    // frame for the answer would fail the compare.
    const QByteArray second = reply_frame(REPLY_ADDRESS, 3, hex("04"));
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), second), second);
    // One warning covers the whole dropped frame, and it must quote the bytes in hex so that the
    // log shows what was lost.
    QCOMPARE(console.warnings().size(), 1);
    QVERIFY2(console.warnings().first().contains(hart::hex_text(copy)), qPrintable(console.warnings().first()));
}

void TestSerialLink::bytes_waiting_before_the_request_are_dropped()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    ConsoleRecorder console;
    // A late reply of the same command sits in the operating system's buffer:
    // the link never read it.
    const QByteArray late = reply_frame(REPLY_ADDRESS, 13, hex("aa"));
    // Written in one piece and without pacing, as the bytes should already be there before the
    // request starts.
    pty.write(late);
    // Gives the bytes time to cross to the slave side, so that they count as waiting before the
    // request and not as arriving during it.
    QThread::msleep(50);

    const QByteArray reply = reply_frame(REPLY_ADDRESS, 13, hex("05 06"));
    const QByteArray request = hart::long_frame(ADDRESS, 13, {});
    const QByteArray read = exchange(pty, link, request, reply);
    QCOMPARE(read.toHex(' '), reply.toHex(' '));
    // Late and proper reply share address and command, so the data tell which one was taken: 05
    // 06, where the late one would give aa.
    QCOMPARE(hart::parse_reply(read, request).data, hex("05 06"));
    QCOMPARE(console.warnings().size(), 1);
    QVERIFY(console.warnings().first().contains(hart::hex_text(late)));
}

void TestSerialLink::bytes_during_the_request_are_dropped()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    ConsoleRecorder console;
    // A copy of the reply to an earlier damping write comes in while the
    // request is still on the line: same command, same address, checksum right;
    // with two preambles it is shorter than the request.
    const QByteArray request = hart::long_frame(ADDRESS, 34, hex("41 20 00 00"));
    // Two preambles make this frame 17 bytes against 20 for the reply with its usual five, so it
    // has crossed the line before the request would have. Command, address and checksum all fit,
    // which leaves the time of arrival as the sign that it cannot be an answer.
    const QByteArray echo_of_earlier = reply_frame(REPLY_ADDRESS, 34, hex("40 00 00 00"), 0, 0, 2);
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 34, hex("41 20 00 00"));
    QCOMPARE(exchange(pty, link, request, reply, echo_of_earlier).toHex(' '), reply.toHex(' '));
    QCOMPARE(console.warnings().size(), 1);
    QVERIFY(console.warnings().first().contains(hart::hex_text(echo_of_earlier)));
}

void TestSerialLink::read_stops_at_max_bytes()
{
    PtyPair pty;
    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    // With 60 data bytes the frame is 5 + 1 + 5 + 1 + 1 + 2 + 60 + 1 = 76 bytes long.
    const QByteArray big = reply_frame(REPLY_ADDRESS, 3, QByteArray(60, '\x11'));
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), big), big.left(hart::MAX_REPLY_BYTES));
    // This second read comes without a new request, because writing one would drop the waiting
    // bytes. It shows that what lies beyond the limit stays available and continues exactly where
    // the first read stopped.
    QCOMPARE(link.read_reply(hart::MAX_REPLY_BYTES).bytes, big.mid(hart::MAX_REPLY_BYTES));
}

void TestSerialLink::opening_a_missing_port_fails_with_its_name()
{
    try {
        // The constructor opens the port, so a failure shows as an exception here and no unopened
        // link object comes into being.
        QSerialPortLink link("/dev/tarvolen-no-such-port");
        QFAIL("opened a port that does not exist");
    } catch (const LinkError &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("tarvolen-no-such-port"));
    }
}

// A USB modem pulled out and plugged back in under the same name (here a
// link to one pseudo-terminal, then to another): the request that finds the
// port gone fails saying so, one while it is away says it does not open
// again, and the first after it is back opens it again and goes out.
void TestSerialLink::a_port_plugged_back_in_is_opened_again()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("ttyMODEM");
    // Held by pointer so that the terminal can be destroyed in the middle of the test while the
    // link object lives on.
    auto modem = std::make_unique<PtyPair>();
    // The system picks the name of a pseudo-terminal, so a second one cannot be asked to take the
    // first one's name. The symbolic link supplies the fixed name that the link opens both times.
    QVERIFY(QFile::link(modem->slave_name(), name));
    QSerialPortLink link(name, TIMEOUTS);
    const QByteArray request = hart::short_frame_command_0(0);
    link.write_all(request);
    QCOMPARE(modem->read_available(), request);

    modem.reset();
    // With the name gone as well, an attempt to open the port again finds no device, which is the
    // reason the second message must give.
    QVERIFY(QFile::remove(name));
    // The loss may show in the write or not until the read, so both are tried. If neither throws,
    // the result is an empty string, and the checks on the text then fail.
    const auto failure = [&link, &request]() -> QString {
        try {
            link.write_all(request);
            link.read_reply(hart::MAX_REPLY_BYTES);
        } catch (const LinkError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    };
    const QString lost = failure();
    QVERIFY2(lost.contains("порт пропал"), qPrintable(lost));
    // The first failure came from a port that was still open; this call has to try opening it
    // again. The text after the colon is the one port_error_text() gives for a missing port.
    const QString away = failure();
    QVERIFY2(away.startsWith(QStringLiteral("Порт %1 пропал и снова не открывается: порт не найден").arg(name)),
             qPrintable(away));

    PtyPair back;
    QVERIFY(QFile::link(back.slave_name(), name));
    // Created after the two failures, so the list compared below holds what the successful
    // reopening prints and nothing from before.
    ConsoleRecorder console;
    // A single call must both reopen the port and send the request: no earlier call is there to
    // notice that the device is back.
    link.write_all(request);
    QCOMPARE(back.read_available(), request);
    QCOMPARE(console.lines, QStringList{QStringLiteral("ℹ️ Порт %1 пропадал и открыт снова").arg(name)});
}

void TestSerialLink::port_left_in_any_state_opens_at_1200_8o1_data()
{
    // The test first clears the bits in cflag_off and then sets those in cflag_on. The values are
    // cast to uint because Qt Test requires a row's types to match its columns.
    QTest::addColumn<uint>("cflag_on");
    QTest::addColumn<uint>("cflag_off");
    QTest::addColumn<uint>("iflag_on");
    QTest::addColumn<uint>("speed");

    QTest::newRow("odd parity") << uint(PARENB | PARODD) << 0u << 0u << uint(B1200);
    QTest::newRow("odd flag without parity") << uint(PARODD) << uint(PARENB) << 0u << uint(B1200);
    QTest::newRow("even parity") << uint(PARENB) << uint(PARODD) << 0u << uint(B1200);
#ifdef CMSPAR
    QTest::newRow("mark parity") << uint(PARENB | PARODD | CMSPAR) << 0u << 0u << uint(B1200);
#endif
    QTest::newRow("two stop bits") << uint(CSTOPB) << 0u << 0u << uint(B1200);
    // The data size is a field of several bits, so it has to be cleared first. On Linux CS8 is
    // octal 60 and CS7 is octal 40: setting CS7 on top of CS8 would leave 60, still eight bits.
    QTest::newRow("seven data bits") << uint(CS7) << uint(CSIZE) << 0u << uint(B1200);
    QTest::newRow("hardware flow control") << uint(CRTSCTS) << 0u << 0u << uint(B1200);
    QTest::newRow("software flow control") << 0u << 0u << uint(IXON | IXOFF) << uint(B1200);
    QTest::newRow("9600 baud") << 0u << 0u << 0u << uint(B9600);
    // PARENB is in the cleared set while PARODD is set, so this row starts with the odd flag but
    // parity switched off.
    QTest::newRow("all at once") << uint(PARODD | CSTOPB | CS7 | CRTSCTS) << uint(PARENB | CSIZE)
                                 << uint(IXON | IXOFF) << uint(B19200);
}

// A program killed while it held the port leaves the terminal as it had set
// it: the link still opens it, sets 1200 baud 8O1 without flow control and
// exchanges a frame.
void TestSerialLink::port_left_in_any_state_opens_at_1200_8o1()
{
    QFETCH(uint, cflag_on);
    QFETCH(uint, cflag_off);
    QFETCH(uint, iflag_on);
    QFETCH(uint, speed);
    PtyPair pty;
    // Starts from the terminal's current settings, so a row changes what its columns name and
    // leaves the rest alone.
    termios left = pty.settings();
    left.c_cflag = (left.c_cflag & ~tcflag_t(cflag_off)) | tcflag_t(cflag_on);
    left.c_iflag |= tcflag_t(iflag_on);
    cfsetispeed(&left, speed_t(speed));
    cfsetospeed(&left, speed_t(speed));
    // Has to happen before the link is opened; afterwards it would overwrite the settings under
    // test.
    pty.set_settings(left);

    QSerialPortLink link(pty.slave_name(), TIMEOUTS);
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 3, hex("01 02 03"));
    QCOMPARE(exchange(pty, link, hart::long_frame(ADDRESS, 3, {}), reply), reply);

    // Read while the link is still open and after a frame has gone both ways, so these are the
    // settings it works with.
    const termios set = pty.settings();
    QCOMPARE(uint(cfgetospeed(&set)), uint(B1200));
    QCOMPARE(uint(set.c_cflag & CSIZE), uint(CS8));
    // A pseudo-terminal holds no parity enable bit; the odd-parity bit is what it keeps of 8O1.
    QCOMPARE(uint(set.c_cflag & PARODD), uint(PARODD));
    QCOMPARE(uint(set.c_cflag & (CSTOPB | CRTSCTS)), 0u);
#ifdef CMSPAR
    QCOMPARE(uint(set.c_cflag & CMSPAR), 0u);
#endif
    QCOMPARE(uint(set.c_iflag & (IXON | IXOFF)), 0u);
}

void TestSerialLink::system_error_texts_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");

    // The texts come from strerror() at run time because the C library's wording can depend on
    // system and language; a fixed string would tie the test to one of them.
    QTest::newRow("no terminal") << QString::fromLocal8Bit(strerror(ENOTTY))
                                 << "устройство не поддерживает эту операцию";
    QTest::newRow("a folder") << QString::fromLocal8Bit(strerror(EISDIR)) << "это папка";
    QTest::newRow("invalid") << QString::fromLocal8Bit(strerror(EINVAL)) << "недопустимый параметр";
    QTest::newRow("no access") << QString::fromLocal8Bit(strerror(EACCES)) << "доступ запрещён";
    QTest::newRow("disk full") << QString::fromLocal8Bit(strerror(ENOSPC)) << "на диске нет места";
    // An error the system has words for but the translation does not. The number must be recovered
    // from the text, since the function gets nothing else.
    QTest::newRow("not in the table") << QString::fromLocal8Bit(strerror(123)) << "системная ошибка 123";
    // A text that matches no system error passes through unchanged.
    QTest::newRow("Qt's own text") << "Неизвестная ошибка" << "Неизвестная ошибка";
    QTest::newRow("empty") << "" << "";
}

// The system's words for an error, as Qt hands them on, shown in Russian.
void TestSerialLink::system_error_texts()
{
    QFETCH(QString, reported);
    QFETCH(QString, shown);
    QCOMPARE(russian_error_text(reported), shown);
}

void TestSerialLink::port_error_texts_data()
{
    // Kept as int so that a row can also hold a number that is no QSerialPort error, such as 99 in
    // the last one.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");

    const QString invalid = QString::fromLocal8Bit(strerror(EINVAL));
    QTest::newRow("setting refused") << int(QSerialPort::UnsupportedOperationError) << invalid
                                     << "недопустимый параметр";
    QTest::newRow("missing port") << int(QSerialPort::DeviceNotFoundError)
                                  << QString::fromLocal8Bit(strerror(ENOENT)) << "порт не найден";
    // With no text reported, the kind of error alone has to give the message.
    QTest::newRow("held by another program") << int(QSerialPort::PermissionError) << "" << "доступ запрещён";
    QTest::newRow("port lost, Qt's words") << int(QSerialPort::ResourceError) << "Неизвестная ошибка"
                                           << "порт пропал: устройство отключено или недоступно";
    QTest::newRow("port lost, system's words") << int(QSerialPort::ResourceError)
                                               << QString::fromLocal8Bit(strerror(EIO))
                                               << "порт пропал: устройство отключено или недоступно";
    QTest::newRow("read failed") << int(QSerialPort::ReadError) << "" << "ошибка чтения";
    // Same kind as the row above, but here the system's text decides: ENOTTY on a read means the
    // terminal has gone, so the message is that of a lost port and not the general read error.
    QTest::newRow("read on a hung-up terminal") << int(QSerialPort::ReadError)
                                                << QString::fromLocal8Bit(strerror(ENOTTY))
                                                << "порт пропал: устройство отключено или недоступно";
    QTest::newRow("write to a device gone") << int(QSerialPort::WriteError) << QString::fromLocal8Bit(strerror(EIO))
                                            << "порт пропал: устройство отключено или недоступно";
    // EAGAIN does not mean a lost device, so the write error keeps the translated system text,
    // unlike EIO in the row above.
    QTest::newRow("write refused") << int(QSerialPort::WriteError) << QString::fromLocal8Bit(strerror(EAGAIN))
                                   << "ресурс временно недоступен";
    QTest::newRow("unknown, system's words") << int(QSerialPort::UnknownError)
                                             << QString::fromLocal8Bit(strerror(123)) << "системная ошибка 123";
    // The text says nothing useful, so the number of the error kind is shown instead. The 8 is the
    // value of UnknownError in Qt's enum, and the row depends on that numbering.
    QTest::newRow("unknown") << int(QSerialPort::UnknownError) << "Unknown error" << "ошибка порта 8";
    QTest::newRow("a kind not known here") << 99 << "" << "ошибка порта 99";
}

// Why a port call failed, in Russian, from the port's kind of error and the
// text Qt reported with it.
void TestSerialLink::port_error_texts()
{
    QFETCH(int, error);
    QFETCH(QString, reported);
    QFETCH(QString, shown);
    QCOMPARE(port_error_text(QSerialPort::SerialPortError(error), reported), shown);
}

void TestSerialLink::port_open_refusals_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("access_denied");

    const QString in_use = "порт /dev/ttyUSB0 занят другой программой";
    QTest::newRow("Qt's lock file held") << int(QSerialPort::PermissionError)
                                         << QSerialPort::tr("Permission error while locking the device") << in_use
                                         << false;
    QTest::newRow("the system says busy") << int(QSerialPort::PermissionError)
                                          << QString::fromLocal8Bit(strerror(EBUSY)) << in_use << false;
    QTest::newRow("no access") << int(QSerialPort::PermissionError) << QString::fromLocal8Bit(strerror(EACCES))
                               << "доступ запрещён" << true;
    QTest::newRow("not permitted") << int(QSerialPort::PermissionError) << QString::fromLocal8Bit(strerror(EPERM))
                                   << "операция не разрешена" << true;
    // No lock file could be made: neither a program holding the port nor the port's permissions.
    QTest::newRow("lock file not made") << int(QSerialPort::PermissionError)
                                        << QSerialPort::tr("Permission error while creating lock file")
                                        << "доступ запрещён" << false;
    QTest::newRow("missing port") << int(QSerialPort::DeviceNotFoundError) << QString::fromLocal8Bit(strerror(ENOENT))
                                  << "порт не найден" << false;
}

// Why a port did not open: in use by another program, said as such; a
// permission error only when the system refused access.
void TestSerialLink::port_open_refusals()
{
    QFETCH(int, error);
    QFETCH(QString, reported);
    QFETCH(QString, reason);
    QFETCH(bool, access_denied);
    const PortOpenError refusal =
        port_open_refusal(QStringLiteral("/dev/ttyUSB0"), QSerialPort::SerialPortError(error), reported);
    QCOMPARE(refusal.reason, reason);
    QCOMPARE(refusal.access_denied, access_denied);
    QCOMPARE(QString::fromUtf8(refusal.what()), QStringLiteral("не удалось открыть порт /dev/ttyUSB0: ") + reason);
}

// A port another link holds (its lock file taken) does not open, and the
// reason says it is in use.
void TestSerialLink::port_held_by_another_link_is_said_in_use()
{
    PtyPair pty;
    QSerialPortLink holder(pty.slave_name(), TIMEOUTS);
    try {
        QSerialPortLink second(pty.slave_name(), TIMEOUTS);
        QFAIL("the port opened twice");
    } catch (const PortOpenError &e) {
        QCOMPARE(e.reason, QStringLiteral("порт %1 занят другой программой").arg(pty.slave_name()));
        QVERIFY(!e.access_denied);
    }
}

void TestSerialLink::timeouts_from_settings_data()
{
    QTest::addColumn<QString>("read");         // "" leaves the key out
    QTest::addColumn<QString>("first_byte");
    QTest::addColumn<int>("read_ms");
    QTest::addColumn<int>("first_byte_ms");
    QTest::addColumn<int>("warnings");

    QTest::newRow("not set") << "" << "" << 1000 << 500 << 0;
    QTest::newRow("both set") << "2000" << "800" << 2000 << 800 << 0;
    // Both limits are inclusive: 60000 and 100 are accepted, while 60001 and 99 in the rows below
    // are refused.
    QTest::newRow("lowest and highest") << "60000" << "100" << 60000 << 100 << 0;
    QTest::newRow("not a number") << "" << "fast" << 1000 << 500 << 1;
    // A fraction is refused as a whole, not cut to 1500; the default of 1000 applies.
    QTest::newRow("fraction") << "1500.5" << "" << 1000 << 500 << 1;
    QTest::newRow("too short") << "" << "99" << 1000 << 500 << 1;
    QTest::newRow("too long") << "60001" << "" << 1000 << 500 << 1;
    // The first byte cannot be allowed more time than the entire read. The pair is refused
    // together: both values return to their defaults, 1000 and 500, with one warning between them.
    QTest::newRow("first byte beyond the read") << "400" << "450" << 1000 << 500 << 1;
}

void TestSerialLink::timeouts_from_settings()
{
    QFETCH(QString, read);
    QFETCH(QString, first_byte);
    QFETCH(int, read_ms);
    QFETCH(int, first_byte_ms);
    QFETCH(int, warnings);
    // Declared before the settings so that it is destroyed after them: QSettings may still write
    // its file when it goes, and the folder has to exist then.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("tarvolen.conf"), QSettings::IniFormat);
    if (!read.isEmpty())
        settings.setValue("link/read_timeout_ms", read);
    if (!first_byte.isEmpty())
        settings.setValue("link/first_byte_timeout_ms", first_byte);
    ConsoleRecorder console;

    const LinkTimeouts timeouts = link_timeouts(settings);
    // Settings are in milliseconds, the link counts in microseconds: 2000 becomes 2 000 000.
    QCOMPARE(timeouts.read_us, qint64(read_ms) * 1000);
    QCOMPARE(timeouts.first_byte_us, qint64(first_byte_ms) * 1000);
    // Counts all recorded lines, so an accepted value must print nothing at all.
    QCOMPARE(console.lines.size(), warnings);
    for (const QString &line : console.lines)
        QVERIFY2(line.startsWith("[WARNING] Настройка link/"), qPrintable(line));
}

void TestSerialLink::retry_limits_from_settings_data()
{
    // A row sets one key at most, yet lists all three limits, which shows that a value given for
    // one leaves the others at 2, 100 ms and 30000 ms.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");   // empty: not set
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("busy_pause_ms");
    QTest::addColumn<int>("delayed_limit_ms");
    QTest::addColumn<QString>("warning");

    QTest::newRow("not set") << "link/retries" << "" << 2 << 100 << 30000 << "";
    QTest::newRow("no repeats") << "link/retries" << "0" << 0 << 100 << 30000 << "";
    // Spaces around the number are accepted.
    QTest::newRow("most repeats") << "link/retries" << " 5 " << 5 << 100 << 30000 << "";
    // A value out of range is not moved to the nearest limit: 6 gives the default 2, not 5.
    QTest::newRow("too many repeats") << "link/retries" << "6" << 2 << 100 << 30000
        << "[WARNING] Настройка link/retries = «6» не принята (нужно целое число от 0 до 5); действует 2";
    // Zero is a valid pause, and must not be mistaken for a missing setting.
    QTest::newRow("no pause") << "link/busy_pause_ms" << "0" << 2 << 0 << 30000 << "";
    QTest::newRow("pause not a number") << "link/busy_pause_ms" << "short" << 2 << 100 << 30000
        << "[WARNING] Настройка link/busy_pause_ms = «short» не принята (нужно целое число мс от 0 до 5000); "
           "действует 100 мс";
    QTest::newRow("delayed response for ten minutes") << "link/delayed_response_limit_ms" << "600000" << 2 << 100
                                                      << 600000 << "";
    QTest::newRow("delayed response limit too short") << "link/delayed_response_limit_ms" << "999" << 2 << 100
        << 30000
        << "[WARNING] Настройка link/delayed_response_limit_ms = «999» не принята (нужно целое число мс от 1000 до "
           "600000); действует 30000 мс";
}

void TestSerialLink::retry_limits_from_settings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, retries);
    QFETCH(int, busy_pause_ms);
    QFETCH(int, delayed_limit_ms);
    QFETCH(QString, warning);
    const SettingsFile file(key, value);
    ConsoleRecorder console;

    const hart::RetryLimits limits = retry_limits(file.settings);
    QCOMPARE(limits.retries, retries);
    QCOMPARE(limits.busy_pause_us, qint64(busy_pause_ms) * 1000);
    QCOMPARE(limits.delayed_limit_us, qint64(delayed_limit_ms) * 1000);
    // The complete list is compared, so the warning must match word for word and come alone.
    QCOMPARE(console.lines, warning.isEmpty() ? QStringList() : QStringList{warning});
}

// Supplies main() with a QCoreApplication and no GUI, so the tests also run where there is no
// display.
QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"

// Request frames and finding the reply in the bytes read.
#include "hart/hart_frame.h"
#include "scripted_link.h"

#include <QTest>

using hart::ReplyStatus;
// Makes the enum a type that the test table can store, so that addColumn and QFETCH accept it. The
// macro specialises a Qt template and therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(hart::ReplyStatus)

namespace {
// Five address bytes as an instrument is stored, with bits 7 and 6 both set in the first one. On
// the wire 0xc1 becomes 0x81, so replies in these tests are built from REQUEST_ADDRESS and not
// from this constant.
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
const QByteArray REQUEST_ADDRESS = hex("81 a4 00 12 34");   // bit 6 cleared on the wire
const QByteArray COMMAND_3_REQUEST = hart::long_frame(ADDRESS, 3, {});
} // namespace

class TestHartFrame : public QObject {
    Q_OBJECT
private slots:
    void request_frames_data();
    void request_frames();
    void checksum_of_nothing_is_zero();
    void parse_reply_data();
    void parse_reply();
    void reply_to_short_frame_by_polling_address();
    void reply_end_data();
    void reply_end();
};

// The expected bytes are written out by hand, so an error in the frame builder cannot hide in the
// expectation. For polling address 0 the checksum is 02 ^ 80 ^ 00 ^ 00 = 82; the preambles do not
// take part in it.
void TestHartFrame::request_frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("command 0, polling address 0")
        << hart::short_frame_command_0(0) << hex("ff ff ff ff ff 02 80 00 00 82");
    QTest::newRow("command 0, polling address 3")
        << hart::short_frame_command_0(3) << hex("ff ff ff ff ff 02 83 00 00 81");
    QTest::newRow("long frame without data: 14 bytes, count 0, bit 6 cleared, bit 7 kept")
        << hart::long_frame(ADDRESS, 13, {}) << hex("ff ff ff ff ff 82 81 a4 00 12 34 0d 00 8c");
    // 0x12 has both bit 7 and bit 6 clear and must leave unchanged: the builder clears bit 6 but
    // does not set bit 7 on its own.
    QTest::newRow("first byte without bit 6 goes out as stored")
        << hart::long_frame(hex("12 ab 01 02 03"), 3, {}) << hex("ff ff ff ff ff 82 12 ab 01 02 03 03 00 38");
    // One data byte makes the count 01. The XOR up to the address is 81, then 81 ^ 80 ^ 01 ^ 04
    // gives the final 04, which only happens to equal the data byte.
    QTest::newRow("data and byte count")
        << hart::long_frame(ADDRESS, 128, hex("04")) << hex("ff ff ff ff ff 82 81 a4 00 12 34 80 01 04 04");
}

void TestHartFrame::request_frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    // Skips the five preambles and leaves out the last byte, which is the checksum itself. For a
    // 10-byte frame that is bytes 5 to 8.
    QCOMPARE(hart::checksum(frame.mid(5, frame.size() - 6)), static_cast<quint8>(frame.back()));
}

void TestHartFrame::checksum_of_nothing_is_zero()
{
    // Zero is the neutral start of an XOR, so an empty input must not be an error or give another
    // value.
    QCOMPARE(hart::checksum({}), quint8(0));
}

// Each row gives the bytes read, the request they should answer and what the parser must report.
// The request is a column because a frame counts as the reply only if its address and command fit
// that request.
void TestHartFrame::parse_reply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("response_code");   // -1: absent
    QTest::addColumn<QByteArray>("request");

    const QByteArray data = hex("40 a0 00 00 11 41 20 00 00");
    // With five preambles the delimiter is at index 5, the address at 6 to 10, the command at 11,
    // the byte count at 12, two status bytes at 13 and 14, and the nine data bytes at 15 to 23.
    // The cuts and bit flips below rely on these positions.
    const QByteArray good = reply_frame(REQUEST_ADDRESS, 3, data);

    QTest::newRow("five preambles") << good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    QTest::newRow("twenty preambles")
        << reply_frame(REQUEST_ADDRESS, 3, data, 0, 0, 20) << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    QTest::newRow("two preambles")
        << reply_frame(REQUEST_ADDRESS, 3, data, 0, 0, 2) << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    QTest::newRow("one preamble is no frame")
        << reply_frame(REQUEST_ADDRESS, 3, data, 0, 0, 1) << ReplyStatus::NotFound << QByteArray() << -1 << COMMAND_3_REQUEST;
    // The stray ff before 86 looks like a frame start with a single preamble, which is not enough.
    // The last garbage byte, also ff, merely lengthens the preamble run of the real reply.
    QTest::newRow("leading garbage with a stray preamble byte")
        << hex("03 ff 86 03 00 ff") + good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    // Every address byte after the first equals the command, so a parser that searched for the
    // value 03 would stop inside the address. The command has to be taken by its position.
    QTest::newRow("address bytes equal to the command number")
        << reply_frame(hex("83 03 03 03 03"), 3, data) << ReplyStatus::Ok << data << 0
        << hart::long_frame(hex("83 03 03 03 03"), 3, {});
    QTest::newRow("reply from another instrument")
        << reply_frame(hex("81 a4 00 12 35"), 3, data) << ReplyStatus::NotFound << QByteArray() << -1 << COMMAND_3_REQUEST;
    // The burst frame carries the same address and command as the awaited reply and its checksum
    // is right. Only the delimiter 0x81 tells it apart, and its data 01 02 must not be returned.
    const QByteArray long_burst_body = hex("81 81 a4 00 12 34 03 04 00 00 01 02");
    const QByteArray long_burst = hex("ff ff ff") + long_burst_body + char(hart::checksum(long_burst_body));
    QTest::newRow("long burst frame (0x81) before the reply")
        << long_burst + good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    const QByteArray short_burst_body = hex("01 80 03 02 00 00");
    const QByteArray short_burst = hex("ff ff ff") + short_burst_body + char(hart::checksum(short_burst_body));
    QTest::newRow("short burst frame (0x01) before the reply")
        << short_burst + good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    // Ok means that a whole frame was found, not that the instrument carried out the command.
    // Callers have to look at response_code for that.
    QTest::newRow("error response code still gives a reply")
        << reply_frame(REQUEST_ADDRESS, 3, {}, 0x40) << ReplyStatus::Ok << QByteArray() << 0x40 << COMMAND_3_REQUEST;
    QTest::newRow("warning response code keeps the data")
        << reply_frame(REQUEST_ADDRESS, 3, data, 8) << ReplyStatus::Ok << data << 8 << COMMAND_3_REQUEST;

    QByteArray bad_sum = good;
    bad_sum[bad_sum.size() - 1] = static_cast<char>(bad_sum.back() ^ 0x01);
    QTest::newRow("wrong checksum") << bad_sum << ReplyStatus::BadChecksum << QByteArray() << -1 << COMMAND_3_REQUEST;
    // Index 20 is the sixth data byte, changed from 41 to 51. The checksum byte is intact here, so
    // the sum has to be computed over the data and not just looked at.
    QByteArray corrupted = good;
    corrupted[20] = static_cast<char>(corrupted[20] ^ 0x10);
    QTest::newRow("data byte changed in transit") << corrupted << ReplyStatus::BadChecksum << QByteArray() << -1 << COMMAND_3_REQUEST;

    QTest::newRow("ends before its checksum") << good.left(good.size() - 1) << ReplyStatus::Truncated << QByteArray() << -1 << COMMAND_3_REQUEST;
    // Twelve bytes end with the command at index 11. Address and command already match, so the
    // result is Truncated and not NotFound, although not even the byte count has arrived.
    QTest::newRow("ends right after the command byte") << good.left(12) << ReplyStatus::Truncated << QByteArray() << -1 << COMMAND_3_REQUEST;
    QTest::newRow("empty") << QByteArray() << ReplyStatus::NotFound << QByteArray() << -1 << COMMAND_3_REQUEST;
    QTest::newRow("reply to another command") << reply_frame(REQUEST_ADDRESS, 13, data) << ReplyStatus::NotFound
                                              << QByteArray() << -1 << COMMAND_3_REQUEST;
    // Bit 7 of the first address byte is clear, 01 in place of 81. The parser has to compare that
    // bit, or it would take an answer meant for the other master.
    QTest::newRow("reply to the secondary master")
        << reply_frame(hex("01 a4 00 12 34"), 3, data) << ReplyStatus::NotFound << QByteArray() << -1 << COMMAND_3_REQUEST;
    QTest::newRow("short-address reply to a long request")
        << reply_frame(hex("80"), 3, data) << ReplyStatus::NotFound << QByteArray() << -1 << COMMAND_3_REQUEST;
    QTest::newRow("echo of the request, then the reply") << COMMAND_3_REQUEST + good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    QTest::newRow("left-over reply to an earlier command first")
        << reply_frame(REQUEST_ADDRESS, 13, hex("00 00")) + good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    // The first matching frame wins: the data 99 of the second one must not replace or extend the
    // result.
    QTest::newRow("second frame after the reply")
        << good + reply_frame(REQUEST_ADDRESS, 3, hex("99")) << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    // A bad checksum does not end the search. BadChecksum is reported only when no good frame
    // follows.
    QTest::newRow("broken frame, then a good one") << bad_sum + good << ReplyStatus::Ok << data << 0 << COMMAND_3_REQUEST;
    // With a count of 0 there is no response code to read, so it must be absent and not 0. The
    // checksum written here omits the zero bytes, since XOR with 0 changes nothing.
    QTest::newRow("byte count 0: no status bytes")
        << hex("ff ff ff ff ff 86 81 a4 00 12 34 03 00") + char(0x86 ^ 0x81 ^ 0xa4 ^ 0x12 ^ 0x34 ^ 0x03)
        << ReplyStatus::Ok << QByteArray() << -1 << COMMAND_3_REQUEST;
}

void TestHartFrame::parse_reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(ReplyStatus, status);
    QFETCH(QByteArray, data);
    QFETCH(int, response_code);
    QFETCH(QByteArray, request);

    const hart::ParsedReply parsed = hart::parse_reply(reply, request);
    QCOMPARE(parsed.status, status);
    QCOMPARE(parsed.data.toHex(' '), data.toHex(' '));
    // Presence is compared first. QCOMPARE leaves the function on a mismatch, so the dereference
    // below is reached only when there is a value.
    QCOMPARE(parsed.response_code.has_value(), response_code >= 0);
    if (response_code >= 0)
        QCOMPARE(int(*parsed.response_code), response_code);
}

// Polling address 2 comes back as 82, that is 2 with bit 7 set. A reply with a five-byte address
// is refused even though command and data are the same, because the form of the address must match
// the request.
void TestHartFrame::reply_to_short_frame_by_polling_address()
{
    const QByteArray request = hart::short_frame_command_0(2);
    const QByteArray data = hex("fe c1 a4 05 05 01 02 08 00 00 12 34");
    const auto parsed = hart::parse_reply(reply_frame(hex("82"), 0, data), request);
    QCOMPARE(parsed.status, ReplyStatus::Ok);
    QCOMPARE(parsed.data, data);
    QCOMPARE(hart::parse_reply(reply_frame(ADDRESS, 0, data), request).status, ReplyStatus::NotFound);
}

// The end is the number of bytes up to and including the checksum of the matching reply, counted
// from the start of the buffer. With two data bytes the frame is 18 bytes long, so a broken one
// followed by a good one ends at 36.
void TestHartFrame::reply_end_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("end");   // -1: the read goes on

    const QByteArray frame = reply_frame(REQUEST_ADDRESS, 3, hex("01 02"));
    QByteArray bad_sum = frame;
    bad_sum[bad_sum.size() - 1] = char(bad_sum.back() ^ 0x01);
    // A reply whose data hold a whole, valid reply to the same request.
    const QByteArray outer = reply_frame(REQUEST_ADDRESS, 3, frame);
    const QByteArray burst_body = hex("81 81 a4 00 12 34 03 02 00 00");
    const QByteArray burst = hex("ff ff") + burst_body + char(hart::checksum(burst_body));

    QTest::newRow("nothing yet") << QByteArray() << -1;
    QTest::newRow("preambles only") << hex("ff ff ff") << -1;
    QTest::newRow("all but the checksum") << frame.chopped(1) << -1;
    QTest::newRow("complete") << frame << int(frame.size());
    QTest::newRow("bytes after the frame stay out") << frame + hex("ff ff") << int(frame.size());
    QTest::newRow("a request echo is not a reply") << COMMAND_3_REQUEST << -1;
    QTest::newRow("wrong checksum") << bad_sum << -1;
    QTest::newRow("broken frame, then the reply") << bad_sum + frame << int(2 * frame.size());
    QTest::newRow("reply to another command") << reply_frame(REQUEST_ADDRESS, 13, hex("01")) << -1;
    QTest::newRow("another command's reply, then the reply")
        << reply_frame(REQUEST_ADDRESS, 13, hex("01")) + frame << int(reply_frame(REQUEST_ADDRESS, 13, hex("01")).size() + frame.size());
    QTest::newRow("another instrument") << reply_frame(hex("81 a4 00 12 35"), 3, hex("01 02")) << -1;
    QTest::newRow("another device type") << reply_frame(hex("81 a5 00 12 34"), 3, hex("01 02")) << -1;
    // Bit 6 is ignored when addresses are compared: c1 is accepted where the request had 81. Bit 7
    // is not, as the next row shows.
    QTest::newRow("burst bit set in the reply's address")
        << reply_frame(hex("c1 a4 00 12 34"), 3, hex("01 02")) << int(frame.size());
    QTest::newRow("reply to the secondary master") << reply_frame(hex("01 a4 00 12 34"), 3, hex("01 02")) << -1;
    QTest::newRow("burst frame") << burst << -1;
    QTest::newRow("burst frame, then the reply") << burst + frame << int(burst.size() + frame.size());
    // The inner reply is complete at byte 33, since the outer data start at index 15 and hold 18
    // bytes. Only the outer checksum, byte 34, is missing. Stopping at 33 would cut the real reply
    // short.
    QTest::newRow("a reply inside the data of a reply still arriving") << outer.chopped(1) << -1;
    QTest::newRow("the reply holding it, once whole") << outer << int(outer.size());
    // A request frame (from another master, or garbage that looks like one)
    // whose declared data hold the reply: the reply is whole before it is.
    const QByteArray holding_request = hex("ff ff 02 ff ff") + char(3 + frame.size()) + hex("aa aa aa")
                                       + frame + hex("00");
    QTest::newRow("a reply inside a longer request frame") << holding_request << int(holding_request.size() - 1);
}

void TestHartFrame::reply_end()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, end);
    QCOMPARE(hart::reply_end(bytes, COMMAND_3_REQUEST).value_or(-1), end);
    // Wherever a read ends, parse_reply finds the same frame there.
    if (end >= 0)
        QCOMPARE(hart::parse_reply(bytes.left(end), COMMAND_3_REQUEST).status, ReplyStatus::Ok);
    // Arriving byte by byte, the read ends at the same place as in one piece.
    int first_end = -1;
    // Feeds every prefix in turn and keeps the first end reported. This catches an end announced
    // too early, which a single call on the whole buffer cannot show.
    for (int k = 1; k <= bytes.size() && first_end < 0; ++k)
        first_end = hart::reply_end(bytes.left(k), COMMAND_3_REQUEST).value_or(-1);
    QCOMPARE(first_end, end);
}

// Frames are plain bytes, so an application object without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestHartFrame)
#include "test_hart_frame.moc"

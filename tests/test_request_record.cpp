// The tests' own reader of the requests a simulated meter received: whole
// frames taken apart, short frames told from long ones, and anything that is
// not one whole request frame shown rather than dropped.
#include "request_record.h"

#include <QTest>

namespace {

// fromHex skips characters that are not hex digits, so the spaces here only part the bytes for the
// reader; a mistyped letter is dropped in the same way and shifts what follows.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Command 128 for slot 4 at the electromagnetic meter's address.
const QByteArray SLOT_READ = hex("ff ff ff ff ff 82 c1 a4 01 e2 40 80 01 04 c1");
// Command 13 at the same address, after two preambles only.
const QByteArray TAG_READ = hex("ff ff 82 c1 a4 01 e2 40 0d 00 49");
// Command 0 at polling address 0.
const QByteArray SEARCH = hex("ff ff ff ff ff 02 80 00 00 82");

} // namespace

class TestRequestRecord : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void record_lines_of_a_simulator_process();
};

// "described" and "long_commands" leave short frames out, while "all_commands" counts them. A
// frame that is not a whole request keeps its place in all three lists, as its bytes in hex or as
// -1.
void TestRequestRecord::frames_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("described");
    QTest::addColumn<QList<int>>("long_commands");
    QTest::addColumn<QList<int>>("all_commands");
    QTest::newRow("long frame with data") << QList<QByteArray>{SLOT_READ} << QStringList{"128: 04"} << QList<int>{128}
                                          << QList<int>{128};
    QTest::newRow("long frame without data") << QList<QByteArray>{TAG_READ} << QStringList{"13: "} << QList<int>{13}
                                             << QList<int>{13};
    QTest::newRow("short frame") << QList<QByteArray>{SEARCH} << QStringList{} << QList<int>{} << QList<int>{0};
    QTest::newRow("in order") << QList<QByteArray>{SEARCH, TAG_READ, SLOT_READ} << QStringList{"13: ", "128: 04"}
                              << QList<int>{13, 128} << QList<int>{0, 13, 128};
    // The checksum is the XOR of the bytes from the delimiter on: 82 through 40 gives 44, and 80,
    // 01 and 04 turn that into c1. With c0 in its place, a single wrong bit must be enough to
    // reject the frame.
    const QByteArray wrong_sum = SLOT_READ.chopped(1) + hex("c0");
    QTest::newRow("wrong checksum") << QList<QByteArray>{wrong_sum}
                                    << QStringList{"no request: ff ff ff ff ff 82 c1 a4 01 e2 40 80 01 04 c0"}
                                    << QList<int>{-1} << QList<int>{-1};
    // The byte count 01 is met by the data byte 04, so only the checksum is lacking; 04 must not
    // be taken for it.
    QTest::newRow("cut short") << QList<QByteArray>{SLOT_READ.chopped(1)}
                               << QStringList{"no request: ff ff ff ff ff 82 c1 a4 01 e2 40 80 01 04"}
                               << QList<int>{-1} << QList<int>{-1};
    QTest::newRow("bytes after the checksum") << QList<QByteArray>{TAG_READ + hex("00")}
                                              << QStringList{"no request: ff ff 82 c1 a4 01 e2 40 0d 00 49 00"}
                                              << QList<int>{-1} << QList<int>{-1};
    // The empty array checks that a request of no bytes still yields an entry, with nothing after
    // the colon.
    QTest::newRow("no delimiter") << QList<QByteArray>{hex("ff ff 86 00"), QByteArray()}
                                  << QStringList{"no request: ff ff 86 00", "no request: "} << QList<int>{-1, -1}
                                  << QList<int>{-1, -1};
}

void TestRequestRecord::frames()
{
    QFETCH(QList<QByteArray>, frames);
    // QTEST compares with the named column of the current row, so these names must match those in
    // frames_data().
    QTEST(long_requests(frames), "described");
    QTEST(long_request_commands(frames), "long_commands");
    QTEST(request_commands(frames), "all_commands");
}

void TestRequestRecord::record_lines_of_a_simulator_process()
{
    // Of the five lines just the two marked "<-" are requests. The greeting, the missing answer
    // and the reply must be passed over, although the reply is a whole frame for command 13 too.
    const QStringList record{"tarvolen-sim: serving /tmp/x/link", "<- ff ff ff ff ff 02 80 00 00 82", "-> (no answer)",
                             "<- ff ff 82 c1 a4 01 e2 40 0d 00 49", "-> ff ff ff ff ff 86 c1 a4 01 e2 40 0d 02 00 00 4e"};
    QCOMPARE(requests_in_record(record), (QList<QByteArray>{SEARCH, TAG_READ}));
    QCOMPARE(request_commands(requests_in_record(record)), (QList<int>{0, 13}));
}

QTEST_GUILESS_MAIN(TestRequestRecord)
#include "test_request_record.moc"

// Where a read ends when the program takes the bytes late: on a loaded machine
// or behind a modem that hands its buffer over late, the reply is taken all the
// same, and a copy of an earlier reply never answers a later request. The
// simulated line keeps its own clock, so the program's late wake-ups are exact.
#include "devices/electromag_device.h"
#include "hart/hart_frame.h"
#include "log_recorder.h"
#include "scripted_link.h"
#include "sim_link.h"

#include <QTest>

namespace {

void quiet(const std::optional<QString> &, const QString &) {}

} // namespace

class TestReplyReception : public QObject {
    Q_OBJECT
private slots:
    void late_wake_up_takes_the_reply_data();
    void late_wake_up_takes_the_reply();
    void copy_of_the_previous_reply_never_answers_data();
    void copy_of_the_previous_reply_never_answers();
    void silent_instrument_ends_the_read_at_the_first_byte_time_out();
};

void TestReplyReception::late_wake_up_takes_the_reply_data()
{
    QTest::addColumn<int>("wake_late_ms");
    QTest::addColumn<int>("turnaround_ms");
    QTest::addColumn<int>("preambles");
    for (const int late : {0, 40, 300, 2000}) {
        for (const int turnaround : {0, 5, 30}) {
            for (const int preambles : {2, 5, 20}) {
                QTest::addRow("wakes %d ms late, turnaround %d ms, %d preambles", late, turnaround, preambles)
                    << late << turnaround << preambles;
            }
        }
    }
}

void TestReplyReception::late_wake_up_takes_the_reply()
{
    QFETCH(int, wake_late_ms);
    QFETCH(int, turnaround_ms);
    QFETCH(int, preambles);
    auto instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    instrument->faults().preambles = preambles;
    auto link = std::make_shared<sim::SimLink>(instrument);
    link->set_turnaround_us(turnaround_ms * 1000);
    link->set_wake_delay_us(wake_late_ms * 1000);
    ConsoleRecorder console;

    ElectromagDevice device(std::nullopt, link, quiet);
    QVERIFY(device.identify_device().has_value());
    QCOMPARE(instrument->requests().size(), 1);   // found at polling address 0
    QVERIFY(device.read_command_3().has_value());
    QVERIFY2(console.warnings().isEmpty(), qPrintable(console.warnings().join('\n')));
}

void TestReplyReception::copy_of_the_previous_reply_never_answers_data()
{
    QTest::addColumn<int>("wake_late_ms");
    for (const int late : {0, 40, 300, 2000})
        QTest::addRow("wakes %d ms late", late) << late;
}

// With two preambles the instrument's reply to a damping write is one byte
// shorter than the request, so a copy of the previous reply, sent 1 ms after
// the previous read ended, arrives whole while the next request is still on
// the line: same command, same address, checksum right, but the old value.
void TestReplyReception::copy_of_the_previous_reply_never_answers()
{
    QFETCH(int, wake_late_ms);
    auto instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    instrument->faults().preambles = 2;
    instrument->faults().duplicate_after_ms[34] = 1;
    auto link = std::make_shared<sim::SimLink>(instrument);
    ElectromagDevice device(std::nullopt, link, quiet);
    QVERIFY(device.identify_device().has_value());
    ConsoleRecorder console;

    const QByteArray two_seconds = hex("40 00 00 00");
    const QByteArray first_request = hart::long_frame(*device.address, 34, two_seconds);
    link->write_all(first_request);
    const QByteArray first = link->read_reply(hart::MAX_REPLY_BYTES).bytes;
    QCOMPARE(hart::parse_reply(first, first_request).data, two_seconds);

    link->set_wake_delay_us(wake_late_ms * 1000);
    const QByteArray ten_seconds = hex("41 20 00 00");
    const QByteArray request = hart::long_frame(*device.address, 34, ten_seconds);
    QVERIFY(request.size() > first.size());
    link->write_all(request);
    const LinkReply read = link->read_reply(hart::MAX_REPLY_BYTES);
    // The link hands back the reply it found, as the bytes hold it.
    const hart::ParsedReply &reply = read.parsed;
    QCOMPARE(int(reply.status), int(hart::ReplyStatus::Ok));
    QCOMPARE(reply.data, ten_seconds);
    QCOMPARE(hart::parse_reply(read.bytes, request).data, ten_seconds);
    QVERIFY2(console.warnings().join('\n').contains(hart::hex_text(first)),
             qPrintable(console.warnings().join('\n')));
}

// With nothing on the line the read gives up once the first-byte time-out has
// passed after the request; a reply that has begun has the whole read time-out.
void TestReplyReception::silent_instrument_ends_the_read_at_the_first_byte_time_out()
{
    auto instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    instrument->faults().late_ms[0] = 600;   // starts after the first-byte time-out
    auto link = std::make_shared<sim::SimLink>(instrument);
    const QByteArray request = hart::short_frame_command_0(0);
    link->write_all(request);
    const LinkReply nothing = link->read_reply(hart::MAX_REPLY_BYTES);
    QCOMPARE(nothing.bytes, QByteArray());
    QCOMPARE(int(nothing.parsed.status), int(hart::ReplyStatus::NotFound));

    instrument->faults().late_ms[0] = 400;   // starts within it
    link->write_all(request);
    QCOMPARE(int(link->read_reply(hart::MAX_REPLY_BYTES).parsed.status), int(hart::ReplyStatus::Ok));
}

QTEST_GUILESS_MAIN(TestReplyReception)
#include "test_reply_reception.moc"

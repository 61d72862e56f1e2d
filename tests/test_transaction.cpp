// One request/reply transaction: what it returns and what it reports.
#include "devices/electromag_device.h"
#include "devices/vortex_device.h"
#include "hart/hart_frame.h"
#include "log_recorder.h"
#include "scripted_link.h"
#include "simulated_meter.h"

#include <QTest>

namespace {
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
// In a frame the first address byte loses its 0x40 bit, so the c1 of ADDRESS travels as 81. Canned
// replies have to carry this form.
const QByteArray REPLY_ADDRESS = hex("81 a4 00 12 34");
const QByteArray DATA = hex("01 02 03");
} // namespace

// Each test builds its own link and device, so none depends on what another left behind. A slot
// ending in _data fills the table for its namesake, which Qt Test runs once per row.
class TestTransaction : public QObject {
    Q_OBJECT
private slots:
    void reply_outcomes_data();
    void reply_outcomes();
    void response_carries_status_and_raw_bytes();
    void missing_address_sends_nothing_data();
    void missing_address_sends_nothing();
    void port_failure_is_reported();
    void default_log_prints_both_frames();
    void frame_data_limits();
    void raw_bytes_go_out_unchanged();
    void a_stray_reply_never_answers_a_later_request_data();
    void a_stray_reply_never_answers_a_later_request();
};

// `answered` tells whether a well-formed reply to command 3 came, not whether the device accepted
// the command. An empty message means the log holds the frames and nothing more.
void TestTransaction::reply_outcomes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("message");   // the line after the frames, if any

    const QByteArray good = reply_frame(REPLY_ADDRESS, 3, DATA);
    QByteArray bad_sum = good;
    // XOR with 0xFF flips all eight bits, so the byte differs from the right checksum whatever
    // that was.
    bad_sum[bad_sum.size() - 1] = static_cast<char>(bad_sum.back() ^ 0xFF);

    QTest::newRow("reply") << good << true << QString();
    QTest::newRow("error response code is still a reply") << reply_frame(REPLY_ADDRESS, 3, {}, 0x40) << true
                                                          << QString();
    QTest::newRow("nothing arrives") << QByteArray() << false << "❌ Команда 3 не найдена в ответе";
    QTest::newRow("reply to another command") << reply_frame(REPLY_ADDRESS, 4, DATA) << false
                                              << "❌ Команда 3 не найдена в ответе";
    // The last byte of a frame is its checksum, so the count and the data stay whole here.
    QTest::newRow("reply ends before its checksum") << good.chopped(1) << false
                                                    << "❌ Ответ на команду 3 оборван до контрольной суммы";
    QTest::newRow("wrong checksum") << bad_sum << false << "❌ Неверная контрольная сумма в ответе на команду 3";
}

void TestTransaction::reply_outcomes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, answered);
    QFETCH(QString, message);

    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = 0;   // what one reply gives
    link->queue_reply(reply);
    LogRecorder log;
    ElectromagDevice device(ADDRESS, link, log.callback());

    const auto resp = device.send_command(3);
    QCOMPARE(resp.has_value(), answered);
    // The frames make one entry even when nothing came back; a failure adds its message as the
    // second. QCOMPARE leaves the test on a mismatch, so the indexing below never meets an empty
    // list.
    QCOMPARE(log.entries.size(), answered ? 1 : 2);
    QCOMPARE(*log.entries[0].sent, hart::hex_text(link->writes.value(0)));
    QCOMPARE(log.entries[0].received, hart::hex_text(reply));
    QCOMPARE(log.messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestTransaction::response_carries_status_and_raw_bytes()
{
    auto link = std::make_shared<ScriptedLink>();
    // Two stray bytes precede the preambles: the parser has to skip them, yet raw_response has to
    // keep them.
    const QByteArray reply = hex("00 11") + reply_frame(REPLY_ADDRESS, 3, DATA, 8, 0x50);
    link->queue_reply(reply);
    VortexDevice device(ADDRESS, link, discard_log());

    const auto resp = device.send_command(3, hex("aa"));
    QVERIFY(resp);
    QCOMPARE(resp->data, DATA);   // exactly the data: no checksum byte at the end
    QCOMPARE(resp->response_code, std::optional<quint8>(8));
    QCOMPARE(resp->device_status, std::optional<quint8>(0x50));
    // Five preambles, 82, the address, command 03, count 01, the data. The checksum is the XOR
    // from 82 on, without the preambles: 82 ^ 81 = 03, ^ a4 = a7, ^ 12 = b5, ^ 34 = 81, ^ 03 = 82,
    // ^ 01 = 83, ^ aa = 29. The address byte 00 is left out because it changes nothing.
    QCOMPARE(resp->raw_request, hex("ff ff ff ff ff 82 81 a4 00 12 34 03 01 aa") + char(0x82 ^ 0x81 ^ 0xa4 ^ 0x12 ^ 0x34 ^ 0x03 ^ 0x01 ^ 0xaa));
    QCOMPARE(resp->raw_response, reply);
}

void TestTransaction::missing_address_sends_nothing_data()
{
    QTest::addColumn<std::optional<QByteArray>>("address");
    QTest::newRow("none") << std::optional<QByteArray>();
    QTest::newRow("empty") << std::optional<QByteArray>(QByteArray());
    QTest::newRow("four bytes") << std::optional<QByteArray>(hex("c1 a4 00 12"));
}

// send_command turns the bad address into a log line and an empty result; build_command, called
// directly at the end, throws instead.
void TestTransaction::missing_address_sends_nothing()
{
    QFETCH(std::optional<QByteArray>, address);
    auto link = std::make_shared<ScriptedLink>();
    LogRecorder log;
    ElectromagDevice device(address, link, log.callback());

    QVERIFY(!device.send_command(12));
    QVERIFY(link->writes.isEmpty());
    QCOMPARE(log.messages(),
             QStringList{"❌ Ошибка при отправке команды 12: Адрес прибора не задан или некорректен"});
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, device.build_command(12));
}

void TestTransaction::port_failure_is_reported()
{
    auto link = std::make_shared<ScriptedLink>();
    link->fail_next_write("устройство отключено");
    LogRecorder log;
    ElectromagDevice device(ADDRESS, link, log.callback());

    QVERIFY(!device.send_command(3));
    QCOMPARE(log.messages(), QStringList{"❌ Ошибка при отправке команды 3: устройство отключено"});
    QVERIFY(log.frames().isEmpty());
}

void TestTransaction::default_log_prints_both_frames()
{
    auto link = std::make_shared<ScriptedLink>();
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 3, DATA);
    link->queue_reply(reply);
    // Has to exist before the command runs: the device below gets no log callback, so its frames
    // are printed.
    ConsoleRecorder console;
    ElectromagDevice device(ADDRESS, link);

    QVERIFY(device.send_command(3));
    QCOMPARE(console.lines, (QStringList{"📤 " + hart::hex_text(link->writes[0]), "📥 " + hart::hex_text(reply)}));
    QVERIFY(console.lines[0].startsWith("📤 ff ff ff ff ff 82 81 a4 00 12 34 03 00"));
}

void TestTransaction::frame_data_limits()
{
    ElectromagDevice device(ADDRESS, std::make_shared<ScriptedLink>());
    // Fourteen bytes surround the data: five preambles, delimiter, five address bytes, command,
    // count and checksum. The count is a single byte, so 255 is the most it can state; 256 would
    // wrap to 0.
    QCOMPARE(device.build_command(22, QByteArray(255, ' ')).size(), 14 + 255);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, device.build_command(22, QByteArray(256, ' ')));
    QCOMPARE(BaseDevice::calculate_checksum({}), quint8(0));
}

void TestTransaction::raw_bytes_go_out_unchanged()
{
    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(hex("01 02"));
    LogRecorder log;
    ElectromagDevice device(std::nullopt, link, log.callback());

    // Needs no address, and neither side has to be a HART frame: no preambles or checksum are
    // added, and the two reply bytes come back as they are.
    QCOMPARE(device.send_raw(hex("ff 02 80")).bytes, hex("01 02"));
    QCOMPARE(link->writes, QList<QByteArray>{hex("ff 02 80")});
    QCOMPARE(*log.entries.value(0).sent, QString("ff 02 80"));
    QCOMPARE(log.entries.value(0).received, QString("01 02"));

    link->fail_next_write("порт закрыт");
    QVERIFY_THROWS_EXCEPTION(LinkError, device.send_raw(hex("00")));   // port errors reach the caller
}

using FaultSetter = std::function<void(sim::Faults &)>;
// Has to stand before the first addColumn or QFETCH of this type, since both need its metatype.
Q_DECLARE_METATYPE(FaultSetter)

void TestTransaction::a_stray_reply_never_answers_a_later_request_data()
{
    QTest::addColumn<FaultSetter>("fault");
    QTest::addColumn<bool>("command_3_answered");
    QTest::addColumn<bool>("bytes_dropped");   // a warning line names what was dropped

    QTest::newRow("no fault") << FaultSetter([](sim::Faults &) {}) << true << false;
    QTest::newRow("every slot reply repeated 50 ms later")
        << FaultSetter([](sim::Faults &f) { f.duplicate_after_ms = {{128, 50}, {129, 50}}; }) << true << true;
    QTest::newRow("every slot reply repeated at once")
        << FaultSetter([](sim::Faults &f) { f.duplicate_after_ms = {{128, 0}, {129, 0}}; }) << true << true;
    // Each try's late reply comes before the read time-out and is dropped
    // before the repeat goes out.
    QTest::newRow("command 3 answered after the first-byte time-out")
        << FaultSetter([](sim::Faults &f) { f.late_ms = {{3, 600}}; }) << false << true;
    // With the row above this brackets the wait for the first byte: a reply after 300 ms still
    // counts, one after 600 ms does not.
    QTest::newRow("command 3 answered late, within the time-out")
        << FaultSetter([](sim::Faults &f) { f.late_ms = {{3, 300}}; }) << true << false;
    QTest::newRow("a second frame after every reply")
        << FaultSetter([](sim::Faults &f) { f.second_frame = true; }) << true << true;
    QTest::newRow("frame-like garbage around every reply")
        << FaultSetter([](sim::Faults &f) {
               // Preambles, a reply delimiter, the right address and command 128, but no count. A
               // parser that settled on this start would take the real reply's first preamble, ff,
               // for a count of 255.
               f.garbage_before = hex("ff ff 86 81 a4 00 12 34 80");
               // The count here promises four bytes and two follow, so this frame never completes.
               f.garbage_after = hex("ff ff ff 86 81 a4 00 12 34 80 04 00 00");
           })
        << true << true;
    QTest::newRow("twenty preambles") << FaultSetter([](sim::Faults &f) { f.preambles = 20; }) << true << false;
}

// Reads and writes of byte slots share one command, so a reply carried over
// from one would pass for the next one's: each must get its own.
void TestTransaction::a_stray_reply_never_answers_a_later_request()
{
    QFETCH(FaultSetter, fault);
    QFETCH(bool, command_3_answered);
    QFETCH(bool, bytes_dropped);
    SimulatedMeter<ElectromagDevice> meter(sim::DeviceKind::Electromag);
    // The three slots hold different values, so a leftover reply shows as a wrong number: damping
    // answered by the price's reply would read 5, not 2.
    meter.state().byte_slots[4] = 5;
    meter.state().byte_slots[0] = 2;
    meter.state().byte_slots[3] = 1;
    fault(meter.faults());
    ConsoleRecorder console;

    QCOMPARE(meter.device->read_command_3().has_value(), command_3_answered);
    const auto price = meter.device->read_pulse_price();
    QVERIFY(price);
    QCOMPARE(price->value, 5);
    const auto damping = meter.device->read_damping_time();
    QVERIFY(damping);
    QCOMPARE(damping->value, 2);
    QCOMPARE(meter.device->read_flow_direction(), std::optional<int>(1));

    const ByteSlotWrite price_write = meter.device->write_pulse_price(6);
    const ByteSlotWrite damping_write = meter.device->write_damping_time(3);
    QVERIFY(price_write.response && damping_write.response);
    // A write's reply starts with the slot and the new value, which ties it to its own request.
    // The state checks below show that the meter stored both.
    QCOMPARE(price_write.response->data.left(2), hex("04 06"));
    QCOMPARE(damping_write.response->data.left(2), hex("00 03"));
    QCOMPARE(int(meter.state().byte_slots[4]), 6);
    QCOMPARE(int(meter.state().byte_slots[0]), 3);
    // Compared both ways: bytes dropped without a warning fail the row, and so does a warning when
    // nothing was dropped.
    QCOMPARE(!console.warnings().isEmpty(), bytes_dropped);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "test_transaction.moc"

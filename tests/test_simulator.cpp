// The simulated instruments, driven with hand-built request frames: addressing,
// what writes change, what the instruments refuse, and each fault.

#include "instrument.h"
#include "sim_link.h"
#include "sim_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>
#include <bitset>
#include <functional>
#include <memory>
#include <set>

using sim::DeviceKind;
using sim::Instrument;

Q_DECLARE_METATYPE(sim::DeviceKind)

using FaultSetup = std::function<void(sim::Faults &)>;
using ExpectedReply = std::function<QByteArray(const QByteArray &)>;
Q_DECLARE_METATYPE(FaultSetup)
Q_DECLARE_METATYPE(ExpectedReply)

namespace {

// Long addresses of the factory instruments, as a master sends them (bit 6 cleared).
const QByteArray electromag_address = QByteArray::fromHex("81a401e240");
const QByteArray vortex_address = QByteArray::fromHex("82d902a35c");

quint8 xor_of(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char b : bytes)
        sum ^= quint8(b);
    return sum;
}

QByteArray with_checksum(QByteArray body)
{
    body.append(char(xor_of(body)));
    return body;
}

QByteArray frame(quint8 delimiter, const QByteArray &address, int command, const QByteArray &data,
                 int preambles = 5)
{
    QByteArray body;
    body.append(char(delimiter));
    body.append(address);
    body.append(char(command));
    body.append(char(data.size()));
    body.append(data);
    return QByteArray(preambles, char(0xFF)) + with_checksum(body);
}

QByteArray long_request(DeviceKind kind, int command, const QByteArray &data = {})
{
    return frame(0x82, kind == DeviceKind::Electromag ? electromag_address : vortex_address,
                 command, data);
}

QByteArray long_reply(const QByteArray &address, int command, int code, const QByteArray &data)
{
    QByteArray status;
    status.append(char(code));
    status.append(char(0));
    return frame(0x86, address, command, status + data);
}

struct Reply {
    quint8 code = 0;
    QByteArray data;
};

// Takes a standard reply apart (five preambles, long address) and checks its frame.
Reply parse_long_reply(const QByteArray &bytes, int command)
{
    Reply reply;
    if (bytes.size() < 16) {
        qWarning("reply too short: %s", bytes.toHex(' ').constData());
        return reply;
    }
    const int count = quint8(bytes[12]);
    if (bytes.left(5) != QByteArray(5, char(0xFF)) || quint8(bytes[5]) != 0x86
        || quint8(bytes[11]) != command || bytes.size() != 13 + count + 1
        || xor_of(bytes.mid(5, 8 + count)) != quint8(bytes.back())) {
        qWarning("malformed reply: %s", bytes.toHex(' ').constData());
        return reply;
    }
    reply.code = quint8(bytes[13]);
    reply.data = bytes.mid(15, count - 2);
    return reply;
}

// Everything the instrument reports to its reads; equal before and after a
// refused write when nothing changed.
QByteArray readable_state(Instrument &instrument)
{
    const DeviceKind kind = instrument.kind();
    QByteArray all;
    for (const int command : {0, 3, 12, 13, 15, 20})
        all += instrument.handle(long_request(kind, command));
    const QList<int> byte_slots = kind == DeviceKind::Electromag ? QList<int>{0, 2, 3, 4, 5}
                                                                 : QList<int>{2};
    for (const int slot : byte_slots)
        all += instrument.handle(long_request(kind, 128, QByteArray(1, char(slot))));
    all += instrument.handle(long_request(kind, 132, QByteArray::fromHex("01")));
    if (kind == DeviceKind::Electromag) {
        all += instrument.handle(long_request(kind, 132, QByteArray::fromHex("02")));
    } else {
        all += instrument.handle(long_request(kind, 144, QByteArray::fromHex("00")));
        all += instrument.handle(long_request(kind, 144, QByteArray::fromHex("01")));
        all += instrument.handle(long_request(kind, 164));
        all += instrument.handle(long_request(kind, 202, QByteArray::fromHex("31")));
    }
    return all;
}

QByteArray zero_padded(const QByteArray &body, int size)
{
    return body + QByteArray(size - body.size(), '\0');
}

// The electromagnetic meter's replies to `count` reads of command 13, with
// line noise of this probability and seed.
QByteArray noisy_replies(double probability, quint32 seed, int count)
{
    Instrument instrument(DeviceKind::Electromag);
    instrument.faults().noise.set_probability(probability);
    instrument.faults().noise.seed(seed);
    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    QByteArray all;
    for (int k = 0; k < count; ++k)
        all += instrument.handle(request);
    return all;
}

int bits_apart(char a, char b)
{
    return int(std::bitset<8>(quint8(a) ^ quint8(b)).count());
}

// The replies tarvolen-sim has recorded so far, as its "-> " lines.
QStringList recorded_replies(const sim::SimulatorProcess &simulator)
{
    return simulator.record().filter(QRegularExpression("^-> "));
}

} // namespace

class TestSimulator : public QObject {
    Q_OBJECT

private slots:
    void command0_answers_its_address_only_data();
    void command0_answers_its_address_only();
    void long_address_filter_data();
    void long_address_filter();
    void write_then_read_data();
    void write_then_read();
    void refused_write_changes_nothing_data();
    void refused_write_changes_nothing();
    void faults_shape_the_reply_data();
    void faults_shape_the_reply();
    void forced_response_code_data();
    void forced_response_code();
    void counted_faults_run_out_data();
    void counted_faults_run_out();
    void write_answered_busy_or_in_error_changes_nothing_data();
    void write_answered_busy_or_in_error_changes_nothing();
    void noise_repeats_with_its_seed();
    void noise_flips_one_bit_in_every_byte_sent();
    void noise_share_follows_its_probability();
    void display_mode_reply_follows_firmware_data();
    void display_mode_reply_follows_firmware();
    void link_reads_like_a_port();
    void where_to_answer_data();
    void where_to_answer();
    void bad_fault_values_data();
    void bad_fault_values();
    void fault_options_reach_the_line_data();
    void fault_options_reach_the_line();
    void help_in_russian();
};

void TestSimulator::command0_answers_its_address_only_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<int>("poll_address");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray none;
    QTest::newRow("electromag at 0, short frame to 0")
        << DeviceKind::Electromag << 0 << QByteArray::fromHex("ffffffffff0280000082")
        << QByteArray::fromHex("ffffffffff0680000e0000fec1a40505010c100001e240ad");
    QTest::newRow("vortex at 3, secondary master: address echoed without bit 7")
        << DeviceKind::Vortex << 3 << frame(0x02, QByteArray::fromHex("03"), 0, {})
        << QByteArray::fromHex("ffffffffff0603000e0000fec2d905050107100002a35c05");
    QTest::newRow("electromag at 0, long frame")
        << DeviceKind::Electromag << 0 << frame(0x82, electromag_address, 0, {})
        << QByteArray::fromHex("ffffffffff8681a401e240000e0000fec1a40505010c100001e2402b");
    QTest::newRow("instrument at 3, polled at 0")
        << DeviceKind::Electromag << 3 << QByteArray::fromHex("ffffffffff0280000082") << none;
    QTest::newRow("instrument at 0, polled at 15")
        << DeviceKind::Vortex << 0 << frame(0x02, QByteArray::fromHex("8f"), 0, {}) << none;
    QTest::newRow("instrument at 0, polled at 16 (bit 4)")
        << DeviceKind::Electromag << 0 << frame(0x02, QByteArray::fromHex("90"), 0, {}) << none;
}

void TestSimulator::command0_answers_its_address_only()
{
    QFETCH(DeviceKind, kind);
    QFETCH(int, poll_address);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);

    Instrument instrument(kind);
    instrument.state().poll_address = poll_address;
    QCOMPARE(instrument.handle(request).toHex(' '), expected.toHex(' '));
    QCOMPARE(instrument.requests(), QList<QByteArray>{request});
}

void TestSimulator::long_address_filter_data()
{
    QTest::addColumn<QByteArray>("type_and_id");   // empty: the factory's C1 A4 01 E2 40
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answered");

    const QByteArray factory;
    const QByteArray c1b7 = QByteArray::fromHex("c1b7000001");
    QTest::newRow("own address, burst bit cleared")
        << factory << frame(0x82, electromag_address, 13, {}) << true;
    QTest::newRow("own address, burst bit set")
        << factory << frame(0x82, QByteArray::fromHex("c1a401e240"), 13, {}) << true;
    QTest::newRow("own address, master bit clear")
        << factory << frame(0x82, QByteArray::fromHex("01a401e240"), 13, {}) << true;
    QTest::newRow("two preambles") << factory << frame(0x82, electromag_address, 13, {}, 2) << true;
    QTest::newRow("garbage before the frame")
        << factory << QByteArray::fromHex("00137f") + frame(0x82, electromag_address, 13, {}) << true;
    QTest::newRow("foreign device ID")
        << factory << frame(0x82, QByteArray::fromHex("81a401e241"), 13, {}) << false;
    QTest::newRow("foreign device type")
        << factory << frame(0x82, QByteArray::fromHex("81b701e240"), 13, {}) << false;
    QTest::newRow("address of the other meter")
        << factory << frame(0x82, vortex_address, 13, {}) << false;
    QTest::newRow("all-zero address") << factory << frame(0x82, QByteArray(5, '\0'), 13, {}) << false;
    QTest::newRow("wrong checksum")
        << factory << frame(0x82, electromag_address, 13, {}).chopped(1) + QByteArray::fromHex("00")
        << false;
    QTest::newRow("short frame, command 13")
        << factory << frame(0x02, QByteArray::fromHex("80"), 13, {}) << false;
    QTest::newRow("one preamble") << factory << frame(0x82, electromag_address, 13, {}, 1) << false;
    QTest::newRow("frame cut before its checksum")
        << factory << frame(0x82, electromag_address, 13, {}).chopped(1) << false;
    QTest::newRow("type set to C1B7, old address")
        << c1b7 << frame(0x82, electromag_address, 13, {}) << false;
    QTest::newRow("type set to C1B7, new address")
        << c1b7 << frame(0x82, QByteArray::fromHex("81b7000001"), 13, {}) << true;
}

void TestSimulator::long_address_filter()
{
    QFETCH(QByteArray, type_and_id);
    QFETCH(QByteArray, request);
    QFETCH(bool, answered);

    Instrument instrument(DeviceKind::Electromag);
    if (!type_and_id.isEmpty()) {
        instrument.state().device_type = type_and_id.left(2);
        instrument.state().device_id = type_and_id.mid(2);
    }
    const QByteArray reply = instrument.handle(request);
    QCOMPARE(!reply.isEmpty(), answered);
    if (answered) {
        const int start = request.indexOf(char(0x82));
        QCOMPARE(reply.mid(6, 5).toHex(), request.mid(start + 1, 5).toHex());
        QCOMPARE(parse_long_reply(reply, 13).code, quint8(0));
    }
}

void TestSimulator::write_then_read_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<int>("write_command");
    QTest::addColumn<QByteArray>("write_data");
    QTest::addColumn<int>("write_code");
    QTest::addColumn<QByteArray>("write_echo");
    QTest::addColumn<int>("read_command");
    QTest::addColumn<QByteArray>("read_data");
    QTest::addColumn<QByteArray>("expected");

    const auto E = DeviceKind::Electromag;
    const auto V = DeviceKind::Vortex;
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };

    const QByteArray tag_date = hex("0420e0820820" "820820820820820820820820" "01027c");
    QTest::newRow("18 then 13: tag ABC, blank descriptor, 01.02.2024")
        << E << 18 << tag_date << 0 << tag_date << 13 << QByteArray() << tag_date;
    const QByteArray message = hex("41535083780f2e0820820820820820820820820820820820");
    QTest::newRow("17 then 12") << V << 17 << message << 0 << message << 12 << QByteArray()
                                << message;
    const QByteArray long_tag = QByteArray("Line 7 pump").leftJustified(32, ' ');
    QTest::newRow("22 then 20, case kept") << E << 22 << long_tag << 0 << long_tag << 20
                                           << QByteArray() << long_tag;
    QTest::newRow("129 then 128: pulse weight 7")
        << E << 129 << hex("0407") << 0 << hex("0407") << 128 << hex("04") << hex("0407");
    QTest::newRow("129 damping code 10 then 15: damping 60 s")
        << E << 129 << hex("000a") << 0 << hex("000a") << 15 << QByteArray()
        << hex("000013" "42c80000" "00000000" "42700000" "00c1");
    QTest::newRow("133 then 132: cut-off 0.5 %")
        << E << 133 << hex("02393f000000") << 0 << hex("02393f000000") << 132 << hex("02")
        << hex("02393f000000");
    QTest::newRow("34 of 12 s set to nearest 10 s, slot 0 follows")
        << E << 34 << hex("41400000") << 8 << hex("41200000") << 128 << hex("00") << hex("0006");
    QTest::newRow("44 to l/min converts the range")
        << E << 44 << hex("11") << 0 << hex("11") << 15 << QByteArray()
        << hex("000011" "44d05555" "00000000" "40400000" "00c1");
    const QByteArray range = hex("13" "43480000" "00000000");
    QTest::newRow("35 then 15: 0..200 m3/h")
        << E << 35 << range << 0 << range << 15 << QByteArray()
        << hex("000013" "43480000" "00000000" "40400000" "00c1");
    QTest::newRow("34 then 15 on the vortex meter")
        << V << 34 << hex("41200000") << 0 << hex("41200000") << 15 << QByteArray()
        << hex("000013" "42700000" "00000000" "41200000" "00c2");
    QTest::newRow("149 liquid density then 144 liquid")
        << V << 149 << zero_padded(hex("a55a08" "3f7fbe77" "5b"), 20) << 0
        << hex("a55a08" "3f7fbe77" "5b") << 144 << hex("00") << hex("00" "00" "3f7fbe77" "5b");
    QTest::newRow("149 mode 3 then 144 gas")
        << V << 149 << zero_padded(hex("a55a0603"), 20) << 0 << hex("a55a0603") << 144 << hex("01")
        << hex("01" "03" "3f9a3d71" "5c" "42caa666" "0c" "41a00000" "20");
    QTest::newRow("149 gas pressure then 144 gas")
        << V << 149 << zero_padded(hex("a55a0c" "42c80000" "0c"), 20) << 0
        << hex("a55a0c" "42c80000" "0c") << 144 << hex("01")
        << hex("01" "00" "3f9a3d71" "5c" "42c80000" "0c" "41a00000" "20");
    QTest::newRow("165 then 164") << V << 165 << hex("0203") << 0 << hex("0203") << 164
                                  << QByteArray() << hex("0203");
    QTest::newRow("201 then 202") << V << 201 << zero_padded(hex("a55a02"), 19) << 0
                                  << hex("a55a02") << 202 << hex("31") << hex("3102");
}

void TestSimulator::write_then_read()
{
    QFETCH(DeviceKind, kind);
    QFETCH(int, write_command);
    QFETCH(QByteArray, write_data);
    QFETCH(int, write_code);
    QFETCH(QByteArray, write_echo);
    QFETCH(int, read_command);
    QFETCH(QByteArray, read_data);
    QFETCH(QByteArray, expected);

    Instrument instrument(kind);
    const Reply written =
        parse_long_reply(instrument.handle(long_request(kind, write_command, write_data)),
                         write_command);
    QCOMPARE(int(written.code), write_code);
    QCOMPARE(written.data.toHex(' '), write_echo.toHex(' '));
    const Reply read =
        parse_long_reply(instrument.handle(long_request(kind, read_command, read_data)),
                         read_command);
    QCOMPARE(int(read.code), 0);
    QCOMPARE(read.data.toHex(' '), expected.toHex(' '));
}

void TestSimulator::refused_write_changes_nothing_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<bool>("write_protect");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");

    const auto E = DeviceKind::Electromag;
    const auto V = DeviceKind::Vortex;
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    const QByteArray tag_date = hex("0420e0820820" "820820820820820820820820" "01027c");

    QTest::newRow("DN slot is read-only") << E << false << 129 << hex("0205") << 7;
    QTest::newRow("pulse weight code 8") << E << false << 129 << hex("0408") << 3;
    QTest::newRow("pulse weight code 0") << E << false << 129 << hex("0400") << 3;
    QTest::newRow("damping code 11") << E << false << 129 << hex("000b") << 3;
    QTest::newRow("unknown byte slot") << E << false << 129 << hex("0901") << 2;
    QTest::newRow("read of an unknown byte slot") << E << false << 128 << hex("09") << 2;
    QTest::newRow("byte slot write without value") << E << false << 129 << hex("04") << 5;
    QTest::newRow("cut-off of 11 %") << E << false << 133 << hex("023941300000") << 3;
    QTest::newRow("cut-off in m3/h") << E << false << 133 << hex("02133f000000") << 2;
    QTest::newRow("negative sensor coefficient") << E << false << 133 << hex("0100bf800000") << 4;
    QTest::newRow("unknown float slot") << E << false << 133 << hex("05003f800000") << 2;
    QTest::newRow("range above the sensor limit")
        << E << false << 35 << hex("13" "43c80000" "00000000") << 11;
    QTest::newRow("upper range 0") << E << false << 35 << hex("13" "00000000" "00000000") << 12;
    QTest::newRow("lower range below 0") << E << false << 35 << hex("13" "42c80000" "bf800000")
                                         << 10;
    QTest::newRow("range in an unknown unit") << E << false << 35 << hex("38" "42c80000" "00000000")
                                              << 2;
    QTest::newRow("mass unit on the electromagnetic meter") << E << false << 44 << hex("4b") << 2;
    QTest::newRow("damping of 61 s") << E << false << 34 << hex("42740000") << 3;
    QTest::newRow("date with day 0")
        << E << false << 18 << tag_date.left(18) + hex("00027c") << 9;
    QTest::newRow("message one byte short") << E << false << 17 << QByteArray(23, '\0') << 5;
    QTest::newRow("tag write, write-protected") << E << true << 18 << tag_date << 7;
    QTest::newRow("vortex command on the electromagnetic meter")
        << E << false << 144 << hex("00") << 64;
    QTest::newRow("command 201 on the electromagnetic meter")
        << E << false << 201 << zero_padded(hex("a55a01"), 19) << 64;
    QTest::newRow("unknown command") << E << false << 38 << QByteArray() << 64;
    QTest::newRow("byte slot write on the vortex meter") << V << false << 129 << hex("0205") << 64;
    QTest::newRow("vortex byte slot other than DN") << V << false << 128 << hex("04") << 2;
    QTest::newRow("149 with a wrong key")
        << V << false << 149 << zero_padded(hex("a55b0603"), 20) << 16;
    QTest::newRow("149 unknown sub-code")
        << V << false << 149 << zero_padded(hex("a55a0703"), 20) << 2;
    QTest::newRow("149 density in another unit")
        << V << false << 149 << zero_padded(hex("a55a08" "3f800000" "5a"), 20) << 2;
    QTest::newRow("149 mode 8") << V << false << 149 << zero_padded(hex("a55a0608"), 20) << 3;
    QTest::newRow("149 sub-code without its fields") << V << false << 149 << hex("a55a0c") << 5;
    QTest::newRow("149 write-protected")
        << V << true << 149 << zero_padded(hex("a55a0603"), 20) << 7;
    QTest::newRow("144 selector 2") << V << false << 144 << hex("02") << 2;
    QTest::newRow("201 with a wrong key") << V << false << 201 << zero_padded(hex("5aa501"), 19)
                                          << 16;
    QTest::newRow("165 display three 3") << V << false << 165 << hex("0300") << 3;
    QTest::newRow("202 without its marker byte") << V << false << 202 << QByteArray() << 5;
    QTest::newRow("unknown command on the vortex meter") << V << false << 133
                                                         << hex("01003f800000") << 64;
}

void TestSimulator::refused_write_changes_nothing()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, write_protect);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(int, code);

    Instrument instrument(kind);
    instrument.state().write_protect = write_protect;
    const QByteArray before = readable_state(instrument);
    const Reply reply = parse_long_reply(instrument.handle(long_request(kind, command, data)), command);
    QCOMPARE(int(reply.code), code);
    QCOMPARE(reply.data.toHex(' '), QByteArray());
    QCOMPARE(readable_state(instrument).toHex(' '), before.toHex(' '));
}

void TestSimulator::faults_shape_the_reply_data()
{
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<ExpectedReply>("expected");

    // Every row sends command 13 to the electromagnetic meter; `plain` is its
    // reply without faults.
    const QByteArray garbage = QByteArray::fromHex("00ff13");
    const int first_data_byte = 15;

    QTest::newRow("silent") << FaultSetup([](sim::Faults &f) { f.silent = true; })
                            << ExpectedReply([](const QByteArray &) { return QByteArray(); });
    QTest::newRow("silent on command 13")
        << FaultSetup([](sim::Faults &f) { f.silent_commands = {13}; })
        << ExpectedReply([](const QByteArray &) { return QByteArray(); });
    QTest::newRow("silent on another command")
        << FaultSetup([](sim::Faults &f) { f.silent_commands = {12}; })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    QTest::newRow("error response code")
        << FaultSetup([](sim::Faults &f) { f.response_code = {{13, 32}}; })
        << ExpectedReply([](const QByteArray &) {
               return long_reply(electromag_address, 13, 32, {});
           });
    QTest::newRow("communication error")
        << FaultSetup([](sim::Faults &f) { f.response_code = {{13, 0x88}}; })
        << ExpectedReply([](const QByteArray &) {
               return long_reply(electromag_address, 13, 0x88, {});
           });
    QTest::newRow("busy")
        << FaultSetup([](sim::Faults &f) { f.busy = {{13, 1}}; })
        << ExpectedReply([](const QByteArray &) {
               return long_reply(electromag_address, 13, 32, {});
           });
    QTest::newRow("busy on another command")
        << FaultSetup([](sim::Faults &f) { f.busy = {{12, 3}}; })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    QTest::newRow("communication error once, C0")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {13}; })
        << ExpectedReply([](const QByteArray &) {
               return long_reply(electromag_address, 13, 0xC0, {});
           });
    QTest::newRow("communication error on another command")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {12}; })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    QTest::newRow("busy, truncated by 2")
        << FaultSetup([](sim::Faults &f) {
               f.busy = {{13, 1}};
               f.truncate = {{13, 2}};
           })
        << ExpectedReply([](const QByteArray &) {
               return long_reply(electromag_address, 13, 32, {}).chopped(2);
           });
    QTest::newRow("noise with probability 0")
        << FaultSetup([](sim::Faults &f) {
               f.noise.set_probability(0);
               f.noise.seed(5);
           })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    QTest::newRow("eight preambles")
        << FaultSetup([](sim::Faults &f) { f.preambles = 8; })
        << ExpectedReply([](const QByteArray &plain) { return QByteArray(3, char(0xFF)) + plain; });
    QTest::newRow("no preambles")
        << FaultSetup([](sim::Faults &f) { f.preambles = 0; })
        << ExpectedReply([](const QByteArray &plain) { return plain.mid(5); });
    QTest::newRow("garbage before")
        << FaultSetup([garbage](sim::Faults &f) { f.garbage_before = garbage; })
        << ExpectedReply([garbage](const QByteArray &plain) { return garbage + plain; });
    QTest::newRow("garbage after")
        << FaultSetup([garbage](sim::Faults &f) { f.garbage_after = garbage; })
        << ExpectedReply([garbage](const QByteArray &plain) { return plain + garbage; });
    QTest::newRow("truncated by 4")
        << FaultSetup([](sim::Faults &f) { f.truncate = {{13, 4}}; })
        << ExpectedReply([](const QByteArray &plain) { return plain.chopped(4); });
    QTest::newRow("truncated by more than its length")
        << FaultSetup([](sim::Faults &f) { f.truncate = {{13, 500}}; })
        << ExpectedReply([](const QByteArray &) { return QByteArray(); });
    QTest::newRow("another command truncated")
        << FaultSetup([](sim::Faults &f) { f.truncate = {{12, 4}}; })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    QTest::newRow("corrupted data byte")
        << FaultSetup([](sim::Faults &f) { f.corrupt = {13}; })
        << ExpectedReply([first_data_byte](QByteArray plain) {
               plain[first_data_byte] = char(~quint8(plain[first_data_byte]));
               return plain;
           });
    QTest::newRow("bad checksum")
        << FaultSetup([](sim::Faults &f) { f.bad_checksum = {13}; })
        << ExpectedReply([](QByteArray plain) {
               plain[plain.size() - 1] = char(~quint8(plain.back()));
               return plain;
           });
    QTest::newRow("second frame")
        << FaultSetup([](sim::Faults &f) { f.second_frame = true; })
        << ExpectedReply([](const QByteArray &plain) {
               return plain
                   + long_reply(electromag_address, 0, 0,
                                QByteArray::fromHex("fec1a40505010c100001e240"));
           });
}

void TestSimulator::faults_shape_the_reply()
{
    QFETCH(FaultSetup, setup);
    QFETCH(ExpectedReply, expected);

    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    const QByteArray plain = Instrument(DeviceKind::Electromag).handle(request);
    QCOMPARE(parse_long_reply(plain, 13).data.size(), 21);

    Instrument instrument(DeviceKind::Electromag);
    setup(instrument.faults());
    QCOMPARE(instrument.handle(request).toHex(' '), expected(plain).toHex(' '));
}

void TestSimulator::forced_response_code_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("applied");

    QTest::newRow("warning 8") << 8 << true;
    QTest::newRow("warning 14") << 14 << true;
    QTest::newRow("error 7") << 7 << false;
    QTest::newRow("busy 32") << 32 << false;
}

void TestSimulator::forced_response_code()
{
    QFETCH(int, code);
    QFETCH(bool, applied);

    Instrument instrument(DeviceKind::Electromag);
    instrument.faults().response_code = {{129, quint8(code)}};
    const Reply written =
        parse_long_reply(instrument.handle(long_request(DeviceKind::Electromag, 129,
                                                        QByteArray::fromHex("0407"))),
                         129);
    QCOMPARE(int(written.code), code);
    QCOMPARE(written.data.toHex(), applied ? QByteArray("0407") : QByteArray());
    const Reply read = parse_long_reply(
        instrument.handle(long_request(DeviceKind::Electromag, 128, QByteArray::fromHex("04"))), 128);
    QCOMPARE(read.data.toHex(), applied ? QByteArray("0407") : QByteArray("0405"));
}

// A busy answer and a communication error stand in for the command while the
// fault holds them: each request uses one up, per command, and then the
// command is answered as without the fault.
void TestSimulator::counted_faults_run_out_data()
{
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<QList<int>>("commands");   // reads sent in this order
    QTest::addColumn<QList<int>>("codes");      // the first status byte of each reply, -1: the plain reply

    QTest::newRow("busy once")
        << FaultSetup([](sim::Faults &f) { f.busy = {{13, 1}}; }) << QList<int>{13, 13, 13}
        << QList<int>{32, -1, -1};
    QTest::newRow("busy three times")
        << FaultSetup([](sim::Faults &f) { f.busy = {{13, 3}}; }) << QList<int>{13, 13, 13, 13, 13}
        << QList<int>{32, 32, 32, -1, -1};
    QTest::newRow("busy counted per command")
        << FaultSetup([](sim::Faults &f) { f.busy = {{13, 2}, {12, 1}}; })
        << QList<int>{13, 12, 13, 12, 13, 15} << QList<int>{32, 32, 32, -1, -1, -1};
    QTest::newRow("communication error once")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {13}; }) << QList<int>{13, 13, 13}
        << QList<int>{0xC0, -1, -1};
    QTest::newRow("communication error waits for its command")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {12}; }) << QList<int>{13, 15, 12, 12}
        << QList<int>{-1, -1, 0xC0, -1};
    QTest::newRow("communication error, then busy, on one command")
        << FaultSetup([](sim::Faults &f) {
               f.comm_error = {13};
               f.busy = {{13, 1}};
           })
        << QList<int>{13, 13, 13} << QList<int>{0xC0, 32, -1};
}

void TestSimulator::counted_faults_run_out()
{
    QFETCH(FaultSetup, setup);
    QFETCH(QList<int>, commands);
    QFETCH(QList<int>, codes);

    Instrument instrument(DeviceKind::Electromag);
    setup(instrument.faults());
    for (int k = 0; k < commands.size(); ++k) {
        const QByteArray request = long_request(DeviceKind::Electromag, commands[k]);
        const QByteArray expected = codes[k] < 0
            ? Instrument(DeviceKind::Electromag).handle(request)
            : long_reply(electromag_address, commands[k], codes[k], {});
        QVERIFY2(instrument.handle(request) == expected, qPrintable(QString("reply %1").arg(k)));
    }
}

// A write answered busy or with a communication error is not carried out:
// the tag stays as it was until a later write is answered normally.
void TestSimulator::write_answered_busy_or_in_error_changes_nothing_data()
{
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<int>("code");

    QTest::newRow("busy twice") << FaultSetup([](sim::Faults &f) { f.busy = {{18, 2}}; }) << 2 << 32;
    QTest::newRow("communication error")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {18}; }) << 1 << 0xC0;
}

void TestSimulator::write_answered_busy_or_in_error_changes_nothing()
{
    QFETCH(FaultSetup, setup);
    QFETCH(int, refusals);
    QFETCH(int, code);

    const QByteArray tag_date = QByteArray::fromHex("0420e0820820" "820820820820820820820820" "01027c");
    const QByteArray write = long_request(DeviceKind::Electromag, 18, tag_date);
    Instrument instrument(DeviceKind::Electromag);
    setup(instrument.faults());
    const QByteArray before = readable_state(instrument);
    for (int k = 0; k < refusals; ++k) {
        QCOMPARE(instrument.handle(write).toHex(' '), long_reply(electromag_address, 18, code, {}).toHex(' '));
        QCOMPARE(readable_state(instrument).toHex(' '), before.toHex(' '));
    }
    const Reply written = parse_long_reply(instrument.handle(write), 18);
    QCOMPARE(int(written.code), 0);
    QCOMPARE(written.data.toHex(' '), tag_date.toHex(' '));
    const Reply read = parse_long_reply(instrument.handle(long_request(DeviceKind::Electromag, 13)), 13);
    QCOMPARE(read.data.toHex(' '), tag_date.toHex(' '));
}

// The noise is the same for the same seed, another for another seed.
void TestSimulator::noise_repeats_with_its_seed()
{
    const QByteArray plain = noisy_replies(0, 7, 20);
    const QByteArray noisy = noisy_replies(0.3, 7, 20);
    QCOMPARE(noisy.size(), plain.size());
    QVERIFY(noisy != plain);
    QCOMPARE(noisy_replies(0.3, 7, 20).toHex(' '), noisy.toHex(' '));
    QVERIFY(noisy_replies(0.3, 8, 20) != noisy);
}

// At probability 1 every byte the instrument puts on the line arrives with
// exactly one bit flipped: preambles, garbage, both frames and the late copy.
void TestSimulator::noise_flips_one_bit_in_every_byte_sent()
{
    const auto with_faults = [](Instrument &instrument) {
        sim::Faults &f = instrument.faults();
        f.garbage_before = QByteArray::fromHex("00ff13");
        f.garbage_after = QByteArray::fromHex("8655");
        f.second_frame = true;
        f.duplicate_after_ms = {{13, 50}};
    };
    Instrument plain(DeviceKind::Electromag);
    with_faults(plain);
    Instrument noisy(DeviceKind::Electromag);
    with_faults(noisy);
    noisy.faults().noise.set_probability(1);

    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    const QList<sim::Transmission> sent = noisy.respond(request);
    const QList<sim::Transmission> clean = plain.respond(request);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.size(), clean.size());
    for (int t = 0; t < sent.size(); ++t) {
        QCOMPARE(sent[t].pause_ms, clean[t].pause_ms);
        QCOMPARE(sent[t].bytes.size(), clean[t].bytes.size());
        for (int k = 0; k < sent[t].bytes.size(); ++k)
            QVERIFY2(bits_apart(sent[t].bytes[k], clean[t].bytes[k]) == 1,
                     qPrintable(QString("transmission %1, byte %2").arg(t).arg(k)));
    }
}

// Over many replies the share of corrupted bytes is near the probability, each
// with one bit flipped, and every bit position gets its turn.
void TestSimulator::noise_share_follows_its_probability()
{
    const int replies = 500;
    const QByteArray plain = noisy_replies(0, 1, replies);
    const QByteArray noisy = noisy_replies(0.01, 1, replies);
    QCOMPARE(noisy.size(), plain.size());
    int corrupted = 0;
    std::set<int> bits;
    for (int k = 0; k < plain.size(); ++k) {
        const int apart = bits_apart(noisy[k], plain[k]);
        QVERIFY2(apart <= 1, qPrintable(QString("byte %1").arg(k)));
        if (apart == 1) {
            ++corrupted;
            bits.insert(int(std::bitset<8>(quint8(noisy[k]) ^ quint8(plain[k])).to_ulong()));
        }
    }
    const double share = double(corrupted) / plain.size();
    QVERIFY2(share > 0.007 && share < 0.013, qPrintable(QString::number(share)));
    QCOMPARE(bits.size(), size_t(8));
}

void TestSimulator::display_mode_reply_follows_firmware_data()
{
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("current firmware") << true << QByteArray::fromHex("3102");
    QTest::newRow("older firmware") << false << QByteArray::fromHex("02");
}

void TestSimulator::display_mode_reply_follows_firmware()
{
    QFETCH(bool, prefix);
    QFETCH(QByteArray, expected);

    Instrument instrument(DeviceKind::Vortex);
    instrument.state().display_mode = 2;
    instrument.state().display_mode_reply_prefix = prefix;
    const Reply reply = parse_long_reply(
        instrument.handle(long_request(DeviceKind::Vortex, 202, QByteArray::fromHex("31"))), 202);
    QCOMPARE(reply.data.toHex(' '), expected.toHex(' '));
}

void TestSimulator::link_reads_like_a_port()
{
    auto instrument = std::make_shared<Instrument>(DeviceKind::Electromag);
    sim::SimLink link(instrument);
    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    const QByteArray reply = Instrument(DeviceKind::Electromag).handle(request);

    link.write_all(request);
    const QByteArray first = link.read_reply(10).bytes;
    QCOMPARE(first.size(), 10);
    QCOMPARE(first + link.read_reply(64).bytes, reply);
    QCOMPARE(link.read_reply(64).bytes, QByteArray());

    instrument->faults().silent = true;
    link.write_all(request);
    QCOMPARE(link.read_reply(64).bytes, QByteArray());
    QCOMPARE(instrument->requests(), (QList<QByteArray>{request, request}));

    link.close();
    try {
        link.write_all(request);
        QFAIL("a closed link accepted a write");
    } catch (const LinkError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("порт закрыт"));
    }
}

// tarvolen-sim answers on one line: a pseudo-terminal (--link) or a serial
// port (--serial), never both, never neither; a port that does not open is
// said with the system's reason.
void TestSimulator::where_to_answer_data()
{
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error_start");
    QTest::newRow("neither") << QStringList() << 2 << "tarvolen-sim: give either --link PATH or --serial NAME";
    QTest::newRow("both") << QStringList{"--link", "/tmp/unused-link", "--serial", "/dev/ttyS99"} << 2
                          << "tarvolen-sim: give either --link PATH or --serial NAME";
    QTest::newRow("serial port that does not open") << QStringList{"--serial", "/nonexistent-port"} << 1
                                                    << "tarvolen-sim: cannot open /nonexistent-port: ";
}

void TestSimulator::where_to_answer()
{
    QFETCH(QStringList, line);
    QFETCH(int, status);
    QFETCH(QString, error_start);
    QProcess simulator;
    simulator.start(QCoreApplication::applicationDirPath() + "/tarvolen-sim",
                    QStringList{"--device", "electromag"} + line);
    QVERIFY(simulator.waitForFinished(10000));
    QCOMPARE(simulator.exitCode(), status);
    const QString error = QString::fromUtf8(simulator.readAllStandardError());
    QVERIFY2(error.startsWith(error_start), qPrintable(error));
}

// A fault option with a value it cannot take stops tarvolen-sim before it
// serves anything, saying which option and what it takes.
void TestSimulator::bad_fault_values_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    const QString busy = "tarvolen-sim: --busy must be commands CMD or pairs CMD=N, N 1 to 1000";
    const QString comm_error = "tarvolen-sim: --comm-error must be command numbers 0 to 255 separated by commas";
    const QString noise = "tarvolen-sim: --noise must be a probability 0 to 1 written with a point, e.g. 0.002";
    const QString seed = "tarvolen-sim: --seed must be a whole number 0 to 4294967295";
    QTest::newRow("busy 0 times") << QStringList{"--busy", "3=0"} << busy;
    QTest::newRow("busy 1001 times") << QStringList{"--busy", "13=1001"} << busy;
    QTest::newRow("busy on command 256") << QStringList{"--busy", "256"} << busy;
    QTest::newRow("busy list with an empty item") << QStringList{"--busy", "3,"} << busy;
    QTest::newRow("busy count not a number") << QStringList{"--busy", "3=x"} << busy;
    QTest::newRow("communication error on a word") << QStringList{"--comm-error", "x"} << comm_error;
    QTest::newRow("communication error with a count") << QStringList{"--comm-error", "13=2"} << comm_error;
    QTest::newRow("noise above 1") << QStringList{"--noise", "1.5"} << noise;
    QTest::newRow("noise with a decimal comma") << QStringList{"--noise", "0,01"} << noise;
    QTest::newRow("noise negative") << QStringList{"--noise", "-0.1"} << noise;
    QTest::newRow("noise as a word") << QStringList{"--noise", "inf"} << noise;
    QTest::newRow("noise in exponent form") << QStringList{"--noise", "1e-3"} << noise;
    QTest::newRow("seed negative") << QStringList{"--noise", "0.1", "--seed", "-1"} << seed;
    QTest::newRow("seed beyond 32 bits") << QStringList{"--seed", "4294967296"} << seed;
    QTest::newRow("seed with a fraction") << QStringList{"--seed", "1.5"} << seed;
}

void TestSimulator::bad_fault_values()
{
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    QProcess simulator;
    simulator.start(QCoreApplication::applicationDirPath() + "/tarvolen-sim",
                    QStringList{"--device", "electromag", "--link", "/tmp/unused-link"} + options);
    QVERIFY(simulator.waitForFinished(10000));
    QCOMPARE(simulator.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(simulator.readAllStandardError()), error + " (see --help)\n");
}

// tarvolen-sim's busy, communication-error and noise options play on its line
// what the same faults play in process, and its record shows the replies as
// the noise left them.
void TestSimulator::fault_options_reach_the_line_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<QList<int>>("commands");

    QTest::newRow("busy twice, a communication error, noise 0.2 seeded 77")
        << QStringList{"--busy", "13=2", "--comm-error", "12", "--noise", "0.2", "--seed", "77"}
        << FaultSetup([](sim::Faults &f) {
               f.busy = {{13, 2}};
               f.comm_error = {12};
               f.noise.set_probability(0.2);
               f.noise.seed(77);
           })
        << QList<int>{13, 12, 13, 13, 12};
    QTest::newRow("busy once by default, noise 0.05 with the default seed")
        << QStringList{"--busy", "13,12=1", "--noise", "0.05"}
        << FaultSetup([](sim::Faults &f) {
               f.busy = {{13, 1}, {12, 1}};
               f.noise.set_probability(0.05);
           })
        << QList<int>{13, 13, 12, 12};
}

void TestSimulator::fault_options_reach_the_line()
{
    QFETCH(QStringList, options);
    QFETCH(FaultSetup, setup);
    QFETCH(QList<int>, commands);

    sim::SimulatorProcess simulator(QStringList{"--device", "electromag"} + options);
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    QSerialPort line(simulator.link_path());
    QVERIFY2(line.open(QIODevice::ReadWrite), qPrintable(line.errorString()));
    Instrument expected(DeviceKind::Electromag);
    setup(expected.faults());
    Instrument quiet(DeviceKind::Electromag);
    setup(quiet.faults());
    quiet.faults().noise.set_probability(0);

    QStringList noisy_lines;
    QStringList quiet_lines;
    for (int k = 0; k < commands.size(); ++k) {
        const QByteArray request = long_request(DeviceKind::Electromag, commands[k]);
        line.write(request);
        QVERIFY(line.waitForBytesWritten(1000));
        QTRY_COMPARE_WITH_TIMEOUT(recorded_replies(simulator).size(), k + 1, 10000);
        noisy_lines << "-> " + QString::fromLatin1(expected.handle(request).toHex(' '));
        quiet_lines << "-> " + QString::fromLatin1(quiet.handle(request).toHex(' '));
    }
    QCOMPARE(recorded_replies(simulator), noisy_lines);
    QVERIFY(noisy_lines != quiet_lines);
}

// tarvolen-sim's help is Russian: its headings and every option's description.
void TestSimulator::help_in_russian()
{
    QProcess simulator;
    simulator.start(QCoreApplication::applicationDirPath() + "/tarvolen-sim", QStringList{"--help"});
    QVERIFY(simulator.waitForFinished(10000));
    QCOMPARE(simulator.exitCode(), 0);
    const QString help = QString::fromUtf8(simulator.readAllStandardOutput());
    QVERIFY2(help.startsWith("Использование: tarvolen-sim [параметры]\n"), qPrintable(help));
    QVERIFY2(help.contains("\nПараметры:\n"), qPrintable(help));
    const QRegularExpression cyrillic("[А-Яа-яЁё]");
    const QStringList options = help.split('\n').filter(QRegularExpression("^  -"));
    QVERIFY2(!options.isEmpty(), qPrintable(help));
    for (const QString &line : options)
        QVERIFY2(line.contains(cyrillic), qPrintable(line));
    for (const QString &line : help.split('\n'))
        QVERIFY2(line.size() <= 79, qPrintable(line));
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"

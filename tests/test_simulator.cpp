// The simulated instruments, driven with hand-built request frames: addressing,
// what writes change, what the instruments refuse, the device status, the
// fixed current and its trim, and each fault.

#include "instrument.h"
#include "loop_member.h"
#include "null_modem_pair.h"
#include "request_record.h"
#include "sim_loop.h"
#include "sim_link.h"
#include "sim_process.h"

#include <QDataStream>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>
#include <bitset>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>

using sim::DeviceKind;
using sim::Instrument;

// QTest keeps table values as QVariants, so a type used as a column must be known to Qt's metatype
// system. These declarations cover the project's types and the standard optionals that the _data
// functions pass to addColumn and the tests take back with QFETCH. A new column type of this sort
// needs its own line here.
Q_DECLARE_METATYPE(sim::DeviceKind)
Q_DECLARE_METATYPE(std::optional<sim::DeviceKind>)
Q_DECLARE_METATYPE(sim::GenericIdentity)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(QList<sim::GenericIdentity>)

using FaultSetup = std::function<void(sim::Faults &)>;
using StateSetup = std::function<void(sim::State &)>;
using ExpectedReply = std::function<QByteArray(const QByteArray &)>;
// The three std::function aliases are declared as metatypes so that a table row can carry
// behaviour: how to prepare an instrument, or how to derive the expected reply. The type of each
// value in a row has to match its column exactly, which is why the rows wrap their lambdas in
// FaultSetup(...), StateSetup(...) or ExpectedReply(...). A bare lambda has a closure type of its
// own and would not match.
Q_DECLARE_METATYPE(FaultSetup)
Q_DECLARE_METATYPE(StateSetup)
Q_DECLARE_METATYPE(ExpectedReply)

namespace {

// Long addresses of the factory instruments, as a master sends them (bit 6 cleared).
const QByteArray electromag_address = QByteArray::fromHex("81a401e240");
// The identity reply of this meter names type C2 D9 and id 02 A3 5C. The first byte keeps its low
// six bits and gets bit 7 set for the primary master: C2 & 3F = 02, and 02 | 80 = 82.
const QByteArray vortex_address = QByteArray::fromHex("82d902a35c");
// The same rule as for the meters, applied to type 2603 and id 0A1B2C: 26 & 3F = 26, and 26 | 80 =
// A6. The second byte is the low byte of the type, 03. The address holds only as long as a test
// leaves the factory type and id alone.
const QByteArray generic_address = QByteArray::fromHex("a6030a1b2c");   // the transmitter as it comes, HART 7

// XOR over the bytes given, 0 for an empty array. It makes the checksum of a frame and also checks
// one, provided the range starts at the delimiter and leaves the preambles out. For the short
// command 0 request, 02 ^ 80 ^ 00 ^ 00 = 82, the last byte of the hand-written frame in the
// command 0 rows.
quint8 xor_of(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char b : bytes)
        sum ^= quint8(b);
    return sum;
}

// Takes its argument by value, so the byte is appended to a copy and the caller's array stays as
// it was. The argument must run from the delimiter to the last data byte; anything put in front of
// it would be counted into the checksum.
QByteArray with_checksum(QByteArray body)
{
    body.append(char(xor_of(body)));
    return body;
}

// Builds requests and replies alike, since both have the same layout and differ in the delimiter:
// 02 and 82 for short and long requests, 86 for long replies. The address goes in as given, one
// byte or five, and nothing checks that its length suits the delimiter. With the default five
// preambles, frame(0x02, 80, 0, {}) gives FF FF FF FF FF 02 80 00 00 82.
QByteArray frame(quint8 delimiter, const QByteArray &address, int command, const QByteArray &data,
                 int preambles = 5)
{
    QByteArray body;
    body.append(char(delimiter));
    body.append(address);
    body.append(char(command));
    // The count covers the data argument alone and has one byte to fit in, so data must stay
    // within 255 bytes. For a reply the two status bytes belong to the data and are counted too,
    // which is why long_reply joins them to its data before it calls frame.
    body.append(char(data.size()));
    body.append(data);
    // The preambles are put in front only after the checksum is made. They are there to wake the
    // receiver and are no part of the sum, so the number of preambles can vary, as the rows with
    // one or two of them do, without changing the last byte.
    return QByteArray(preambles, char(0xFF)) + with_checksum(body);
}

// Addresses the instrument by its factory address, chosen by kind alone. A test that changes the
// type or id of an instrument, or builds a transmitter with another identity, gets silence from
// this request and has to use long_address_of or ask instead.
QByteArray long_request(DeviceKind kind, int command, const QByteArray &data = {})
{
    const QByteArray address = kind == DeviceKind::Electromag ? electromag_address
                             : kind == DeviceKind::Vortex     ? vortex_address
                                                              : generic_address;
    return frame(0x82, address, command, data);
}

// The long address a master gives the instrument: its device type (under
// HART 5 the manufacturer's byte first) and id, as its command 0 names them.
QByteArray long_address_of(Instrument &instrument)
{
    // The instrument is asked as a master would ask it: a short command 0 at its current polling
    // address, with bit 7 set. The call therefore adds one request to the instrument's record. It
    // needs an instrument that answers command 0 with five preambles and no garbage in front,
    // because the next lines take bytes at fixed offsets.
    const QByteArray identity = instrument.handle(frame(0x02, QByteArray(1, char(0x80 | instrument.state().poll_address)), 0, {}));
    const QByteArray data = identity.mid(5 + 6);   // preambles, delimiter, address, command, count, status
    // For the electromagnetic meter the data is FE C1 A4 05 05 01 0C 10 00 01 E2 40. Byte 1 gives
    // C1 & 3F = 01, with bit 7 set 81; byte 2 gives A4; bytes 9 to 11 give 01 E2 40. Joined they
    // are 81 A4 01 E2 40, the constant used by long_request. HART 6 and 7 replies are longer but
    // keep these offsets.
    return QByteArray(1, char(0x80 | (quint8(data[1]) & 0x3F))) + data.mid(2, 1) + data.mid(9, 3);
}

// The expected reply for tests that compare whole frames. Its second status byte is fixed at 0, so
// it matches only an instrument that has no device status bit to report. The address must be the
// one of the request, because instruments echo it with the two top bits as the master sent them.
QByteArray long_reply(const QByteArray &address, int command, int code, const QByteArray &data)
{
    QByteArray status;
    status.append(char(code));
    status.append(char(0));
    return frame(0x86, address, command, status + data);
}

// The defaults matter: parse_long_reply returns a Reply in this state when a frame fails its
// checks, so a broken reply shows as code 0, status 0 and no data, next to a warning in the test
// log.
struct Reply {
    quint8 code = 0;
    quint8 status = 0;   // the field device status
    QByteArray data;
};

// Takes a standard reply apart (five preambles, long address) and checks its frame.
Reply parse_long_reply(const QByteArray &bytes, int command)
{
    Reply reply;
    // The shortest reply that can be taken apart has 16 bytes: 5 preambles, 1 delimiter, 5 address
    // bytes, 1 command, 1 count, 2 status bytes and 1 checksum. The check comes first because the
    // lines after it read at fixed offsets up to byte 14. An empty array, an instrument's silence,
    // ends here too.
    if (bytes.size() < 16) {
        qWarning("reply too short: %s", bytes.toHex(' ').constData());
        return reply;
    }
    // Byte 12 follows 5 preambles, the delimiter, 5 address bytes and the command. The frame is
    // then 13 bytes up to and including the count, the counted bytes, and the checksum. The
    // checksum covers 8 + count bytes from offset 5: delimiter, address, command and count make
    // the 8.
    const int count = quint8(bytes[12]);
    if (bytes.left(5) != QByteArray(5, char(0xFF)) || quint8(bytes[5]) != 0x86
        || quint8(bytes[11]) != command || bytes.size() != 13 + count + 1
        || xor_of(bytes.mid(5, 8 + count)) != quint8(bytes.back())) {
        qWarning("malformed reply: %s", bytes.toHex(' ').constData());
        return reply;
    }
    reply.code = quint8(bytes[13]);
    reply.status = quint8(bytes[14]);
    // The count includes the two status bytes, hence the minus 2; a tag reply with count 23 yields
    // 21 bytes. The difference cannot go negative: the frame has at least 16 bytes and exactly 14
    // + count, so count is at least 2 here.
    reply.data = bytes.mid(15, count - 2);
    return reply;
}

// Everything the instrument reports to its reads; equal before and after a
// refused write when nothing changed.
QByteArray readable_state(Instrument &instrument)
{
    // Joins whole reply frames, not only their data, so a difference in the device status byte
    // shows up as well as one in a value. The requests go to the factory address, so the
    // instrument must still have its own type and id. The reads are commands that the refused
    // writes under test do not use.
    const DeviceKind kind = instrument.kind();
    QByteArray all;
    for (const int command : {0, 3, 12, 13, 15, 20})
        all += instrument.handle(long_request(kind, command));
    // The electromagnetic meter is read at the byte slots 0 and 2 to 5, the other kinds at slot 2
    // alone. A read that the kind refuses does no harm: the refusal is the same frame before and
    // after, so it adds equal bytes to both sides of the comparison.
    const QList<int> byte_slots = kind == DeviceKind::Electromag ? QList<int>{0, 2, 3, 4, 5}
                                                                 : QList<int>{2};
    for (const int slot : byte_slots)
        all += instrument.handle(long_request(kind, 128, QByteArray(1, char(slot))));
    all += instrument.handle(long_request(kind, 132, QByteArray::fromHex("01")));
    if (kind == DeviceKind::Electromag) {
        all += instrument.handle(long_request(kind, 132, QByteArray::fromHex("02")));
    } else {
        // Command 144 takes a selector, 00 for the liquid and 01 for the gas settings, and both
        // are read because a write with 149 may touch either. Command 202 needs its marker byte
        // 31; without it the meter answers 5 and the display mode would go unread.
        all += instrument.handle(long_request(kind, 144, QByteArray::fromHex("00")));
        all += instrument.handle(long_request(kind, 144, QByteArray::fromHex("01")));
        all += instrument.handle(long_request(kind, 164));
        all += instrument.handle(long_request(kind, 202, QByteArray::fromHex("31")));
    }
    return all;
}

// The request for `command` to the instrument, taken apart.
Reply exchange(Instrument &instrument, int command, const QByteArray &data = {})
{
    // Shorthand for an instrument with its factory address. The command is used twice, to send and
    // to check, so a reply that carries another command number counts as malformed and comes back
    // as an empty Reply. For instruments with an identity of their own use ask.
    return parse_long_reply(instrument.handle(long_request(instrument.kind(), command, data)), command);
}

// A float as HART sends it: IEEE 754 single precision, big-endian.
QByteArray float_bytes(float value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // QDataStream writes a float as an eight-byte double unless told otherwise, so without this
    // line each value would take twice the room and the instrument would see data of the wrong
    // length. The byte order needs no setting, as big-endian is the stream's default. 12.0f comes
    // out as 41 40 00 00.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << value;
    return bytes;
}

// The reverse of float_bytes, with the same precision setting for the same reason. Offsets follow
// the reply layouts: in command 3 the current is at 0 and the first variable at 5, after its unit
// byte at 4; in command 2 the percentage is at 4. If fewer than four bytes are left at the offset
// the result is 0.
float float_in(const QByteArray &bytes, int offset)
{
    QDataStream stream(bytes.mid(offset, 4));
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    float value = 0;
    stream >> value;
    return value;
}

// What the current output reports and drives.
struct Output {
    // Empty when the output follows the flow. The optional keeps "not fixed" apart from any fixed
    // value, so comparing two snapshots also notices an instrument that entered or left fixed
    // mode.
    std::optional<float> fixed_current;
    float trim_zero;
    float trim_gain;
    float actual;
    bool configuration_changed;

    // Takes copies, including the result of actual_output() at this moment, so the snapshot does
    // not follow later changes of the state. It has to be made after the row's setup and before
    // the command under test, otherwise the setup itself would count as a change.
    explicit Output(const sim::State &s)
        : fixed_current(s.fixed_current), trim_zero(s.trim_zero), trim_gain(s.trim_gain),
          actual(s.actual_output()), configuration_changed(s.configuration_changed)
    {
    }
    // Compares the floats exactly, without a tolerance. That is right for its use: a refused
    // command must leave the stored values untouched, and an untouched float is equal to the bit.
    // Results of a trim, which are computed, are compared within 1e-4 elsewhere.
    bool operator==(const Output &o) const
    {
        return fixed_current == o.fixed_current && trim_zero == o.trim_zero && trim_gain == o.trim_gain
            && actual == o.actual && configuration_changed == o.configuration_changed;
    }
};

// Commands 149 and 201 are sent here with a fixed length, 20 and 19 bytes, whatever the sub-code
// needs. A body of A5 5A 06 03 padded to 20 gets sixteen zero bytes. A body that is already longer
// than the size comes back as it is.
QByteArray zero_padded(const QByteArray &body, int size)
{
    return body + QByteArray(size - body.size(), '\0');
}

// The electromagnetic meter's replies to `count` reads of command 13, with
// line noise of this probability and seed.
QByteArray noisy_replies(double probability, quint32 seed, int count)
{
    // Each call starts with a new instrument and seeds its noise anew, so two calls with the same
    // arguments go through the same sequence. Noise changes bits and neither adds nor drops bytes,
    // so the result has one length for any probability and can be compared byte by byte with the
    // run at probability 0.
    Instrument instrument(DeviceKind::Electromag);
    instrument.faults().noise.set_probability(probability);
    instrument.faults().noise.seed(seed);
    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    QByteArray all;
    for (int k = 0; k < count; ++k)
        all += instrument.handle(request);
    return all;
}

// XOR leaves a 1 where the two bytes differ, and the bitset counts them: 0 for equal bytes, 1 for
// FF against FE. The noise tests use it to tell a single flipped bit from a byte that was
// replaced.
int bits_apart(char a, char b)
{
    return int(std::bitset<8>(quint8(a) ^ quint8(b)).count());
}

// The replies tarvolen-sim has recorded so far, as its "-> " lines.
QStringList recorded_replies(const sim::SimulatorProcess &simulator)
{
    // A request that nobody answers is recorded as "-> (no answer)", which this filter also keeps.
    // There is thus one line per request, answered or not, and the tests can wait for the number
    // of lines to know that a request has been dealt with.
    return simulator.record().filter(QRegularExpression("^-> "));
}

// Sends the request for each command in turn to tarvolen-sim, started as the
// electromagnetic meter with `options`, and compares the replies its record
// shows with `expected`.
void expect_on_line(const QStringList &options, const QList<int> &commands, const QStringList &expected)
{
    // The QTest checks in this helper return from the helper only, which is why it returns void
    // and why its callers call it as their last step: after a failure here they would otherwise
    // run on. The process is a local object, so it lives for one table row and starts with its
    // fault counters full.
    sim::SimulatorProcess simulator(QStringList{"--device", "electromag"} + options);
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    QSerialPort line(simulator.link_path());
    QVERIFY2(line.open(QIODevice::ReadWrite), qPrintable(line.errorString()));
    for (int k = 0; k < commands.size(); ++k) {
        line.write(long_request(DeviceKind::Electromag, commands[k]));
        QVERIFY(line.waitForBytesWritten(1000));
        // Waits for the record of this reply before the next request is written. Two requests sent
        // back to back could run together on the line, and the order matters because counted
        // faults and the noise sequence move on with each request. The ten seconds are a limit for
        // a slow machine; the loop goes on as soon as the line is there.
        QTRY_COMPARE_WITH_TIMEOUT(recorded_replies(simulator).size(), k + 1, 10000);
    }
    QCOMPARE(recorded_replies(simulator), expected);
}

// tarvolen-sim started with `arguments` stops at once with status 2 and says
// `error` and where to look.
void expect_usage_error(const QStringList &arguments, const QString &error)
{
    QProcess simulator;
    // The program is looked up next to the test binary, so the build has to put both into the same
    // directory. If it cannot be started, waitForFinished returns false and the next check fails.
    simulator.start(QCoreApplication::applicationDirPath() + "/tarvolen-sim", arguments);
    QVERIFY(simulator.waitForFinished(10000));
    QCOMPARE(simulator.exitCode(), 2);
    // Compares the whole of the error output, so an additional warning or a second message would
    // fail the test as well. The callers pass the message without its ending, which is the same
    // for the usage errors and is added here.
    QCOMPARE(QString::fromUtf8(simulator.readAllStandardError()), error + " (see --help)\n");
}

// The record's lines for the instrument's replies to the same requests.
QStringList reply_lines(Instrument &instrument, const QList<int> &commands)
{
    // Produces lines in the format of the simulator's record, "-> " and hex bytes separated by
    // spaces, so that both can be compared as lists. Handling the requests uses up counted faults
    // and advances the noise, so an instrument passed here has to be fresh and cannot be used for
    // a second list.
    QStringList lines;
    for (const int command : commands)
        lines << "-> "
                     + QString::fromLatin1(instrument.handle(long_request(instrument.kind(), command)).toHex(' '));
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot named like another with _data
// appended fills the table for that other one, which then runs once per row. The pairs of names
// must therefore match. The class has no data members: the tests build their own instruments and
// processes, so they can run alone and in any order.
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
    void status_and_current_replies_data();
    void status_and_current_replies();
    void fixed_current_is_what_reads_report();
    void trim_makes_the_ammeter_read_the_fixed_current_data();
    void trim_makes_the_ammeter_read_the_fixed_current();
    void zero_trim_moves_the_output_by_the_reading_error_data();
    void zero_trim_moves_the_output_by_the_reading_error();
    void configuration_changed_by_writes_data();
    void configuration_changed_by_writes();
    void command38_clears_cold_start_and_configuration_changed_data();
    void command38_clears_cold_start_and_configuration_changed();
    void more_status_stays_while_its_bytes_do();
    void link_reads_like_a_port();
    void loop_answers_from_the_addressed_instrument_data();
    void loop_answers_from_the_addressed_instrument();
    void loop_and_gateway_usage_errors_data();
    void loop_and_gateway_usage_errors();
    void where_to_answer_data();
    void where_to_answer();
    void bad_fault_values_data();
    void bad_fault_values();
    void fault_options_reach_the_line_data();
    void fault_options_reach_the_line();
    void status_options_reach_the_line_data();
    void status_options_reach_the_line();
    void help_in_russian();
    void reply_shapes_data();
    void reply_shapes();
    void generic_refuses_every_device_specific_command_data();
    void generic_refuses_every_device_specific_command();
    void search_by_tag_data();
    void search_by_tag();
    void polling_address_write_data();
    void polling_address_write();
    void configuration_counter_data();
    void configuration_counter();
    void loop_record_shows_what_reached_each_instrument();
    void generic_member_on_a_line_data();
    void generic_member_on_a_line();
    void generic_usage_errors_data();
    void generic_usage_errors();
};

void TestSimulator::command0_answers_its_address_only_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<int>("poll_address");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray none;
    // In the reply, 06 is the delimiter for a short reply and 80 the address as it was sent. The
    // count 0E is 14: two status bytes and twelve bytes of identity. The expected frames are
    // written out in hex rather than built by frame(), so these rows also hold the helper to its
    // word.
    QTest::newRow("electromag at 0, short frame to 0")
        << DeviceKind::Electromag << 0 << QByteArray::fromHex("ffffffffff0280000082")
        << QByteArray::fromHex("ffffffffff0680000e0000fec1a40505010c100001e240ad");
    // A request address of 03 is polling address 3 with bit 7 clear. The instrument has to ignore
    // that bit when it compares addresses, yet return it as it came, so the reply also carries 03
    // and not 83.
    QTest::newRow("vortex at 3, secondary master: address echoed without bit 7")
        << DeviceKind::Vortex << 3 << frame(0x02, QByteArray::fromHex("03"), 0, {})
        << QByteArray::fromHex("ffffffffff0603000e0000fec2d905050107100002a35c05");
    // The long form returns the same twelve identity bytes behind the five address bytes of the
    // request. Only the delimiter, the address and with them the checksum differ from the first
    // row.
    QTest::newRow("electromag at 0, long frame")
        << DeviceKind::Electromag << 0 << frame(0x82, electromag_address, 0, {})
        << QByteArray::fromHex("ffffffffff8681a401e240000e0000fec1a40505010c100001e2402b");
    // An empty expected reply means silence. A frame for another address is not refused with an
    // error code, since on a shared line that answer would collide with the one of the instrument
    // really meant.
    QTest::newRow("instrument at 3, polled at 0")
        << DeviceKind::Electromag << 3 << QByteArray::fromHex("ffffffffff0280000082") << none;
    QTest::newRow("instrument at 0, polled at 15")
        << DeviceKind::Vortex << 0 << frame(0x02, QByteArray::fromHex("8f"), 0, {}) << none;
    // 90 is 80 with address 16. An instrument that looked only at the low four bits would take 16
    // for 0 and answer; this row makes sure the comparison uses the wider address.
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
    // Both sides are turned into hex first, here and in many other tests, so that a failure prints
    // readable bytes instead of binary data. An expected silence is an empty string on both sides.
    QCOMPARE(instrument.handle(request).toHex(' '), expected.toHex(' '));
    // The instrument records a request whether it answers or not. The rows that expect silence
    // thus show that the frame did arrive and was ignored, and was not lost on its way.
    QCOMPARE(instrument.requests(), QList<QByteArray>{request});
}

void TestSimulator::long_address_filter_data()
{
    QTest::addColumn<QByteArray>("type_and_id");   // empty: the factory's C1 A4 01 E2 40
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answered");

    // An empty value tells the test to leave the type and id of the instrument alone. It is a
    // marker and is never written to the state.
    const QByteArray factory;
    const QByteArray c1b7 = QByteArray::fromHex("c1b7000001");
    // The first three rows send the same address with 81, C1 and 01 as its first byte. The two top
    // bits carry the burst and the master flag and do not take part in the comparison; the low six
    // bits, 01 in the three cases, do.
    QTest::newRow("own address, burst bit cleared")
        << factory << frame(0x82, electromag_address, 13, {}) << true;
    QTest::newRow("own address, burst bit set")
        << factory << frame(0x82, QByteArray::fromHex("c1a401e240"), 13, {}) << true;
    QTest::newRow("own address, master bit clear")
        << factory << frame(0x82, QByteArray::fromHex("01a401e240"), 13, {}) << true;
    // Two preambles are the fewest that are accepted: this row is answered and the one with a
    // single preamble further down is not. The garbage row that follows shows that the frame is
    // found behind bytes that belong to nothing.
    QTest::newRow("two preambles") << factory << frame(0x82, electromag_address, 13, {}, 2) << true;
    QTest::newRow("garbage before the frame")
        << factory << QByteArray::fromHex("00137f") + frame(0x82, electromag_address, 13, {}) << true;
    // The foreign addresses differ from the instrument's own in one place at a time, here the last
    // byte of the id, in the next row the second byte of the type. An instrument that skipped
    // either part in its comparison would answer one of them.
    QTest::newRow("foreign device ID")
        << factory << frame(0x82, QByteArray::fromHex("81a401e241"), 13, {}) << false;
    QTest::newRow("foreign device type")
        << factory << frame(0x82, QByteArray::fromHex("81b701e240"), 13, {}) << false;
    QTest::newRow("address of the other meter")
        << factory << frame(0x82, vortex_address, 13, {}) << false;
    QTest::newRow("all-zero address") << factory << frame(0x82, QByteArray(5, '\0'), 13, {}) << false;
    // The last byte is taken off and replaced by 00. The right checksum is 82 ^ 81 ^ A4 ^ 01 ^ E2
    // ^ 40 ^ 0D ^ 00 = 09, so the replacement is wrong for certain. A frame with a bad checksum
    // gets no answer, not even an error.
    QTest::newRow("wrong checksum")
        << factory << frame(0x82, electromag_address, 13, {}).chopped(1) + QByteArray::fromHex("00")
        << false;
    QTest::newRow("short frame, command 13")
        << factory << frame(0x02, QByteArray::fromHex("80"), 13, {}) << false;
    QTest::newRow("one preamble") << factory << frame(0x82, electromag_address, 13, {}, 1) << false;
    QTest::newRow("frame cut before its checksum")
        << factory << frame(0x82, electromag_address, 13, {}).chopped(1) << false;
    // With type C1B7 and id 000001 set, the factory address must stop working and 81 B7 00 00 01
    // must start to. The two rows show that the address is worked out from the current state and
    // not fixed when the instrument is made.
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
    // The five bytes split into two of type and three of id. The fields are set directly in the
    // state, before the first request, as the instrument's address follows from them.
    if (!type_and_id.isEmpty()) {
        instrument.state().device_type = type_and_id.left(2);
        instrument.state().device_id = type_and_id.mid(2);
    }
    const QByteArray reply = instrument.handle(request);
    QCOMPARE(!reply.isEmpty(), answered);
    if (answered) {
        // The delimiter is searched for because the rows have different numbers of preambles or
        // garbage before it; the address is the five bytes after it. In the reply the address sits
        // at offset 6, after five preambles and the delimiter. Comparing the two shows that the
        // burst and master bits come back as they were sent.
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

    // 21 bytes: 6 for the tag, 12 for the descriptor, 3 for the date. Text is packed with six bits
    // to a character, so 04 20 E0 splits into 1, 2, 3 and 32, that is A, B, C and a space. A blank
    // descriptor is the pattern 82 08 20 repeated. The date is day 1, month 2 and 7C = 124 years
    // after 1900, 2024.
    const QByteArray tag_date = hex("0420e0820820" "820820820820820820820820" "01027c");
    QTest::newRow("18 then 13: tag ABC, blank descriptor, 01.02.2024")
        << E << 18 << tag_date << 0 << tag_date << 13 << QByteArray() << tag_date;
    const QByteArray message = hex("41535083780f2e0820820820820820820820820820820820");
    QTest::newRow("17 then 12") << V << 17 << message << 0 << message << 12 << QByteArray()
                                << message;
    // The long tag is sent as plain characters, one byte each, padded with spaces to its 32 bytes.
    // Packed text has no lower case, so the mixed case of this one shows that it is stored without
    // passing through the packing.
    const QByteArray long_tag = QByteArray("Line 7 pump").leftJustified(32, ' ');
    QTest::newRow("22 then 20, case kept") << E << 22 << long_tag << 0 << long_tag << 20
                                           << QByteArray() << long_tag;
    QTest::newRow("129 then 128: pulse weight 7")
        << E << 129 << hex("0407") << 0 << hex("0407") << 128 << hex("04") << hex("0407");
    // The damping can be set in two ways, as a code in byte slot 0 or in seconds with command 34,
    // and both must show the same value. Code 0A appears in command 15 as 42 70 00 00, which is 60
    // s.
    QTest::newRow("129 damping code 10 then 15: damping 60 s")
        << E << 129 << hex("000a") << 0 << hex("000a") << 15 << QByteArray()
        << hex("000013" "42c80000" "00000000" "42700000" "00c1");
    QTest::newRow("133 then 132: cut-off 0.5 %")
        << E << 133 << hex("02393f000000") << 0 << hex("02393f000000") << 132 << hex("02")
        << hex("02393f000000");
    // The electromagnetic meter knows only certain damping values. 12 s (41 40 00 00) is rounded
    // to 10 s, and the reply carries the value in force, 41 20 00 00, with code 8. Code 8 is a
    // warning, so the write counts as carried out, and slot 0 then reads code 06.
    QTest::newRow("34 of 12 s set to nearest 10 s, slot 0 follows")
        << E << 34 << hex("41400000") << 8 << hex("41200000") << 128 << hex("00") << hex("0006");
    // Changing the unit must keep the range physically the same. The factory range of 100 m3/h is
    // 100000 litres in 60 minutes, 1666.67 l/min, which is 44 D0 55 55. The damping after it, 3 s,
    // is not touched.
    QTest::newRow("44 to l/min converts the range")
        << E << 44 << hex("11") << 0 << hex("11") << 15 << QByteArray()
        << hex("000011" "44d05555" "00000000" "40400000" "00c1");
    // Command 35 sends the upper value before the lower one: 43 48 00 00 is 200, followed by 0.
    // Command 15 gives them back in the same order, after its first two bytes and the unit.
    const QByteArray range = hex("13" "43480000" "00000000");
    QTest::newRow("35 then 15: 0..200 m3/h")
        << E << 35 << range << 0 << range << 15 << QByteArray()
        << hex("000013" "43480000" "00000000" "40400000" "00c1");
    QTest::newRow("34 then 15 on the vortex meter")
        << V << 34 << hex("41200000") << 0 << hex("41200000") << 15 << QByteArray()
        << hex("000013" "42700000" "00000000" "41200000" "00c2");
    // The request is padded to 20 bytes, but the echo holds only what the sub-code uses: key A5
    // 5A, sub-code 08, the density and its unit. The expected echo is therefore not the padded
    // data. The read puts the medium and its mode in front of the density.
    QTest::newRow("149 liquid density then 144 liquid")
        << V << 149 << zero_padded(hex("a55a08" "3f7fbe77" "5b"), 20) << 0
        << hex("a55a08" "3f7fbe77" "5b") << 144 << hex("00") << hex("00" "00" "3f7fbe77" "5b");
    QTest::newRow("149 mode 3 then 144 gas")
        << V << 149 << zero_padded(hex("a55a0603"), 20) << 0 << hex("a55a0603") << 144 << hex("01")
        << hex("01" "03" "3f9a3d71" "5c" "42caa666" "0c" "41a00000" "20");
    // Only the pressure changes here. The mode stays 00 and the other values of the gas settings
    // are the same as in the row before, so the row also shows that one sub-code leaves its
    // neighbours alone.
    QTest::newRow("149 gas pressure then 144 gas")
        << V << 149 << zero_padded(hex("a55a0c" "42c80000" "0c"), 20) << 0
        << hex("a55a0c" "42c80000" "0c") << 144 << hex("01")
        << hex("01" "00" "3f9a3d71" "5c" "42c80000" "0c" "41a00000" "20");
    QTest::newRow("165 then 164") << V << 165 << hex("0203") << 0 << hex("0203") << 164
                                  << QByteArray() << hex("0203");
    QTest::newRow("201 then 202") << V << 201 << zero_padded(hex("a55a02"), 19) << 0
                                  << hex("a55a02") << 202 << hex("31") << hex("3102");
    const auto G = DeviceKind::Generic;
    QTest::newRow("19 then 16") << E << 19 << hex("123456") << 0 << hex("123456") << 16 << QByteArray()
                                << hex("123456");
    QTest::newRow("19 then 16 on the transmitter") << G << 19 << hex("abcdef") << 0 << hex("abcdef") << 16
                                                   << QByteArray() << hex("abcdef");
    // The transfer function is the second byte of command 15. The rest of the reply is the factory
    // setting, so the row also shows that command 47 does not touch unit, range or damping.
    QTest::newRow("47 then 15") << E << 47 << hex("01") << 0 << hex("01") << 15 << QByteArray()
                                << hex("000113" "42c80000" "00000000" "40400000" "00c1");
    QTest::newRow("47 then 15 on the transmitter")
        << G << 47 << hex("01") << 0 << hex("01") << 15 << QByteArray()
        << hex("00010c" "447a0000" "00000000" "3f000000" "002600");
    QTest::newRow("6 then 7") << G << 6 << hex("0000") << 0 << hex("0000") << 7 << QByteArray() << hex("0000");
    // The same rule for the transmitter: 1000 kPa (44 7A 00 00) become 10 bar (41 20 00 00). The
    // next row reads the measured pressure instead of the range, 412.5 kPa as 4.125 bar (40 84 00
    // 00), so range and measured value must change units together.
    QTest::newRow("44 to bar converts the transmitter's range")
        << G << 44 << hex("07") << 0 << hex("07") << 15 << QByteArray()
        << hex("000007" "41200000" "00000000" "3f000000" "002600");
    QTest::newRow("44 to bar converts the pressure") << G << 44 << hex("07") << 0 << hex("07") << 1 << QByteArray()
                                                     << hex("07" "40840000");
    QTest::newRow("35 then 15 on the transmitter")
        << G << 35 << hex("0c" "44bb8000" "00000000") << 0 << hex("0c" "44bb8000" "00000000") << 15 << QByteArray()
        << hex("00000c" "44bb8000" "00000000" "3f000000" "002600");
    QTest::newRow("34 then 15 on the transmitter")
        << G << 34 << hex("40000000") << 0 << hex("40000000") << 15 << QByteArray()
        << hex("00000c" "447a0000" "00000000" "40000000" "002600");
    QTest::newRow("22 then 20 on the transmitter") << G << 22 << long_tag << 0 << long_tag << 20 << QByteArray()
                                                   << long_tag;
    QTest::newRow("18 then 13 on the transmitter") << G << 18 << tag_date << 0 << tag_date << 13 << QByteArray()
                                                   << tag_date;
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

    // Write and read go to the same instrument, made anew for each row, so the read can only show
    // the factory state plus this one write. The write may carry a warning code, but the read
    // after it has to be free of any.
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

    // The codes used in this table recur across commands: 2 for a selection that does not exist, 3
    // and 4 for a value too large or too small, 5 for too few bytes, 7 for write protection or a
    // read-only slot, 64 for a command the device does not know. A few commands have codes of
    // their own, such as 9 to 12 for dates and ranges and 16 for a wrong key.
    QTest::newRow("DN slot is read-only") << E << false << 129 << hex("0205") << 7;
    // The two rows for the pulse weight lie just outside the codes that are accepted, 8 above and
    // 0 below; code 7 is written with success in write_then_read. The damping code 11 after them
    // is one above the highest that succeeds there.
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
    // 43 C8 00 00 is 400 m3/h. The sensor limit that command 14 reports for this meter is 280, so
    // the upper range value is too high. The rows after it hit the other ends: an upper value of 0
    // and a lower one of -1, with a code for each.
    QTest::newRow("range above the sensor limit")
        << E << false << 35 << hex("13" "43c80000" "00000000") << 11;
    QTest::newRow("upper range 0") << E << false << 35 << hex("13" "00000000" "00000000") << 12;
    QTest::newRow("lower range below 0") << E << false << 35 << hex("13" "42c80000" "bf800000")
                                         << 10;
    QTest::newRow("range in an unknown unit") << E << false << 35 << hex("38" "42c80000" "00000000")
                                              << 2;
    QTest::newRow("mass unit on the electromagnetic meter") << E << false << 44 << hex("4b") << 2;
    QTest::newRow("damping of 61 s") << E << false << 34 << hex("42740000") << 3;
    // The first 18 bytes, tag and descriptor, are valid and stay; only the date is replaced by one
    // with day 0. The state must not change at all, so a meter that stored the tag before it
    // looked at the date would be caught here.
    QTest::newRow("date with day 0")
        << E << false << 18 << tag_date.left(18) + hex("00027c") << 9;
    QTest::newRow("message one byte short") << E << false << 17 << QByteArray(23, '\0') << 5;
    QTest::newRow("tag write, write-protected") << E << true << 18 << tag_date << 7;
    QTest::newRow("vortex command on the electromagnetic meter")
        << E << false << 144 << hex("00") << 64;
    QTest::newRow("command 201 on the electromagnetic meter")
        << E << false << 201 << zero_padded(hex("a55a01"), 19) << 64;
    QTest::newRow("unknown command") << E << false << 39 << QByteArray() << 64;
    QTest::newRow("byte slot write on the vortex meter") << V << false << 129 << hex("0205") << 64;
    QTest::newRow("vortex byte slot other than DN") << V << false << 128 << hex("04") << 2;
    // Four ways in which command 149 can be wrong, apart from write protection: a key A5 5B
    // instead of A5 5A, a sub-code that does not exist, a value or unit that is not allowed, and a
    // sub-code with its fields missing. Padding to full length in the other rows keeps the length
    // from being the reason for the refusal.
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
    const auto G = DeviceKind::Generic;
    // 45 1C 40 00 is 2500 kPa, above the limit of 2000 kPa that command 14 reports for the
    // transmitter. The two rows that follow offer it a flow unit, which a pressure device has to
    // refuse in command 44 as well as in 35.
    QTest::newRow("transmitter: range above its sensor limit")
        << G << false << 35 << hex("0c" "451c4000" "00000000") << 11;
    QTest::newRow("transmitter: a flow unit") << G << false << 44 << hex("13") << 2;
    QTest::newRow("transmitter: range in m3/h") << G << false << 35 << hex("13" "42c80000" "00000000") << 2;
    QTest::newRow("transmitter: transfer function 2") << G << false << 47 << hex("02") << 2;
    QTest::newRow("transmitter: final assembly number too short") << G << false << 19 << hex("0102") << 5;
    QTest::newRow("transmitter: final assembly number, write-protected") << G << true << 19 << hex("010203") << 7;
    QTest::newRow("transmitter: polling address 64") << G << false << 6 << hex("4001") << 2;
    QTest::newRow("transmitter: polling address, write-protected") << G << true << 6 << hex("0501") << 7;
    QTest::newRow("electromag: transfer function, write-protected") << E << true << 47 << hex("01") << 7;
    QTest::newRow("transmitter: the electromagnetic meter's slot write")
        << G << false << 129 << hex("0407") << 64;
    QTest::newRow("transmitter: the vortex meter's medium write")
        << G << false << 149 << zero_padded(hex("a55a0603"), 20) << 64;
}

void TestSimulator::refused_write_changes_nothing()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, write_protect);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(int, code);

    Instrument instrument(kind);
    // Write protection is set before the first snapshot. It is part of what the instrument may
    // report, so switching it on between the two snapshots could look like a change made by the
    // refused write.
    instrument.state().write_protect = write_protect;
    const QByteArray before = readable_state(instrument);
    const Reply reply = parse_long_reply(instrument.handle(long_request(kind, command, data)), command);
    QCOMPARE(int(reply.code), code);
    // A refusal carries its two status bytes and nothing else. The check on the data comes before
    // the second snapshot, which then compares the complete replies of the reads, device status
    // included.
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
    // 5 preambles, delimiter, 5 address bytes, command, count and 2 status bytes take offsets 0 to
    // 14, so the data starts at 15. It is the same offset at which parse_long_reply begins to take
    // the data.
    const int first_data_byte = 15;

    QTest::newRow("silent") << FaultSetup([](sim::Faults &f) { f.silent = true; })
                            << ExpectedReply([](const QByteArray &) { return QByteArray(); });
    QTest::newRow("silent on command 13")
        << FaultSetup([](sim::Faults &f) { f.silent_commands = {13}; })
        << ExpectedReply([](const QByteArray &) { return QByteArray(); });
    QTest::newRow("silent on another command")
        << FaultSetup([](sim::Faults &f) { f.silent_commands = {12}; })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    // A forced error code takes the place of the data: the reply consists of the status bytes
    // alone. The same holds for the communication error below, where bit 7 of the first status
    // byte is set, as in 88 and C0, to tell it from a response code.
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
    // Faults combine. The busy answer is made first, then the truncation takes two bytes off that
    // answer, the checksum and the second status byte. An order the other way round would shorten
    // a reply that is then thrown away.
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
    // The number is the total of preambles and not an addition. With 8 the reply is the plain one
    // with three more FF in front; with 0, in the next row, it begins directly with the delimiter.
    QTest::newRow("eight preambles")
        << FaultSetup([](sim::Faults &f) { f.preambles = 8; })
        << ExpectedReply([](const QByteArray &plain) { return QByteArray(3, char(0xFF)) + plain; });
    QTest::newRow("no preambles")
        << FaultSetup([](sim::Faults &f) { f.preambles = 0; })
        << ExpectedReply([](const QByteArray &plain) { return plain.mid(5); });
    // The lambdas capture the garbage by value. They are kept in the table and called after this
    // function has returned, when a reference to its local variable would no longer be valid.
    QTest::newRow("garbage before")
        << FaultSetup([garbage](sim::Faults &f) { f.garbage_before = garbage; })
        << ExpectedReply([garbage](const QByteArray &plain) { return garbage + plain; });
    QTest::newRow("garbage after")
        << FaultSetup([garbage](sim::Faults &f) { f.garbage_after = garbage; })
        << ExpectedReply([garbage](const QByteArray &plain) { return plain + garbage; });
    QTest::newRow("truncated by 4")
        << FaultSetup([](sim::Faults &f) { f.truncate = {{13, 4}}; })
        << ExpectedReply([](const QByteArray &plain) { return plain.chopped(4); });
    // The reply has 37 bytes, fewer than the 500 to be taken off. The result is an empty
    // transmission, the same as silence.
    QTest::newRow("truncated by more than its length")
        << FaultSetup([](sim::Faults &f) { f.truncate = {{13, 500}}; })
        << ExpectedReply([](const QByteArray &) { return QByteArray(); });
    QTest::newRow("another command truncated")
        << FaultSetup([](sim::Faults &f) { f.truncate = {{12, 4}}; })
        << ExpectedReply([](const QByteArray &plain) { return plain; });
    // All eight bits of the first data byte are inverted while the checksum stays the one of the
    // good reply. A receiver sees a frame of the right length whose sum does not fit. The next row
    // does the reverse, with good data and an inverted checksum.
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
    // The second frame is a complete reply to command 0, from the same long address and valid in
    // itself, directly behind the wanted one. A receiver has to stop at the end of the first frame
    // or tell the two apart by their command number.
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
    // The reference comes from a separate instrument without faults. The length check after it
    // guards the rows that count in bytes: tag, descriptor and date are 6 + 12 + 3 = 21, and with
    // another length the offsets for truncation and corruption would mean something else.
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

    // A forced code that is a warning changes only the code: the write is carried out and its echo
    // returned. A forced error or busy stands in for the command, so nothing is written. The two
    // kinds cannot be told apart by size alone, since 7 is an error while 8 and 14 are warnings.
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
    // The fault is tied to command 129, so the read with 128 afterwards is answered normally and
    // shows the real value of the slot: 07 if the write went through, the factory's 05 if not.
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
    // Two counters side by side: command 13 is busy twice and 12 once. In the order 13, 12, 13,
    // 12, 13, 15 the first three are answered busy, after which both counters are used up. A
    // single counter shared by the commands would give another pattern.
    QTest::newRow("busy counted per command")
        << FaultSetup([](sim::Faults &f) { f.busy = {{13, 2}, {12, 1}}; })
        << QList<int>{13, 12, 13, 12, 13, 15} << QList<int>{32, 32, 32, -1, -1, -1};
    QTest::newRow("communication error once")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {13}; }) << QList<int>{13, 13, 13}
        << QList<int>{0xC0, -1, -1};
    QTest::newRow("communication error waits for its command")
        << FaultSetup([](sim::Faults &f) { f.comm_error = {12}; }) << QList<int>{13, 15, 12, 12}
        << QList<int>{-1, -1, 0xC0, -1};
    // Both faults wait on the same command. The first request gets the communication error and
    // leaves the busy counter alone, the second gets busy, the third the real reply. Two faults
    // thus take two requests and do not spend each other.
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
        // A code of -1 asks for the plain reply, taken from a new instrument each time. That works
        // because the commands in this table are reads: they change nothing, so the used
        // instrument and a new one have the same reply once the faults are spent.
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

    // The number of refusals in the row must agree with the count in the fault. The test sends the
    // write that many times expecting refusal, then once more expecting success.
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
    // The snapshot is made of reads and does not contain command 18, so taking it does not use up
    // the fault under test. It is compared after each refusal, not only after the last, so that a
    // write carried out on the first attempt cannot go unnoticed.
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
    // 20 replies of 37 bytes make 740 bytes. At a probability of 0.3 it is as good as impossible
    // that none of them changes, so the test for a difference from the plain replies does not
    // depend on a lucky seed.
    const QByteArray plain = noisy_replies(0, 7, 20);
    const QByteArray noisy = noisy_replies(0.3, 7, 20);
    QCOMPARE(noisy.size(), plain.size());
    QVERIFY(noisy != plain);
    // noisy_replies makes a new instrument for each call, so equality here comes from the seed and
    // not from shared state. The line after it repeats the run with seed 8 to show that the seed
    // is really used.
    QCOMPARE(noisy_replies(0.3, 7, 20).toHex(' '), noisy.toHex(' '));
    QVERIFY(noisy_replies(0.3, 8, 20) != noisy);
}

// At probability 1 every byte the instrument puts on the line arrives with
// exactly one bit flipped: preambles, garbage, both frames and the late copy.
void TestSimulator::noise_flips_one_bit_in_every_byte_sent()
{
    // The same faults are set on both instruments, so the noise is the only difference between
    // them and their transmissions can be compared one to one. The garbage and the second frame
    // are there because noise has to reach the added bytes as well as the reply proper.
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
    // No seed is set. At probability 1 each byte is hit whatever the sequence, and the test asks
    // only how many bits differ, not which.
    noisy.faults().noise.set_probability(1);

    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    const QList<sim::Transmission> sent = noisy.respond(request);
    const QList<sim::Transmission> clean = plain.respond(request);
    // The first transmission holds garbage, reply, second frame and garbage; the second is the
    // late copy asked for with duplicate_after_ms. The number is checked before the loop, which
    // would otherwise pass without looking at anything if the list were empty.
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
    // 500 replies of 37 bytes are 18500 bytes. At 0.01 about 185 of them should be hit, with a
    // standard deviation near 14, so the limits of 0.007 and 0.013 (130 and 240 bytes) lie about
    // four deviations away. Fewer replies would need wider limits.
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
            // For a byte with one flipped bit the XOR is a mask with a single bit set, one of 1,
            // 2, 4 up to 128. The set collects different masks, so a size of 8 at the end means
            // that no bit position was left out.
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

    // The marker byte 31 of the request comes back in front of the mode with the current firmware
    // and is missing with the older one. A program reading the reply has to cope with two bytes
    // and with one.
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

// Each command's reply: response code, data and the device status byte. A
// refusal changes nothing of the current output.
void TestSimulator::status_and_current_replies_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<StateSetup>("setup");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("status");

    const auto E = DeviceKind::Electromag;
    const auto V = DeviceKind::Vortex;
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    const StateSetup factory = [](sim::State &) {};
    // Makes a setup for a given current. The value is captured by copy because the setup runs in
    // the test, long after this call has returned.
    const auto fixed_at = [](float current) {
        return StateSetup([current](sim::State &s) { s.fixed_current = current; });
    };
    const QByteArray none;
    const QByteArray status_bytes = hex("0102030405060708090a0b0c0d0e");

    // The current and the percentage must fit each other: 25 % of the range is 4 + 16 * 0.25 = 8
    // mA. The row for the vortex meter checks the same with less round numbers, 30.83 % and 8.93
    // mA.
    QTest::newRow("2: current and percent of range from the flow")
        << E << factory << 2 << none << 0 << hex("41000000" "41c80000") << 0;
    QTest::newRow("2 on the vortex meter")
        << V << factory << 2 << none << 0 << hex("410eeecc" "41f6aaab") << 0;
    // In fixed mode the percentage is worked out from the fixed current, (12 - 4) / 16 = 50 %, and
    // not from the flow. Status 08 tells the reader that the current is fixed. Command 3 in the
    // next row keeps the true variables beside the fixed current.
    QTest::newRow("2 in fixed mode: the fixed current and its percent")
        << E << fixed_at(12) << 2 << none << 0 << hex("41400000" "42480000") << 0x08;
    QTest::newRow("3 in fixed mode: the fixed current, the variables as they are")
        << E << fixed_at(16) << 3 << none << 0
        << hex("41800000" "13" "41c80000" "2b" "4640e6b8" "2b" "46435000" "2b" "431a51ec") << 0x08;
    QTest::newRow("38: no data, both flags cleared")
        << E << StateSetup([](sim::State &s) {
               s.configuration_changed = true;
               s.cold_start = true;
           })
        << 38 << none << 0 << none << 0;
    // 81 is set as the device's own fault status and must survive command 38, while the cold start
    // flag must not. The status byte sent is a combination of these stored bits and of flags kept
    // elsewhere in the state.
    QTest::newRow("38 keeps a fault's bits")
        << V << StateSetup([](sim::State &s) {
               s.device_status = 0x81;
               s.cold_start = true;
           })
        << 38 << none << 0 << none << 0x81;
    QTest::newRow("40 fixes 12 mA") << E << factory << 40 << hex("41400000") << 0 << hex("41400000") << 0x08;
    // The limits 3.8 and 20.8 mA themselves are accepted. The rows after them go just beyond: 3.7
    // gives code 4, too small, and 21 gives code 3, too large.
    QTest::newRow("40 at the lowest, 3.8 mA")
        << V << factory << 40 << hex("40733333") << 0 << hex("40733333") << 0x08;
    QTest::newRow("40 at the highest, 20.8 mA")
        << E << factory << 40 << hex("41a66666") << 0 << hex("41a66666") << 0x08;
    QTest::newRow("40 of 3.7 mA") << E << factory << 40 << hex("406ccccd") << 4 << none << 0;
    QTest::newRow("40 of 21 mA") << E << factory << 40 << hex("41a80000") << 3 << none << 0;
    // Starts in fixed mode at 12 mA. The refused value must neither replace the 12 mA nor end the
    // mode, so the status stays 08 and the snapshot stays equal.
    QTest::newRow("40 of 1 mA") << E << fixed_at(12) << 40 << hex("3f800000") << 4 << none << 0x08;
    QTest::newRow("40 of -4 mA") << E << factory << 40 << hex("c0800000") << 4 << none << 0;
    // 7F C0 00 00 is a NaN. It compares false with any limit, so a plain range check would let it
    // through; it has to be caught on its own, and gets code 2.
    QTest::newRow("40 of no number") << E << factory << 40 << hex("7fc00000") << 2 << none << 0;
    // 0 is no current to be fixed but the order to leave fixed mode, and so it is exempt from the
    // lower limit. It is accepted outside fixed mode too, as the next row shows, so a program may
    // send it to be sure.
    QTest::newRow("40 of 0 leaves fixed mode")
        << E << fixed_at(12) << 40 << hex("00000000") << 0 << hex("00000000") << 0;
    QTest::newRow("40 of 0 outside fixed mode")
        << V << factory << 40 << hex("00000000") << 0 << hex("00000000") << 0;
    QTest::newRow("40 with three bytes") << E << factory << 40 << hex("414000") << 5 << none << 0;
    QTest::newRow("40 write-protected")
        << E << StateSetup([](sim::State &s) { s.write_protect = true; }) << 40 << hex("41400000") << 7
        << none << 0;
    // A trim is accepted only while the output is fixed near its own trim point, 4 mA for command
    // 45 and 20 mA for 46. Without fixed mode, at 12 mA or at the point of the other trim, the
    // answer is 9. The readings in these rows are plausible ones, so the point is the only reason
    // for refusal.
    QTest::newRow("45 outside fixed mode") << E << factory << 45 << hex("40800000") << 9 << none << 0;
    QTest::newRow("46 outside fixed mode") << V << factory << 46 << hex("41a00000") << 9 << none << 0;
    QTest::newRow("45 fixed at 12 mA") << E << fixed_at(12) << 45 << hex("41400000") << 9 << none << 0x08;
    QTest::newRow("45 fixed at 20 mA") << E << fixed_at(20) << 45 << hex("41a00000") << 9 << none << 0x08;
    QTest::newRow("46 fixed at 4 mA") << E << fixed_at(4) << 46 << hex("40800000") << 9 << none << 0x08;
    // The reading is 4.1 mA at a fixed 4 mA and is echoed. Status 48 joins two flags: 08, still
    // fixed, and 40, configuration changed, because a trim is a write that lasts, unlike the fixed
    // current itself.
    QTest::newRow("45 at 4 mA echoes the reading")
        << E << fixed_at(4) << 45 << hex("40833333") << 0 << hex("40833333") << 0x48;
    QTest::newRow("46 at 20 mA echoes the reading")
        << V << fixed_at(20) << 46 << hex("419f3333") << 0 << hex("419f3333") << 0x48;
    // Readings too far from the trim point are refused: 5.5 mA and 2.5 mA at 4 mA, 22 mA and 18 mA
    // at 20 mA. The code tells the direction, 3 for high and 4 for low, and the trim stays as it
    // was.
    QTest::newRow("45 read 1.5 mA high") << E << fixed_at(4) << 45 << hex("40b00000") << 3 << none << 0x08;
    QTest::newRow("45 read 1.5 mA low") << E << fixed_at(4) << 45 << hex("40200000") << 4 << none << 0x08;
    QTest::newRow("46 read 2 mA high") << E << fixed_at(20) << 46 << hex("41b00000") << 3 << none << 0x08;
    QTest::newRow("46 read 2 mA low") << E << fixed_at(20) << 46 << hex("41900000") << 4 << none << 0x08;
    QTest::newRow("46 read below the zero") << E << fixed_at(20) << 46 << hex("c0800000") << 4 << none << 0x08;
    QTest::newRow("45 read no number") << E << fixed_at(4) << 45 << hex("7fc00000") << 2 << none << 0x08;
    QTest::newRow("45 with two bytes") << E << fixed_at(4) << 45 << hex("4080") << 5 << none << 0x08;
    QTest::newRow("46 write-protected")
        << E << StateSetup([](sim::State &s) {
               s.fixed_current = 20.0f;
               s.write_protect = true;
           })
        << 46 << hex("41a00000") << 7 << none << 0x08;
    QTest::newRow("48 of a sound meter") << E << factory << 48 << none << 0 << QByteArray(14, '\0') << 0;
    // The state holds two bytes and the reply is filled up with zeros to its fourteen. One set bit
    // in them is enough for 10 in the device status, "more status available"; a row below shows
    // that bytes which are all 0 do not set it.
    QTest::newRow("48 with one device-specific bit")
        << V << StateSetup([](sim::State &s) { s.additional_status = QByteArray::fromHex("0001"); })
        << 48 << none << 0 << hex("0001") + QByteArray(12, '\0') << 0x10;
    QTest::newRow("48 with all fourteen bytes")
        << E << StateSetup([status_bytes](sim::State &s) { s.additional_status = status_bytes; })
        << 48 << none << 0 << status_bytes << 0x10;
    QTest::newRow("48 with zero bytes only")
        << E << StateSetup([](sim::State &s) { s.additional_status = QByteArray(14, '\0'); })
        << 48 << none << 0 << QByteArray(14, '\0') << 0;
    QTest::newRow("48 of a malfunctioning meter")
        << E << StateSetup([](sim::State &s) { s.device_status = 0x80; })
        << 48 << none << 0 << QByteArray(14, '\0') << 0x80;
    QTest::newRow("0 after a cold start")
        << E << StateSetup([](sim::State &s) { s.cold_start = true; })
        << 0 << none << 0 << hex("fec1a40505010c100001e240") << 0x20;
}

void TestSimulator::status_and_current_replies()
{
    QFETCH(DeviceKind, kind);
    QFETCH(StateSetup, setup);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QFETCH(int, status);

    Instrument instrument(kind);
    setup(instrument.state());
    const Output before(instrument.state());
    const Reply reply = exchange(instrument, command, data);
    QCOMPARE(int(reply.code), code);
    QCOMPARE(reply.data.toHex(' '), expected.toHex(' '));
    // The status is compared as hexadecimal text so that a failure prints the byte in the form
    // used in the table, where the single bits can be read off.
    QCOMPARE(QString::number(reply.status, 16), QString::number(status, 16));
    if (code != 0)
        QVERIFY(Output(instrument.state()) == before);
}

// In fixed mode commands 2 and 3 report the fixed current however the flow
// moves; after it they report the current the flow gives again.
void TestSimulator::fixed_current_is_what_reads_report()
{
    using std::chrono::seconds;
    Instrument instrument(DeviceKind::Electromag);
    // Lets the flow follow the time given to set_time. The test moves the clock itself, so a
    // minute passes without waiting and the values are the same in each run.
    instrument.state().flow_moves = true;
    instrument.set_time(seconds(0));
    QCOMPARE(float_in(exchange(instrument, 3).data, 0), instrument.state().loop_current);

    QCOMPARE(exchange(instrument, 40, float_bytes(12.0f)).code, quint8(0));
    instrument.set_time(seconds(60));
    // Guards the checks that follow. They show something only if the current from the flow differs
    // from the fixed 12 mA at this moment; were it equal, a reply that ignored fixed mode would
    // pass.
    QVERIFY(instrument.state().loop_current != 12.0f);
    const Reply variables = exchange(instrument, 3);
    QCOMPARE(float_in(variables.data, 0), 12.0f);
    QCOMPARE(float_in(variables.data, 5), instrument.state().pv);
    QCOMPARE(variables.status, quint8(0x08));
    const Reply current = exchange(instrument, 2);
    QCOMPARE(float_in(current.data, 0), 12.0f);
    QCOMPARE(float_in(current.data, 4), 50.0f);
    QCOMPARE(instrument.state().actual_output(), 12.0f);

    // The status is already clear in the reply that ends fixed mode. The clock is then moved on
    // again, and the difference of more than 0.5 mA makes sure that the later readings cannot be
    // the old fixed current.
    const Reply left = exchange(instrument, 40, float_bytes(0.0f));
    QCOMPARE(left.status, quint8(0));
    instrument.set_time(seconds(120));
    const float following = instrument.state().loop_current;
    QVERIFY(std::fabs(following - 12.0f) > 0.5f);
    const Reply after = exchange(instrument, 3);
    QCOMPARE(float_in(after.data, 0), following);
    QCOMPARE(after.status, quint8(0));
    // The percentage is that of the range again. It can be worked out as value over upper range
    // because the lower range value of this meter is 0 by default.
    QCOMPARE(float_in(exchange(instrument, 2).data, 4),
             100.0f * instrument.state().pv / instrument.state().upper_range);
    QCOMPARE(instrument.state().actual_output(), following);
}

// The zero trim at 4 mA, then the gain trim at 20 mA, each given what an
// ammeter in the loop reads, leave an output that an ammeter reads as exact
// over the whole range, and the meter's trim exact again.
void TestSimulator::trim_makes_the_ammeter_read_the_fixed_current_data()
{
    QTest::addColumn<float>("zero");   // the output's error before the trims
    QTest::addColumn<float>("gain");

    QTest::newRow("exact already") << 0.0f << 1.0f;
    QTest::newRow("zero 0.05 mA high") << 0.05f << 1.0f;
    QTest::newRow("gain 1 % high") << 0.0f << 1.01f;
    QTest::newRow("zero 0.2 mA low, gain 2 % low") << -0.2f << 0.98f;
    QTest::newRow("zero 0.8 mA high, gain 6 % high") << 0.8f << 1.06f;
}

void TestSimulator::trim_makes_the_ammeter_read_the_fixed_current()
{
    QFETCH(float, zero);
    QFETCH(float, gain);

    Instrument instrument(DeviceKind::Vortex);
    sim::State &state = instrument.state();
    state.trim_zero = zero;
    state.trim_gain = gain;
    // The order is that of the procedure: zero at 4 mA first, gain at 20 mA second. Command 40
    // comes before each trim, since a trim is refused unless the output is fixed at its point.
    for (const auto &[point, command] : {std::pair{4.0f, 45}, std::pair{20.0f, 46}}) {
        QCOMPARE(exchange(instrument, 40, float_bytes(point)).code, quint8(0));
        // actual_output() plays the ammeter: it is the current that really flows, with the error
        // of the output stage, while the instrument believes in the fixed value. With a zero 0.05
        // mA high the ammeter shows 4.05 at 4 mA, and the trim takes the difference off.
        const QByteArray reading = float_bytes(state.actual_output());
        const Reply trimmed = exchange(instrument, command, reading);
        QCOMPARE(int(trimmed.code), 0);
        QCOMPARE(trimmed.data.toHex(' '), reading.toHex(' '));
        QVERIFY2(std::fabs(state.actual_output() - point) < 1e-4f,
                 qPrintable(QString::number(state.actual_output())));
    }
    // The instrument is left with zero 0 and gain 1, the values of an exact output. The loop after
    // it checks currents that no trim was made at, 12 and 20.8 mA, so a correction that fits only
    // at its two points would fail.
    QVERIFY(std::fabs(state.trim_zero) < 1e-4f);
    QVERIFY(std::fabs(state.trim_gain - 1.0f) < 1e-4f);
    for (const float current : {4.0f, 12.0f, 20.0f, 20.8f}) {
        QCOMPARE(exchange(instrument, 40, float_bytes(current)).code, quint8(0));
        QVERIFY2(std::fabs(state.actual_output() - current) < 1e-4f, qPrintable(QString::number(current)));
    }
    QCOMPARE(exchange(instrument, 40, float_bytes(0.0f)).code, quint8(0));
    QVERIFY(std::fabs(state.actual_output() - state.loop_current) < 1e-4f);
}

// The zero trim takes the reading's error off the output: a reading 0.05 mA
// high makes the output 0.05 mA lower, at 4 mA and everywhere else.
void TestSimulator::zero_trim_moves_the_output_by_the_reading_error_data()
{
    QTest::addColumn<float>("fixed");
    QTest::addColumn<float>("reading");
    QTest::addColumn<float>("actual");

    // The output is exact at first, so the reading plays an ammeter that disagrees. The new output
    // is the fixed current less the error read: 4 - (4.05 - 4) = 3.95, and 4 - (3.9 - 4) = 4.1. In
    // the last row the output is fixed at 4.05, still close enough for the trim, and 4.05 + 0.05 =
    // 4.10.
    QTest::newRow("read 4.05 at 4") << 4.0f << 4.05f << 3.95f;
    QTest::newRow("read 3.9 at 4") << 4.0f << 3.9f << 4.1f;
    QTest::newRow("read 4.0 at 4.05, the edge of the trim point") << 4.05f << 4.0f << 4.1f;
}

void TestSimulator::zero_trim_moves_the_output_by_the_reading_error()
{
    QFETCH(float, fixed);
    QFETCH(float, reading);
    QFETCH(float, actual);

    Instrument instrument(DeviceKind::Electromag);
    QCOMPARE(exchange(instrument, 40, float_bytes(fixed)).code, quint8(0));
    QCOMPARE(exchange(instrument, 45, float_bytes(reading)).code, quint8(0));
    QVERIFY2(std::fabs(instrument.state().actual_output() - actual) < 1e-4f,
             qPrintable(QString::number(instrument.state().actual_output())));
    // The shift has to be the same elsewhere in the range. For the first row the output at 12 mA
    // must be 12 + 3.95 - 4 = 11.95; a trim that worked on the gain would give another value here.
    QCOMPARE(exchange(instrument, 40, float_bytes(12.0f)).code, quint8(0));
    QVERIFY(std::fabs(instrument.state().actual_output() - (12.0f + actual - fixed)) < 1e-4f);
}

// Every write carried out, warnings included, sets the configuration changed
// flag in its own reply and every reply after it, until command 38; reads,
// the fixed current and refused writes do not.
void TestSimulator::configuration_changed_by_writes_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<StateSetup>("setup");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("changes");

    const auto E = DeviceKind::Electromag;
    const auto V = DeviceKind::Vortex;
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    const StateSetup factory = [](sim::State &) {};
    const StateSetup fixed_at_4 = [](sim::State &s) { s.fixed_current = 4.0f; };
    const StateSetup fixed_at_20 = [](sim::State &s) { s.fixed_current = 20.0f; };
    const QByteArray tag_date = hex("0420e0820820" "820820820820820820820820" "01027c");

    QTest::newRow("17 message") << V << factory << 17 << QByteArray(24, '\0') << true;
    QTest::newRow("18 tag") << E << factory << 18 << tag_date << true;
    QTest::newRow("22 long tag") << E << factory << 22 << QByteArray(32, 'A') << true;
    // 12 s is not a value the meter knows, so it sets 10 s and answers with warning 8. The write
    // has still changed the configuration and the flag must say so.
    QTest::newRow("34 damping set to nearest, warning 8") << E << factory << 34 << hex("41400000") << true;
    QTest::newRow("35 range") << E << factory << 35 << hex("13" "43480000" "00000000") << true;
    QTest::newRow("44 unit") << V << factory << 44 << hex("11") << true;
    // The reading equals the fixed current, so the trim moves nothing. It counts as a change all
    // the same: the flag follows from the write having been carried out, not from a comparison of
    // old and new values.
    QTest::newRow("45 zero trim") << E << fixed_at_4 << 45 << hex("40800000") << true;
    QTest::newRow("46 gain trim") << E << fixed_at_20 << 46 << hex("41a00000") << true;
    QTest::newRow("129 byte slot") << E << factory << 129 << hex("0407") << true;
    QTest::newRow("133 float slot") << E << factory << 133 << hex("02393f000000") << true;
    QTest::newRow("149 medium") << V << factory << 149 << zero_padded(hex("a55a0603"), 20) << true;
    QTest::newRow("165 display") << V << factory << 165 << hex("0203") << true;
    QTest::newRow("201 display mode") << V << factory << 201 << zero_padded(hex("a55a02"), 19) << true;
    QTest::newRow("6 polling address") << E << factory << 6 << hex("00") << true;
    QTest::newRow("19 final assembly number") << E << factory << 19 << hex("010203") << true;
    QTest::newRow("47 transfer function on the transmitter")
        << DeviceKind::Generic << factory << 47 << hex("01") << true;
    QTest::newRow("19 on the transmitter") << DeviceKind::Generic << factory << 19 << hex("010203") << true;
    QTest::newRow("13 read") << E << factory << 13 << QByteArray() << false;
    QTest::newRow("40 fixed current") << E << factory << 40 << hex("41400000") << false;
    QTest::newRow("45 outside fixed mode") << E << factory << 45 << hex("40800000") << false;
    QTest::newRow("129 refused code") << E << factory << 129 << hex("0408") << false;
    QTest::newRow("149 with a wrong key") << V << factory << 149 << zero_padded(hex("a55b0603"), 20) << false;
    QTest::newRow("18 write-protected")
        << E << StateSetup([](sim::State &s) { s.write_protect = true; }) << 18 << tag_date << false;
    QTest::newRow("129 on the vortex meter") << V << factory << 129 << hex("0205") << false;
    QTest::newRow("133 on the transmitter") << DeviceKind::Generic << factory << 133 << hex("02393f000000") << false;
}

void TestSimulator::configuration_changed_by_writes()
{
    QFETCH(DeviceKind, kind);
    QFETCH(StateSetup, setup);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(bool, changes);

    constexpr quint8 changed = 0x40;
    Instrument instrument(kind);
    setup(instrument.state());
    // The sequence follows one flag through a session: clear at first, set already in the reply to
    // the write itself, still set in a later read, clear in the reply to command 38 and after it.
    // The masking with 40 keeps other status bits, such as the fixed current in the trim rows, out
    // of the comparison.
    QCOMPARE(exchange(instrument, 0).status & changed, 0);
    QCOMPARE(bool(exchange(instrument, command, data).status & changed), changes);
    QCOMPARE(instrument.state().configuration_changed, changes);
    QCOMPARE(bool(exchange(instrument, 13).status & changed), changes);
    QCOMPARE(exchange(instrument, 38).status & changed, 0);
    QCOMPARE(exchange(instrument, 0).status & changed, 0);
    QVERIFY(!instrument.state().configuration_changed);
}

// The cold start shows in every reply until the first command 38, which also
// clears the configuration changed flag; a fault's bits stay.
void TestSimulator::command38_clears_cold_start_and_configuration_changed_data()
{
    QTest::addColumn<int>("fault_bits");
    QTest::addColumn<bool>("configuration_changed");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    QTest::newRow("cold start") << 0x00 << false << 0x20 << 0x00;
    QTest::newRow("cold start, configuration changed") << 0x00 << true << 0x60 << 0x00;
    QTest::newRow("cold start of a malfunctioning meter") << 0x80 << false << 0xA0 << 0x80;
    // Here 40 is part of the stored fault status and no change was made. Command 38 clears the
    // flag kept for changes but not this bit, so 60 turns into 40 and not into 00.
    QTest::newRow("cold start, the fault's own 0x40") << 0x40 << false << 0x60 << 0x40;
}

void TestSimulator::command38_clears_cold_start_and_configuration_changed()
{
    QFETCH(int, fault_bits);
    QFETCH(bool, configuration_changed);
    QFETCH(int, before);
    QFETCH(int, after);

    Instrument instrument(DeviceKind::Vortex);
    instrument.state().cold_start = true;
    instrument.state().device_status = quint8(fault_bits);
    instrument.state().configuration_changed = configuration_changed;
    // Three different commands in a row show the flags unchanged: being reported does not clear
    // them. In the second loop the first 38 has the new status in its own reply, and the repeated
    // 38 finds nothing left to clear.
    for (const int command : {0, 13, 3})
        QCOMPARE(int(exchange(instrument, command).status), before);
    for (const int command : {38, 0, 38, 13})
        QCOMPARE(int(exchange(instrument, command).status), after);
    QVERIFY(!instrument.state().cold_start);
}

// Reading the additional status leaves "more status available" set while its
// bytes are not all 0; it goes when they are.
void TestSimulator::more_status_stays_while_its_bytes_do()
{
    Instrument instrument(DeviceKind::Electromag);
    // Thirteen zero bytes and a last one of 01, so an instrument that looked at only some of the
    // fourteen would miss it. The loop reads command 48 twice and sends 38, neither of which may
    // make the bit go away.
    instrument.state().additional_status = QByteArray::fromHex("00000000000000000000000000" "01");
    for (const int command : {0, 48, 48, 38, 3})
        QCOMPARE(int(exchange(instrument, command).status), 0x10);
    instrument.state().additional_status.clear();
    QCOMPARE(int(exchange(instrument, 0).status), 0);
    QCOMPARE(exchange(instrument, 48).data, QByteArray(14, '\0'));
}

void TestSimulator::link_reads_like_a_port()
{
    // The link and the test share one instrument. The test can therefore switch on faults between
    // requests and look at the recorded requests while the link uses it. The expected reply comes
    // from another instrument so as not to add to that record.
    auto instrument = std::make_shared<Instrument>(DeviceKind::Electromag);
    sim::SimLink link(instrument);
    const QByteArray request = long_request(DeviceKind::Electromag, 13);
    const QByteArray reply = Instrument(DeviceKind::Electromag).handle(request);

    link.write_all(request);
    // A read returns at most the number of bytes asked for and keeps the rest, as a serial port
    // does. The reply is fetched in two parts, and a third read finds nothing and returns an empty
    // array instead of failing.
    const QByteArray first = link.read_reply(10).bytes;
    QCOMPARE(first.size(), 10);
    QCOMPARE(first + link.read_reply(64).bytes, reply);
    QCOMPARE(link.read_reply(64).bytes, QByteArray());

    // Seen through the link, silence is an empty read, the same as a reply that never comes. The
    // request has still reached the instrument, as the two entries in its record show.
    instrument->faults().silent = true;
    link.write_all(request);
    QCOMPARE(link.read_reply(64).bytes, QByteArray());
    QCOMPARE(instrument->requests(), (QList<QByteArray>{request, request}));

    link.close();
    // Writing to a closed link must throw LinkError, with the text a user would see. QFAIL stands
    // behind the write so that a call which simply returns does not pass as success.
    try {
        link.write_all(request);
        QFAIL("a closed link accepted a write");
    } catch (const LinkError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("порт закрыт"));
    }
}

// tarvolen-sim with several --device plays a multidrop loop on its line (a
// pseudo-terminal or a serial port):
// each meter answers only the frames addressed to it (its polling address in
// a short frame, its own long address, the factory id plus its polling
// address, in a long one), the others stay silent, and the record shows the
// answering meter's own reply.
void TestSimulator::loop_answers_from_the_addressed_instrument_data()
{
    QTest::addColumn<bool>("serial");   // on one end of a null-modem pair, else on a pseudo-terminal
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<std::optional<DeviceKind>>("kind");   // of the meter that answers; none: silence
    QTest::addColumn<int>("poll_address");

    // Sets bit 7 for the primary master over the six-bit polling address: 1 gives 81, 63 gives BF.
    const auto short_request = [](int address) { return frame(0x02, QByteArray(1, char(0x80 | address)), 0, {}); };
    QTest::newRow("short frame to 1: the electromagnetic meter")
        << false << short_request(1) << std::optional(DeviceKind::Electromag) << 1;
    QTest::newRow("short frame to 4: the vortex meter")
        << false << short_request(4) << std::optional(DeviceKind::Vortex) << 4;
    QTest::newRow("short frame to 63: the second electromagnetic meter")
        << false << short_request(63) << std::optional(DeviceKind::Electromag) << 63;
    QTest::newRow("short frame to 0: nobody") << false << short_request(0) << std::optional<DeviceKind>() << 0;
    // On a loop the id of a meter is its factory id plus its polling address, so two meters of one
    // kind have different long addresses. For the electromagnetic meter at 63 it is 01E240 + 3F =
    // 01E27F; for the vortex meter at 4 it is 02A35C + 4 = 02A360.
    QTest::newRow("long frame to the electromagnetic meter at 63")
        << false << frame(0x82, QByteArray::fromHex("81a401e27f"), 13, {}) << std::optional(DeviceKind::Electromag)
        << 63;
    QTest::newRow("long frame to the vortex meter at 4")
        << false << frame(0x82, QByteArray::fromHex("82d902a360"), 3, {}) << std::optional(DeviceKind::Vortex) << 4;
    // The plain factory id would belong to a meter at polling address 0, and none of the three is
    // there. The request must be met with silence though two meters of this very kind are on the
    // line.
    QTest::newRow("long frame to the factory electromagnetic address: nobody")
        << false << frame(0x82, electromag_address, 13, {}) << std::optional<DeviceKind>() << 0;
    QTest::newRow("serial port: short frame to 4, the vortex meter")
        << true << short_request(4) << std::optional(DeviceKind::Vortex) << 4;
    QTest::newRow("serial port: long frame to the electromagnetic meter at 1")
        << true << frame(0x82, QByteArray::fromHex("81a401e241"), 0, {}) << std::optional(DeviceKind::Electromag) << 1;
    QTest::newRow("serial port: short frame to 2, nobody")
        << true << short_request(2) << std::optional<DeviceKind>() << 0;
}

void TestSimulator::loop_answers_from_the_addressed_instrument()
{
    QFETCH(bool, serial);
    QFETCH(QByteArray, request);
    QFETCH(std::optional<DeviceKind>, kind);
    QFETCH(int, poll_address);

    QByteArray reply;
    // The expected reply is made by a single meter in this process, set up as the loop sets up its
    // members, with the id from loop_device_id. For a row without a kind the reply stays empty,
    // which the last comparison uses as "nothing came over the line".
    if (kind) {
        Instrument meter(*kind);
        meter.state().poll_address = poll_address;
        meter.state().device_id = sim::loop_device_id(meter.state().device_id, poll_address);
        reply = meter.handle(request);
        QVERIFY(!reply.isEmpty());
    }
    const QStringList loop{"--device", "electromag@1", "--device", "vortex@4", "--device", "electromag@63"};
    // The cable is declared before the simulator. Locals are destroyed in reverse order, so the
    // process that uses one end of the cable is gone before the cable itself is.
    std::unique_ptr<NullModemPair> cable;
    std::unique_ptr<sim::SimulatorProcess> simulator;
    if (serial) {
        cable = std::make_unique<NullModemPair>();
        QVERIFY2(cable->wait_until_ready(), qPrintable(cable->error()));
        simulator = std::make_unique<sim::SimulatorProcess>(loop, sim::OnSerialPort{cable->simulator_end()});
    } else {
        simulator = std::make_unique<sim::SimulatorProcess>(loop);
    }
    QVERIFY2(simulator->wait_for_link(), "tarvolen-sim did not start serving");
    QCOMPARE(simulator->record().value(0),
             "tarvolen-sim: electromag, vortex, electromag at "
                 + (serial ? cable->simulator_end() : simulator->link_path()) + " (poll addresses 1, 4, 63)");
    QSerialPort line(serial ? cable->program_end() : simulator->link_path());
    QVERIFY2(line.open(QIODevice::ReadWrite), qPrintable(line.errorString()));
    line.write(request);
    QVERIFY(line.waitForBytesWritten(1000));
    // Silence is recorded as well, so one record line is expected in each row. Waiting for it
    // shows that the request has been handled; for the silent rows there would be no other sign of
    // that.
    QTRY_COMPARE_WITH_TIMEOUT(recorded_replies(*simulator).size(), 1, 10000);
    QCOMPARE(recorded_replies(*simulator),
             QStringList{kind ? "-> " + QString::fromLatin1(reply.toHex(' ')) : "-> (no answer)"});
    // The bytes may come in several pieces, so the test waits until the full number is there and
    // compares afterwards. For an expected silence the number is 0 and the wait ends at once.
    QTRY_COMPARE_WITH_TIMEOUT(line.bytesAvailable(), qint64(reply.size()), 10000);
    QCOMPARE(line.readAll(), reply);
}

// The loop's and the gateway's options refuse what they cannot take before
// anything is served, saying what they take.
void TestSimulator::loop_and_gateway_usage_errors_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    const QString two_at = "tarvolen-sim: two instruments at polling address %1: give each --device its own "
                           "address, e.g. --device electromag@1 --device vortex@4";
    const QString kind = "tarvolen-sim: --device must be electromag, vortex or generic, optionally with @ADDRESS, a "
                         "polling address 0 to 63 (e.g. vortex@4)";
    const QString hartip = "tarvolen-sim: --hartip must be an IPv4 address and a port, e.g. 127.0.0.1:5094 (port 0: "
                           "any free one)";
    // A valid place to answer is added to these rows so that the option under test is the only
    // thing wrong. The path is never used, since the program stops before it serves anything. The
    // HART-IP rows do without it, because --hartip names the place itself.
    const QStringList link{"--link", "/tmp/unused-link"};
    QTest::newRow("two at one address") << QStringList{"--device", "electromag@1", "--device", "vortex@1"} + link
                                        << two_at.arg(1);
    // A --device without @ takes the address of --poll-address, here 5, and meets the second
    // instrument there. Duplicates have to be looked for after that default is filled in and not
    // in the text of the options.
    QTest::newRow("a bare kind at the polling address of another")
        << QStringList{"--device", "electromag", "--poll-address", "5", "--device", "vortex@5"} + link
        << two_at.arg(5);
    QTest::newRow("address 64") << QStringList{"--device", "vortex@64"} + link << kind;
    QTest::newRow("address not a number") << QStringList{"--device", "vortex@x"} + link << kind;
    QTest::newRow("no kind") << QStringList{"--device", "@3"} + link << kind;
    QTest::newRow("poll address 64") << QStringList{"--device", "vortex", "--poll-address", "64"} + link
                                     << "tarvolen-sim: --poll-address must be 0 to 63";
    QTest::newRow("one device id for two meters")
        << QStringList{"--device", "electromag@1", "--device", "vortex@4", "--device-id", "010203"} + link
        << "tarvolen-sim: --device-id gives one instrument its id; with several --device each gets its own, the "
           "factory id plus its polling address";
    QTest::newRow("a capture without HART-IP") << QStringList{"--device", "vortex", "--pcap", "/tmp/x.pcap"} + link
                                               << "tarvolen-sim: --pcap records HART-IP messages: it needs --hartip";
    QTest::newRow("HART-IP without a port") << QStringList{"--device", "vortex", "--hartip", "127.0.0.1"} << hartip;
    QTest::newRow("HART-IP on IPv6") << QStringList{"--device", "vortex", "--hartip", "::1:5094"} << hartip;
    QTest::newRow("HART-IP port 65536") << QStringList{"--device", "vortex", "--hartip", "127.0.0.1:65536"} << hartip;
    QTest::newRow("no sessions")
        << QStringList{"--device", "vortex", "--hartip", "127.0.0.1:0", "--hartip-sessions", "0"}
        << "tarvolen-sim: --hartip-sessions must be 1 to 64";
    QTest::newRow("refusal with success") << QStringList{"--device", "vortex", "--hartip", "127.0.0.1:0",
                                                         "--hartip-refuse", "0"}
                                          << "tarvolen-sim: --hartip-refuse must be a status 1 to 255";
    QTest::newRow("drop after none") << QStringList{"--device", "vortex", "--hartip", "127.0.0.1:0",
                                                    "--hartip-drop-after", "0"}
                                     << "tarvolen-sim: --hartip-drop-after must be 1 to 1000000";
}

void TestSimulator::loop_and_gateway_usage_errors()
{
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    expect_usage_error(options, error);
}

// tarvolen-sim answers on one line: a pseudo-terminal (--link), a serial
// port (--serial) or HART-IP (--hartip), one of them only; a port that does not open is
// said with the system's reason.
void TestSimulator::where_to_answer_data()
{
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<int>("status");
    // Only the start of the message is compared. For a port that does not open the reason given by
    // the system follows, and its wording depends on the platform. The exit status differs too: 2
    // for wrong options, 1 for options that are right but cannot be carried out.
    QTest::addColumn<QString>("error_start");
    const QString one_of = "tarvolen-sim: give one of --link PATH, --serial NAME or --hartip HOST:PORT";
    QTest::newRow("neither") << QStringList() << 2 << one_of;
    QTest::newRow("both") << QStringList{"--link", "/tmp/unused-link", "--serial", "/dev/ttyS99"} << 2 << one_of;
    QTest::newRow("a link and HART-IP") << QStringList{"--link", "/tmp/unused-link", "--hartip", "127.0.0.1:0"} << 2
                                        << one_of;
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
    const QString fault = "tarvolen-sim: --fault must be a hexadecimal byte, e.g. 0x80, optionally followed by "
                          ":HEX, the 14 bytes of command 48 in 28 hexadecimal digits";
    // 0 and 1001 lie just outside the counts allowed, and 256 is one above the highest command
    // number. The empty item after the comma must be refused and not skipped.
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
    // 1e-3 is 0.001 and would be in range, so this is refused for its form. Together with the
    // decimal comma and the word the row pins down that only digits with a point are read as a
    // probability.
    QTest::newRow("noise in exponent form") << QStringList{"--noise", "1e-3"} << noise;
    QTest::newRow("seed negative") << QStringList{"--noise", "0.1", "--seed", "-1"} << seed;
    // 4294967296 is 2 to the power of 32, one more than a 32-bit seed can hold. Without the check
    // it would wrap around to 0 and quietly give another noise than the user asked for.
    QTest::newRow("seed beyond 32 bits") << QStringList{"--seed", "4294967296"} << seed;
    QTest::newRow("seed with a fraction") << QStringList{"--seed", "1.5"} << seed;
    QTest::newRow("fault of three digits") << QStringList{"--fault", "0x100"} << fault;
    QTest::newRow("fault as a word") << QStringList{"--fault", "malfunction"} << fault;
    QTest::newRow("fault empty") << QStringList{"--fault", ""} << fault;
    QTest::newRow("fault with a colon and nothing after") << QStringList{"--fault", "0x90:"} << fault;
    QTest::newRow("fault with 13 bytes of command 48")
        << QStringList{"--fault", "0x90:01020304050600000000000000"} << fault;
    QTest::newRow("fault with 15 bytes of command 48")
        << QStringList{"--fault", "0x90:010203040506000000000000000000"} << fault;
    // 28 characters after the colon, the right number, so the length check passes and the letter g
    // alone is the reason to refuse. The two rows before it have proper digits and a wrong length,
    // 26 and 30.
    QTest::newRow("fault with a letter that is no digit")
        << QStringList{"--fault", "0x90:0102030405060000000000000g00"} << fault;
}

void TestSimulator::bad_fault_values()
{
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    expect_usage_error(QStringList{"--device", "electromag", "--link", "/tmp/unused-link"} + options, error);
}

// tarvolen-sim's busy, communication-error and noise options play on its line
// what the same faults play in process, and its record shows the replies as
// the noise left them.
void TestSimulator::fault_options_reach_the_line_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<QList<int>>("commands");

    // Options and setup say the same thing twice, once for the program and once for an instrument
    // in this process, and have to be changed together. The order of commands spends the counters:
    // 13 busy, 12 in error, 13 busy, then 13 and 12 with their real replies, with noise on them
    // all.
    QTest::newRow("busy twice, a communication error, noise 0.2 seeded 77")
        << QStringList{"--busy", "13=2", "--comm-error", "12", "--noise", "0.2", "--seed", "77"}
        << FaultSetup([](sim::Faults &f) {
               f.busy = {{13, 2}};
               f.comm_error = {12};
               f.noise.set_probability(0.2);
               f.noise.seed(77);
           })
        << QList<int>{13, 12, 13, 13, 12};
    // A command without a count in --busy means once. Neither side sets a seed, so the row also
    // requires that the program without --seed and an instrument left alone use the same noise.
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

    Instrument noisy(DeviceKind::Electromag);
    setup(noisy.faults());
    Instrument quiet(DeviceKind::Electromag);
    setup(quiet.faults());
    // A second instrument gets the same counted faults but no noise. If its lines equalled the
    // noisy ones, the noise would have hit nothing in this short exchange, and the row would pass
    // even with --noise ignored. Another seed or more commands would then be needed.
    quiet.faults().noise.set_probability(0);
    const QStringList noisy_lines = reply_lines(noisy, commands);
    QVERIFY(noisy_lines != reply_lines(quiet, commands));
    expect_on_line(options, commands, noisy_lines);
}

// tarvolen-sim's --fault and --cold-start put on its line the status the same
// state gives in process.
void TestSimulator::status_options_reach_the_line_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<StateSetup>("setup");
    QTest::addColumn<QList<int>>("commands");

    QTest::newRow("--fault 0x80")
        << QStringList{"--fault", "0x80"}
        << StateSetup([](sim::State &s) { s.device_status = 0x80; }) << QList<int>{0, 48, 38, 13};
    // The status byte is given without 0x here and with it in the row above; both forms are
    // accepted. Command 48 is read before and after command 38, as its bytes must outlast the
    // reset while the cold start flag does not.
    QTest::newRow("--fault with command 48's bytes, --cold-start")
        << QStringList{"--fault", "81:0102030405060000000000000000", "--cold-start"}
        << StateSetup([](sim::State &s) {
               s.device_status = 0x81;
               s.additional_status = QByteArray::fromHex("0102030405060000000000000000");
               s.cold_start = true;
           })
        << QList<int>{0, 48, 38, 48, 0};
    QTest::newRow("--cold-start") << QStringList{"--cold-start"}
                                  << StateSetup([](sim::State &s) { s.cold_start = true; })
                                  << QList<int>{0, 13, 38, 0};
}

void TestSimulator::status_options_reach_the_line()
{
    QFETCH(QStringList, options);
    QFETCH(StateSetup, setup);
    QFETCH(QList<int>, commands);

    Instrument expected(DeviceKind::Electromag);
    setup(expected.state());
    Instrument plain(DeviceKind::Electromag);
    const QStringList lines = reply_lines(expected, commands);
    // Makes sure that the state set up shows in the replies at all. Without this difference from
    // an untouched meter the comparison on the line would prove nothing about the options.
    QVERIFY(lines != reply_lines(plain, commands));
    expect_on_line(options, commands, lines);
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
    // The letter Ё and its small form lie outside the ranges А-Я and а-я in Unicode and are listed
    // on their own.
    const QRegularExpression cyrillic("[А-Яа-яЁё]");
    const QStringList options = help.split('\n').filter(QRegularExpression("^  -"));
    // An empty list would make the loop below pass without a single check, for instance if the
    // indentation of the options changed and the pattern no longer matched.
    QVERIFY2(!options.isEmpty(), qPrintable(help));
    for (const QString &line : options)
        QVERIFY2(line.contains(cyrillic), qPrintable(line));
    // All lines count here, also headings and wrapped descriptions, so that the text fits a
    // terminal of 80 columns. The length is taken in characters after decoding; in UTF-8 bytes the
    // Cyrillic lines would be about twice as long.
    for (const QString &line : help.split('\n'))
        QVERIFY2(line.size() <= 79, qPrintable(line));
}


namespace {

// The instrument a row names: one of our meters, or the transmitter as
// `identity` says.
std::unique_ptr<Instrument> instrument_of(DeviceKind kind, const sim::GenericIdentity &identity)
{
    // For the two meters the identity is ignored. Their rows still have to fill the column and
    // pass the default one.
    return kind == DeviceKind::Generic ? std::make_unique<Instrument>(identity) : std::make_unique<Instrument>(kind);
}

// The reply to `command` with `data`, sent to the instrument's long address.
Reply ask(Instrument &instrument, int command, const QByteArray &data = {})
{
    // The address is asked for anew each time, so the call works with any identity and goes on
    // working after the polling address or the id has changed. The price is one more command 0 in
    // the instrument's record and one use of any fault counted on command 0.
    const QByteArray address = long_address_of(instrument);
    return parse_long_reply(instrument.handle(frame(0x82, address, command, data)), command);
}

} // namespace

// What each revision and each kind answers: the reply's length and the bytes
// that tell the layouts apart (a HART 5 command 0 with the manufacturer in
// byte 1, HART 7's manufacturer code and change counter, command 3 with as
// many variables as the device has, command 9's slots and time stamp).
void TestSimulator::reply_shapes_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<sim::GenericIdentity>("identity");   // for the generic device
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");   // the reply's data from `offset`

    const auto E = DeviceKind::Electromag;
    const auto V = DeviceKind::Vortex;
    const auto G = DeviceKind::Generic;
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    // The fields are manufacturer, device type, HART revision and number of variables, in this
    // order. The default is a HART 7 device with four variables; the others differ from it in the
    // points the rows are about.
    const sim::GenericIdentity hart7;
    const sim::GenericIdentity hart6{0x26, 0x2603, 6, 4};
    const sim::GenericIdentity hart5{0x3c, 0x1d0f, 5, 1};
    const sim::GenericIdentity other7{0x3c, 0x3c51, 7, 3};
    const sim::GenericIdentity two{0x26, 0x2603, 7, 2};
    const QByteArray none;

    QTest::newRow("0, electromag: 12 bytes, HART 5") << E << hart7 << 0 << none << 0 << 12 << 0
                                                     << hex("fec1a40505010c100001e240");
    // HART 5 has one byte for the manufacturer and one for the type. From type 1D0F only the low
    // byte 0F is sent, behind the manufacturer 3C; in HART 6 and 7 the two bytes are the full
    // type, as 26 03 in the next row.
    QTest::newRow("0, generic HART 5: manufacturer, then the one-byte type")
        << G << hart5 << 0 << none << 0 << 12 << 0 << hex("fe3c0f0505020308000a1b2c");
    QTest::newRow("0, generic HART 6: 17 bytes, four variables counted")
        << G << hart6 << 0 << none << 0 << 17 << 0 << hex("fe2603050602030800" "0a1b2c" "05" "04" "0000" "00");
    // HART 7 gives the code of the last variable, counted from 0, where HART 6 gives their number:
    // for four variables 03 here and 04 in the row above. The two zero bytes after it are the
    // configuration change counter.
    QTest::newRow("0, generic HART 7: 22 bytes, last variable code, manufacturer code")
        << G << hart7 << 0 << none << 0 << 22 << 0
        << hex("fe2603050702030800" "0a1b2c" "05" "03" "0000" "00" "0026" "0026" "01");
    QTest::newRow("0, generic HART 7 of another maker") << G << other7 << 0 << none << 0 << 22 << 1 << hex("3c51");
    QTest::newRow("0, generic HART 7 of another maker: its code") << G << other7 << 0 << none << 0 << 22 << 13
                                                                  << hex("020000" "00" "003c" "003c" "01");
    QTest::newRow("1, electromag") << E << hart7 << 1 << none << 0 << 5 << 0 << hex("1341c80000");
    QTest::newRow("1, generic: kPa") << G << hart7 << 1 << none << 0 << 5 << 0 << hex("0c43ce4000");
    QTest::newRow("3, electromag: four variables") << E << hart7 << 3 << none << 0 << 24 << 19 << hex("2b431a51ec");
    // The length of command 3 follows from the number of variables: 4 bytes of current and 5 for
    // each variable, so 9, 14, 19 and 24. The offsets in these rows, 9, 14 and 19, are the starts
    // of the second, third and fourth variable.
    QTest::newRow("3, generic with one") << G << hart5 << 3 << none << 0 << 9 << 0 << hex("4129999a" "0c43ce4000");
    QTest::newRow("3, generic with two") << G << two << 3 << none << 0 << 14 << 9 << hex("2041ac0000");
    QTest::newRow("3, generic with three") << G << other7 << 3 << none << 0 << 19 << 14 << hex("0c42ca999a");
    QTest::newRow("3, generic with four") << G << hart7 << 3 << none << 0 << 24 << 19 << hex("2041c00000");
    QTest::newRow("6, electromag (HART 5): the address alone") << E << hart7 << 6 << hex("02") << 0 << 1 << 0
                                                               << hex("02");
    QTest::newRow("6, generic HART 7: address and loop current mode") << G << hart7 << 6 << hex("0301") << 0 << 2
                                                                      << 0 << hex("0301");
    // The highest polling address depends on the revision, 15 for HART 5 and 63 for HART 7.
    // Address 16 is refused here, while the same device as HART 7 would have room for it; 64 is
    // too high in either case.
    QTest::newRow("6, generic HART 5: address 16 refused") << G << hart5 << 6 << hex("10") << 2 << 0 << 0 << none;
    QTest::newRow("6, generic HART 7: address 64 refused") << G << hart7 << 6 << hex("4001") << 2 << 0 << 0 << none;
    QTest::newRow("6, generic HART 7: mode 2 refused") << G << hart7 << 6 << hex("0302") << 12 << 0 << 0 << none;
    QTest::newRow("6 without data") << G << hart7 << 6 << none << 5 << 0 << 0 << none;
    QTest::newRow("7, electromag") << E << hart7 << 7 << none << 0 << 2 << 0 << hex("0001");
    QTest::newRow("7, generic HART 6") << G << hart6 << 7 << none << 0 << 2 << 0 << hex("0001");
    QTest::newRow("7, generic HART 5: not known") << G << hart5 << 7 << none << 64 << 0 << 0 << none;
    QTest::newRow("8, electromag: flow and volumes") << E << hart7 << 8 << none << 0 << 4 << 0 << hex("42444444");
    QTest::newRow("8, vortex") << V << hart7 << 8 << none << 0 << 4 << 0 << hex("42004440");
    QTest::newRow("8, generic: pressure and temperature") << G << hart7 << 8 << none << 0 << 4 << 0
                                                          << hex("41404140");
    QTest::newRow("8, generic with two: the others not used") << G << two << 8 << none << 0 << 4 << 0
                                                              << hex("4140fafa");
    QTest::newRow("8, generic HART 5: not known") << G << hart5 << 8 << none << 64 << 0 << 0 << none;
    // The length of command 9 is one byte, eight for each slot, and in HART 7 four for the time
    // stamp: 1 + 8 + 4 = 13. Two slots give 21, and nine requested ones are cut to eight, 1 + 64 +
    // 4 = 69.
    QTest::newRow("9, generic HART 7: one slot and the time stamp")
        << G << hart7 << 9 << hex("00") << 0 << 13 << 0 << hex("00" "00410c43ce4000c0" "00000000");
    QTest::newRow("9, generic HART 7: SV by its code 247, the loop current by 245")
        << G << hart7 << 9 << hex("f7f5") << 0 << 21 << 1 << hex("f7402041ac0000c0" "f500274129999ac0");
    QTest::newRow("9, generic HART 7: eight slots, no more")
        << G << hart7 << 9 << QByteArray(9, '\0') << 0 << 69 << 0 << hex("00");
    // HART 6 stops at four slots and has no time stamp, so five requested codes give 1 + 4 * 8 =
    // 33 bytes. The offset 25 = 1 + 3 * 8 is the fourth slot, the last one answered.
    QTest::newRow("9, generic HART 6: four slots, no time stamp")
        << G << hart6 << 9 << hex("0001020304") << 0 << 33 << 25 << hex("03" "40" "20" "41c00000" "c0");
    // Asking for a variable that the device lacks is not an error. The slot is returned with code
    // 0, the unit FA for "not used" and a NaN as its value, so a reader has to look at the slot
    // and not only at the response code.
    QTest::newRow("9, a variable the device has not")
        << G << two << 9 << hex("02") << 0 << 13 << 1 << hex("0200fa7fa0000000");
    QTest::newRow("9, electromag: the percent of range by its code 244")
        << E << hart7 << 9 << hex("f4") << 0 << 9 << 1 << hex("f40039" "41c80000" "c0");
    QTest::newRow("9 without a variable code") << G << hart7 << 9 << none << 5 << 0 << 0 << none;
    QTest::newRow("9, generic HART 5: not known") << G << hart5 << 9 << hex("00") << 64 << 0 << 0 << none;
    QTest::newRow("12, generic") << G << hart7 << 12 << none << 0 << 24 << 0 << hex("4d414136");
    QTest::newRow("13, generic: PT-101") << G << hart7 << 13 << none << 0 << 21 << 0 << hex("414b71c31820");
    QTest::newRow("14, electromag: m3/h") << E << hart7 << 14 << none << 0 << 16 << 0
                                          << hex("01e240" "13" "438c0000" "00000000" "40333333");
    QTest::newRow("14, generic: kPa") << G << hart7 << 14 << none << 0 << 16 << 0
                                      << hex("0a1b2c" "0c" "44fa0000" "00000000" "41a00000");
    QTest::newRow("15, electromag: 17 bytes as before") << E << hart7 << 15 << none << 0 << 17 << 0
                                                        << hex("000013" "42c80000" "00000000" "40400000" "00c1");
    QTest::newRow("15, generic HART 5: 17 bytes, its manufacturer")
        << G << hart5 << 15 << none << 0 << 17 << 0 << hex("00000c" "447a0000" "00000000" "3f000000" "003c");
    QTest::newRow("15, generic HART 7: analog channel flags")
        << G << other7 << 15 << none << 0 << 18 << 15 << hex("003c00");
    QTest::newRow("16, electromag") << E << hart7 << 16 << none << 0 << 3 << 0 << hex("00a1f3");
    QTest::newRow("16, vortex") << V << hart7 << 16 << none << 0 << 3 << 0 << hex("00b207");
    QTest::newRow("16, generic") << G << hart5 << 16 << none << 0 << 3 << 0 << hex("0f4240");
    QTest::newRow("20, generic HART 7") << G << hart7 << 20 << none << 0 << 32 << 0 << QByteArray("PT-101 steam");
    QTest::newRow("20, generic HART 5: no long tag") << G << hart5 << 20 << none << 64 << 0 << 0 << none;
    QTest::newRow("22, generic HART 5: no long tag") << G << hart5 << 22 << QByteArray(32, 'A') << 64 << 0 << 0
                                                     << none;
    QTest::newRow("38, electromag: nothing") << E << hart7 << 38 << none << 0 << 0 << 0 << none;
    QTest::newRow("38, generic HART 6: nothing") << G << hart6 << 38 << none << 0 << 0 << 0 << none;
    QTest::newRow("38, generic HART 7: the counter") << G << hart7 << 38 << none << 0 << 2 << 0 << hex("0000");
    QTest::newRow("38, generic HART 7: another counter") << G << hart7 << 38 << hex("0001") << 9 << 0 << 0
                                                         << none;
    QTest::newRow("48, electromag: 14 bytes") << E << hart7 << 48 << none << 0 << 14 << 0 << none;
    QTest::newRow("48, generic HART 5: 6 bytes") << G << hart5 << 48 << none << 0 << 6 << 0 << none;
    QTest::newRow("48, generic HART 7: 14 bytes") << G << hart7 << 48 << none << 0 << 14 << 0 << none;
    QTest::newRow("47 square root, electromag") << E << hart7 << 47 << hex("01") << 0 << 1 << 0 << hex("01");
    QTest::newRow("47 of an unknown function") << G << hart7 << 47 << hex("05") << 2 << 0 << 0 << none;
    QTest::newRow("39, generic: not a command it knows") << G << hart7 << 39 << none << 64 << 0 << 0 << none;
}

void TestSimulator::reply_shapes()
{
    QFETCH(DeviceKind, kind);
    QFETCH(sim::GenericIdentity, identity);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);

    const auto instrument = instrument_of(kind, identity);
    const Reply reply = ask(*instrument, command, data);
    QCOMPARE(int(reply.code), code);
    // The length is checked apart from the content, because the row may give only the first bytes
    // or a part in the middle. Where `bytes` is empty, as for command 48, the length is all that
    // is compared.
    QCOMPARE(reply.data.size(), size);
    QCOMPARE(reply.data.mid(offset, bytes.size()).toHex(' '), bytes.toHex(' '));
}

// The transmitter answers every device-specific command, whatever its data,
// with 64 and nothing else, and none of them changes what it reports.
void TestSimulator::generic_refuses_every_device_specific_command_data()
{
    QTest::addColumn<sim::GenericIdentity>("identity");
    QTest::newRow("HART 5") << sim::GenericIdentity{0x26, 0x2603, 5, 1};
    QTest::newRow("HART 6") << sim::GenericIdentity{0x26, 0x2603, 6, 3};
    QTest::newRow("HART 7") << sim::GenericIdentity{};
}

void TestSimulator::generic_refuses_every_device_specific_command()
{
    QFETCH(sim::GenericIdentity, identity);
    Instrument instrument(identity);
    // Joins the data of the reads without their status bytes; the configuration changed flag is
    // looked at separately at the end. Commands a HART 5 device does not know are left out, so the
    // same list serves the three revisions.
    const auto reports = [&] {
        QByteArray all;
        for (const int command : {0, 3, 13, 15, 16, 48})
            all += ask(instrument, command).data;
        return all;
    };
    const QByteArray before = reports();
    // The data starts with A5 5A, the key that the vortex meter's writes accept, and its 22 bytes
    // are enough for the longest of them. The refusals can therefore not be blamed on a wrong key
    // or on missing bytes.
    const QByteArray data = QByteArray::fromHex("a55a0203") + float_bytes(1.5f) + QByteArray(14, '\0');
    // Goes through the 126 numbers from 128 to 253, both included, and not only those the two
    // meters use. None may be taken for a command of its own.
    for (int command = 128; command <= 253; ++command) {
        const Reply reply = ask(instrument, command, data);
        QVERIFY2(reply.code == 64 && reply.data.isEmpty(), qPrintable(QString::number(command)));
    }
    QCOMPARE(reports().toHex(' '), before.toHex(' '));
    QVERIFY(!instrument.state().configuration_changed);
}

// Commands 11 and 21 find an instrument by its tag or long tag: at the
// broadcast address only the named one answers, with its identity.
void TestSimulator::search_by_tag_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<sim::GenericIdentity>("identity");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::optional<int>>("code");   // none: no answer

    const auto E = DeviceKind::Electromag;
    const auto G = DeviceKind::Generic;
    const sim::GenericIdentity hart7;
    const sim::GenericIdentity hart5{0x26, 0x2603, 5, 4};
    // The two packed tags differ in the first character alone, so an instrument comparing only
    // part of the tag would answer to the wrong one.
    const QByteArray pt101 = QByteArray::fromHex("414b71c31820");
    const QByteArray ft101 = QByteArray::fromHex("194b71c31820");
    const QByteArray long_tag = QByteArray("PT-101 steam header pressure").leftJustified(32, '\0');
    QTest::newRow("11 to everyone, its tag") << G << hart7 << 11 << true << pt101 << std::optional(0);
    QTest::newRow("11 to everyone, another tag") << G << hart7 << 11 << true << ft101 << std::optional<int>();
    QTest::newRow("11 to everyone, electromag's tag") << E << hart7 << 11 << true << ft101 << std::optional(0);
    QTest::newRow("11 to everyone, HART 5") << G << hart5 << 11 << true << pt101 << std::optional(0);
    QTest::newRow("11 to its own address") << G << hart7 << 11 << false << pt101 << std::optional(0);
    // To the broadcast address a faulty request gets silence and not code 5. Many instruments hear
    // it, and if those that cannot use it replied, their errors would collide. The HART 5 rows for
    // command 21 show both sides: silence to everyone, 64 at its own address.
    QTest::newRow("11 without the tag") << G << hart7 << 11 << true << QByteArray() << std::optional<int>();
    QTest::newRow("21 to everyone, its long tag") << G << hart7 << 21 << true << long_tag << std::optional(0);
    QTest::newRow("21 to everyone, another long tag")
        << G << hart7 << 21 << true << QByteArray(32, 'X') << std::optional<int>();
    QTest::newRow("21 to everyone, HART 5") << G << hart5 << 21 << true << long_tag << std::optional<int>();
    QTest::newRow("21 to its own address, HART 5") << G << hart5 << 21 << false << long_tag << std::optional(64);
    QTest::newRow("13 to everyone") << G << hart7 << 13 << true << QByteArray() << std::optional<int>();
}

void TestSimulator::search_by_tag()
{
    QFETCH(DeviceKind, kind);
    QFETCH(sim::GenericIdentity, identity);
    QFETCH(int, command);
    QFETCH(bool, broadcast);
    QFETCH(QByteArray, data);
    QFETCH(std::optional<int>, code);

    const auto instrument = instrument_of(kind, identity);
    // The identity is taken from the instrument itself before the search, since commands 11 and 21
    // have to answer with the same data as command 0. That keeps the test independent of the
    // length, which differs with the revision.
    const QByteArray own = ask(*instrument, 0).data;
    // The broadcast address is five zero bytes with only the master bit set, which turns the first
    // one into 80. The reply echoes it, so parse_long_reply can take the frame apart as usual.
    const QByteArray address = broadcast ? QByteArray::fromHex("8000000000") : long_address_of(*instrument);
    const QByteArray bytes = instrument->handle(frame(0x82, address, command, data));
    QCOMPARE(!bytes.isEmpty(), code.has_value());
    if (!code)
        return;
    const Reply reply = parse_long_reply(bytes, command);
    QCOMPARE(int(reply.code), *code);
    QCOMPARE(reply.data.toHex(' '), (*code == 0 ? own : QByteArray()).toHex(' '));
}

// Command 6 moves the instrument to its new polling address, with the loop
// current on or off (at 4 mA), and command 7 reads them back.
void TestSimulator::polling_address_write_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<sim::GenericIdentity>("identity");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("address");
    QTest::addColumn<float>("current");   // mA, command 2

    const auto E = DeviceKind::Electromag;
    const auto G = DeviceKind::Generic;
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    const sim::GenericIdentity hart7;
    const sim::GenericIdentity hart5{0x26, 0x2603, 5, 4};
    // A HART 5 device has no mode byte: any address but 0 means multidrop and holds the current at
    // 4 mA. HART 7 separates the two, so address 5 can go with a live current of 10.6 mA, and
    // address 0 with a current that is switched off.
    QTest::newRow("electromag to 5: multidrop at 4 mA") << E << hart7 << hex("05") << 5 << 4.0f;
    QTest::newRow("electromag to 0: the current follows the flow") << E << hart7 << hex("00") << 0 << 8.0f;
    QTest::newRow("HART 7 to 5, loop current on") << G << hart7 << hex("0501") << 5 << 10.6f;
    QTest::newRow("HART 7 to 5, loop current off") << G << hart7 << hex("0500") << 5 << 4.0f;
    // Only the address is sent. The missing mode is then settled as in HART 5, and address 63
    // turns the loop current off.
    QTest::newRow("HART 7 to 63 without the mode: off") << G << hart7 << hex("3f") << 63 << 4.0f;
    QTest::newRow("HART 7 to 0, loop current off") << G << hart7 << hex("0000") << 0 << 4.0f;
    QTest::newRow("HART 5 to 15: the mode byte is not read") << G << hart5 << hex("0f01") << 15 << 4.0f;
}

void TestSimulator::polling_address_write()
{
    QFETCH(DeviceKind, kind);
    QFETCH(sim::GenericIdentity, identity);
    QFETCH(QByteArray, data);
    QFETCH(int, address);
    QFETCH(float, current);

    const auto instrument = instrument_of(kind, identity);
    const QByteArray at_zero = frame(0x02, QByteArray::fromHex("80"), 0, {});
    // Fetched while the polling address is still the old one. The long address depends on type and
    // id only, so it remains valid after the move, and the reads that follow do not hang on the
    // command under test.
    const QByteArray long_address = long_address_of(*instrument);
    QCOMPARE(int(parse_long_reply(instrument->handle(frame(0x82, long_address, 6, data)), 6).code), 0);
    // The instrument must be gone from address 0 unless 0 is what it was given. The next line asks
    // at the new address; both are needed, since an instrument answering at both places would pass
    // either check alone.
    QCOMPARE(!instrument->handle(at_zero).isEmpty(), address == 0);
    QVERIFY(!instrument->handle(frame(0x02, QByteArray(1, char(0x80 | address)), 0, {})).isEmpty());
    const Reply reply = parse_long_reply(instrument->handle(frame(0x82, long_address, 2, {})), 2);
    QCOMPARE(float_in(reply.data, 0), current);
    // A generic HART 5 device does not know command 7, so there is nothing to read back. The
    // electromagnetic meter answers it in spite of its revision. The expected mode follows from
    // the current: 4 mA means off, anything else on.
    if (identity.revision >= 6 || kind != DeviceKind::Generic) {
        const Reply loop = parse_long_reply(instrument->handle(frame(0x82, long_address, 7, {})), 7);
        QCOMPARE(loop.data.toHex(' '), (QByteArray(1, char(address)) + char(current == 4.0f ? 0 : 1)).toHex(' '));
    }
}

// HART 7's configuration change counter counts every change carried out;
// command 0 and command 38 give it, and command 38 with another counter
// clears nothing.
void TestSimulator::configuration_counter_data()
{
    QTest::addColumn<QStringList>("writes");   // "command:data hex"
    QTest::addColumn<int>("counter");

    QTest::newRow("none") << QStringList{} << 0;
    QTest::newRow("tag") << QStringList{"18:0420e0820820" "820820820820820820820820" "01027c"} << 1;
    QTest::newRow("damping, unit and range")
        << QStringList{"34:40000000", "44:07", "35:0c44bb800000000000"} << 3;
    // The three writes go through different commands, and the last one moves the polling address.
    // ask works out the address before each request, so the reads afterwards reach the instrument
    // wherever it is.
    QTest::newRow("final assembly, transfer function, polling address")
        << QStringList{"19:123456", "47:01", "6:0001"} << 3;
    // 2500 kPa is above the sensor limit, so the range is refused and the counter stays at 0. The
    // next two rows are accepted commands that change no configuration and must not count either.
    QTest::newRow("range above the sensor limit: refused") << QStringList{"35:0c451c400000000000"} << 0;
    QTest::newRow("fixed current: no change") << QStringList{"40:41400000"} << 0;
    QTest::newRow("a read") << QStringList{"13:"} << 0;
}

void TestSimulator::configuration_counter()
{
    QFETCH(QStringList, writes);
    QFETCH(int, counter);

    Instrument instrument{sim::GenericIdentity{}};
    // Splits "35:0C..." at the first colon into the command number and the data. For "13:" the
    // part after the colon is empty and the command goes out without data.
    for (const QString &write : writes)
        ask(instrument, write.section(':', 0, 0).toInt(), QByteArray::fromHex(write.section(':', 1).toLatin1()));
    QByteArray word;
    word.append(char(counter >> 8));
    word.append(char(counter & 0xFF));
    // In the HART 7 reply to command 0 the counter is the two bytes at offset 14, high byte first.
    // It follows the id at 9 to 11, the number of preambles at 12 and the last variable code at
    // 13.
    QCOMPARE(ask(instrument, 0).data.mid(14, 2).toHex(), word.toHex());
    const bool changed = counter > 0;
    // One more than the right counter, with the addition kept within a byte, so it differs from
    // the right one for any value. It is tried first: after the right counter the flag would be
    // clear and the refusal could no longer show that it leaves it alone.
    QByteArray other = word;
    other[1] = char(quint8(other[1]) + 1);
    const Reply refused = ask(instrument, 38, other);
    QCOMPARE(int(refused.code), 9);
    QCOMPARE(bool(refused.status & 0x40), changed);
    // With the right counter the command is accepted and gives the counter back. The protocol
    // behind it lets a master clear the flag only for the changes it knows of; one made in between
    // would have moved the counter and led to code 9.
    const Reply reset = ask(instrument, 38, word);
    QCOMPARE(int(reset.code), 0);
    QCOMPARE(reset.data.toHex(), word.toHex());
    QCOMPARE(ask(instrument, 13).status & 0x40, 0);
}

// On a loop every instrument hears every frame; each one's record of
// addressed commands holds only what was sent to it, a search by tag to all.
void TestSimulator::loop_record_shows_what_reached_each_instrument()
{
    const auto loop = loop_of({"electromag@1", "vortex@4", "generic@3"});
    // The members made by loop_of have ids of their own, here 001001, 001004 and 001003 with the
    // polling address in the last byte. The addresses are written out and are not the ones of
    // tarvolen-sim's loop, where the factory id is the base.
    const QByteArray electromag = QByteArray::fromHex("81a4001001");
    const QByteArray vortex = QByteArray::fromHex("82d9001004");
    const QByteArray generic = QByteArray::fromHex("a603001003");
    const QList<QByteArray> requests{
        frame(0x02, QByteArray::fromHex("83"), 0, {}),
        frame(0x82, generic, 3, {}),
        frame(0x82, electromag, 128, QByteArray::fromHex("00")),
        frame(0x82, vortex, 13, {}),
        frame(0x82, generic, 132, QByteArray::fromHex("01")),
        frame(0x82, QByteArray::fromHex("8000000000"), 11, QByteArray::fromHex("414b71c31820")),
    };
    QList<QByteArray> replies;
    for (const QByteArray &request : requests) {
        QByteArray all;
        // What the loop sends for one request is joined into one array. If two members answered
        // the same request, the frames would stand behind each other and the length check in
        // parse_long_reply would fail.
        for (const sim::Transmission &t : loop->respond(request))
            all += t.bytes;
        replies << all;
    }
    // The lists follow the order of the requests. The search with command 11 went to the broadcast
    // address and appears with all three members, though only the transmitter, whose tag it names,
    // replied with its type 2603.
    QCOMPARE(loop->at(0).addressed_commands(), (QList<int>{128, 11}));
    QCOMPARE(loop->at(1).addressed_commands(), (QList<int>{13, 11}));
    QCOMPARE(loop->at(2).addressed_commands(), (QList<int>{0, 3, 132, 11}));
    // The transmitter refused command 132 with 64 and still has it in its list. The list tells
    // what reached an instrument, not what it carried out.
    QCOMPARE(int(parse_long_reply(replies[4], 132).code), 64);
    QCOMPARE(parse_long_reply(replies[5], 11).data.mid(1, 2).toHex(), QByteArray("2603"));
    // requests() counts the frames heard on the line, six for each member, while
    // addressed_commands() holds only those meant for it. This loop keeps the two records apart.
    for (int k = 0; k < loop->size(); ++k)
        QCOMPARE(loop->at(k).requests().size(), requests.size());
}

// tarvolen-sim plays the transmitter on a loop, on a pseudo-terminal or a
// serial port, as its options say, answering as the instrument in process
// does; its record shows the commands it received.
void TestSimulator::generic_member_on_a_line_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("served");   // the record's first line after "at PATH"
    QTest::addColumn<QList<int>>("addresses");   // of the generic devices, in order
    QTest::addColumn<QList<sim::GenericIdentity>>("identities");

    const QStringList at_3{"--device", "electromag@1", "--device", "generic@3"};
    const QString served_3 = " (poll addresses 1, 3)";
    QTest::newRow("pseudo-terminal, as it comes")
        << false << at_3 << served_3 << QList<int>{3} << QList<sim::GenericIdentity>{{}};
    QTest::newRow("pseudo-terminal, HART 5 with one variable")
        << false << at_3 + QStringList{"--generic-revision", "5", "--generic-variables", "1"} << served_3
        << QList<int>{3} << QList<sim::GenericIdentity>{{0x26, 0x2603, 5, 1}};
    // --device-type sets the type of our own meters. It is given here along with the options for
    // the generic device, and the expected identity keeps 3C51, so the one must not reach the
    // other. The manufacturer is written in capitals and the type in small letters to cover both.
    QTest::newRow("serial port, HART 6 of another maker")
        << true
        << at_3 + QStringList{"--generic-revision", "6", "--generic-manufacturer", "3C", "--generic-device-type",
                              "3c51", "--generic-variables", "3", "--device-type", "C1B7"}
        << served_3 << QList<int>{3} << QList<sim::GenericIdentity>{{0x3c, 0x3c51, 6, 3}};
    // Repeated options are dealt out to the generic devices in the order in which these appear.
    // The vortex meter between them takes none, so the second revision and the second count belong
    // to the device at address 5.
    QTest::newRow("two: HART 5 with one variable, HART 7 with four")
        << false
        << QStringList{"--device", "generic@2", "--device", "vortex@4", "--device", "generic@5", "--generic-revision",
                       "5", "--generic-revision", "7", "--generic-variables", "1", "--generic-variables", "4"}
        << " (poll addresses 2, 4, 5)" << QList<int>{2, 5}
        << QList<sim::GenericIdentity>{{0x26, 0x2603, 5, 1}, {0x26, 0x2603, 7, 4}};
    // When there are fewer values than devices the last value serves the rest: counts 1 and 2
    // become 1, 2 and 2, and the single manufacturer holds for all three.
    QTest::newRow("three, the last values for the third")
        << false
        << QStringList{"--device", "generic@2", "--device", "generic@5", "--device", "generic@9",
                       "--generic-variables", "1", "--generic-variables", "2", "--generic-manufacturer", "3c"}
        << " (poll addresses 2, 5, 9)" << QList<int>{2, 5, 9}
        << QList<sim::GenericIdentity>{{0x3c, 0x2603, 7, 1}, {0x3c, 0x2603, 7, 2}, {0x3c, 0x2603, 7, 2}};
}

void TestSimulator::generic_member_on_a_line()
{
    QFETCH(bool, serial);
    QFETCH(QStringList, arguments);
    QFETCH(QString, served);
    QFETCH(QList<int>, addresses);
    QFETCH(QList<sim::GenericIdentity>, identities);

    QList<QByteArray> requests;
    QStringList expected;
    QList<int> commands;
    // Prepares the expected lines for each generic device with an instrument in this process that
    // has the address and id the loop would give it. The long address must be taken after both are
    // set, as it is built from the id.
    for (int k = 0; k < addresses.size(); ++k) {
        Instrument meter(identities[k]);
        meter.state().poll_address = addresses[k];
        meter.state().device_id = sim::loop_device_id(meter.state().device_id, addresses[k]);
        const QByteArray address = long_address_of(meter);
        const QList<QByteArray> own{frame(0x02, QByteArray(1, char(0x80 | addresses[k])), 0, {}),
                                    frame(0x82, address, 3, {}), frame(0x82, address, 128, QByteArray::fromHex("00")),
                                    frame(0x82, address, 15, {})};
        for (const QByteArray &request : own)
            expected << "-> " + QString::fromLatin1(meter.handle(request).toHex(' '));
        // Makes sure that the lines expected for command 128 are refusals and not some other reply
        // that both sides happen to share. The request is handled a second time for this, after
        // the expected lines have been made, so it adds nothing to them.
        QCOMPARE(int(parse_long_reply(meter.handle(own[2]), 128).code), 64);
        requests += own;
        commands += QList<int>{0, 3, 128, 15};
    }

    std::unique_ptr<NullModemPair> cable;
    std::unique_ptr<sim::SimulatorProcess> simulator;
    if (serial) {
        cable = std::make_unique<NullModemPair>();
        QVERIFY2(cable->wait_until_ready(), qPrintable(cable->error()));
        simulator = std::make_unique<sim::SimulatorProcess>(arguments, sim::OnSerialPort{cable->simulator_end()});
    } else {
        simulator = std::make_unique<sim::SimulatorProcess>(arguments);
    }
    QVERIFY2(simulator->wait_for_link(), "tarvolen-sim did not start serving");
    QStringList kinds;
    // Collects the kinds from the arguments in their order, without the address after @, because
    // the first record line names them that way. The bound k + 1 keeps the look at the next
    // argument inside the list.
    for (int k = 0; k + 1 < arguments.size(); ++k)
        if (arguments[k] == "--device")
            kinds << arguments[k + 1].section('@', 0, 0);
    QCOMPARE(simulator->record().value(0), "tarvolen-sim: " + kinds.join(", ") + " at "
                                               + (serial ? cable->simulator_end() : simulator->link_path()) + served);
    QSerialPort line(serial ? cable->program_end() : simulator->link_path());
    QVERIFY2(line.open(QIODevice::ReadWrite), qPrintable(line.errorString()));
    // One request at a time, each followed by a wait for its record line, so that the order of the
    // record is that of the requests and two frames never share the line.
    for (int k = 0; k < requests.size(); ++k) {
        line.write(requests[k]);
        QVERIFY(line.waitForBytesWritten(1000));
        QTRY_COMPARE_WITH_TIMEOUT(recorded_replies(*simulator).size(), k + 1, 10000);
    }
    QCOMPARE(recorded_replies(*simulator), expected);
    // Reads the other half of the record: the requests as the program received them, reduced to
    // their command numbers. The comparison before it covers the replies only.
    QCOMPARE(request_commands(requests_in_record(simulator->record())), commands);
}

void TestSimulator::generic_usage_errors_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    const QString manufacturer = "tarvolen-sim: --generic-manufacturer must be 2 hexadecimal digits";
    const QString type = "tarvolen-sim: --generic-device-type must be 4 hexadecimal digits";
    const QString revision = "tarvolen-sim: --generic-revision must be 5, 6 or 7";
    const QString variables = "tarvolen-sim: --generic-variables must be 1 to 4";
    // 026 has the value of a permitted 26, so the number of digits is what is refused. The row
    // after it has the right length and a letter that is no hexadecimal digit.
    QTest::newRow("manufacturer of three digits") << QStringList{"--generic-manufacturer", "026"} << manufacturer;
    QTest::newRow("manufacturer not hexadecimal") << QStringList{"--generic-manufacturer", "2G"} << manufacturer;
    QTest::newRow("device type of two digits") << QStringList{"--generic-device-type", "26"} << type;
    // 4 and 8 are the neighbours of the three revisions that are played. The rows for the
    // variables do the same with 0 and 5 around 1 to 4.
    QTest::newRow("revision 4") << QStringList{"--generic-revision", "4"} << revision;
    QTest::newRow("revision 8") << QStringList{"--generic-revision", "8"} << revision;
    QTest::newRow("no variables") << QStringList{"--generic-variables", "0"} << variables;
    QTest::newRow("five variables") << QStringList{"--generic-variables", "5"} << variables;
}

void TestSimulator::generic_usage_errors()
{
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    expect_usage_error(QStringList{"--device", "generic", "--link", "/tmp/unused-link"} + options, error);
}

// Creates a QCoreApplication and no GUI, so the tests run without a display. The application
// object is needed for applicationDirPath() and for the event loop that the QTRY waits, QProcess
// and QSerialPort depend on. The include after it brings in the moc output, needed here because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"

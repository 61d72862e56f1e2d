// Finding the instrument with command 0 and choosing its driver.
#include "devices/detection.h"
#include "devices/device_map.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "hart/hart_frame.h"
#include "log_recorder.h"
#include "scripted_link.h"
#include "sim_link.h"
#include "sim_loop.h"

#include <QTest>

namespace {
// Command-0 data: 254, type code, 5 preambles, revision 5, device rev 3,
// software rev 7, hardware rev 2 with signalling code 1, flags, device ID.
QByteArray command_0_data(const QByteArray &type_code, const QByteArray &device_id)
{
    // Makes 12 bytes: 1 + 2 + 6 + 3. The byte 11 packs two fields: 0x11 >> 3 gives hardware
    // revision 2, and the low three bits give signalling code 1.
    return hex("fe") + type_code + hex("05 05 03 07 11 00") + device_id;
}

QByteArray command_0_reply(int poll_address, const QByteArray &type_code, const QByteArray &device_id,
                           int preambles = 5)
{
    // The top bit marks the primary master and the low bits carry the polling address, so address
    // 3 becomes 0x83. The cast is needed because QByteArray holds char, which may be signed.
    return reply_frame(QByteArray(1, static_cast<char>(0x80 | poll_address)), 0,
                       command_0_data(type_code, device_id), 0, 0, preambles);
}
// "address family device-id" of each detection.
QStringList detected(const std::vector<Detection> &found)
{
    // Turns each find into one line such as "4 vortex c2d9001004", so a mismatch in a list
    // comparison is readable at once.
    QStringList lines;
    for (const Detection &d : found)
        lines << QStringLiteral("%1 %2 %3").arg(d.identity.polling_addr).arg(d.driver_class.key(),
                                                                              QString::fromLatin1(d.address.toHex()));
    return lines;
}

} // namespace

// Two kinds of link are used. A scripted one hands out queued replies in order, whatever is asked,
// so the position of a reply decides which address it answers; the simulated loop answers by
// address and suits the scans.
class TestDetection : public QObject {
    Q_OBJECT
private slots:
    void finds_the_first_answering_address_data();
    void finds_the_first_answering_address();
    void no_instrument_leaves_the_address();
    void unusable_replies_are_skipped_data();
    void unusable_replies_are_skipped();
    void driver_tables_data();
    void driver_tables();
    void service_driver_polls_address_0_only_data();
    void service_driver_polls_address_0_only();
    void vortex_family_names_the_address_in_errors();
    void loop_scan_lists_every_instrument_data();
    void loop_scan_lists_every_instrument();
    void loop_scan_stops_when_told();
    void unit_lists_per_driver_data();
    void unit_lists_per_driver();
};

void TestDetection::finds_the_first_answering_address_data()
{
    QTest::addColumn<int>("poll_address");
    // How many preamble bytes the reply carries. Two and twenty check that the start of the frame
    // is searched for, not expected at a fixed place.
    QTest::addColumn<int>("preambles");
    QTest::newRow("address 0") << 0 << 5;
    QTest::newRow("address 3") << 3 << 5;
    QTest::newRow("address 15, twenty preambles") << 15 << 20;
    QTest::newRow("address 0, two preambles") << 0 << 2;
}

void TestDetection::finds_the_first_answering_address()
{
    QFETCH(int, poll_address);
    QFETCH(int, preambles);
    auto link = std::make_shared<ScriptedLink>();
    // An empty reply is silence. For address 3 there are three of them, for 0, 1 and 2, and the
    // fourth request gets the answer.
    for (int p = 0; p < poll_address; ++p)
        link->queue_reply({});
    // Address bytes that equal command numbers must not confuse the reply's parsing.
    link->queue_reply(command_0_reply(poll_address, hex("c1 a4"), hex("00 0d 03"), preambles));
    LogRecorder log;
    ElectromagDevice device(std::nullopt, link, log.callback());

    const auto id = device.identify_device();
    QVERIFY(id);
    QCOMPARE(id->polling_addr, poll_address);
    // The last three bytes of the address as one number, high byte first: 00 0d 03 is 3331.
    QCOMPARE(id->serial_number, quint32(0x000d03));
    QCOMPARE(id->long_addr_hex, QString("C1 A4 00 0D 03"));
    QCOMPARE(id->manufacturer_id, 0xc1);
    QCOMPARE(id->device_id, QString("C1A4"));
    QCOMPARE(id->device_rev, 3);
    QCOMPARE(id->fw_version, 7);
    QCOMPARE(id->hw_version, 2);
    QCOMPARE(id->model, QString("Сорвел-А"));
    // The address is stored as the meter gave it, with c1 first. Only the request built at the end
    // of the test has 81 there, since clearing 0x40 from 0xc1 leaves 0x81.
    QCOMPARE(device.address, std::optional<QByteArray>(hex("c1 a4 00 0d 03")));   // bit 6 kept

    // One entry for each address asked, the silent ones with an empty reply. A higher count would
    // mean the search went on after the answer.
    QCOMPARE(log.frames().size(), poll_address + 1);
    for (int p = 0; p < poll_address; ++p)
        QCOMPARE(log.frames()[p].received, QString());
    QCOMPARE(*log.frames().last().sent, hart::hex_text(hart::short_frame_command_0(poll_address)));
    QVERIFY(log.messages().isEmpty());

    // Requests go out with bit 6 of the first address byte cleared.
    QCOMPARE(device.build_command(3).mid(6, 5), hex("81 a4 00 0d 03"));
}

void TestDetection::no_instrument_leaves_the_address()
{
    auto link = std::make_shared<ScriptedLink>();
    LogRecorder log;
    // A known address must survive a search that finds nothing, so that a meter which is silent
    // for a moment is not forgotten by the driver.
    const QByteArray before = hex("01 02 03 04 05");
    ElectromagDevice device(before, link, log.callback());

    QVERIFY(!device.identify_device());
    QCOMPARE(device.address, std::optional<QByteArray>(before));
    // Addresses 0 to 15, each asked once and in order. Silence is logged as an empty reply, not as
    // an error.
    QCOMPARE(log.entries.size(), 16);
    for (int p = 0; p < 16; ++p) {
        QCOMPARE(*log.entries[p].sent, hart::hex_text(hart::short_frame_command_0(p)));
        QCOMPARE(log.entries[p].received, QString());
    }
}

void TestDetection::unusable_replies_are_skipped_data()
{
    QTest::addColumn<QByteArray>("first_reply");
    QTest::addColumn<QStringList>("messages");
    // A valid reply from address 0; the two damaged rows below are made from it, so each differs
    // from a good one in a single respect.
    const QByteArray good = command_0_reply(0, hex("c1 a4"), hex("00 12 34"));
    QTest::newRow("garbage without a frame") << hex("00 01 02 03") << QStringList();
    // One byte short of the 12 that identification needs. The frame itself is sound, so it is
    // passed over without an error message.
    QTest::newRow("fewer than 12 data bytes")
        << reply_frame(hex("80"), 0, command_0_data(hex("c1 a4"), hex("00 12 34")).left(11)) << QStringList();
    QByteArray bad_sum = good;
    // Flips one bit of the last byte, the checksum, and leaves all before it correct.
    bad_sum[bad_sum.size() - 1] = static_cast<char>(bad_sum.back() ^ 0x20);
    QTest::newRow("broken checksum") << bad_sum
                                     << QStringList{"❌ Ошибка: Неверная контрольная сумма в ответе на команду 0"};
    // Fifteen bytes end within the data, so the length given in the frame promises more than
    // arrived.
    QTest::newRow("reply cut short") << good.left(15)
                                     << QStringList{"❌ Ошибка: Ответ на команду 0 оборван до контрольной суммы"};
}

void TestDetection::unusable_replies_are_skipped()
{
    QFETCH(QByteArray, first_reply);
    QFETCH(QStringList, messages);
    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = 0;   // what one reply gives
    // The first reply goes to address 0 and the second to address 1. Finding polling address 1
    // thus proves that the bad reply was dropped and the search went on.
    link->queue_reply(first_reply);
    link->queue_reply(command_0_reply(1, hex("c1 a4"), hex("00 12 34")));
    LogRecorder log;
    ElectromagDevice device(std::nullopt, link, log.callback());

    const auto id = device.identify_device();
    QVERIFY(id);
    QCOMPARE(id->polling_addr, 1);
    QStringList failures;
    for (const auto &e : log.entries) {
        // Picks out the error lines and checks that each stands beside the request to address 0,
        // the one that got the bad reply.
        if (e.received.startsWith("❌")) {
            QCOMPARE(*e.sent, hart::hex_text(hart::short_frame_command_0(0)));
            failures << e.received;
        }
    }
    QCOMPARE(failures, messages);
}

void TestDetection::driver_tables_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("image");
    QTest::addColumn<DriverClass>("driver");
    QTest::newRow("C1A4") << "C1A4" << "Сорвел-А" << "ui/images/C1A4.png" << DriverClass::Electromag;
    // A second type code of the same model: it shares the name and the picture as well as the
    // driver.
    QTest::newRow("C1B7") << "C1B7" << "Сорвел-А" << "ui/images/C1A4.png" << DriverClass::Electromag;
    QTest::newRow("C2D9") << "C2D9" << "Кредан-А" << "ui/images/C2D9.png" << DriverClass::Vortex;
    // A code no family claims is another maker's device: the generic family, never our electromagnetic driver.
    QTest::newRow("unknown") << "12AB" << "ID 12AB" << QString() << DriverClass::Generic;
}

void TestDetection::driver_tables()
{
    QFETCH(QString, code);
    QFETCH(QString, model);
    QFETCH(QString, image);
    QFETCH(DriverClass, driver);

    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(command_0_reply(0, QByteArray::fromHex(code.toLatin1()), hex("00 00 01")));
    // The electromagnetic driver does the asking for every code, the vortex and unknown ones
    // included: identification does not depend on the family, which is chosen only from its
    // result.
    ElectromagDevice probe(std::nullopt, link, discard_log());
    const auto id = probe.identify_device();
    QVERIFY(id);
    QCOMPARE(id->device_id, code);
    QCOMPARE(id->model, model);
    // A code without a picture is absent from the map, and at() would throw for it, so count() is
    // asked first and an empty string stands for "none".
    QCOMPARE(device_image_map().count(code) ? device_image_map().at(code) : QString(), image);
    QCOMPARE(driver_class_for(code), driver);

    // The new driver gets the address just found, so it can talk to the meter without another
    // search.
    const auto chosen = make_driver(driver_class_for(code), probe.address, link);
    QCOMPARE(chosen->address, probe.address);
    QCOMPARE(dynamic_cast<VortexDevice *>(chosen.get()) != nullptr, driver == DriverClass::Vortex);
    // The driver's own name is that of its family and may differ from the model in the identity:
    // for C1A4 the model is "Сорвел-А" but the driver says "Сорвел".
    const QString name = driver == DriverClass::Vortex    ? QStringLiteral("Кредан-А")
                         : driver == DriverClass::Generic ? QStringLiteral("Прибор HART")
                                                          : QStringLiteral("Сорвел");
    QCOMPARE(chosen->model_name(), name);
    QCOMPARE(chosen->family(), driver);
}

void TestDetection::service_driver_polls_address_0_only_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("messages");
    const QByteArray good = command_0_reply(0, hex("c1 a4"), hex("00 12 34"));
    QTest::newRow("no answer") << QByteArray() << QStringList();
    QTest::newRow("no command-0 frame") << hex("12 34 56") << QStringList{"⚠️ Cmd0 не найден в ответе"};
    // Four data bytes in a proper frame, and the message repeats that number. Unlike the other
    // drivers, this one reports a short reply.
    QTest::newRow("short payload") << reply_frame(hex("80"), 0, hex("fe c1 a4 05"))
                                   << QStringList{"⚠️ Слишком короткий payload Cmd0 (4 байт)"};
}

void TestDetection::service_driver_polls_address_0_only()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, messages);
    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = 0;   // what one reply gives
    link->queue_reply(reply);
    // A good answer waits for a second request. A driver that went on to address 1 would take it
    // and the test would fail.
    link->queue_reply(command_0_reply(1, hex("c1 a4"), hex("00 12 34")));
    LogRecorder log;
    ElectromagExpDevice device(std::nullopt, link, log.callback());

    QVERIFY(!device.identify_device());
    // The single request allowed: five preambles, delimiter 02, address 80 for polling address 0,
    // command 0, length 0, and the checksum 02 xor 80 = 82.
    QCOMPARE(link->writes, QList<QByteArray>{hex("ff ff ff ff ff 02 80 00 00 82")});
    QCOMPARE(log.messages(), messages);
    QVERIFY(!device.address);
}

void TestDetection::vortex_family_names_the_address_in_errors()
{
    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = 0;   // what one reply gives
    link->queue_reply({});
    link->queue_reply({});
    // The two silent replies use up addresses 0 and 1, so this one answers address 2. Cutting
    // three bytes takes the checksum and the end of the device ID.
    link->queue_reply(command_0_reply(2, hex("c2 d9"), hex("00 00 07")).chopped(3));
    LogRecorder log;
    VortexDevice device(std::nullopt, link, log.callback());

    QVERIFY(!device.identify_device());
    QStringList failures;
    for (const auto &e : log.entries) {
        if (e.received.startsWith("❌"))
            failures << e.received;
    }
    // The number in the message is what this family adds: the same fault is reported by the
    // electromagnetic driver without the address.
    QCOMPARE(failures, QStringList{"❌ Ошибка на адресе 2: Ответ на команду 0 оборван до контрольной суммы"});
}

void TestDetection::loop_scan_lists_every_instrument_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("highest");
    QTest::addColumn<QStringList>("expected");
    // Members are given out of order, while the finds must come in order of polling address. The
    // simulated device ID ends with that address in hexadecimal: 0f for 15, 28 for 40.
    QTest::newRow("three meters, two families")
        << QStringList{"vortex@4", "electromag@1", "electromag@15"} << 15
        << QStringList{"1 electromag c1a4001001", "4 vortex c2d9001004", "15 electromag c1a400100f"};
    QTest::newRow("a HART 6 address beyond 15, asked for")
        << QStringList{"electromag@0", "vortex@40"} << 63
        << QStringList{"0 electromag c1a4001000", "40 vortex c2d9001028"};
    // The same loop with the limit at 15: address 40 is not polled, so its meter is missing from
    // the result and that is no error.
    QTest::newRow("a HART 6 address beyond 15, not asked for")
        << QStringList{"electromag@0", "vortex@40"} << 15 << QStringList{"0 electromag c1a4001000"};
    QTest::newRow("nobody on the loop") << QStringList{} << 15 << QStringList{};
}

// The whole loop is polled, each instrument found once with its own long
// address and driver; detection of one meter still stops at the first.
void TestDetection::loop_scan_lists_every_instrument()
{
    QFETCH(QStringList, members);
    QFETCH(int, highest);
    QFETCH(QStringList, expected);
    const auto link = std::make_shared<sim::SimLink>(loop_of(members));
    LogRecorder log;
    QList<int> polled;
    std::vector<Detection> found;
    // Finds are added to the caller's vector while the callback is told each address; returning
    // true lets the scan go on.
    scan_loop(link, log.callback(), highest, found, [&polled](int address) {
        polled << address;
        return true;
    });
    QCOMPARE(detected(found), expected);
    // Every address from 0 to the limit is reported, also after a find: limit 15 gives 16 calls,
    // limit 63 gives 64.
    QCOMPARE(polled.size(), highest + 1);
    QCOMPARE(polled.last(), highest);

    const std::optional<Detection> first = detect_instrument(link, log.callback());
    // Detection of a single meter covers addresses up to 15, so it must find the first expected
    // one if its address, the first word of the line, is within that. An empty loop gives nothing.
    QCOMPARE(first.has_value(), !expected.isEmpty() && expected.first().section(' ', 0, 0).toInt() <= 15);
    if (first)
        QCOMPARE(detected({*first}), expected.mid(0, 1));
}

// The scan ends where it is told, keeping what it found; one address alone
// is asked for by itself.
void TestDetection::loop_scan_stops_when_told()
{
    const auto link = std::make_shared<sim::SimLink>(loop_of({"electromag@1", "vortex@4", "electromag@9"}));
    LogRecorder log;
    std::vector<Detection> found;
    // The callback is asked before the address is polled. It refuses 5, so five requests go out,
    // for 0 to 4, and the meter at 9 is not reached.
    scan_loop(link, log.callback(), 15, found, [](int address) { return address < 5; });
    QCOMPARE(detected(found), (QStringList{"1 electromag c1a4001001", "4 vortex c2d9001004"}));
    QCOMPARE(log.frames().size(), 5);

    // Address 9 answers although nothing below it was asked this time, and an address without a
    // meter gives an empty result instead of moving on to the next.
    const std::optional<Detection> at_9 = detect_instrument_at(link, log.callback(), 9);
    QVERIFY(at_9);
    QCOMPARE(detected({*at_9}), QStringList{"9 electromag c1a4001009"});
    QVERIFY(!detect_instrument_at(link, log.callback(), 5));
}

void TestDetection::unit_lists_per_driver_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("electromag");
    QTest::addColumn<QStringList>("vortex");
    // The order counts as well as the contents, since whole lists are compared.
    const QStringList emflow{"м³/с", "м³/мин", "м³/ч", "л/с", "л/мин", "л/ч"};
    QTest::newRow("emflow on both") << "emflow" << emflow << emflow;
    QTest::newRow("vortexflow only on the vortex driver")
        << "vortexflow" << QStringList()
        << QStringList{"м³/сут", "м³/ч", "м³/мин", "м³/с", "л/ч", "л/мин", "л/с", "н.м³/ч", "н.м³/мин"};
    QTest::newRow("temp without °R") << "temp" << QStringList{"°C", "°F", "°K"} << QStringList{"°C", "°F", "°K"};
    // A group no driver knows gives an empty list, not an error, just as "vortexflow" does on the
    // electromagnetic drivers.
    QTest::newRow("unknown group") << "pressure" << QStringList() << QStringList();
}

void TestDetection::unit_lists_per_driver()
{
    QFETCH(QString, group);
    QFETCH(QStringList, electromag);
    QFETCH(QStringList, vortex);
    auto link = std::make_shared<ScriptedLink>();
    // The drivers have no address and the link no replies, so the lists must come from the driver
    // itself. Both electromagnetic drivers are held to the same list.
    QCOMPARE(ElectromagDevice(std::nullopt, link).get_unit_names(group), electromag);
    QCOMPARE(ElectromagExpDevice(std::nullopt, link).get_unit_names(group), electromag);
    QCOMPARE(VortexDevice(std::nullopt, link).get_unit_names(group), vortex);
}

// Only a core application is created: nothing here uses widgets, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestDetection)
#include "test_detection.moc"

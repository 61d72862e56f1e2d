// The universal and common-practice commands on both meters, against the simulator.
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "devices/device_status.h"
#include "devices/full_read_records.h"
#include "devices/full_read_result.h"
#include "devices/generic_device.h"
#include "devices/range_write.h"
#include "devices/vortex_exp_device.h"
#include "hart/hart_frame.h"
#include "scripted_meter.h"
#include "simulated_meter.h"

#include <QDate>
#include <QTest>

using sim::DeviceKind;

namespace {
const QByteArray ADDRESS = hex("c1 a4 00 12 34");

// A driver of none of our families: it takes every reply as HART lets a
// device send it.
class AnyHartDevice : public BaseDevice {
public:
    AnyHartDevice(std::optional<QByteArray> address, std::shared_ptr<HartLink> link, LogCallback log)
        : BaseDevice({DriverClass{"any_hart"}, [](int) { return hart::Repeat::Once; }}, std::move(address),
                     std::move(link), std::move(log))
    {
    }
    QString model_name() const override { return QStringLiteral("HART"); }
    const UnitGroups &unit_groups() const override { return electromag_unit_groups(); }

    using BaseDevice::read_long_tag;
    using BaseDevice::read_message;
    using BaseDevice::read_tag_descriptor_date;
};

QString optional_text(const std::optional<int> &value)
{
    return value ? QString::number(*value, 16) : QStringLiteral("-");
}

// The fields of an identity that differ between the revisions, in one line.
QString revision_fields(const DeviceIdentity &id)
{
    return QStringLiteral("rev %1 maker %2 type %3 id %4 pre %5/%6 vars %7 counter %8 ext %9 dist %10 profile %11")
        .arg(id.universal_revision)
        .arg(QString::number(id.manufacturer_code, 16), optional_text(id.expanded_device_type), id.device_id)
        .arg(id.request_preambles)
        .arg(optional_text(id.reply_preambles), optional_text(id.max_device_variables),
             optional_text(id.configuration_change_counter),
             optional_text(id.extended_status ? std::optional<int>(*id.extended_status) : std::nullopt),
             optional_text(id.distributor_code), optional_text(id.device_profile));
}

// "unit value" of each variable a command-3 reply carried.
QStringList sent_variables(const LiveReadings &r)
{
    QStringList out;
    const std::optional<int> units[] = {r.pv_unit, r.sv_unit, r.tv_unit, r.qv_unit};
    const std::optional<double> values[] = {r.pv, r.sv, r.tv, r.qv};
    for (int n = 0; n < 4; ++n) {
        if (units[n] || values[n])
            out << QStringLiteral("%1 %2").arg(optional_text(units[n])).arg(values[n].value_or(-1));
    }
    return out;
}
} // namespace

class TestUniversalCommands : public QObject {
    Q_OBJECT
private slots:
    void live_values();
    void live_values_need_24_bytes();
    void range_and_damping();
    void range_edge_cases();
    void range_write_sends_lower_range_zero();
    void a_new_unit_is_followed_by_the_links_pause();
    void unit_code_limits();
    void tag_round_trip_data();
    void tag_round_trip();
    void blank_tag_per_family();
    void short_tag_block_per_family();
    void impossible_date_on_vortex();
    void tag_write_year_clamp_data();
    void tag_write_year_clamp();
    void tag_write_without_date_uses_today();
    void message_round_trip();
    void long_tag_data();
    void long_tag();
    void long_tag_read_trims_spaces_then_nuls();
    void one_data_byte_short_gives_nothing_data();
    void one_data_byte_short_gives_nothing();
    void identity_shapes_data();
    void identity_shapes();
    void identity_of_a_hart_7_device_found();
    void live_value_shapes_data();
    void live_value_shapes();
    void device_variable_shapes_data();
    void device_variable_shapes();
    void device_variable_codes_are_checked_before_sending();
    void range_shapes_data();
    void range_shapes();
    void loop_configuration_shapes_data();
    void loop_configuration_shapes();
    void polling_address_writes_data();
    void polling_address_writes();
    void final_assembly_number();
    void configuration_changed_reset_data();
    void configuration_changed_reset();
    void additional_status_shapes_data();
    void additional_status_shapes();
    void short_replies_are_refused_data();
    void short_replies_are_refused();
    void short_write_replies_are_refused_data();
    void short_write_replies_are_refused();
    void a_step_says_why_its_reply_was_unusable();
};

void TestUniversalCommands::live_values()
{
    SimulatedMeter<VortexDevice> meter(DeviceKind::Vortex);
    meter.state().loop_current = 12.5f;
    meter.state().pv_unit = 75;
    meter.state().pv = 1234.5f;
    const auto v = meter.device->read_command_3();
    QVERIFY(v);
    QCOMPARE(v->current, 12.5);
    QCOMPARE(v->pv_unit, 75);
    QCOMPARE(v->pv, 1234.5);
    QCOMPARE(v->sv_unit, int(meter.state().sv_unit));
    QCOMPARE(v->sv, double(meter.state().sv));
    QCOMPARE(v->tv, double(meter.state().tv));
    QCOMPARE(v->qv_unit, int(meter.state().qv_unit));
    QCOMPARE(v->qv, double(meter.state().qv));
}

void TestUniversalCommands::live_values_need_24_bytes()
{
    ScriptedMeter<ElectromagDevice> meter(3, hex("41 40 00 00 13 41 c8 00 00"));   // current and PV only
    ConsoleRecorder console;
    QVERIFY(!meter.device.read_command_3());
    QCOMPARE(console.lines, QStringList{"❌ Недостаточно данных в ответе на команду 3"});
}

void TestUniversalCommands::range_and_damping()
{
    SimulatedMeter<ElectromagDevice> em(DeviceKind::Electromag);
    const auto em_range = em.device->read_settings();
    QVERIFY(em_range);
    QCOMPARE(em_range->unit_code, int(em.state().range_unit));
    QCOMPARE(em_range->max_flow, double(em.state().upper_range));
    QCOMPARE(em_range->min_flow, double(em.state().lower_range));
    QVERIFY(!em_range->avg_damping);

    SimulatedMeter<VortexDevice> vx(DeviceKind::Vortex);
    QVERIFY(vx.device->write_damping(2.5));
    const auto vx_range = vx.device->read_settings();
    QVERIFY(vx_range);
    QCOMPARE(vx_range->avg_damping, std::optional<double>(2.5));

    QVERIFY(em.device->write_command_34(4.0));
    QCOMPARE(em.state().damping, 4.0f);
}

void TestUniversalCommands::range_edge_cases()
{
    {   // A reply of 14 bytes or fewer gives nothing, and nothing but the frames is logged.
        auto link = std::make_shared<ScriptedLink>();
        link->limits.retries = 0;   // what one reply gives
        link->queue_reply(hex("ff ff ff ff ff 86 81 a4 00 12 34 0f 00 17"));
        LogRecorder log;
        ElectromagDevice device(ADDRESS, link, log.callback());
        QVERIFY(!device.read_settings());
        QCOMPARE(log.entries.size(), 1);
    }
    {   // A broken reply is reported once.
        SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
        meter.faults().bad_checksum.insert(15);
        QVERIFY(!meter.device->read_settings());
        QCOMPARE(meter.log.messages(),
                 QStringList{"❌ Ошибка при чтении настроек: Неверная контрольная сумма в ответе на команду 15"});
    }
    {   // The missing address reaches the caller; nothing is sent.
        auto link = std::make_shared<ScriptedLink>();
        VortexDevice device(std::nullopt, link, discard_log());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, device.read_settings());
        QVERIFY(link->writes.isEmpty());
    }
    {   // A port failure is reported, not thrown.
        auto link = std::make_shared<ScriptedLink>();
        link->fail_next_write("нет связи");
        LogRecorder log;
        ElectromagDevice device(ADDRESS, link, log.callback());
        QVERIFY(!device.read_settings());
        QCOMPARE(log.messages(), QStringList{"❌ Ошибка при чтении настроек: нет связи"});
    }
}

void TestUniversalCommands::range_write_sends_lower_range_zero()
{
    SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
    meter.state().lower_range = 5.0f;
    QVERIFY(meter.device->write_command_35(24, 50.0));
    QCOMPARE(meter.requests().last(), QString("35: 18 42 48 00 00 00 00 00 00"));
    const auto range = meter.device->read_settings();
    QVERIFY(range);
    QCOMPARE(range->unit_code, 24);
    QCOMPARE(range->max_flow, 50.0);
    QCOMPARE(range->min_flow, 0.0);
}

// The instrument needs 3 s between a new range unit and the range in it:
// the link waits them, on its own thread, between the two frames.
void TestUniversalCommands::a_new_unit_is_followed_by_the_links_pause()
{
    ScriptedMeter<ElectromagDevice> meter(44, hex("13"));
    meter.link->queue_reply(reply_frame(hex("81 a4 00 12 34"), 35, hex("13 42 c8 00 00 00 00 00 00")));
    const RangeWrite done = write_range_in_unit(meter.device, 19, 100.0, wait_for_unit_change, 24, 0.0);
    QVERIFY(done.unit.applied() && done.range && done.range->applied());
    QCOMPARE(meter.link->writes.size(), 2);
    QCOMPARE(meter.link->pauses, QList<qint64>{3'000'000});
}

void TestUniversalCommands::unit_code_limits()
{
    SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, meter.device->write_command_35(256, 10.0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, meter.device->write_command_35(-1, 10.0));
    QVERIFY_THROWS_EXCEPTION(std::range_error, meter.device->write_command_35(19, 1e39));
    QVERIFY(meter.requests().isEmpty());

    meter.device->write_command_44(300);
    QCOMPARE(meter.requests().last(), QString("44: 2c"));
}

void TestUniversalCommands::tag_round_trip_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QString>("tag_read");
    QTest::addColumn<QString>("descriptor_read");
    QTest::newRow("lower case comes back upper case") << "abc" << "serial 42" << "ABC" << "SERIAL 42";
    QTest::newRow("long texts are cut") << "ABCDEFGHIJ" << "0123456789ABCDEFXYZ" << "ABCDEFGH" << "0123456789ABCDEF";
    QTest::newRow("empty") << "" << "" << "" << "";
}

void TestUniversalCommands::tag_round_trip()
{
    QFETCH(QString, tag);
    QFETCH(QString, descriptor);
    QFETCH(QString, tag_read);
    QFETCH(QString, descriptor_read);

    SimulatedMeter<ElectromagDevice> em(DeviceKind::Electromag);
    QVERIFY(em.device->write_tag_serial(tag, descriptor, DayMonthYear{5, 6, 2024}));
    const auto em_tag = em.device->read_tag();
    QVERIFY(em_tag);
    QCOMPARE(em_tag->tag, tag_read);
    QCOMPARE(em_tag->descriptor, descriptor_read);
    QVERIFY(em_tag->date);
    QCOMPARE(em_tag->date->day, 5);
    QCOMPARE(em_tag->date->month, 6);
    QCOMPARE(em_tag->date->year, 2024);

    SimulatedMeter<VortexDevice> vx(DeviceKind::Vortex);
    QVERIFY(vx.device->write_tag_descriptor_date(tag, descriptor, PartialDate{7, 8, 2025}));
    const auto vx_tag = vx.device->read_tag_descriptor_date();
    QVERIFY(vx_tag);
    QCOMPARE(vx_tag->tag, tag_read);
    QCOMPARE(vx_tag->descriptor, descriptor_read);
    QCOMPARE(vx_tag->date, QString("07.08.2025"));
}

void TestUniversalCommands::blank_tag_per_family()
{
    const QByteArray zero_block = QByteArray(18, '\0') + hex("01 02 7d");
    ScriptedMeter<ElectromagDevice> em(13, zero_block);
    ScriptedMeter<VortexDevice> vx(13, zero_block);
    ScriptedMeter<ElectromagExpDevice> service(13, zero_block);
    QCOMPARE(em.device.read_tag()->tag, QString("@@@@@@@@"));
    QCOMPARE(vx.device.read_tag_descriptor_date()->tag, QString());
    const auto service_tag = service.device.read_tag();
    QCOMPARE(service_tag->descriptor, QString("@@@@@@@@@@@@@@@@"));
    // The service driver decodes the date too: its tag write sends it back.
    QVERIFY(service_tag->date);
    QCOMPARE(service_tag->date->day, 1);
    QCOMPARE(service_tag->date->month, 2);
}

void TestUniversalCommands::short_tag_block_per_family()
{
    const QByteArray twenty = QByteArray(20, '\x82');
    ScriptedMeter<ElectromagDevice> em(13, twenty);
    ScriptedMeter<VortexDevice> vx(13, twenty);
    const auto em_tag = em.device.read_tag();
    QVERIFY(em_tag);
    QVERIFY(!em_tag->date);
    QVERIFY(!vx.device.read_tag_descriptor_date());
}

void TestUniversalCommands::impossible_date_on_vortex()
{
    SimulatedMeter<VortexDevice> meter(DeviceKind::Vortex);
    meter.state().day = 0;
    meter.state().month = 0;
    meter.state().year = 125;
    const auto r = meter.device->read_tag_descriptor_date();
    QVERIFY(r);
    QCOMPARE(r->day, 0);
    QCOMPARE(r->month, 0);
    QCOMPARE(r->year, 2025);
    QCOMPARE(r->date, QString("—"));
}

void TestUniversalCommands::tag_write_year_clamp_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("year_byte");
    QTest::newRow("1899 is written as 1900") << 1899 << 0;
    QTest::newRow("2024") << 2024 << 124;
    QTest::newRow("2200 is written as 2155") << 2200 << 255;
}

void TestUniversalCommands::tag_write_year_clamp()
{
    QFETCH(int, year);
    QFETCH(int, year_byte);
    SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
    QVERIFY(meter.device->write_tag_serial("T", "D", DayMonthYear{31, 12, year}));
    QVERIFY(meter.requests().last().endsWith(QStringLiteral("1f 0c %1").arg(year_byte, 2, 16, QChar('0'))));
}

void TestUniversalCommands::tag_write_without_date_uses_today()
{
    SimulatedMeter<VortexDevice> meter(DeviceKind::Vortex);
    const QDate today = QDate::currentDate();
    QVERIFY(meter.device->write_tag_descriptor_date(QString("T"), std::nullopt, PartialDate{std::nullopt, 3, 2020}));
    QCOMPARE(int(meter.state().day), today.day());
    QCOMPARE(int(meter.state().year) + 1900, today.year());
    const int sent = meter.requests().size();
    for (const PartialDate &incomplete : {PartialDate{3, std::nullopt, 2020}, PartialDate{3, 4, std::nullopt}}) {
        try {
            meter.device->write_tag_descriptor_date(QString("T"), QString(), incomplete);
            QFAIL("an incomplete date was written");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Дата задана не полностью: нет месяца или года"));
        }
    }
    QCOMPARE(meter.requests().size(), sent);
}

void TestUniversalCommands::message_round_trip()
{
    SimulatedMeter<ElectromagExpDevice> em(DeviceKind::Electromag);
    QVERIFY(em.device->write_message(QString("pump 3 checked")));
    QCOMPARE(em.device->read_message(), std::optional<QString>("PUMP 3 CHECKED"));
    em.state().message = "ABC@@";
    QCOMPARE(em.device->read_message(), std::optional<QString>("ABC@@"));   // this family keeps at signs

    SimulatedMeter<VortexExpDevice> vx(DeviceKind::Vortex);
    vx.state().message = "ABC@@";
    QCOMPARE(vx.device->read_message(), std::optional<QString>("ABC"));
    QVERIFY(vx.device->write_message(std::nullopt));
    QCOMPARE(vx.device->read_message(), std::optional<QString>(""));
}

void TestUniversalCommands::long_tag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("read_back");
    const QString forty = "Flowmeter FT-101 at the boiler feed pump";
    QTest::newRow("forty characters: the first 32 go")
        << forty << forty.left(32).toLatin1() << forty.left(32);
    QTest::newRow("Cyrillic letters are left out and the rest closed up")
        << "Насос P-1 вход" << QByteArray(" P-1 ").leftJustified(32, ' ') << "P-1";
    QTest::newRow("case is kept") << "Line a" << QByteArray("Line a").leftJustified(32, ' ') << "Line a";
}

void TestUniversalCommands::long_tag()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    QFETCH(QString, read_back);
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    QVERIFY(meter.device->write_long_tag(name));
    QCOMPARE(meter.requests().last(), "22: " + QString::fromLatin1(sent.toHex(' ')));
    QCOMPARE(meter.device->read_long_tag(), std::optional<QString>(read_back));
}

void TestUniversalCommands::long_tag_read_trims_spaces_then_nuls()
{
    ScriptedMeter<ElectromagExpDevice> meter(20, QByteArray("  AB\xc3  ") + QByteArray(25, '\0'));
    QCOMPARE(meter.device.read_long_tag(), std::optional<QString>("AB  "));
}

void TestUniversalCommands::one_data_byte_short_gives_nothing_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("minimum");   // data bytes the read needs
    QTest::addColumn<bool>("vortex");
    QTest::newRow("3") << 3 << 24 << false;
    QTest::newRow("12, electromagnetic") << 12 << 24 << false;
    QTest::newRow("12, vortex") << 12 << 24 << true;
    QTest::newRow("15, electromagnetic") << 15 << 11 << false;
    QTest::newRow("15, vortex") << 15 << 15 << true;
    QTest::newRow("20") << 20 << 32 << false;
}

// The data end right where the reply ends, so reading one byte beyond the
// minimum would run past them (the sanitizer build catches it).
void TestUniversalCommands::one_data_byte_short_gives_nothing()
{
    QFETCH(int, command);
    QFETCH(int, minimum);
    QFETCH(bool, vortex);
    const QByteArray data(minimum - 1, '\x41');
    const auto read = [command](auto &device) -> bool {
        switch (command) {
        case 3: return device.read_command_3().has_value();
        case 12: return device.read_message().has_value();
        case 15: return device.read_settings().has_value();
        default: return device.read_long_tag().has_value();
        }
    };
    ConsoleRecorder console;
    if (vortex) {
        ScriptedMeter<VortexExpDevice> meter(command, data);
        QVERIFY(!read(meter.device));
        QCOMPARE(meter.link->writes.size(), 1);
    } else {
        ScriptedMeter<ElectromagExpDevice> meter(command, data);
        QVERIFY(!read(meter.device));
        QCOMPARE(meter.link->writes.size(), 1);
    }
    // One byte more and the same reply gives a record.
    const QByteArray enough(minimum, '\x41');
    if (vortex) {
        ScriptedMeter<VortexExpDevice> meter(command, enough);
        QVERIFY(read(meter.device));
    } else {
        ScriptedMeter<ElectromagExpDevice> meter(command, enough);
        QVERIFY(read(meter.device));
    }
}

// Command 0 as each revision sends it: HART 5 stops after the device ID,
// HART 6 adds the reply preambles, the variables, the change counter and the
// extended status, HART 7 the manufacturer, the distributor and the profile.
void TestUniversalCommands::identity_shapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fields");
    const QByteArray hart_6 = hex("fe e2 8c 05 06 01 03 0c 00 00 00 07 05 04");
    const QByteArray hart_7 = hex("fe e2 8c 05 07 01 03 0c 00 00 00 07 05 04 00 2a 01 00 60 00 61 01");
    QTest::newRow("HART 5, 12 bytes") << hex("fe 26 03 05 05 02 07 0c 00 12 34 56")
                                      << "rev 5 maker 26 type - id 2603 pre 5/- vars - counter - ext - dist - profile -";
    QTest::newRow("HART 6, 14 bytes") << hart_6
                                      << "rev 6 maker e2 type e28c id E28C pre 5/5 vars 4 counter - ext - dist - profile -";
    QTest::newRow("HART 6, 17 bytes") << hart_6 + hex("00 2a 01")
                                      << "rev 6 maker e2 type e28c id E28C pre 5/5 vars 4 counter 2a ext 1 dist - profile -";
    QTest::newRow("HART 7, 22 bytes") << hart_7
                                      << "rev 7 maker 60 type e28c id E28C pre 5/5 vars 4 counter 2a ext 1 dist 61 profile 1";
    QTest::newRow("HART 7 and more, 24 bytes")
        << hart_7 + hex("ff ff") << "rev 7 maker 60 type e28c id E28C pre 5/5 vars 4 counter 2a ext 1 dist 61 profile 1";
}

void TestUniversalCommands::identity_shapes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, fields);
    const DeviceIdentity id = decode_identity(data);
    QCOMPARE(revision_fields(id), fields);
    QCOMPARE(id.serial_number, quint32(static_cast<quint8>(data[9]) << 16 | static_cast<quint8>(data[10]) << 8
                                       | static_cast<quint8>(data[11])));
    QCOMPARE(id.hw_version, 1);
    QCOMPARE(identity_long_address(data), data.mid(1, 2) + data.mid(9, 3));
}

void TestUniversalCommands::identity_of_a_hart_7_device_found()
{
    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(
        reply_frame(hex("80"), 0, hex("fe e2 8c 05 07 01 03 0c 00 00 00 07 05 04 00 2a 01 00 60 00 61 01")));
    ElectromagDevice device(std::nullopt, link, discard_log());
    const std::optional<DeviceIdentity> id = device.poll_address(0);
    QVERIFY(id);
    QCOMPARE(revision_fields(*id), "rev 7 maker 60 type e28c id E28C pre 5/5 vars 4 counter 2a ext 1 dist 61 profile 1");
    QCOMPARE(device.address, std::optional<QByteArray>(hex("e2 8c 00 00 07")));
}

// Command 3 with as many variables as the device has: HART lets it stop
// after its last one, and HART 7 may send further slots.
void TestUniversalCommands::live_value_shapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("variables");
    const QByteArray four = hex("41 48 00 00  13 3f c0 00 00  20 40 20 00 00  27 40 60 00 00  39 40 90 00 00");
    const QStringList all{"13 1.5", "20 2.5", "27 3.5", "39 4.5"};
    QTest::newRow("one variable, 9 bytes") << four.left(9) << all.mid(0, 1);
    QTest::newRow("two variables, 14 bytes") << four.left(14) << all.mid(0, 2);
    QTest::newRow("three variables, 19 bytes") << four.left(19) << all.mid(0, 3);
    QTest::newRow("four variables, 24 bytes") << four << all;
    QTest::newRow("HART 7, a fifth slot, 29 bytes") << four + hex("40 40 b0 00 00") << all;
    QTest::newRow("a slot cut short, 12 bytes") << four.left(12) << all.mid(0, 1);
}

void TestUniversalCommands::live_value_shapes()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, variables);
    ScriptedMeter<AnyHartDevice> meter(3, data);
    const std::optional<LiveValues> values = meter.device.read_command_3();
    QVERIFY(values);
    QCOMPARE(values->current, 12.5);
    QCOMPARE(values->variables, int(variables.size()));
    QCOMPARE(sent_variables(live_readings(*values)), variables);
    QCOMPARE(meter.log.messages(), QStringList());
}

// Command 9: one slot of eight bytes per variable asked for; HART 7 adds
// the time the values were taken.
void TestUniversalCommands::device_variable_shapes_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("extended_status");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<qint64>("time_stamp");   // -1: none sent
    const QByteArray flow = hex("00 42 13 3f c0 00 00 c0");
    const QByteArray temperature = hex("01 40 20 40 20 00 00 80");
    const QByteArray stamp = hex("00 01 e2 40");
    QTest::newRow("HART 6, one slot") << QList<int>{0} << hex("00") + flow << 0 << QStringList{"0 42 13 1.5 c0"}
                                      << qint64(-1);
    QTest::newRow("HART 6, two slots") << QList<int>{0, 1} << hex("10") + flow + temperature << 0x10
                                       << QStringList{"0 42 13 1.5 c0", "1 40 20 2.5 80"} << qint64(-1);
    QTest::newRow("HART 7, one slot and the time") << QList<int>{0} << hex("00") + flow + stamp << 0
                                                   << QStringList{"0 42 13 1.5 c0"} << qint64(123456);
    QTest::newRow("HART 7, four slots and the time")
        << QList<int>{0, 1, 1, 0} << hex("00") + flow + temperature + temperature + flow + stamp << 0
        << QStringList{"0 42 13 1.5 c0", "1 40 20 2.5 80", "1 40 20 2.5 80", "0 42 13 1.5 c0"} << qint64(123456);
}

void TestUniversalCommands::device_variable_shapes()
{
    QFETCH(QList<int>, codes);
    QFETCH(QByteArray, data);
    QFETCH(int, extended_status);
    QFETCH(QStringList, variables);
    QFETCH(qint64, time_stamp);
    ScriptedMeter<AnyHartDevice> meter(9, data);
    const std::optional<DeviceVariables> read = meter.device.read_command_9({codes.begin(), codes.end()});
    QVERIFY(read);
    QByteArray asked;
    for (const int code : codes)
        asked.append(char(code));
    QCOMPARE(hart::request_data(meter.link->writes.last()), asked);
    QCOMPARE(int(read->extended_status), extended_status);
    QStringList got;
    for (const DeviceVariable &v : read->variables)
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(v.code)
                   .arg(QString::number(v.classification, 16), QString::number(v.unit, 16))
                   .arg(v.value)
                   .arg(QString::number(v.status, 16));
    QCOMPARE(got, variables);
    QCOMPARE(read->time_stamp ? qint64(*read->time_stamp) : qint64(-1), time_stamp);
}

void TestUniversalCommands::device_variable_codes_are_checked_before_sending()
{
    ScriptedMeter<AnyHartDevice> meter(9, hex("00 00 42 13 3f c0 00 00 c0"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, meter.device.read_command_9({}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, meter.device.read_command_9({0, 1, 2, 3, 4}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, meter.device.read_command_9({256}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, meter.device.read_command_9({-1}));
    QVERIFY(meter.link->writes.isEmpty());
}

// Command 15: our electromagnetic meter stops after the lower range value;
// HART 5 adds damping, write protection and distributor, HART 6 and 7 the
// analog channel flags.
void TestUniversalCommands::range_shapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fields");   // alarm, transfer function, unit, upper, lower, damping, protection, flags
    const QByteArray hart_5 = hex("00 01 13 42 c8 00 00 3f 80 00 00 40 00 00 00 01 fa");
    QTest::newRow("11 bytes") << hex("fa 00 13 42 c8 00 00 00 00 00 00") << "fa 0 13 100 0 - - -";
    QTest::newRow("HART 5, 17 bytes") << hart_5 << "0 1 13 100 1 2 1 -";
    QTest::newRow("HART 6 and 7, 18 bytes") << hart_5 + hex("01") << "0 1 13 100 1 2 1 1";
}

void TestUniversalCommands::range_shapes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, fields);
    const RangeSettings range = decode_range(data);
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(QString::number(range.alarm_selection, 16))
                 .arg(range.transfer_function)
                 .arg(QString::number(range.unit_code, 16))
                 .arg(range.max_flow)
                 .arg(range.min_flow)
                 .arg(range.avg_damping ? QString::number(*range.avg_damping) : QStringLiteral("-"),
                      optional_text(range.write_protection), optional_text(range.analog_channel_flags)),
             fields);
    ScriptedMeter<AnyHartDevice> meter(15, data);
    const std::optional<RangeSettings> settings = meter.device.read_settings();
    QVERIFY(settings);
    QCOMPARE(settings->transfer_function, range.transfer_function);
    QCOMPARE(settings->write_protection, range.write_protection);
    QCOMPARE(settings->analog_channel_flags, range.analog_channel_flags);
    QVERIFY(!settings->avg_damping);   // a driver that does not read the damping
}

// Commands 6 and 7: HART 5 has only the polling address, HART 6 and 7 add
// the loop current mode.
void TestUniversalCommands::loop_configuration_shapes_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("polling_address");
    QTest::addColumn<int>("loop_current");   // -1: not sent
    QTest::newRow("6, HART 5") << 6 << hex("05") << 5 << -1;
    QTest::newRow("6, HART 6 and 7") << 6 << hex("05 01") << 5 << 1;
    QTest::newRow("7, loop current off") << 7 << hex("03 00") << 3 << 0;
    QTest::newRow("7, loop current on") << 7 << hex("0f 01") << 15 << 1;
}

void TestUniversalCommands::loop_configuration_shapes()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(int, polling_address);
    QFETCH(int, loop_current);
    std::optional<LoopConfiguration> configuration;
    if (command == 7) {
        ScriptedMeter<AnyHartDevice> meter(7, data);
        configuration = meter.device.read_polling_address();
    } else {
        configuration = decode_polling_address(data);
    }
    QVERIFY(configuration);
    QCOMPARE(configuration->polling_address, polling_address);
    QCOMPARE(configuration->loop_current_enabled ? int(*configuration->loop_current_enabled) : -1, loop_current);
}

void TestUniversalCommands::polling_address_writes_data()
{
    QTest::addColumn<int>("polling_address");
    QTest::addColumn<int>("loop_current");   // -1: not given
    QTest::addColumn<QString>("request");    // empty: refused before sending
    QTest::newRow("HART 5") << 3 << -1 << "03";
    QTest::newRow("with the loop current") << 3 << 1 << "03 01";
    QTest::newRow("without the loop current") << 63 << 0 << "3f 00";
    QTest::newRow("64") << 64 << -1 << "";
    QTest::newRow("-1") << -1 << 1 << "";
}

void TestUniversalCommands::polling_address_writes()
{
    QFETCH(int, polling_address);
    QFETCH(int, loop_current);
    QFETCH(QString, request);
    ScriptedMeter<AnyHartDevice> meter(6, hex("03 01"));
    const std::optional<bool> mode = loop_current < 0 ? std::nullopt : std::optional<bool>(loop_current == 1);
    if (request.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, meter.device.write_polling_address(polling_address, mode));
        QVERIFY(meter.link->writes.isEmpty());
        return;
    }
    QVERIFY(meter.device.write_polling_address(polling_address, mode));
    QCOMPARE(hart::hex_text(hart::request_data(meter.link->writes.last())), request);
}

void TestUniversalCommands::final_assembly_number()
{
    ScriptedMeter<AnyHartDevice> meter(16, hex("01 e2 40"));
    QCOMPARE(meter.device.read_final_assembly_number(), std::optional<quint32>(123456));
    ScriptedMeter<AnyHartDevice> longer(16, hex("ff ff fe 00"));
    QCOMPARE(longer.device.read_final_assembly_number(), std::optional<quint32>(0xfffffe));
}

// Command 38: HART 7 takes the configuration change counter and echoes it;
// earlier revisions send and answer no data.
void TestUniversalCommands::configuration_changed_reset_data()
{
    QTest::addColumn<int>("counter");   // -1: none
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("request");
    QTest::newRow("HART 5 and 6") << -1 << QByteArray() << "";
    QTest::newRow("HART 7") << 0x12a << hex("01 2a") << "01 2a";
}

void TestUniversalCommands::configuration_changed_reset()
{
    QFETCH(int, counter);
    QFETCH(QByteArray, reply);
    QFETCH(QString, request);
    ScriptedMeter<AnyHartDevice> meter(38, reply);
    const std::optional<Response> response =
        meter.device.write_command_38(counter < 0 ? std::nullopt : std::optional<int>(counter));
    QVERIFY(response);
    QCOMPARE(hart::hex_text(hart::request_data(meter.link->writes.last())), request);
    QCOMPARE(decode_reset_configuration_changed(response->data).value_or(-1), counter);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, meter.device.write_command_38(0x10000));
    QCOMPARE(meter.link->writes.size(), 1);
}

// Command 48 of any length up to 25 bytes: what follows is none of the layout's.
void TestUniversalCommands::additional_status_shapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("device_specific");   // bytes
    QTest::addColumn<int>("extended_status");   // -1: not sent
    QTest::addColumn<int>("analog_fixed");      // -1: not sent
    const QByteArray hart_6 = hex("01 00 00 00 00 00 02 00 00 00 00 00 00 04");
    QTest::newRow("HART 5, 6 bytes") << hart_6.left(6) << 6 << -1 << -1;
    QTest::newRow("9 bytes") << hart_6.left(9) << 6 << 2 << -1;
    QTest::newRow("HART 6, 14 bytes") << hart_6 << 6 << 2 << 4;
    QTest::newRow("HART 7, 25 bytes") << hart_6 + QByteArray(11, '\x01') << 17 << 2 << 4;
    QTest::newRow("27 bytes") << hart_6 + QByteArray(13, '\x01') << 17 << 2 << 4;
}

void TestUniversalCommands::additional_status_shapes()
{
    QFETCH(QByteArray, data);
    QFETCH(int, device_specific);
    QFETCH(int, extended_status);
    QFETCH(int, analog_fixed);
    ScriptedMeter<AnyHartDevice> meter(48, data);
    const std::optional<QByteArray> read = meter.device.read_command_48();
    QCOMPARE(read, std::optional<QByteArray>(data));
    const AdditionalStatus status = decode_additional_status(*read);
    QCOMPARE(int(status.device_specific.size()), device_specific);
    QCOMPARE(status.extended_status ? int(*status.extended_status) : -1, extended_status);
    QCOMPARE(status.analog_fixed ? int(*status.analog_fixed) : -1, analog_fixed);
}

// A reply one byte shorter than its command's minimum gives nothing and a
// line that names the command and the lengths; one the device refused says
// nothing more than its frames.
void TestUniversalCommands::short_replies_are_refused_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("response_code");
    QTest::addColumn<QStringList>("messages");
    const auto line = [](int command, int size, int minimum) {
        return QStringList{QStringLiteral("❌ Ответ на команду %1: %2 байт данных, нужно не меньше %3")
                               .arg(command)
                               .arg(size)
                               .arg(minimum)};
    };
    QTest::newRow("3") << 3 << 7 << 0 << QStringList{"❌ Ответ на команду 3: 7 байт данных, нужно не меньше 9"};
    QTest::newRow("3, 8 bytes") << 3 << 8 << 0 << line(3, 8, 9);
    QTest::newRow("7") << 7 << 1 << 0 << line(7, 1, 2);
    QTest::newRow("9") << 9 << 8 << 0 << line(9, 8, 9);
    QTest::newRow("12") << 12 << 23 << 0 << line(12, 23, 24);
    QTest::newRow("13") << 13 << 20 << 0 << line(13, 20, 21);
    QTest::newRow("16") << 16 << 2 << 0 << line(16, 2, 3);
    QTest::newRow("20") << 20 << 31 << 0 << line(20, 31, 32);
    QTest::newRow("48") << 48 << 5 << 0 << line(48, 5, 6);
    QTest::newRow("9, not implemented") << 9 << 0 << 64 << QStringList();
    QTest::newRow("16, not implemented") << 16 << 0 << 64 << QStringList();
}

void TestUniversalCommands::short_replies_are_refused()
{
    QFETCH(int, command);
    QFETCH(int, size);
    QFETCH(int, response_code);
    QFETCH(QStringList, messages);
    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = 0;
    link->queue_reply(reply_frame(hex("81 a4 00 12 34"), command, QByteArray(size, '\x01'), response_code));
    LogRecorder log;
    AnyHartDevice device(ADDRESS, link, log.callback());
    bool read = false;
    switch (command) {
    case 3: read = device.read_command_3().has_value(); break;
    case 7: read = device.read_polling_address().has_value(); break;
    case 9: read = device.read_command_9({0}).has_value(); break;
    case 12: read = device.read_message().has_value(); break;
    case 13: read = device.read_tag_descriptor_date().has_value(); break;
    case 16: read = device.read_final_assembly_number().has_value(); break;
    case 20: read = device.read_long_tag().has_value(); break;
    default: read = device.read_command_48().has_value(); break;
    }
    QVERIFY(!read);
    QCOMPARE(link->writes.size(), 1);
    QCOMPARE(log.messages(), messages);
}

// The replies of the writes, and of command 0 and 15, one byte short and just long enough.
void TestUniversalCommands::short_write_replies_are_refused_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("minimum");
    QTest::newRow("0") << 0 << 12;
    QTest::newRow("6") << 6 << 1;
    QTest::newRow("15") << 15 << 11;
    QTest::newRow("17") << 17 << 24;
    QTest::newRow("18") << 18 << 21;
    QTest::newRow("22") << 22 << 32;
}

void TestUniversalCommands::short_write_replies_are_refused()
{
    QFETCH(int, command);
    QFETCH(int, minimum);
    const auto decode = [command](const QByteArray &data) {
        switch (command) {
        case 0: decode_identity(data); break;
        case 6: decode_polling_address(data); break;
        case 15: decode_range(data); break;
        case 17: decode_message(data, 17); break;
        case 18: decode_tag_block(data, 18); break;
        default: decode_long_tag(data, 22); break;
        }
    };
    QString refusal;
    try {
        decode(QByteArray(minimum - 1, '\x01'));
    } catch (const ShortReply &e) {
        refusal = QString::fromStdString(e.what());
    }
    QCOMPARE(refusal, QStringLiteral("ответ на команду %1: %2 байт данных, нужно не меньше %3")
                          .arg(command)
                          .arg(minimum - 1)
                          .arg(minimum));
    decode(QByteArray(minimum, '\x01'));   // throws nothing
}

QTEST_GUILESS_MAIN(TestUniversalCommands)
// A full read's step whose reply came and was carried out but could not be
// read says why, in the words the driver found, never only «нет данных».
void TestUniversalCommands::a_step_says_why_its_reply_was_unusable()
{
    QStringList errors;
    const auto ignore = [](const auto &) {};

    ScriptedMeter<GenericDevice> generic(3, hex("41 40 00 00 0c 43 ce"));   // the current and two bytes of PV
    read_step(errors, generic.device, "Показания прибора", [&] { return generic.device.read_command_3(); }, ignore);

    ScriptedMeter<ElectromagExpDevice> coefficient(132, hex("01 13"));   // the slot, no value
    read_step(errors, coefficient.device, "К-фактор", [&] { return coefficient.device.read_sensor_coeff(); }, ignore);

    ScriptedMeter<ElectromagDevice> live(3, hex("41 40 00 00 13 41 c8 00 00"));   // one variable of four
    read_step(errors, live.device, "Показания прибора", [&] { return live.device.read_command_3(); }, ignore);

    ScriptedMeter<ElectromagDevice> damping(128, hex("05 02"));   // another slot's value
    read_step(errors, damping.device, "Демпфирование", [&] { return damping.device.read_damping_time(); }, ignore);

    QCOMPARE(errors, (QStringList{"Показания прибора: ответ на команду 3: 7 байт данных, нужно не меньше 9",
                                  "К-фактор: Cmd132: слишком короткие данные: 0113",
                                  "Показания прибора: ответ на команду 3: 9 байт данных, нужно 24",
                                  "Демпфирование: ожидался слот 0, а пришёл 5"}));
}

#include "test_universal_commands.moc"

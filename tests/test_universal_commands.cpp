// The universal and common-practice commands on both meters, against the simulator.
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"
#include "scripted_meter.h"
#include "simulated_meter.h"

#include <QDate>
#include <QTest>

using sim::DeviceKind;

namespace {
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
} // namespace

class TestUniversalCommands : public QObject {
    Q_OBJECT
private slots:
    void live_values();
    void live_values_need_24_bytes();
    void range_and_damping();
    void range_edge_cases();
    void range_write_sends_lower_range_zero();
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
        ElectromagDevice device(nullptr, ADDRESS, link, log.callback());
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
        VortexDevice device(nullptr, std::nullopt, link, discard_log());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, device.read_settings());
        QVERIFY(link->writes.isEmpty());
    }
    {   // A port failure is reported, not thrown.
        auto link = std::make_shared<ScriptedLink>();
        link->fail_next_write("нет связи");
        LogRecorder log;
        ElectromagDevice device(nullptr, ADDRESS, link, log.callback());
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

QTEST_GUILESS_MAIN(TestUniversalCommands)
#include "test_universal_commands.moc"

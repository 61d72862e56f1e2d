// The electromagnetic meter's byte and float slots, against the simulator.
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "devices/write_outcome.h"
#include "scripted_meter.h"
#include "simulated_meter.h"

#include <QTest>

using sim::DeviceKind;

using ScriptedSlots = ScriptedMeter<ElectromagDevice>;

class TestElectromagSlots : public QObject {
    Q_OBJECT
private slots:
    void coded_byte_slots_data();
    void coded_byte_slots();
    void reads_check_the_echoed_slot_data();
    void reads_check_the_echoed_slot();
    void dn_keeps_the_echoed_slot();
    void writes_read_back();
    void write_requests_data();
    void write_requests();
    void refused_byte_slot_writes_are_judged_failed_data();
    void refused_byte_slot_writes_are_judged_failed();
    void sensor_coefficient_write_reads_its_unit_first();
    void sensor_coefficient_beyond_single_precision();
    void invalid_numbers_send_nothing_data();
    void invalid_numbers_send_nothing();
    void read_failure_lines();
    void vortex_reads_coefficient_and_dn();
};

void TestElectromagSlots::coded_byte_slots_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("damping code 10") << 0 << 10 << "60";
    QTest::newRow("damping code 0") << 0 << 0 << "1";
    QTest::newRow("pulse weight code 5") << 4 << 5 << "0.01 м³";
    QTest::newRow("pulse weight code 0 is unknown") << 4 << 0 << "неизвестно (0)";
    QTest::newRow("DN code 14") << 2 << 14 << "100";
    QTest::newRow("DN code 28") << 2 << 28 << "1000";
}

void TestElectromagSlots::coded_byte_slots()
{
    QFETCH(int, slot);
    QFETCH(int, code);
    QFETCH(QString, text);
    SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
    meter.state().byte_slots[slot] = static_cast<quint8>(code);
    const auto record = slot == 0 ? meter.device->read_damping_time()
                        : slot == 4 ? meter.device->read_pulse_price()
                                    : meter.device->read_dn();
    QVERIFY(record);
    QCOMPARE(record->slot, slot);
    QCOMPARE(record->value, code);
    QCOMPARE(record->text, text);
    QCOMPARE(meter.requests(), QStringList{QStringLiteral("128: 0%1").arg(slot)});
}

void TestElectromagSlots::reads_check_the_echoed_slot_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("pulse weight echoing slot 3") << "pulse" << hex("03 05");
    QTest::newRow("damping echoing slot 4") << "damping" << hex("04 02");
    QTest::newRow("flow direction with one data byte") << "direction" << hex("03");
    QTest::newRow("flow direction echoing slot 4") << "direction" << hex("04 01");
    QTest::newRow("sensor coefficient echoing slot 2") << "coeff" << hex("02 00 3f 80 00 00");
    QTest::newRow("sensor coefficient, five bytes") << "coeff" << hex("01 00 3f 80 00");
}

void TestElectromagSlots::reads_check_the_echoed_slot()
{
    QFETCH(QString, read);
    QFETCH(QByteArray, data);
    const int command = read == "coeff" ? 132 : 128;
    ScriptedSlots meter(command, data);
    bool got = true;
    if (read == "pulse")
        got = meter.device.read_pulse_price().has_value();
    else if (read == "damping")
        got = meter.device.read_damping_time().has_value();
    else if (read == "direction")
        got = meter.device.read_flow_direction().has_value();
    else
        got = meter.device.read_sensor_coeff().has_value();
    QVERIFY(!got);
    QVERIFY(meter.log.messages().isEmpty());   // these reads fail silently
}

void TestElectromagSlots::dn_keeps_the_echoed_slot()
{
    ScriptedSlots meter(128, hex("07 0e"));
    const auto dn = meter.device.read_dn();
    QVERIFY(dn);
    QCOMPARE(dn->slot, 7);
    QCOMPARE(dn->value, 14);
    QCOMPARE(dn->text, QString("100"));
}

void TestElectromagSlots::writes_read_back()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    auto &d = *meter.device;
    QCOMPARE(judge_write(d.write_damping_time(8).response).kind, WriteOutcome::Done);
    QCOMPARE(judge_write(d.write_pulse_price(7).response).kind, WriteOutcome::Done);
    QVERIFY(d.write_flow_direction(1));
    const ByteSlotWrite pipe = d.write_empty_pipe_diag(false);
    QCOMPARE(pipe.code, 0);
    QCOMPARE(judge_write(pipe.response).kind, WriteOutcome::Done);
    QVERIFY(d.write_low_flow_cutoff(2.5));
    QVERIFY(d.write_sensor_coeff(0.987, 0));

    QCOMPARE(d.read_damping_time()->text, QString("30"));
    QCOMPARE(d.read_pulse_price()->text, QString("1 м³"));
    QCOMPARE(d.read_flow_direction(), std::optional<int>(1));
    QCOMPARE(d.read_empty_pipe_diag(), std::optional<int>(0));
    const auto cutoff = d.read_low_flow_cutoff();
    QVERIFY(cutoff);
    QCOMPARE(cutoff->units, 57);
    QCOMPARE(cutoff->value, 2.5);
    QCOMPARE(d.read_sensor_coeff()->value, double(0.987f));
}

void TestElectromagSlots::write_requests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("request");
    QTest::newRow("cut-off 0.5 with unit 57") << "cutoff 0.5" << "133: 02 39 3f 00 00 00";
    QTest::newRow("cut-off from text") << "cutoff text" << "133: 02 39 40 20 00 00";
    QTest::newRow("flow direction 2 sends 1") << "direction 2" << "129: 03 01";
    QTest::newRow("flow direction 0") << "direction 0" << "129: 03 00";
    QTest::newRow("code sent as its low byte") << "pulse 300" << "129: 04 2c";
    QTest::newRow("empty pipe on") << "pipe on" << "129: 05 01";
}

void TestElectromagSlots::write_requests()
{
    QFETCH(QString, call);
    QFETCH(QString, request);
    SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
    auto &d = *meter.device;
    if (call == "cutoff 0.5")
        d.write_low_flow_cutoff(0.5);
    else if (call == "cutoff text")
        d.write_low_flow_cutoff(QString(" 2.5 "));
    else if (call == "direction 2")
        d.write_flow_direction(2);
    else if (call == "direction 0")
        d.write_flow_direction(0);
    else if (call == "pulse 300")
        QCOMPARE(d.write_pulse_price(300).code, 300);   // the argument comes back unmasked
    else
        d.write_empty_pipe_diag(true);
    QCOMPARE(meter.requests(), QStringList{request});
}

void TestElectromagSlots::refused_byte_slot_writes_are_judged_failed_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::newRow("damping") << "damping" << 3;
    QTest::newRow("pulse weight") << "pulse" << 5;
    QTest::newRow("empty pipe") << "pipe" << 1;
}

void TestElectromagSlots::refused_byte_slot_writes_are_judged_failed()
{
    QFETCH(QString, call);
    QFETCH(int, code);
    SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
    auto write = [&] {
        auto &d = *meter.device;
        return call == "damping" ? d.write_damping_time(code)
             : call == "pulse"   ? d.write_pulse_price(code)
                                 : d.write_empty_pipe_diag(code != 0);
    };

    meter.faults().response_code[129] = 7;
    const ByteSlotWrite refused = write();
    QCOMPARE(refused.code, code);
    QVERIFY(refused.response);
    const WriteOutcome outcome = judge_write(refused.response);
    QCOMPARE(outcome.kind, WriteOutcome::Failed);
    QVERIFY(!outcome.reason.isEmpty());

    meter.faults().silent = true;
    const ByteSlotWrite unanswered = write();
    QCOMPARE(unanswered.code, code);
    QVERIFY(!unanswered.response);
    QCOMPARE(judge_write(unanswered.response).kind, WriteOutcome::Failed);
}

void TestElectromagSlots::sensor_coefficient_write_reads_its_unit_first()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.state().float_slots[1] = sim::FloatSlot{0, 2.0f};
    QVERIFY(meter.device->write_sensor_coeff(1.0));
    QCOMPARE(meter.requests(), (QStringList{"132: 01", "133: 01 00 3f 80 00 00"}));

    SimulatedMeter<ElectromagExpDevice> silent_read(DeviceKind::Electromag);
    silent_read.state().float_slots[1] = sim::FloatSlot{57, 2.0f};
    silent_read.faults().silent_commands.insert(132);
    silent_read.device->write_sensor_coeff(1.0);
    QCOMPARE(silent_read.requests(), unanswered("132: 01") << "133: 01 00 3f 80 00 00");

    SimulatedMeter<ElectromagExpDevice> kept_unit(DeviceKind::Electromag);
    kept_unit.state().float_slots[1] = sim::FloatSlot{57, 2.0f};
    kept_unit.device->write_sensor_coeff(1.0);
    QCOMPARE(kept_unit.requests().last(), QString("133: 01 39 3f 80 00 00"));
}

void TestElectromagSlots::sensor_coefficient_beyond_single_precision()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    QVERIFY_THROWS_EXCEPTION(std::range_error, meter.device->write_sensor_coeff(1e39));
    QCOMPARE(meter.requests(), QStringList{"132: 01"});
    QVERIFY_THROWS_EXCEPTION(std::range_error, meter.device->write_low_flow_cutoff(-1e39));
    QCOMPARE(meter.requests().size(), 1);
}

void TestElectromagSlots::invalid_numbers_send_nothing_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters") << QVariant("abc") << "abc";
    QTest::newRow("infinity") << QVariant("inf") << "inf";
    QTest::newRow("not a number") << QVariant("nan") << "nan";
    QTest::newRow("infinity as a number") << QVariant(qInf()) << "inf";
    QTest::newRow("minus infinity as a number") << QVariant(-qInf()) << "-inf";
    QTest::newRow("not a number as a number") << QVariant(qQNaN()) << "nan";
    QTest::newRow("empty") << QVariant("") << "";
}

void TestElectromagSlots::invalid_numbers_send_nothing()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    QVERIFY(!meter.device->write_low_flow_cutoff(value));
    QVERIFY(!meter.device->write_sensor_coeff(value));
    QVERIFY(meter.requests().isEmpty());
    QCOMPARE(meter.log.messages(), (QStringList{"❌ Неверное значение отсечки: " + shown,
                                                "❌ Неверное значение коэффициента сенсора: " + shown}));
}

void TestElectromagSlots::read_failure_lines()
{
    {
        SimulatedMeter<ElectromagDevice> meter(DeviceKind::Electromag);
        meter.faults().silent = true;
        QVERIFY(!meter.device->read_low_flow_cutoff());
        QVERIFY(!meter.device->read_dn());
        QCOMPARE(meter.log.messages(), (QStringList{"❌ Команда 132 не найдена в ответе", "❌ Cmd132: пустой ответ",
                                                    "❌ Команда 128 не найдена в ответе",
                                                    "❌ Ошибка разбора DN: нет ответа"}));
    }
    {
        ScriptedSlots meter(132, hex("02 39 3f"));
        QVERIFY(!meter.device.read_low_flow_cutoff());
        QCOMPARE(meter.log.messages(), QStringList{"❌ Cmd132: ошибка разбора: Cmd132: слишком короткие данные: 02393f"});
    }
    {
        ScriptedSlots meter(132, hex("01 39 3f 00 00 00"));
        QVERIFY(!meter.device.read_low_flow_cutoff());
        QCOMPARE(meter.log.messages(), QStringList{"❌ Cmd132: ошибка разбора: Ожидался слот 2, а пришёл 1"});
    }
    {
        ScriptedSlots meter(128, hex("04 01"));
        ConsoleRecorder console;
        QVERIFY(!meter.device.read_empty_pipe_diag());
        QCOMPARE(console.lines.filter("⚠️"), QStringList{"⚠️ Ошибка чтения empty_pipe_diag: Ожидался слот 5, а пришёл 4"});
    }
    {
        ScriptedSlots meter(128, hex("02"));
        QVERIFY(!meter.device.read_dn());
        QCOMPARE(meter.log.messages(), QStringList{"❌ Ошибка разбора DN: в ответе 1 байт данных, нужно 2"});
    }
}

void TestElectromagSlots::vortex_reads_coefficient_and_dn()
{
    SimulatedMeter<VortexDevice> meter(DeviceKind::Vortex);
    const auto coeff = meter.device->read_sensor_coeff();
    QVERIFY(coeff);
    QCOMPARE(coeff->slot, 1);
    QCOMPARE(coeff->value, double(meter.state().float_slots[1].value));
    const auto dn = meter.device->read_dn();
    QVERIFY(dn);
    QCOMPARE(dn->value, 11);
    QCOMPARE(dn->text, QString("050"));
}

QTEST_GUILESS_MAIN(TestElectromagSlots)
#include "test_electromag_slots.moc"

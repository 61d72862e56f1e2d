// The electromagnetic service driver's full read, against the simulator.
#include "devices/electromag_exp_device.h"
#include "devices/write_outcome.h"
#include "simulated_meter.h"

#include <QtTest>

using sim::DeviceKind;

namespace {
QVariantMap block(const FullReadResult &r, const char *name) { return r.data.value(name).toMap(); }

// The step labels of the full read, in its order.
const QStringList STEP_LABELS{"Тег/Descriptor", "Имя прибора (Long Tag)", "Сообщение", "К-фактор",
                              "Диапазон", "Цена импульса", "Показания прибора", "Демпфирование",
                              "Направление потока", "Отсечка малых расходов", "Диагностика пустой трубы"};

QString nothing_read(const QString &label) { return label + ": нет данных"; }

// A step the instrument refused, with the text of its response code.
QString refused(const QString &label, int rc) { return label + ": " + describe_response_code(rc, hart_response_codes()); }
} // namespace

class TestElectromagFullRead : public QObject {
    Q_OBJECT
private slots:
    void reads_every_block();
    void zero_values_are_present();
    void no_instrument_gives_empty_blocks();
    void failed_steps_leave_their_keys_out_data();
    void failed_steps_leave_their_keys_out();
    void missing_address_gives_one_error_among_the_empty_steps();
    void refused_steps_keep_their_reason_data();
    void refused_steps_keep_their_reason();
};

void TestElectromagFullRead::reads_every_block()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    const sim::State &s = meter.state();
    const FullReadResult r = meter.device->read_all_data();

    QCOMPARE(r.errors, QStringList());
    QCOMPARE(r.data.keys(), (QStringList{"current_values", "device_info", "extra", "outputs"}));
    const QVariantMap info = block(r, "device_info");
    QCOMPARE(info.value("tag").toString(), s.tag);
    QCOMPARE(info.value("descriptor").toString(), s.descriptor);
    QCOMPARE(info.value("long_tag").toString(), QString::fromLatin1(s.long_tag).remove(QChar('\0')));
    QCOMPARE(info.value("message").toString(), s.message);
    QCOMPARE(info.value("sensor_coeff").toDouble(), double(s.float_slots.at(1).value));

    const QVariantMap outputs = block(r, "outputs");
    QCOMPARE(outputs.value("unit_code").toInt(), int(s.range_unit));
    QCOMPARE(outputs.value("max_flow").toDouble(), double(s.upper_range));
    QCOMPARE(outputs.value("min_flow").toDouble(), double(s.lower_range));
    QCOMPARE(outputs.value("pulse_price_code").toInt(), int(s.byte_slots.at(4)));
    QCOMPARE(outputs.value("pulse_price_text").toString(), code_text(ElectromagExpDevice::pulse_price_table, s.byte_slots.at(4)));

    const QVariantMap values = block(r, "current_values");
    QCOMPARE(values.keys(), (QStringList{"current", "pv", "pv_unit", "qv", "qv_unit", "sv", "sv_unit", "tv", "tv_unit"}));
    QCOMPARE(values.value("pv").toDouble(), double(s.pv));

    const QVariantMap extra = block(r, "extra");
    QCOMPARE(extra.value("damping_time_code").toInt(), int(s.byte_slots.at(0)));
    QCOMPARE(extra.value("damping_time_text").toString(), code_text(ElectromagExpDevice::dmf_price_table, s.byte_slots.at(0)));
    QCOMPARE(extra.value("low_flow_cutoff").toDouble(), double(s.float_slots.at(2).value));

    QCOMPARE(meter.requests(), (QStringList{"13: ", "20: ", "12: ", "132: 01", "15: ", "128: 04", "3: ", "128: 00",
                                            "128: 03", "132: 02", "128: 05"}));
}

void TestElectromagFullRead::zero_values_are_present()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.state().byte_slots[3] = 0;
    meter.state().byte_slots[5] = 0;
    const QVariantMap extra = block(meter.device->read_all_data(), "extra");
    QVERIFY(extra.contains("flow_direction"));
    QCOMPARE(extra.value("flow_direction").toInt(), 0);
    QVERIFY(extra.contains("empty_pipe_diag"));
    QCOMPARE(extra.value("empty_pipe_diag").toInt(), 0);
}

void TestElectromagFullRead::no_instrument_gives_empty_blocks()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.faults().silent = true;
    const FullReadResult r = meter.device->read_all_data();
    QStringList expected;
    for (const QString &label : STEP_LABELS)
        expected << nothing_read(label);
    QCOMPARE(r.errors, expected);
    for (const char *name : {"device_info", "current_values", "outputs", "extra"}) {
        QVERIFY2(r.data.contains(name), name);
        QVERIFY2(block(r, name).isEmpty(), name);
    }
    QCOMPARE(meter.log.frames().size(), 11);
}

void TestElectromagFullRead::failed_steps_leave_their_keys_out_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("wrong_slot");   // otherwise the reply is cut short
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("long tag") << 20 << false << "device_info" << QStringList{"long_tag"}
                              << QStringList{nothing_read("Имя прибора (Long Tag)")};
    QTest::newRow("range") << 15 << false << "outputs" << QStringList{"unit_code", "max_flow", "min_flow"}
                           << QStringList{nothing_read("Диапазон")};
    QTest::newRow("live values") << 3 << false << "current_values" << QStringList{"current", "pv"}
                                 << QStringList{nothing_read("Показания прибора")};
    QTest::newRow("byte slots echo another slot")
        << 128 << true << "extra" << QStringList{"damping_time_code", "flow_direction", "empty_pipe_diag"}
        << QStringList{nothing_read("Цена импульса"), nothing_read("Демпфирование"),
                       nothing_read("Направление потока"), nothing_read("Диагностика пустой трубы")};
}

void TestElectromagFullRead::failed_steps_leave_their_keys_out()
{
    QFETCH(int, command);
    QFETCH(bool, wrong_slot);
    QFETCH(QString, block);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, errors);
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    if (wrong_slot)
        meter.faults().corrupt.insert(command);   // the first data byte, the slot number, is changed
    else
        meter.faults().truncate[command] = 3;
    const FullReadResult r = meter.device->read_all_data();
    QCOMPARE(r.errors, errors);
    const QVariantMap b = r.data.value(block).toMap();
    for (const QString &key : absent)
        QVERIFY2(!b.contains(key), qPrintable(key));
    for (const QString &other : r.data.keys()) {
        if (other != block)
            QVERIFY2(!r.data.value(other).toMap().isEmpty(), qPrintable(other));   // the read went on
    }
}

void TestElectromagFullRead::missing_address_gives_one_error_among_the_empty_steps()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.device->address = std::nullopt;
    const FullReadResult r = meter.device->read_all_data();
    // The range read raises; every other step sends nothing and so gets nothing.
    QStringList expected;
    for (const QString &label : STEP_LABELS)
        expected << (label == "Диапазон" ? "Диапазон: Адрес прибора не задан или некорректен" : nothing_read(label));
    QCOMPARE(r.errors, expected);
    QVERIFY(meter.instrument->requests().isEmpty());
}

void TestElectromagFullRead::refused_steps_keep_their_reason_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("response_code");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("byte slots not implemented")
        << 128 << 64
        << QStringList{refused("Цена импульса", 64), refused("Демпфирование", 64), refused("Направление потока", 64),
                       refused("Диагностика пустой трубы", 64)};
    QTest::newRow("range while busy") << 15 << 32 << QStringList{refused("Диапазон", 32)};
    QTest::newRow("long tag restricted") << 20 << 16 << QStringList{refused("Имя прибора (Long Tag)", 16)};
    // A warning comes with the data: both float slots are read.
    QTest::newRow("float slots with a warning") << 132 << 8 << QStringList{};
}

void TestElectromagFullRead::refused_steps_keep_their_reason()
{
    QFETCH(int, command);
    QFETCH(int, response_code);
    QFETCH(QStringList, errors);
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.faults().response_code[command] = quint8(response_code);
    const FullReadResult r = meter.device->read_all_data();
    QCOMPARE(r.errors, errors);
    if (errors.isEmpty())
        QVERIFY(block(r, "device_info").contains("sensor_coeff"));
}

QTEST_GUILESS_MAIN(TestElectromagFullRead)
#include "test_electromag_full_read.moc"

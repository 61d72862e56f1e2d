// The electromagnetic service driver's full read, against the simulator.
#include "devices/electromag_exp_device.h"
#include "flaky_link.h"
#include "request_record.h"
#include "simulated_meter.h"

#include <QRegularExpression>
#include <QTest>

using sim::DeviceKind;

namespace {

// The values the record holds, as "block.name".
QStringList present_values(const ElectromagFullData &d)
{
    QStringList out;
    const auto note = [&](const char *name, bool there) {
        if (there)
            out << name;
    };
    note("device_info.tag", d.device_info.tag.has_value());
    note("device_info.descriptor", d.device_info.descriptor.has_value());
    note("device_info.long_tag", d.device_info.long_tag.has_value());
    note("device_info.message", d.device_info.message.has_value());
    note("device_info.sensor_coeff", d.device_info.sensor_coeff.has_value());
    note("outputs.unit_code", d.outputs.unit_code.has_value());
    note("outputs.max_flow", d.outputs.max_flow.has_value());
    note("outputs.min_flow", d.outputs.min_flow.has_value());
    note("outputs.pulse_price_code", d.outputs.pulse_price_code.has_value());
    note("outputs.pulse_price_text", d.outputs.pulse_price_text.has_value());
    note("current_values.current", d.current_values.current.has_value());
    note("current_values.pv", d.current_values.pv.has_value());
    note("current_values.pv_unit", d.current_values.pv_unit.has_value());
    note("current_values.sv", d.current_values.sv.has_value());
    note("current_values.sv_unit", d.current_values.sv_unit.has_value());
    note("current_values.tv", d.current_values.tv.has_value());
    note("current_values.tv_unit", d.current_values.tv_unit.has_value());
    note("current_values.qv", d.current_values.qv.has_value());
    note("current_values.qv_unit", d.current_values.qv_unit.has_value());
    note("extra.damping_time_code", d.extra.damping_time_code.has_value());
    note("extra.damping_time_text", d.extra.damping_time_text.has_value());
    note("extra.flow_direction", d.extra.flow_direction.has_value());
    note("extra.low_flow_cutoff", d.extra.low_flow_cutoff.has_value());
    note("extra.empty_pipe_diag", d.extra.empty_pipe_diag.has_value());
    return out;
}

const QStringList BLOCKS{"device_info", "current_values", "outputs", "extra"};

// The step labels of the full read, in its order.
const QStringList STEP_LABELS{"Тег/Descriptor", "Имя прибора (Long Tag)", "Сообщение", "К-фактор",
                              "Диапазон", "Цена импульса", "Показания прибора", "Демпфирование",
                              "Направление потока", "Отсечка малых расходов", "Диагностика пустой трубы"};

QString nothing_read(const QString &label) { return label + ": нет данных"; }
QString no_reply(const QString &label) { return label + ": нет ответа"; }
QString bad_checksum(const QString &label, int command)
{
    return QStringLiteral("%1: неверная контрольная сумма в ответе на команду %2").arg(label).arg(command);
}
QString cut_short(const QString &label, int command)
{
    return QStringLiteral("%1: ответ на команду %2 оборван до контрольной суммы").arg(label).arg(command);
}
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
    void a_lost_port_stops_the_read_data();
    void a_lost_port_stops_the_read();
};

void TestElectromagFullRead::reads_every_block()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    const sim::State &s = meter.state();
    const ElectromagFullRead r = meter.device->read_all_data();

    QCOMPARE(r.errors, QStringList());
    QCOMPARE(present_values(r.data).size(), 24);   // every value of every block
    const ElectromagFullData::DeviceInfo &info = r.data.device_info;
    QCOMPARE(info.tag, std::optional<QString>(s.tag));
    QCOMPARE(info.descriptor, std::optional<QString>(s.descriptor));
    QCOMPARE(info.long_tag, std::optional<QString>(QString::fromLatin1(s.long_tag).remove(QChar('\0'))));
    QCOMPARE(info.message, std::optional<QString>(s.message));
    QCOMPARE(info.sensor_coeff, std::optional<double>(s.float_slots.at(1).value));

    const ElectromagFullData::Outputs &outputs = r.data.outputs;
    QCOMPARE(outputs.unit_code, std::optional<int>(s.range_unit));
    QCOMPARE(outputs.max_flow, std::optional<double>(s.upper_range));
    QCOMPARE(outputs.min_flow, std::optional<double>(s.lower_range));
    QCOMPARE(outputs.pulse_price_code, std::optional<int>(s.byte_slots.at(4)));
    QCOMPARE(outputs.pulse_price_text,
             std::optional<QString>("0.01 м³"));

    QCOMPARE(r.data.current_values.pv, std::optional<double>(s.pv));

    const ElectromagFullData::Extra &extra = r.data.extra;
    QCOMPARE(extra.damping_time_code, std::optional<int>(s.byte_slots.at(0)));
    QCOMPARE(extra.damping_time_text,
             std::optional<QString>("3"));
    QCOMPARE(extra.low_flow_cutoff, std::optional<double>(s.float_slots.at(2).value));

    QCOMPARE(meter.requests(), (QStringList{"13: ", "20: ", "12: ", "132: 01", "15: ", "128: 04", "3: ", "128: 00",
                                            "128: 03", "132: 02", "128: 05"}));
}

void TestElectromagFullRead::zero_values_are_present()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.state().byte_slots[3] = 0;
    meter.state().byte_slots[5] = 0;
    const ElectromagFullData::Extra extra = meter.device->read_all_data().data.extra;
    QCOMPARE(extra.flow_direction, std::optional<int>(0));
    QCOMPARE(extra.empty_pipe_diag, std::optional<int>(0));
}

void TestElectromagFullRead::no_instrument_gives_empty_blocks()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.faults().silent = true;
    const ElectromagFullRead r = meter.device->read_all_data();
    QStringList expected;
    for (const QString &label : STEP_LABELS)
        expected << no_reply(label);
    QCOMPARE(r.errors, expected);
    QCOMPARE(present_values(r.data), QStringList());
    // Each step's request is tried three times.
    QCOMPARE(meter.log.frames().size(), 33);
}

void TestElectromagFullRead::failed_steps_leave_their_keys_out_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("wrong_slot");   // otherwise the reply is cut short
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("long tag") << 20 << false << "device_info" << QStringList{"long_tag"}
                              << QStringList{cut_short("Имя прибора (Long Tag)", 20)};
    QTest::newRow("range") << 15 << false << "outputs" << QStringList{"unit_code", "max_flow", "min_flow"}
                           << QStringList{cut_short("Диапазон", 15)};
    QTest::newRow("live values") << 3 << false << "current_values" << QStringList{"current", "pv"}
                                 << QStringList{cut_short("Показания прибора", 3)};
    QTest::newRow("byte slots echo another slot")
        << 128 << true << "extra" << QStringList{"damping_time_code", "flow_direction", "empty_pipe_diag"}
        << QStringList{bad_checksum("Цена импульса", 128), bad_checksum("Демпфирование", 128),
                       bad_checksum("Направление потока", 128), bad_checksum("Диагностика пустой трубы", 128)};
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
    const ElectromagFullRead r = meter.device->read_all_data();
    QCOMPARE(r.errors, errors);
    const QStringList present = present_values(r.data);
    for (const QString &key : absent)
        QVERIFY2(!present.contains(block + '.' + key), qPrintable(key));
    for (const QString &other : BLOCKS) {
        if (other != block)   // the read went on
            QVERIFY2(!present.filter(QRegularExpression('^' + other + "\\.")).isEmpty(), qPrintable(other));
    }
}

void TestElectromagFullRead::missing_address_gives_one_error_among_the_empty_steps()
{
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    meter.device->address = std::nullopt;
    const ElectromagFullRead r = meter.device->read_all_data();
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
        << QStringList{"Цена импульса: отказ: команда не поддерживается (код 64)",
                       "Демпфирование: отказ: команда не поддерживается (код 64)",
                       "Направление потока: отказ: команда не поддерживается (код 64)",
                       "Диагностика пустой трубы: отказ: команда не поддерживается (код 64)"};
    QTest::newRow("range while busy") << 15 << 32 << QStringList{"Диапазон: отказ: прибор занят (код 32)"};
    QTest::newRow("long tag restricted")
        << 20 << 16 << QStringList{"Имя прибора (Long Tag): отказ: доступ ограничен (код 16)"};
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
    const ElectromagFullRead r = meter.device->read_all_data();
    QCOMPARE(r.errors, errors);
    if (errors.isEmpty())
        QVERIFY(r.data.device_info.sensor_coeff.has_value());
}

void TestElectromagFullRead::a_lost_port_stops_the_read_data()
{
    QTest::addColumn<bool>("sent");   // the range's first try went out, unanswered
    QTest::addColumn<QString>("range_error");
    QTest::newRow("pulled before the range went out") << false << "Диапазон: не отправлено: порт пропал";
    QTest::newRow("pulled while the range was awaited") << true << "Диапазон: порт пропал";
}

// The modem is pulled at the range: that step says so, the steps after it
// are not sent, and nothing more goes out.
void TestElectromagFullRead::a_lost_port_stops_the_read()
{
    QFETCH(bool, sent);
    QFETCH(QString, range_error);
    SimulatedMeter<ElectromagExpDevice> meter(DeviceKind::Electromag);
    auto flaky = std::make_shared<FlakyLink>(meter.link);
    // Exchange 4 is the range's first try (command 15).
    if (sent)
        flaky->silent = {4};
    flaky->break_at = sent ? 5 : 4;
    meter.use_port(flaky);
    const ElectromagFullRead r = meter.device->read_all_data();

    QStringList expected{range_error};
    for (const QString &label : STEP_LABELS.mid(STEP_LABELS.indexOf("Диапазон") + 1))
        expected << label + ": не отправлено: порт пропал";
    QCOMPARE(r.errors, expected);
    QCOMPARE(long_request_commands(meter.instrument->requests()), (QList<int>{13, 20, 12, 132}));
    QCOMPARE(flaky->exchanges, *flaky->break_at + 1);
    QVERIFY(r.data.device_info.sensor_coeff.has_value());
}

QTEST_GUILESS_MAIN(TestElectromagFullRead)
#include "test_electromag_full_read.moc"

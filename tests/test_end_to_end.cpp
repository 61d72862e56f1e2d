// The real serial link against the simulator executable on a pseudo-terminal:
// detection and both full reads, end to end.
#include "app/root_app.h"
#include "guis/choice_box.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_outputs_block.h"
#include "guis/log_pane.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "hart/qserialport_link.h"
#include "log_recorder.h"
#include "sim_process.h"
#include "sim_state.h"

#include <QDate>
#include <QPushButton>

#include <QtTest>

namespace {



// Compares a full-read block with the expected record, key by key, naming the
// first key that differs.
void compare_block(const QVariantMap &actual, const QVariantMap &expected, const char *block)
{
    QVERIFY2(actual.keys() == expected.keys(),
             qPrintable(QStringLiteral("%1 keys: %2").arg(block, actual.keys().join(", "))));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant got = actual.value(it.key());
        QVERIFY2(got == it.value(),
                 qPrintable(QStringLiteral("%1.%2: got %3, want %4")
                                .arg(block, it.key(), got.toString(), it.value().toString())));
    }
}

QVariantMap expected_live_values(const sim::State &s)
{
    return {{"current", double(s.loop_current)},
            {"pv_unit", int(s.pv_unit)}, {"pv", double(s.pv)},
            {"sv_unit", int(s.sv_unit)}, {"sv", double(s.sv)},
            {"tv_unit", int(s.tv_unit)}, {"tv", double(s.tv)},
            {"qv_unit", int(s.qv_unit)}, {"qv", double(s.qv)}};
}

QString long_tag_text(const sim::State &s)
{
    return QString::fromLatin1(s.long_tag).remove(QChar('\0'));
}

quint32 serial_number(const sim::State &s)
{
    return s.device_id.toHex().toUInt(nullptr, 16);
}

// An electromagnetic service driver on the real serial link to tarvolen-sim
// run with `options`; the driver is given the instrument's address.
struct ServiceDriverOverPty {
    explicit ServiceDriverOverPty(const QStringList &options)
        : simulator(QStringList{QStringLiteral("--device"), QStringLiteral("electromag")} + options)
    {
    }
    // False when the simulator never put its link in place.
    bool start()
    {
        if (!simulator.wait_for_link())
            return false;
        device = std::make_unique<ElectromagExpDevice>(nullptr, s.device_type + s.device_id,
                                                       std::make_shared<QSerialPortLink>(simulator.link_path()),
                                                       log.callback());
        return true;
    }

    sim::SimulatorProcess simulator;
    const sim::State s = sim::factory_state(sim::DeviceKind::Electromag);
    LogRecorder log;
    std::unique_ptr<ElectromagExpDevice> device;
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void electromag_detection_and_full_read_data();
    void electromag_detection_and_full_read();
    void vortex_full_read_detects_at_polling_address_2();
    void window_reads_and_writes_the_pulse_weight();
    void after_a_late_reply_the_next_transactions_get_their_own();
    void a_frame_look_alike_in_the_data_does_not_cut_the_reply();
};

void TestEndToEnd::electromag_detection_and_full_read_data()
{
    QTest::addColumn<QStringList>("faults");   // tarvolen-sim options
    QTest::newRow("well-behaved instrument") << QStringList();
    // Byte-slot and float-slot reads follow each other: a copy of one slot's
    // reply would pass for the next slot's. (What is left of a copy when the
    // next request has crossed the line counts against the 64 bytes of the next
    // read, so the copies go to commands followed by short replies.)
    QTest::newRow("replies to 0, 15, 128 and 132 sent twice, 50 ms apart")
        << QStringList{"--duplicate", "0=50,15=50,128=50,132=50"};
    QTest::newRow("frame-like garbage around every reply, 10 preambles")
        << QStringList{"--garbage-before", "ffff0681", "--garbage-after", "ffffff86c1a400", "--preambles", "10"};
}

void TestEndToEnd::electromag_detection_and_full_read()
{
    QFETCH(QStringList, faults);
    sim::SimulatorProcess simulator(QStringList{QStringLiteral("--device"), QStringLiteral("electromag")} + faults);
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    const auto link = std::make_shared<QSerialPortLink>(simulator.link_path());
    const sim::State s = sim::factory_state(sim::DeviceKind::Electromag);
    LogRecorder log;

    ElectromagDevice probe(nullptr, std::nullopt, link, log.callback());
    const auto identity = probe.identify_device();
    QVERIFY(identity);
    QCOMPARE(identity->polling_addr, 0);
    QCOMPARE(identity->device_id, QString::fromLatin1(s.device_type.toHex()).toUpper());
    QCOMPARE(identity->serial_number, serial_number(s));
    QCOMPARE(probe.address, std::optional<QByteArray>(s.device_type + s.device_id));

    ElectromagExpDevice service(nullptr, probe.address, link, log.callback());
    const FullReadResult r = service.read_all_data();

    QCOMPARE(r.errors, QStringList());
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    compare_block(r.data.value("device_info").toMap(),
                  {{"tag", s.tag},
                   {"descriptor", s.descriptor},
                   {"long_tag", long_tag_text(s)},
                   {"message", s.message},
                   {"sensor_coeff", double(s.float_slots.at(1).value)}},
                  "device_info");
    compare_block(r.data.value("outputs").toMap(),
                  {{"unit_code", int(s.range_unit)},
                   {"max_flow", double(s.upper_range)},
                   {"min_flow", double(s.lower_range)},
                   {"pulse_price_code", int(s.byte_slots.at(4))},
                   {"pulse_price_text", code_text(ElectromagExpDevice::pulse_price_table, s.byte_slots.at(4))}},
                  "outputs");
    compare_block(r.data.value("current_values").toMap(), expected_live_values(s), "current_values");
    compare_block(r.data.value("extra").toMap(),
                  {{"damping_time_code", int(s.byte_slots.at(0))},
                   {"damping_time_text", code_text(ElectromagExpDevice::dmf_price_table, s.byte_slots.at(0))},
                   {"flow_direction", int(s.byte_slots.at(3))},
                   {"low_flow_cutoff", double(s.float_slots.at(2).value)},
                   {"empty_pipe_diag", int(s.byte_slots.at(5))}},
                  "extra");
}

void TestEndToEnd::vortex_full_read_detects_at_polling_address_2()
{
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("vortex"),
                                QStringLiteral("--poll-address"), QStringLiteral("2")});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    const auto link = std::make_shared<QSerialPortLink>(simulator.link_path());
    const sim::State s = sim::factory_state(sim::DeviceKind::Vortex);
    LogRecorder log;

    VortexExpDevice device(nullptr, std::nullopt, link, log.callback());
    const FullReadResult r = device.read_all_data();

    QCOMPARE(r.errors, QStringList());
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    // Polling addresses 0 and 1 stay silent; the read goes on after their time-outs.
    const auto frames = log.frames();
    QCOMPARE(frames.size(), 3 + 7);
    QVERIFY(frames[0].received.isEmpty());
    QVERIFY(frames[1].received.isEmpty());
    QVERIFY(!frames[2].received.isEmpty());
    QCOMPARE(device.address, std::optional<QByteArray>(s.device_type + s.device_id));

    const int year = 1900 + s.year;
    compare_block(r.data.value("device_info").toMap(),
                  {{"model", QStringLiteral("Кредан-А")},
                   {"device_id", QStringLiteral("C2D9")},
                   {"serial_number", serial_number(s)},
                   {"tag", s.tag},
                   {"descriptor", s.descriptor},
                   {"date", QDate(year, s.month, s.day).toString(QStringLiteral("dd.MM.yyyy"))},
                   {"date_tuple", QVariantList{int(s.day), int(s.month), year}},
                   {"long_tag", long_tag_text(s)},
                   {"message", s.message}},
                  "device_info");
    compare_block(r.data.value("outputs").toMap(),
                  {{"unit_code", int(s.range_unit)},
                   {"max_flow", double(s.upper_range)},
                   {"min_flow", double(s.lower_range)},
                   {"avg_damping", double(s.damping)}},
                  "outputs");
    compare_block(r.data.value("current_values").toMap(), expected_live_values(s), "current_values");
    compare_block(r.data.value("media").toMap(),
                  {{"vortex_mode", int(s.vortex_mode)},
                   {"liquid_density", double(s.liquid_density)},
                   {"liquid_density_unit", int(s.liquid_density_unit)},
                   {"gas_density", double(s.gas_density)},
                   {"gas_density_unit", int(s.gas_density_unit)},
                   {"gas_press", double(s.gas_pressure)},
                   {"gas_press_unit", int(s.gas_pressure_unit)},
                   {"gas_temperature", double(s.gas_temperature)},
                   {"gas_temperature_unit", int(s.gas_temperature_unit)}},
                  "media");
}

void TestEndToEnd::window_reads_and_writes_the_pulse_weight()
{
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("electromag")});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    const sim::State s = sim::factory_state(sim::DeviceKind::Electromag);

    RootApp window;
    window.choose_port(simulator.link_path());
    QTest::mouseClick(window.connect_btn, Qt::LeftButton);
    QVERIFY2(window.devices.size() == 1, qPrintable(window._prelog_buf.join('\n')));
    const DeviceEntry &entry = window.devices.front();
    QCOMPARE(entry.name, QStringLiteral("Сорвел"));
    QVERIFY(dynamic_cast<QSerialPortLink *>(entry.device->serial.get()));
    QCOMPARE(entry.device->address, std::optional<QByteArray>(s.device_type + s.device_id));

    QTest::mouseClick(window.open_gui_btn, Qt::LeftButton);
    auto *screen = qobject_cast<ElectromagReaderFrame *>(window.current_frame);
    QVERIFY(screen);
    const auto log_lines = [screen] { return screen->log()->toPlainText().split('\n'); };
    const QString done = QStringLiteral("✅ Дополнительные параметры прочитаны");
    QTRY_VERIFY_WITH_TIMEOUT(log_lines().contains(done), 30000);

    // The read sequence: identity, outputs, extra parameters, in this order, without an error.
    const QString factory_pulse = code_text(ElectromagDevice::pulse_price_table, s.byte_slots.at(4));
    const QStringList lines = log_lines();
    const int info = lines.indexOf(QStringLiteral("✅ Информация о приборе прочитана"));
    const int pulse = lines.indexOf(QStringLiteral("✅ Цена импульса (прочитано): %1").arg(factory_pulse));
    QVERIFY2(info >= 0 && pulse > info && lines.indexOf(done) > pulse, qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter(QStringLiteral("❌")).isEmpty(), qPrintable(lines.join('\n')));
    ChoiceBox *pulse_box = screen->outputs_block()->pulse_price_box();
    QCOMPARE(pulse_box->text(), factory_pulse);

    // Another pulse weight, written and read back from the instrument.
    QString wanted;
    for (const auto &[code, text] : ElectromagDevice::pulse_price_table) {
        if (code != s.byte_slots.at(4)) {
            wanted = text;
            break;
        }
    }
    pulse_box->set_text(wanted);
    screen->outputs_block()->write_output_params();
    QCOMPARE(log_lines().last(), QStringLiteral("✳️ Цена импульса: %1 → %2").arg(factory_pulse, wanted));
    pulse_box->set_text(QStringLiteral("—"));
    screen->read_main_outputs();
    QCOMPARE(pulse_box->text(), wanted);
    QCOMPARE(log_lines().last(), QStringLiteral("✅ Цена импульса (прочитано): %1").arg(wanted));
}

// The reply to command 13 starts just after the first-byte time-out; the
// request after it is taken once the instrument has finished sending.
void TestEndToEnd::after_a_late_reply_the_next_transactions_get_their_own()
{
    ServiceDriverOverPty meter({"--late", "13=600"});
    QVERIFY2(meter.start(), "tarvolen-sim did not put its link in place");
    ElectromagExpDevice &device = *meter.device;
    const sim::State &s = meter.s;

    QVERIFY(!device.read_tag());
    QCOMPARE(meter.log.messages(), QStringList{"❌ Команда 13 не найдена в ответе"});
    const auto price = device.read_pulse_price();
    QVERIFY(price);
    QCOMPARE(price->value, int(s.byte_slots.at(4)));
    const auto live = device.read_command_3();
    QVERIFY(live);
    QCOMPARE(live->pv, double(s.pv));
    const auto range = device.read_settings();
    QVERIFY(range);
    QCOMPARE(range->max_flow, double(s.upper_range));
    QCOMPARE(meter.log.messages().size(), 1);
}

// The packed message "????! ABCDEFG@" begins with ff ff ff 86: inside the
// reply's data it looks like the start of a frame.
void TestEndToEnd::a_frame_look_alike_in_the_data_does_not_cut_the_reply()
{
    ServiceDriverOverPty meter({"--response-code", "129=7"});
    QVERIFY2(meter.start(), "tarvolen-sim did not put its link in place");
    ElectromagExpDevice &device = *meter.device;

    const QString message = QStringLiteral("\?\?\?\?! ABCDEFG@");
    QVERIFY(device.write_message(message));
    QCOMPARE(device.read_message(), std::optional<QString>(message));
    const auto live = device.read_command_3();
    QVERIFY(live);
    QCOMPARE(live->current, double(meter.s.loop_current));
    // The refusal the instrument was told to give comes back as it was sent.
    const ByteSlotWrite refused = device.write_pulse_price(5);
    QVERIFY(refused.response);
    QCOMPARE(refused.response->response_code, std::optional<quint8>(7));
    QCOMPARE(meter.log.messages(), QStringList());
}

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"

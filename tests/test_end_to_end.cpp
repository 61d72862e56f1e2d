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
#include "settle.h"
#include "sim_process.h"
#include "sim_state.h"

#include <QDate>
#include <QPushButton>

#include <QTest>

namespace {



// The live readings as the simulated meter holds them.
LiveReadings expected_live_values(const sim::State &s)
{
    return {double(s.loop_current), int(s.pv_unit), double(s.pv), int(s.sv_unit), double(s.sv),
            int(s.tv_unit),         double(s.tv),   int(s.qv_unit), double(s.qv)};
}

// Compares live readings value by value, naming the first that differs.
void compare_live(const LiveReadings &actual, const LiveReadings &expected)
{
    QCOMPARE(actual.current, expected.current);
    QCOMPARE(actual.pv_unit, expected.pv_unit);
    QCOMPARE(actual.pv, expected.pv);
    QCOMPARE(actual.sv_unit, expected.sv_unit);
    QCOMPARE(actual.sv, expected.sv);
    QCOMPARE(actual.tv_unit, expected.tv_unit);
    QCOMPARE(actual.tv, expected.tv);
    QCOMPARE(actual.qv_unit, expected.qv_unit);
    QCOMPARE(actual.qv, expected.qv);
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
        device = std::make_unique<ElectromagExpDevice>(s.device_type + s.device_id,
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

    ElectromagDevice probe(std::nullopt, link, log.callback());
    const auto identity = probe.identify_device();
    QVERIFY(identity);
    QCOMPARE(identity->polling_addr, 0);
    QCOMPARE(identity->device_id, QString::fromLatin1(s.device_type.toHex()).toUpper());
    QCOMPARE(identity->serial_number, serial_number(s));
    QCOMPARE(probe.address, std::optional<QByteArray>(s.device_type + s.device_id));

    ElectromagExpDevice service(probe.address, link, log.callback());
    const ElectromagFullRead r = service.read_all_data();

    QCOMPARE(r.errors, QStringList());
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    const ElectromagFullData::DeviceInfo &info = r.data.device_info;
    QCOMPARE(info.tag, std::optional<QString>(s.tag));
    QCOMPARE(info.descriptor, std::optional<QString>(s.descriptor));
    QCOMPARE(info.long_tag, std::optional<QString>(long_tag_text(s)));
    QCOMPARE(info.message, std::optional<QString>(s.message));
    QCOMPARE(info.sensor_coeff, std::optional<double>(s.float_slots.at(1).value));
    const ElectromagFullData::Outputs &outputs = r.data.outputs;
    QCOMPARE(outputs.unit_code, std::optional<int>(s.range_unit));
    QCOMPARE(outputs.max_flow, std::optional<double>(s.upper_range));
    QCOMPARE(outputs.min_flow, std::optional<double>(s.lower_range));
    QCOMPARE(outputs.pulse_price_code, std::optional<int>(s.byte_slots.at(4)));
    QCOMPARE(outputs.pulse_price_text,
             std::optional<QString>("0.01 м³"));
    compare_live(r.data.current_values, expected_live_values(s));
    const ElectromagFullData::Extra &extra = r.data.extra;
    QCOMPARE(extra.damping_time_code, std::optional<int>(s.byte_slots.at(0)));
    QCOMPARE(extra.damping_time_text,
             std::optional<QString>("3"));
    QCOMPARE(extra.flow_direction, std::optional<int>(s.byte_slots.at(3)));
    QCOMPARE(extra.low_flow_cutoff, std::optional<double>(s.float_slots.at(2).value));
    QCOMPARE(extra.empty_pipe_diag, std::optional<int>(s.byte_slots.at(5)));
}

void TestEndToEnd::vortex_full_read_detects_at_polling_address_2()
{
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("vortex"),
                                QStringLiteral("--poll-address"), QStringLiteral("2")});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    const auto link = std::make_shared<QSerialPortLink>(simulator.link_path());
    const sim::State s = sim::factory_state(sim::DeviceKind::Vortex);
    LogRecorder log;

    VortexExpDevice device(std::nullopt, link, log.callback());
    const VortexFullRead r = device.read_all_data();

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
    const VortexFullData::DeviceInfo &info = r.data.device_info;
    QCOMPARE(info.model, std::optional<QString>(QStringLiteral("Кредан-А")));
    QCOMPARE(info.device_id, std::optional<QString>(QStringLiteral("C2D9")));
    QCOMPARE(info.serial_number, std::optional<quint32>(serial_number(s)));
    QCOMPARE(info.tag, std::optional<QString>(s.tag));
    QCOMPARE(info.descriptor, std::optional<QString>(s.descriptor));
    QCOMPARE(info.date, std::optional<QString>(QDate(year, s.month, s.day).toString(QStringLiteral("dd.MM.yyyy"))));
    QVERIFY(info.date_tuple);
    QCOMPARE(info.date_tuple->day, std::optional<int>(s.day));
    QCOMPARE(info.date_tuple->month, std::optional<int>(s.month));
    QCOMPARE(info.date_tuple->year, std::optional<int>(year));
    QCOMPARE(info.long_tag, std::optional<QString>(long_tag_text(s)));
    QCOMPARE(info.message, std::optional<QString>(s.message));
    const VortexFullData::Outputs &outputs = r.data.outputs;
    QCOMPARE(outputs.unit_code, std::optional<int>(s.range_unit));
    QCOMPARE(outputs.max_flow, std::optional<double>(s.upper_range));
    QCOMPARE(outputs.min_flow, std::optional<double>(s.lower_range));
    QCOMPARE(outputs.avg_damping, std::optional<double>(s.damping));
    compare_live(r.data.current_values, expected_live_values(s));
    const VortexMedia &media = r.data.media;
    QCOMPARE(media.vortex_mode, std::optional<int>(s.vortex_mode));
    QCOMPARE(media.liquid_density, std::optional<double>(s.liquid_density));
    QCOMPARE(media.liquid_density_unit, std::optional<int>(s.liquid_density_unit));
    QCOMPARE(media.gas_density, std::optional<double>(s.gas_density));
    QCOMPARE(media.gas_density_unit, std::optional<int>(s.gas_density_unit));
    QCOMPARE(media.gas_press, std::optional<double>(s.gas_pressure));
    QCOMPARE(media.gas_press_unit, std::optional<int>(s.gas_pressure_unit));
    QCOMPARE(media.gas_temperature, std::optional<double>(s.gas_temperature));
    QCOMPARE(media.gas_temperature_unit, std::optional<int>(s.gas_temperature_unit));
}

void TestEndToEnd::window_reads_and_writes_the_pulse_weight()
{
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("electromag")});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");
    const sim::State s = sim::factory_state(sim::DeviceKind::Electromag);

    RootApp window;
    window.port_row->choose_port(simulator.link_path());
    QTest::mouseClick(window.port_row->connect_btn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.connecting(), 30000);
    QVERIFY2(window.devices.size() == 1, qPrintable(window.prelog->lines().join('\n')));
    const DeviceEntry &entry = window.devices.front();
    QCOMPARE(entry.name, QStringLiteral("Сорвел-А FT-101 · ID 01E240 · адрес 0 · ") + simulator.link_path());
    // The driver talks through the session of the simulator's port.
    QCOMPARE(entry.session->port(), simulator.link_path());
    QCOMPARE(session_of(entry.device->serial.get()), entry.session.get());
    QCOMPARE(entry.device->address, std::optional<QByteArray>(s.device_type + s.device_id));

    QTest::mouseClick(window.port_row->open_gui_btn, Qt::LeftButton);
    auto *screen = qobject_cast<ElectromagReaderFrame *>(window.current_frame);
    QVERIFY(screen);
    const auto log_lines = [screen] { return screen->log()->toPlainText().split('\n'); };
    const QString done = QStringLiteral("✅ Дополнительные параметры прочитаны");
    QTRY_VERIFY_WITH_TIMEOUT(log_lines().contains(done), 30000);

    // The read sequence: identity, outputs, extra parameters, in this order, without an error.
    const QString factory_pulse = QStringLiteral("0.01 м³");
    const QStringList lines = log_lines();
    const int info = lines.indexOf(QStringLiteral("✅ Информация о приборе прочитана"));
    const int pulse = lines.indexOf(QStringLiteral("✅ Цена импульса (прочитано): %1").arg(factory_pulse));
    QVERIFY2(info >= 0 && pulse > info && lines.indexOf(done) > pulse, qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter(QStringLiteral("❌")).isEmpty(), qPrintable(lines.join('\n')));
    ChoiceBox *pulse_box = screen->outputs_block()->pulse_price_box();
    QCOMPARE(pulse_box->text(), factory_pulse);

    // Another pulse weight, written and read back from the instrument.
    const QString wanted = QStringLiteral("0.01 Литр");
    pulse_box->set_text(wanted);
    screen->outputs_block()->write_output_params();
    settle();
    QCOMPARE(log_lines().last(), QStringLiteral("✳️ Цена импульса: %1 → %2").arg(factory_pulse, wanted));
    pulse_box->set_text(QStringLiteral("—"));
    screen->outputs_block()->read_main_outputs();
    settle();
    QCOMPARE(pulse_box->text(), wanted);
    QCOMPARE(log_lines().last(), QStringLiteral("✅ Цена импульса (прочитано): %1").arg(wanted));
}

// The reply to command 13 starts just after the first-byte time-out, to every
// try; the request after it is taken once the instrument has finished sending.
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

// The vortex service driver's full read.
#include "devices/vortex_exp_device.h"
#include "devices/write_outcome.h"
#include "flaky_link.h"
#include "layout_files.h"
#include "scripted_link.h"
#include "simulated_meter.h"

#include <QTest>

using sim::DeviceKind;

namespace {
// Day, month and year of a date, -1 for a part missing; none without a date.
QList<int> date_parts(const std::optional<PartialDate> &date)
{
    // A missing date yields an empty list, which can never equal a three-part expectation, so the
    // comparison fails cleanly instead of reading an empty optional.
    if (!date)
        return {};
    return {date->day.value_or(-1), date->month.value_or(-1), date->year.value_or(-1)};
}


// Ends in the same 02 a3 5c as the detection reply queued in media_only, so both belong to one
// instrument; change the two together.
const QByteArray REPLY_ADDRESS = hex("82 d9 02 a3 5c");

// Replies for a full read in which only detection and the two medium
// branches answer: the tag block, long tag, message, range and live values stay silent.
std::shared_ptr<ScriptedLink> media_only(const QByteArray &liquid, int liquid_rc, const QByteArray &gas)
{
    // The replies are queued in the order the full read asks for them: detection, five silent
    // steps, liquid, gas. The order matters because nothing in the queue names the step a reply is
    // meant for.
    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(reply_frame(hex("80"), 0, hex("fe c2 d9 05 05 01 07 10 00 02 a3 5c")));
    // A silent step is tried once plus the link's retries, and each try uses up one empty reply.
    // With 2 retries that would be 5 * 3 = 15 entries. With too few, an earlier step would take
    // the liquid reply and shift the rest of the script.
    for (int i = 0; i < 5 * (1 + link->limits.retries); ++i)   // each silent step's every try
        link->queue_reply({});
    link->queue_reply(reply_frame(REPLY_ADDRESS, 144, liquid, liquid_rc));
    link->queue_reply(reply_frame(REPLY_ADDRESS, 144, gas));
    return link;
}

// The two wordings keep two outcomes apart: this one is for a step that had no address to send to,
// no_reply for a request that went out and stayed unanswered.
QString nothing_read(const QString &label) { return label + ": нет данных"; }
QString no_reply(const QString &label) { return label + ": нет ответа"; }

// The steps that media_only leaves silent.
const QStringList SILENT_STEPS{no_reply("Тег/Дескриптор/Дата (Cmd13)"), no_reply("Имя прибора / Long Tag (Cmd20)"),
                               no_reply("Сообщение (Cmd12)"), no_reply("Диапазон (Cmd15)"),
                               no_reply("Показания прибора (Cmd3)")};

// The second byte is the measuring mode, 3, which differs from the liquid modes used below so that
// a test can tell which branch supplied the result. The twelfth byte, 0c, is the pressure unit 12.
const QByteArray GAS_MODE_3 = hex("01 03 3f 9a 3d 71 5c 42 ca a6 66 0c 41 a0 00 00 20");
} // namespace

// Tests read_all_data from two sides: a simulated meter covers the whole sequence and its faults,
// while a scripted link gives exact bytes for the medium replies. In both, a step that fails adds
// one error in step order and leaves its own fields empty, and what other steps read is kept.
class TestVortexFullRead : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and data row, even when a check has failed and
    // returned early. The layout file choice outlives a single device, so without this reset the
    // missing file set by without_layout_file would carry over into later tests.
    void cleanup() { use_vortex_spec_file(); }
    void reads_every_block();
    void measuring_mode_merge_data();
    void measuring_mode_merge();
    void gas_reply_without_a_unit();
    void without_layout_file();
    void impossible_date();
    void missing_address_is_one_error_among_the_empty_steps();
    void refused_steps_keep_their_reason();
    void a_lost_port_stops_at_the_medium();
};

void TestVortexFullRead::reads_every_block()
{
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    meter.device->address = std::nullopt;   // the full read detects the instrument itself
    const sim::State &s = meter.state();
    const VortexFullRead r = meter.device->read_all_data();
    QCOMPARE(r.errors, QStringList());

    const VortexFullData::DeviceInfo &info = r.data.device_info;
    QCOMPARE(info.model, std::optional<QString>("Кредан-А"));
    QCOMPARE(info.device_id, std::optional<QString>("C2D9"));
    QCOMPARE(info.serial_number, std::optional<quint32>(0x02a35cu));
    QCOMPARE(info.tag, std::optional<QString>(s.tag));
    QCOMPARE(info.descriptor, std::optional<QString>(s.descriptor));
    QCOMPARE(info.date, std::optional<QString>("14.03.2024"));
    QCOMPARE(date_parts(info.date_tuple), (QList<int>{14, 3, 2024}));
    QCOMPARE(info.message, std::optional<QString>(s.message));
    QVERIFY(info.long_tag.has_value());

    QCOMPARE(r.data.outputs.max_flow, std::optional<double>(s.upper_range));
    QCOMPARE(r.data.outputs.avg_damping, std::optional<double>(s.damping));
    QCOMPARE(r.data.current_values.tv, std::optional<double>(s.tv));

    const VortexMedia &media = r.data.media;
    QCOMPARE(media.vortex_mode, std::optional<int>(s.vortex_mode));
    QCOMPARE(media.liquid_density, std::optional<double>(s.liquid_density));
    QCOMPARE(media.liquid_density_unit, std::optional<int>(91));
    QCOMPARE(media.gas_density_unit, std::optional<int>(92));
    QCOMPARE(media.gas_press, std::optional<double>(s.gas_pressure));
    QCOMPARE(media.gas_press_unit, std::optional<int>(12));
    QCOMPARE(media.gas_temperature_unit, std::optional<int>(32));

    // One command-0 transaction, then the reads in their order.
    QCOMPARE(meter.instrument->requests().size(), 8);
    // This list leaves out command 0, hence seven entries against the eight requests counted
    // above. The byte after 144 picks the branch: 00 liquid, 01 gas.
    QCOMPARE(meter.requests(), (QStringList{"13: ", "20: ", "12: ", "15: ", "3: ", "144: 00", "144: 01"}));
}

void TestVortexFullRead::measuring_mode_merge_data()
{
    QTest::addColumn<QByteArray>("liquid");
    QTest::addColumn<int>("liquid_rc");
    // A QVariant is used because it can be invalid, which the test turns into std::nullopt; a
    // plain int would need a reserved number for "no mode".
    QTest::addColumn<QVariant>("mode");            // invalid: no mode
    QTest::addColumn<bool>("liquid_density");      // whether the liquid density is there
    QTest::addColumn<QStringList>("media_errors");
    // Both branches answer with a mode, 2 in the liquid reply and 3 in the gas reply, and the
    // liquid one wins.
    QTest::newRow("liquid mode 2 stands over gas mode 3")
        << hex("00 02 3f 7f 8a 09 5b") << 0 << QVariant(2) << true << QStringList();
    // Response code 0x40 is the 64 quoted in the error text. A refused liquid branch supplies no
    // mode, so the gas reply's 3 fills the gap.
    QTest::newRow("liquid refused: the gas mode is taken")
        << QByteArray() << 0x40 << QVariant(3) << false
        << QStringList{"Параметры среды — жидкость (Cmd144): отказ: команда не поддерживается (код 64)"};
    // The liquid branch was read: its missing mode stands, the gas mode 3 is not taken.
    QTest::newRow("liquid read without a mode: no mode")
        << hex("00") << 0 << QVariant() << false << QStringList();
}

void TestVortexFullRead::measuring_mode_merge()
{
    QFETCH(QByteArray, liquid);
    QFETCH(int, liquid_rc);
    QFETCH(QVariant, mode);
    QFETCH(bool, liquid_density);
    QFETCH(QStringList, media_errors);
    // Without an address the device has to detect first, which uses up the first scripted reply.
    VortexExpDevice device(std::nullopt, media_only(liquid, liquid_rc, GAS_MODE_3), discard_log());
    const VortexFullRead r = device.read_all_data();
    QCOMPARE(r.errors, SILENT_STEPS + media_errors);
    const VortexMedia &media = r.data.media;
    QCOMPARE(media.vortex_mode, mode.isValid() ? std::optional<int>(mode.toInt()) : std::nullopt);
    QCOMPARE(media.liquid_density.has_value(), liquid_density);
    // Holds for each row: the gas branch is still asked for and stored whatever became of the
    // liquid one.
    QCOMPARE(media.gas_press_unit, std::optional<int>(12));
}

void TestVortexFullRead::gas_reply_without_a_unit()
{
    // Eleven bytes end just before the pressure unit, so the reply is cut at a field boundary and
    // the fields ahead of it remain readable.
    VortexExpDevice device(std::nullopt,
                           media_only(hex("00 00 3f 7f 8a 09 5b"), 0, GAS_MODE_3.left(11)), discard_log());
    const VortexMedia media = device.read_all_data().data.media;
    QCOMPARE(media.gas_press_unit, std::nullopt);
    // The value travels as a single-precision float, so the expectation is 1.205f widened to
    // double; the double literal 1.205 is a slightly different number and would not compare equal.
    QCOMPARE(media.gas_density, std::optional<double>(1.205f));
}

void TestVortexFullRead::without_layout_file()
{
    LayoutFiles files;
    use_vortex_spec_file(files.missing());
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    const VortexFullRead r = meter.device->read_all_data();
    // Only the two medium steps depend on the layout file. Just the step label is compared, as the
    // reason follows it.
    QCOMPARE(r.errors.size(), 2);
    QVERIFY(r.errors[0].startsWith("Параметры среды — жидкость (Cmd144): "));
    QVERIFY(r.errors[1].startsWith("Параметры среды — газ (Cmd144): "));
    const VortexMedia &media = r.data.media;
    QVERIFY(!media.vortex_mode && !media.liquid_density && !media.liquid_density_unit && !media.gas_density
            && !media.gas_density_unit && !media.gas_press && !media.gas_press_unit && !media.gas_temperature
            && !media.gas_temperature_unit);
    // The range comes from command 15, which is read without the layout file.
    QVERIFY(r.data.outputs.max_flow.has_value());
}

void TestVortexFullRead::impossible_date()
{
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    meter.state().day = 0;
    const VortexFullData::DeviceInfo info = meter.device->read_all_data().data.device_info;
    QCOMPARE(info.date, std::optional<QString>("—"));
    // The text form falls back to a dash, but the parts keep what the instrument sent, day 0
    // included.
    QCOMPARE(date_parts(info.date_tuple), (QList<int>{0, 3, 2024}));
}

void TestVortexFullRead::missing_address_is_one_error_among_the_empty_steps()
{
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    meter.faults().silent_commands.insert(0);   // detection finds nothing and stores no address
    meter.device->address = std::nullopt;
    const VortexFullRead r = meter.device->read_all_data();
    // The range read raises; every other step sends nothing and so gets nothing.
    const QString media_unanswered = "нет ответа / команда не найдена в кадре";
    // One error for each of the eight steps, in the order they run: the failure of detection does
    // not end the read.
    QCOMPARE(r.errors, (QStringList{no_reply("Идентификация (Cmd0)"),
                                    nothing_read("Тег/Дескриптор/Дата (Cmd13)"),
                                    nothing_read("Имя прибора / Long Tag (Cmd20)"),
                                    nothing_read("Сообщение (Cmd12)"),
                                    "Диапазон (Cmd15): Адрес прибора не задан или некорректен",
                                    nothing_read("Показания прибора (Cmd3)"),
                                    "Параметры среды — жидкость (Cmd144): " + media_unanswered,
                                    "Параметры среды — газ (Cmd144): " + media_unanswered}));
    const VortexFullData::DeviceInfo &info = r.data.device_info;
    QVERIFY(!info.model && !info.device_id && !info.serial_number && !info.tag && !info.descriptor && !info.date
            && !info.date_tuple && !info.long_tag && !info.message);
}

void TestVortexFullRead::refused_steps_keep_their_reason()
{
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    meter.faults().response_code[13] = 16;   // refused
    meter.faults().response_code[3] = 32;    // refused
    meter.faults().response_code[15] = 8;    // a warning: carried out, data sent
    meter.faults().truncate[12] = 3;         // cut short: a broken reply
    const VortexFullRead r = meter.device->read_all_data();
    // Errors follow the order of the steps, 13, 12, 3, not the order in which the faults were set.
    // Command 15 is absent because code 8 is only a warning.
    QCOMPARE(r.errors, (QStringList{"Тег/Дескриптор/Дата (Cmd13): отказ: доступ ограничен (код 16)",
                                    "Сообщение (Cmd12): ответ на команду 12 оборван до контрольной суммы",
                                    "Показания прибора (Cmd3): отказ: прибор занят (код 32)"}));
    // Shows that data sent along with a warning code is still stored.
    QVERIFY(r.data.outputs.max_flow.has_value());
}

// The modem is pulled as the medium is asked for (exchange 6, after
// detection and five reads): neither branch is sent.
void TestVortexFullRead::a_lost_port_stops_at_the_medium()
{
    SimulatedMeter<VortexExpDevice> meter(DeviceKind::Vortex);
    auto flaky = std::make_shared<FlakyLink>(meter.link);
    // Exchanges count from 0: detection is 0, the five reads are 1 to 5, and the liquid request is
    // 6.
    flaky->break_at = 6;
    meter.use_port(flaky);
    const VortexFullRead r = meter.device->read_all_data();
    // Both branches report the lost port, though only the liquid request got as far as the link.
    QCOMPARE(r.errors, (QStringList{"Параметры среды — жидкость (Cmd144): не отправлено: порт пропал",
                                    "Параметры среды — газ (Cmd144): не отправлено: порт пропал"}));
    // Exchanges 0 to 6 make seven; an eighth would mean the gas branch was still tried on the lost
    // port.
    QCOMPARE(flaky->exchanges, 7);
    // Values read before the port was lost are kept in the result.
    QVERIFY(r.data.current_values.current.has_value());
}

QTEST_GUILESS_MAIN(TestVortexFullRead)
#include "test_vortex_full_read.moc"

// The vortex meter's device-specific commands, against the simulator.
#include "devices/vortex_device.h"
#include "layout_files.h"
#include "simulated_meter.h"

#include <QJsonArray>
#include <QTest>

using sim::DeviceKind;

namespace {
// Gives n bytes in the same form as the recorded requests, with single spaces and none at the end:
// zeros(3) is "00 00 00".
QString zeros(int n)
{
    QStringList z;
    for (int i = 0; i < n; ++i)
        z << "00";
    return z.join(' ');
}

// A meter that uses the layout file at `path` (empty: the shipped one).
struct VortexMeter : SimulatedMeter<VortexDevice> {
    // The base class builds the meter and its device first, then the layout is chosen. That order
    // works because the layout is loaded when a command first needs it, not on construction.
    explicit VortexMeter(const QString &path = {}) : SimulatedMeter(DeviceKind::Vortex) { use_vortex_spec_file(path); }
    // The layout choice is shared by the whole process, so it is put back here. A failed check
    // returns from the test early, and the destructor still runs then.
    ~VortexMeter() { use_vortex_spec_file(); }
};
} // namespace

// Requests are compared as text, the command number followed by its data bytes in hex. Tests of a
// bad layout or argument also require the request list to be empty, because a malformed write must
// fail before it reaches the meter.
class TestVortexSpecific : public QObject {
    Q_OBJECT
private slots:
    void reads_both_medium_branches();
    void write_requests_data();
    void write_requests();
    void writes_are_stored_and_echoed();
    void unit_table_with_two_codes_fails_before_sending();
    void unknown_subcode();
    void unknown_branch();
    void error_response_code_data();
    void error_response_code();
    void wrong_unit_is_one_problem();
    void display_mode_with_and_without_mark_data();
    void display_mode_with_and_without_mark();
    void display_mode_frame_must_start_with_the_key();
    void write_key_of_another_width_fails_before_sending_data();
    void write_key_of_another_width_fails_before_sending();
    void malformed_read_layout_fails_before_sending_data();
    void malformed_read_layout_fails_before_sending();
    void display_settings_round_trip();
    void no_answer_data();
    void no_answer();
    void failed_load_is_tried_again();
    void text_form();
    void shipped_layouts_agree_with_the_instrument();
};

void TestVortexSpecific::reads_both_medium_branches()
{
    VortexMeter meter;
    // The mode is a gas one, yet the liquid branch is read first: its reply carries the current
    // mode as well, whichever medium is set.
    meter.state().vortex_mode = 2;
    const CommandResult liquid = meter.device->read_media_params_liquid();
    QVERIFY(liquid.ok);
    QCOMPARE(liquid.response_text, QString("успешно (код 0)"));
    QCOMPARE(liquid.parsed.value("vortex_mode").toInt(), 2);
    QCOMPARE(liquid.parsed.value("vortex_mode_label").toString(), QString("Газ, объёмный расход"));
    // The meter holds a 4-byte float, so the expected value is widened to double and not written
    // as a decimal literal that might differ in the last digits.
    QCOMPARE(liquid.parsed.value("vortex_liquid_density").toDouble(), double(meter.state().liquid_density));
    QCOMPARE(liquid.parsed.value("vortex_liquid_density_unit").toInt(), 91);
    QCOMPARE(liquid.problems, QStringList());
    QCOMPARE(liquid.trailing, QByteArray());   // the layout covers the reply exactly

    const CommandResult gas = meter.device->read_media_params("gas");
    QVERIFY(gas.ok);
    QCOMPARE(gas.parsed.value("vortex_gas_press").toDouble(), double(meter.state().gas_pressure));
    QCOMPARE(gas.parsed.value("vortex_gas_temperature").toDouble(), double(meter.state().gas_temperature));
    // parsed_keys keeps the order of the fields in the reply, which the text form relies on to
    // list them as they arrived.
    QCOMPARE(gas.parsed_keys.first(), QString("vortex_mode"));
    // The single data byte selects the branch, 00 for liquid and 01 for gas. The string argument
    // "gas" ends up as that selector.
    QCOMPARE(meter.requests(), (QStringList{"144: 00", "144: 01"}));   // no write key in front
}

void TestVortexSpecific::write_requests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("request");
    // The key a5 5a comes first, then sub-code 06, the mode 03 and 16 zeros, 20 bytes in all. The
    // density and pressure rows also come to 20: 2 + 1 + 4 + 1 + 12.
    QTest::newRow("mode 3") << "mode" << "149: a5 5a 06 03 " + zeros(16);
    // 998.2 is sent as a big-endian float, 44 79 8c cd. The caller gives no unit, so the one code
    // the layout permits is added: 5b, which is 91.
    QTest::newRow("liquid density 998.2 with its sole unit") << "liquid" << "149: a5 5a 08 44 79 8c cd 5b " + zeros(12);
    // The byte 0c appears twice with different meanings: after the key it is the sub-code, and
    // after the float 43 7a 00 00 (250.0) it is unit 12, kPa.
    QTest::newRow("gas pressure 250 kPa") << "pressure" << "149: a5 5a 0c 43 7a 00 00 0c " + zeros(12);
    // Command 201 uses the same key but has no sub-code, so the mode follows the key directly and
    // the data is 19 bytes long.
    QTest::newRow("display mode 1 with 16 zero bytes") << "display" << "201: a5 5a 01 " + zeros(16);
}

void TestVortexSpecific::write_requests()
{
    QFETCH(QString, call);
    QFETCH(QString, request);
    VortexMeter meter;
    // The results are ignored on purpose: the meter refuses a density of 998.2, but the request
    // has been recorded by then, and its bytes are what is compared.
    if (call == "mode")
        meter.device->write_vortex_mode(3);
    else if (call == "liquid")
        meter.device->write_liquid_density(998.2);
    else if (call == "pressure")
        meter.device->write_gas_pressure(250.0);
    else
        meter.device->write_display_mode(1);
    // The list must hold exactly one request, so a write neither reads first nor reads back
    // afterwards.
    QCOMPARE(meter.requests(), QStringList{request});
}

void TestVortexSpecific::writes_are_stored_and_echoed()
{
    VortexMeter meter;
    const CommandResult mode = meter.device->write_vortex_mode(3);
    QVERIFY(mode.ok);
    QCOMPARE(mode.problems, QStringList());
    // The echoed value and the meter's state are checked separately, since an echo alone would not
    // prove that the mode was stored.
    QCOMPARE(mode.parsed.value("vortex_mode").toInt(), 3);
    QCOMPARE(int(meter.state().vortex_mode), 3);

    // Unlike the density writes elsewhere that leave the unit out, this one passes code 92 itself.
    const CommandResult density = meter.device->write_gas_density(1.5, 92);
    QVERIFY(density.ok);
    QCOMPARE(density.problems, QStringList());
    // 1.5 has an exact float form, so comparing it directly with the stored value involves no
    // rounding.
    QCOMPARE(meter.state().gas_density, 1.5f);

    // The layout does not limit the value, so the request is sent and the meter does the refusing.
    // A refused write leaves no parsed fields, so a caller must check ok before using them.
    const CommandResult out_of_range = meter.device->write_liquid_density(998.2);   // g/cm³: beyond the instrument's limits
    QVERIFY(!out_of_range.ok);
    QVERIFY(out_of_range.parsed.isEmpty());
}

void TestVortexSpecific::unit_table_with_two_codes_fails_before_sending()
{
    LayoutFiles files;
    const QString path = files.variant("two_units.json", [](QJsonObject &root) {
        // With 91 and 96 both permitted, the encoder can no longer infer the unit. Picking one of
        // them would give the same number two different meanings.
        edit_path(root, {"enums", "vortex_liquid_density_unit"},
                  [](QJsonValueRef v) { v = QJsonObject{{"91", "г/см³"}, {"96", "кг/л"}}; });
    });
    VortexMeter meter(path);
    try {
        meter.device->write_liquid_density(0.9982);
        // QFAIL returns from the test function and throws nothing, so the catch below cannot
        // swallow it. The other tests that expect an exception are built the same way.
        QFAIL("a unit field without a sole permitted code was encoded");
    } catch (const CodecError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("encode_fields: нет значения для поля 'vortex_liquid_density_unit'"));
    }
    QVERIFY(meter.requests().isEmpty());
    // The same meter and the same altered table now accept the write, which shows that the missing
    // unit was the sole obstacle.
    QVERIFY(meter.device->write_liquid_density(0.9982, 91).ok);   // a unit given by the caller is sent as it is
}

void TestVortexSpecific::unknown_subcode()
{
    VortexMeter meter;
    try {
        // The sub-code decides which field follows, so 7 cannot be encoded at all. The error lists
        // the codes the layout does have: 6, 8, 11, 12 and 13.
        meter.device->write_media_param(7, {{"vortex_mode", 1}});
        QFAIL("an unknown sub-code was sent");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("cmd149: субкод 0x07 неизвестен; есть ['0x06', '0x08', '0x0B', '0x0C', '0x0D']"));
    }
    QVERIFY(meter.requests().isEmpty());
}

void TestVortexSpecific::unknown_branch()
{
    VortexMeter meter;
    // The branch name is checked before a selector is chosen, so an unknown one raises an error
    // instead of falling back to liquid or gas.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, meter.device->read_media_params("steam"));
    QVERIFY(meter.requests().isEmpty());
}

void TestVortexSpecific::error_response_code_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("command not implemented") << 0x40 << "команда не поддерживается (код 64)";
    // 0x45 is 69 and has no entry in the layout file. The text still gives the number, so the code
    // is not lost for whoever reads the log.
    QTest::newRow("code the file lacks") << 0x45 << "неизвестный код ответа (код 69)";
    // 0xC0 is 0x80 plus 0x40. The top bit marks a communication error and turns the remaining bits
    // into flags, so the 0x40 that meant "not implemented" in the first row means vertical parity
    // here.
    QTest::newRow("communication error") << 0xC0 << "ошибка связи: ошибка вертикальной чётности (код 0xC0)";
}

void TestVortexSpecific::error_response_code()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    VortexMeter meter;
    meter.faults().response_code[144] = static_cast<quint8>(code);
    // 0x50 is 0x40 plus 0x10, which gives the two flags expected below. They are decoded even
    // though the command itself failed.
    meter.state().device_status = 0x50;
    const CommandResult r = meter.device->read_media_params_liquid();
    QVERIFY(!r.ok);
    QCOMPARE(r.response_code, std::optional<int>(code));
    QCOMPARE(r.response_text, text);
    // The reply to a failed command is not decoded, so no field can be mistaken for a reading.
    QVERIFY(r.parsed.isEmpty());
    QCOMPARE(r.device_status_flags, (QStringList{"конфигурация изменена", "есть дополнительный статус"}));
}

void TestVortexSpecific::wrong_unit_is_one_problem()
{
    VortexMeter meter;
    meter.state().gas_pressure_unit = 7;   // bar
    const CommandResult r = meter.device->read_media_params_gas();
    // An unexpected unit does not make the read fail. The value is still returned, and the
    // mismatch goes into problems, which callers have to look at separately from ok.
    QVERIFY(r.ok);
    QCOMPARE(r.parsed.value("vortex_gas_press").toDouble(), double(meter.state().gas_pressure));
    QCOMPARE(r.problems,
             QStringList{"vortex_gas_press_unit=7 != единственного допустимого 12 (кПа) — сверить с прибором"});
}

void TestVortexSpecific::display_mode_with_and_without_mark_data()
{
    QTest::addColumn<bool>("marked");
    QTest::newRow("reply starts with 0x31") << true;
    QTest::newRow("older firmware: the mode alone") << false;
}

void TestVortexSpecific::display_mode_with_and_without_mark()
{
    QFETCH(bool, marked);
    VortexMeter meter;
    meter.state().display_mode = 2;
    // The flag decides whether the simulated reply begins with 0x31. The decoder has to recognise
    // both forms, because taking 0x31 for the mode would give 49 instead of 2.
    meter.state().display_mode_reply_prefix = marked;
    const CommandResult r = meter.device->read_display_mode();
    QVERIFY(r.ok);
    QCOMPARE(r.parsed.value("vortexDisplayMode").toInt(), 2);
    QCOMPARE(r.parsed.value("vortexDisplayMode_label").toString(), QString("Расход и сумматор"));
    QCOMPARE(r.problems, QStringList());
    // Nothing may be left over in either form: the leading mark counts as part of the reply and
    // not as trailing data.
    QCOMPARE(r.trailing, QByteArray());
    // The request carries the key 31 whichever form the reply takes, so the device does not need
    // to know the firmware beforehand.
    QCOMPARE(meter.requests(), QStringList{"202: 31"});
}

void TestVortexSpecific::display_mode_frame_must_start_with_the_key()
{
    LayoutFiles files;
    const QString path = files.variant("frame.json", [](QJsonObject &root) {
        // The second byte is changed from 5a to 00, so the frame in the layout disagrees with the
        // write key a5 5a. The two are compared before sending.
        edit_path(root, {"commands", "201", "frame"}, [](QJsonValueRef v) { v = "A5 00 + <mode>"; });
    });
    VortexMeter meter(path);
    try {
        meter.device->write_display_mode(1);
        QFAIL("a frame without the write key was sent");
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.startsWith("cmd201: ключ в frame A5 00"), qPrintable(text));
    }
    QVERIFY(meter.requests().isEmpty());
}

using LayoutEdit = std::function<void(QJsonObject &)>;
using VortexOperation = std::function<CommandResult(VortexDevice &)>;
// Qt Test keeps column values in QVariant, so these function types must be declared as metatypes
// before addColumn and QFETCH use them. The macro has to stand at global scope.
Q_DECLARE_METATYPE(LayoutEdit)
Q_DECLARE_METATYPE(VortexOperation)

void TestVortexSpecific::write_key_of_another_width_fails_before_sending_data()
{
    QTest::addColumn<QJsonArray>("key");
    QTest::addColumn<VortexOperation>("operation");
    const VortexOperation mode = [](VortexDevice &d) { return d.write_vortex_mode(1); };
    const VortexOperation display = [](VortexDevice &d) { return d.write_display_mode(1); };
    // The regular key is 165, 90, that is a5 5a. The rows take one byte away or add one, for both
    // commands that put the key in front, 149 and 201, because each builds its data in its own
    // way.
    QTest::newRow("one byte, medium write") << QJsonArray{165} << mode;
    QTest::newRow("three bytes, medium write") << QJsonArray{165, 90, 1} << mode;
    QTest::newRow("one byte, display mode") << QJsonArray{165} << display;
    QTest::newRow("three bytes, display mode") << QJsonArray{165, 90, 1} << display;
}

void TestVortexSpecific::write_key_of_another_width_fails_before_sending()
{
    QFETCH(QJsonArray, key);
    QFETCH(VortexOperation, operation);
    LayoutFiles files;
    VortexMeter meter(files.variant("key.json", [key](QJsonObject &root) {
        // The whole key_prefix object is replaced, so the altered layout has nothing left of the
        // regular key to fall back on.
        root["key_prefix"] = QJsonObject{{"bytes", key}};
    }));
    try {
        operation(*meter.device);
        QFAIL("a write went out with a key of the wrong width");
    } catch (const std::runtime_error &e) {
        // The message states the width it found, 1 or 3 in these rows, so the expected text is
        // built from the size of the row's key.
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("key_prefix должен состоять из двух байтов, а не из %1").arg(key.size())),
                 e.what());
    }
    QVERIFY(meter.requests().isEmpty());
}

void TestVortexSpecific::malformed_read_layout_fails_before_sending_data()
{
    QTest::addColumn<LayoutEdit>("edit");
    QTest::addColumn<VortexOperation>("operation");
    QTest::addColumn<QString>("error");   // the start of the error's text

    const auto set = [](QStringList path, QJsonValue value) {
        // Path and value are captured by copy. The edit runs in the test function, after this data
        // function has returned and its arguments are gone.
        return LayoutEdit([path, value](QJsonObject &root) {
            edit_path(root, path, [value](QJsonValueRef v) { v = value; });
        });
    };
    const VortexOperation read_mode = [](VortexDevice &d) { return d.read_display_mode(); };
    const VortexOperation read_display = [](VortexDevice &d) { return d.read_display_settings(); };
    const VortexOperation read_liquid = [](VortexDevice &d) { return d.read_media_params_liquid(); };
    const QString not_bytes = "cmd202: request должен быть списком байтов 0..255";

    QTest::newRow("202 without request")
        << LayoutEdit([](QJsonObject &root) {
               // toObject() returns a copy, so removing a key means taking out each level,
               // changing it and storing it back from the inside outwards. Without the last two
               // assignments the layout would stay unchanged.
               QJsonObject commands = root["commands"].toObject();
               QJsonObject entry = commands["202"].toObject();
               entry.remove("request");
               commands["202"] = entry;
               root["commands"] = commands;
           })
        << read_mode << not_bytes;
    // 49 is 0x31, the right byte for this request, but it stands outside a list. The form is
    // checked as well as the value.
    QTest::newRow("202 request is a number") << set({"commands", "202", "request"}, 49) << read_mode << not_bytes;
    // 256 is the first value that does not fit a byte. Cut down to eight bits it would become 00
    // and ask for something else.
    QTest::newRow("202 request holds a byte above 255")
        << set({"commands", "202", "request"}, QJsonArray{49, 256}) << read_mode << not_bytes;
    // The error counts fields from 1 and adds the name when there is one. The row below for
    // command 164 has no name to add, so its text gives the number alone.
    QTest::newRow("202 reply field without type")
        << set({"commands", "202", "reply"}, QJsonArray{QJsonObject{{"var", "vortexDisplayMode"}}}) << read_mode
        << "Поле 1 (vortexDisplayMode): нет type";
    QTest::newRow("164 reply is not a list") << set({"commands", "164", "reply"}, "x") << read_display
        << "cmd164: нет списка полей «reply»";
    QTest::newRow("164 reply field without var")
        << set({"commands", "164", "reply"}, QJsonArray{QJsonObject{{"type", "ENUM"}}}) << read_display
        << "Поле 1: нет var";
    // The field states no size, so it takes one byte, and 300 is above 255. Selector 0 is the
    // liquid branch, so the liquid read is the operation that meets this entry.
    QTest::newRow("144 reply constant too large for its size")
        << set({"commands", "144", "transactions"},
               QJsonArray{QJsonObject{{"selector", 0}, {"request", QJsonArray{}},
                                      {"reply", QJsonArray{QJsonObject{{"const", 300}}}}}})
        << read_liquid << "Поле 1: const=300 не влезает в 1 байт";
}

void TestVortexSpecific::malformed_read_layout_fails_before_sending()
{
    QFETCH(LayoutEdit, edit);
    QFETCH(VortexOperation, operation);
    QFETCH(QString, error);
    LayoutFiles files;
    VortexMeter meter(files.variant("malformed.json", edit));
    try {
        operation(*meter.device);
        QFAIL("a malformed layout was used");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
    }
    // Even a fault in the reply layout must stop the command before it is sent. Otherwise the
    // meter would answer and the reply could not be decoded.
    QVERIFY(meter.requests().isEmpty());
}

void TestVortexSpecific::display_settings_round_trip()
{
    VortexMeter meter;
    const CommandResult written = meter.device->write_display_settings(2, 3);
    QVERIFY(written.ok);
    QCOMPARE(written.problems, QStringList());
    // The first argument goes out as the first byte and the second as the next one. Command 165
    // has no write key in front, unlike 149 and 201.
    QCOMPARE(meter.requests().last(), QString("165: 02 03"));
    const CommandResult read = meter.device->read_display_settings();
    QVERIFY(read.ok);
    QCOMPARE(read.parsed.value("vortexDisplayThree").toInt(), 2);
    QCOMPARE(read.parsed.value("vortexPoints").toInt(), 3);
}

void TestVortexSpecific::no_answer_data()
{
    QTest::addColumn<int>("operation");
    // The position of a name is the operation number that no_answer() tests for, so both lists
    // must be changed together, along with the loop's limit of 10.
    const char *names[] = {"read liquid", "read gas", "write mode", "write liquid density",
                           "write gas density", "write gas pressure", "write gas temperature",
                           "read display settings", "write display mode", "read display mode"};
    for (int i = 0; i < 10; ++i)
        QTest::newRow(names[i]) << i;
}

void TestVortexSpecific::no_answer()
{
    QFETCH(int, operation);
    VortexMeter meter;
    meter.faults().silent = true;
    VortexDevice &d = *meter.device;
    // The last branch has no test of its own, so any number above 8 reads the display mode.
    const CommandResult r = operation == 0 ? d.read_media_params_liquid()
                            : operation == 1 ? d.read_media_params_gas()
                            : operation == 2 ? d.write_vortex_mode(1)
                            : operation == 3 ? d.write_liquid_density(1.0)
                            : operation == 4 ? d.write_gas_density(1.0)
                            : operation == 5 ? d.write_gas_pressure(100.0)
                            : operation == 6 ? d.write_gas_temperature(20.0)
                            : operation == 7 ? d.read_display_settings()
                            : operation == 8 ? d.write_display_mode(0)
                                             : d.read_display_mode();
    QVERIFY(!r.ok);
    QCOMPARE(r.response_text, QString("нет ответа / команда не найдена в кадре"));
    // Silence leaves the response code unset, which keeps it apart from code 0, a success. The raw
    // request is empty as well, although the command was attempted.
    QVERIFY(!r.response_code);
    QVERIFY(r.raw_request.isEmpty());
    QVERIFY(r.raw_response.isEmpty());
    QVERIFY(r.parsed.isEmpty());
}

void TestVortexSpecific::failed_load_is_tried_again()
{
    LayoutFiles files;
    VortexMeter meter(files.missing());
    // Building the meter with a missing layout file raised nothing; the error comes with the first
    // command that needs it.
    QVERIFY_THROWS_EXCEPTION(SpecError, meter.device->read_media_params_liquid());
    QVERIFY(meter.requests().isEmpty());
    // QFile::copy does not overwrite, so it succeeds here because nothing exists at that path yet.
    QVERIFY(QFile::copy(SPEC_PATH(), files.missing()));
    // The same device now succeeds, so a failed load is not remembered and the file is looked for
    // again at the next command.
    QVERIFY(meter.device->read_media_params_liquid().ok);
}

void TestVortexSpecific::text_form()
{
    VortexMeter meter;
    meter.state().device_status = 0x40;
    meter.state().vortex_mode = 1;
    meter.state().liquid_density = 1.5f;
    // Code 96 is not the permitted 91, so the result stays OK and gains the line that starts with
    // "!". That way one reply covers the status, field and problem lines.
    meter.state().liquid_density_unit = 96;
    const QString text = meter.device->read_media_params_liquid().text();
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.value(0), QString("CMD 144: OK (rc=0x00 успешно (код 0))"));
    QCOMPARE(lines.value(1), QString("  device_status 0x40: конфигурация изменена"));
    QCOMPARE(lines.value(2), QString("  vortex_mode = 1"));
    QCOMPARE(lines.value(3), QString("  vortex_mode_label = Жидкость, массовый расход"));
    QCOMPARE(lines.value(4), QString("  vortex_liquid_density = 1.5"));
    QCOMPARE(lines.value(5), QString("  vortex_liquid_density_unit = 96"));
    QCOMPARE(lines.value(6), QString("  ! vortex_liquid_density_unit=96 != единственного допустимого 91 (г/см³) — сверить с прибором"));
    // After five ff preamble bytes come the start byte 82, the five address bytes 82 d9 02 a3 5c,
    // command 90 (144), the data length 01 and the selector 00. The check byte that ends the frame
    // is left out of the comparison.
    QVERIFY(lines.value(7).startsWith("  TX ff ff ff ff ff 82 82 d9 02 a3 5c 90 01 00"));
    QVERIFY(lines.value(8).startsWith("  RX ff ff ff ff ff 86 82 d9 02 a3 5c 90"));
    QCOMPARE(lines.size(), 9);

    CommandResult failed;
    failed.command = 201;
    failed.response_text = "нет кода ответа";
    failed.trailing = QByteArray::fromHex("abcd");
    QCOMPARE(failed.text(), QString("CMD 201: FAIL (rc=?? нет кода ответа)\n  ~ хвост кадра (2 б): ab cd"));
}

// Every command and sub-code of the shipped layout file against the
// instrument's own byte layouts: all answer with response code 0 and decode
// without a problem or a byte left over.
void TestVortexSpecific::shipped_layouts_agree_with_the_instrument()
{
    VortexMeter meter;
    VortexDevice &d = *meter.device;
    // A braced list is evaluated from left to right, so the calls reach the meter in the order
    // written. Both reads of command 144 come before mode 5 is set, and the display mode is read
    // after it has been written.
    const QList<CommandResult> results{
        d.read_media_params_liquid(),   d.read_media_params_gas(),     d.write_vortex_mode(5),
        d.write_liquid_density(0.85),   d.write_gas_density(0.72),     d.write_gas_pressure(350.0),
        d.write_gas_temperature(-15.5), d.read_display_settings(),     d.write_display_settings(1, 2),
        d.write_display_mode(2),        d.read_display_mode(),
    };
    for (const CommandResult &r : results) {
        QVERIFY2(r.ok, qPrintable(r.text()));
        // ok covers just the response code, so problems and leftover bytes are checked too. A
        // layout one byte too short would still give ok.
        QVERIFY2(r.problems.isEmpty(), qPrintable(r.text()));
        QVERIFY2(r.trailing.isEmpty(), qPrintable(r.text()));
    }
    // The first reads took place before the writes, so a fresh one is needed to show that the
    // written values were kept.
    const CommandResult gas = d.read_media_params_gas();
    QCOMPARE(gas.parsed.value("vortex_mode").toInt(), 5);
    // 0.72 has no exact float form and comes back as the nearest one, hence 0.72f widened to
    // double. 350.0 and -15.5 are exact and can be compared as they stand.
    QCOMPARE(gas.parsed.value("vortex_gas_density").toDouble(), double(0.72f));
    QCOMPARE(gas.parsed.value("vortex_gas_press").toDouble(), 350.0);
    QCOMPARE(gas.parsed.value("vortex_gas_temperature").toDouble(), -15.5);
    QCOMPARE(d.read_media_params_liquid().parsed.value("vortex_liquid_density").toDouble(), double(0.85f));
    QCOMPARE(d.read_display_mode().parsed.value("vortexDisplayMode").toInt(), 2);
}

// No widgets are used here, so a core application is enough and the tests run without a display.
// The moc file follows because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestVortexSpecific)
#include "test_vortex_specific.moc"

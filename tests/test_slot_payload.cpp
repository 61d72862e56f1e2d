/*
 * Runs the slot decoders over tables of byte strings and checks the record they return or the text
 * of the PayloadError they throw. Qt Test runs each test slot once per row of the function with
 * the same name plus _data, so the cases live there and the partner only picks a decoder and
 * compares. Whole frames come from reply(), which takes the byte count apart from the data, so a
 * row can make the two disagree. Failing inputs go through error_of().
 */
#include "hart/slot_payload.h"

#include <QTest>
#include <optional>

namespace {

// The Data values take bytes starting at the slot number; ExtractPayload and the Payload values
// take a whole reply with its preambles and header.
enum class Decoder { Cmd132Data, Cmd128Data, ExtractPayload, Cmd132Payload, Cmd128Payload };

// Runs one decoder and returns its error message, or nothing when it succeeded.
std::optional<QString> error_of(Decoder decoder, const QByteArray &input, std::optional<int> expected_slot)
{
    // Only PayloadError becomes text, so an exception of another type cannot pass for an expected
    // message.
    try {
        switch (decoder) {
        case Decoder::Cmd132Data: parse_cmd132_data(input, expected_slot); break;
        case Decoder::Cmd128Data: parse_cmd128_data(input, expected_slot); break;
        case Decoder::ExtractPayload: extract_payload(input); break;
        case Decoder::Cmd132Payload: parse_cmd132_payload(input, expected_slot); break;
        case Decoder::Cmd128Payload: parse_cmd128_payload(input, expected_slot); break;
        }
    } catch (const PayloadError &e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// A long-frame reply with five preambles: byte count at 12, data from 15, checksum last.
QByteArray reply(int byte_count, const QByteArray &data, bool with_checksum = true)
{
    // Eleven bytes here and one on the next line fill indexes 0 to 11, which puts the count at 12.
    // That last byte stays 84 in the Cmd128 rows too, so they pass only if the decoder does not
    // insist on its own command number.
    QByteArray frame = QByteArray::fromHex("ffffffffff86a6b4123456"
                                           "84");
    // The count covers the two status bytes appended next as well as the data: six data bytes need
    // a count of 8.
    frame.append(static_cast<char>(byte_count));
    frame.append(QByteArray::fromHex("0040"));
    frame.append(data);
    // The checksum is a constant, not computed from the frame, so these frames suit only decoders
    // that do not verify it.
    if (with_checksum)
        frame.append('\x5a');
    return frame;
}

// A slot arrives as one unsigned byte, 0 to 255, so -1 cannot collide with a real one.
constexpr int no_slot = -1;

std::optional<int> slot_or_nothing(int slot)
{
    return slot == no_slot ? std::nullopt : std::optional<int>(slot);
}

} // namespace

// Lets Decoder be a column type for addColumn and QFETCH. The macro specializes a Qt template, so
// it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Decoder)

class TestSlotPayload : public QObject
{
    Q_OBJECT

private slots:
    void float_slot_data();
    void float_slot();
    void byte_slot_data();
    void byte_slot();
    void extract_data();
    void extract();
    void errors_data();
    void errors();
};

void TestSlotPayload::float_slot_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("whole_reply");
    QTest::addColumn<int>("expected_slot");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("value");

    // Byte 0 is the slot, byte 1 the units (hex 13 is 19), and bytes 2 to 5 a big-endian IEEE 754
    // float: 42c80000 is 1.5625 × 64 = 100.
    QTest::newRow("exactly six bytes") << QByteArray::fromHex("0213" "42c80000") << false << no_slot << 2 << 19 << 100.0;
    QTest::newRow("trailing checksum byte ignored")
        << QByteArray::fromHex("0539" "3f800000" "a7") << false << 5 << 5 << 57 << 1.0;
    // Read as signed chars, c8 and fa would give -56 and -6. The expected value goes through a
    // float literal because the double -3.14159274 differs from the decoded float by more than the
    // tolerance QTEST allows for doubles.
    QTest::newRow("bytes read unsigned")
        << QByteArray::fromHex("c8fa" "c0490fdb") << false << 200 << 200 << 250 << double(-3.14159274f);
    QTest::newRow("whole reply")
        << reply(8, QByteArray::fromHex("0113" "41200000")) << true << 1 << 1 << 19 << 10.0;
    QTest::newRow("whole reply, extra data ignored")
        << reply(10, QByteArray::fromHex("0311" "bf000000" "eeee")) << true << no_slot << 3 << 17 << -0.5;
}

void TestSlotPayload::float_slot()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, whole_reply);
    QFETCH(int, expected_slot);

    const FloatSlot record = whole_reply ? parse_cmd132_payload(input, slot_or_nothing(expected_slot))
                                         : parse_cmd132_data(input, slot_or_nothing(expected_slot));
    // QTEST fetches the column by the type of its first argument, so the record's fields must
    // match the declared int, int and double.
    QTEST(record.slot, "slot");
    QTEST(record.units, "units");
    QTEST(record.value, "value");
}

void TestSlotPayload::byte_slot_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("whole_reply");
    QTest::addColumn<int>("expected_slot");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("value");

    QTest::newRow("exactly two bytes") << QByteArray::fromHex("0407") << false << no_slot << 4 << 7;
    QTest::newRow("trailing checksum byte ignored") << QByteArray::fromHex("0401cc") << false << 4 << 4 << 1;
    QTest::newRow("bytes read unsigned") << QByteArray::fromHex("fffe") << false << 255 << 255 << 254;
    QTest::newRow("whole reply") << reply(4, QByteArray::fromHex("0a03")) << true << 10 << 10 << 3;
    // The frame is 15 + 2 = 17 bytes long, exactly where the count says the data ends, so the
    // missing checksum is no error.
    QTest::newRow("whole reply without checksum")
        << reply(4, QByteArray::fromHex("0a80"), false) << true << no_slot << 10 << 128;
}

void TestSlotPayload::byte_slot()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, whole_reply);
    QFETCH(int, expected_slot);

    const ByteSlot record = whole_reply ? parse_cmd128_payload(input, slot_or_nothing(expected_slot))
                                        : parse_cmd128_data(input, slot_or_nothing(expected_slot));
    QTEST(record.slot, "slot");
    QTEST(record.value, "value");
}

void TestSlotPayload::extract_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("expected");

    // Counts 0 and 1 do not even cover the two status bytes, so count minus 2 is negative; the
    // result must still be empty data, not an error.
    QTest::newRow("byte count 0") << reply(0, QByteArray()) << QByteArray();
    QTest::newRow("byte count 1") << reply(1, QByteArray()) << QByteArray();
    QTest::newRow("byte count 2") << reply(2, QByteArray()) << QByteArray();
    QTest::newRow("byte count 0, bare fifteen bytes") << reply(0, QByteArray(), false) << QByteArray();
    QTest::newRow("checksum not part of data") << reply(5, QByteArray::fromHex("010203")) << QByteArray::fromHex("010203");
    QTest::newRow("data reaching the end") << reply(5, QByteArray::fromHex("010203"), false)
                                           << QByteArray::fromHex("010203");
}

void TestSlotPayload::extract()
{
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, expected);

    QCOMPARE(extract_payload(response).toHex(), expected.toHex());
}

void TestSlotPayload::errors_data()
{
    QTest::addColumn<Decoder>("decoder");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("expected_slot");
    QTest::addColumn<QString>("message");

    QTest::newRow("cmd132 data empty")
        << Decoder::Cmd132Data << QByteArray() << no_slot << QStringLiteral("Cmd132: слишком короткие данные: нет байтов");
    QTest::newRow("cmd132 data five bytes")
        << Decoder::Cmd132Data << QByteArray::fromHex("0213AB0000") << 2
        << QStringLiteral("Cmd132: слишком короткие данные: 0213ab0000");
    QTest::newRow("cmd128 data one byte")
        << Decoder::Cmd128Data << QByteArray::fromHex("FE") << no_slot << QStringLiteral("Cmd128: слишком мало байт: fe");
    // Length is checked before the slot: slot 4 is expected, yet the message is about missing
    // bytes.
    QTest::newRow("cmd128 data empty")
        << Decoder::Cmd128Data << QByteArray() << 4 << QStringLiteral("Cmd128: слишком мало байт: нет байтов");

    // Cutting to 14 drops the second status byte and the checksum, one byte short of the 15 that a
    // reply needs.
    const QByteArray fourteen = reply(4, QByteArray()).left(14);
    QTest::newRow("reply of fourteen bytes")
        << Decoder::ExtractPayload << fourteen << no_slot
        << QStringLiteral("Слишком короткий ответ: ") + QString::fromLatin1(fourteen.toHex());
    QTest::newRow("empty reply") << Decoder::ExtractPayload << QByteArray() << no_slot
                                 << QStringLiteral("Слишком короткий ответ: нет байтов");
    // Count 8 asks for six data bytes, up to 15 + 6 = 21, but the frame has only 18 bytes.
    const QByteArray beyond = reply(8, QByteArray::fromHex("0113"));
    QTest::newRow("byte count beyond the reply")
        << Decoder::ExtractPayload << beyond << no_slot
        << QStringLiteral("Длина 8 выходит за пределы ответа: ") + QString::fromLatin1(beyond.toHex());
    // The count must be read unsigned: as a signed char, 255 would be -1 and look like a reply
    // without data.
    const QByteArray largest = reply(255, QByteArray());
    QTest::newRow("byte count 255 on a short reply")
        << Decoder::Cmd128Payload << largest << 1
        << QStringLiteral("Длина 255 выходит за пределы ответа: ") + QString::fromLatin1(largest.toHex());
    // The frame is consistent, 7 - 2 = 5 data bytes, but a record needs six.
    QTest::newRow("cmd132 whole reply short data")
        << Decoder::Cmd132Payload << reply(7, QByteArray::fromHex("0113410000")) << no_slot
        << QStringLiteral("Cmd132: слишком короткий payload: 0113410000");
    QTest::newRow("cmd132 whole reply byte count 1")
        << Decoder::Cmd132Payload << reply(1, QByteArray()) << 1 << QStringLiteral("Cmd132: слишком короткий payload: нет байтов");
    QTest::newRow("cmd128 whole reply short data")
        << Decoder::Cmd128Payload << reply(3, QByteArray::fromHex("0a")) << no_slot
        << QStringLiteral("Cmd128: слишком короткий payload: 0a");

    QTest::newRow("cmd132 data other slot")
        << Decoder::Cmd132Data << QByteArray::fromHex("0413" "42c80000") << 3 << QStringLiteral("Ожидался слот 3, а пришёл 4");
    QTest::newRow("cmd128 data other slot")
        << Decoder::Cmd128Data << QByteArray::fromHex("c801") << 4 << QStringLiteral("Ожидался слот 4, а пришёл 200");
    // Slot 0 is a real number and must be reported as a mismatch, not taken for a missing slot.
    QTest::newRow("cmd132 whole reply other slot")
        << Decoder::Cmd132Payload << reply(8, QByteArray::fromHex("0013" "42c80000")) << 12
        << QStringLiteral("Ожидался слот 12, а пришёл 0");
    QTest::newRow("cmd128 whole reply other slot")
        << Decoder::Cmd128Payload << reply(4, QByteArray::fromHex("0501")) << 6
        << QStringLiteral("Ожидался слот 6, а пришёл 5");
}

void TestSlotPayload::errors()
{
    QFETCH(Decoder, decoder);
    QFETCH(QByteArray, input);
    QFETCH(int, expected_slot);
    QFETCH(QString, message);

    const std::optional<QString> error = error_of(decoder, input, slot_or_nothing(expected_slot));
    // QVERIFY2 leaves the function on failure, so the optional is dereferenced only when it holds
    // a message.
    QVERIFY2(error.has_value(), "the decoder accepted the input");
    QCOMPARE(*error, message);
}

QTEST_APPLESS_MAIN(TestSlotPayload)
#include "test_slot_payload.moc"

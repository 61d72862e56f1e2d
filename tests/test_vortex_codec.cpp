/*
 * Checks the vortex codec in both directions, from bytes to named values and back, along with the
 * wording of response and status codes and the loading of the command description file. All tests
 * but load_unreadable and shipped_file take their rows from the slot of the same name ending in
 * _data. Field lists go in as JSON text through layout(), and thrown errors come back as text
 * through codec_error_of and spec_error_of, where an empty string means that nothing was thrown.
 * load_valid_file, load_errors and command_errors each write their JSON to one shared temporary
 * path before loading it, so they depend on write_file replacing the earlier content.
 */
#include "devices/vortex_codec.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// Accepts any JSON array, even one with malformed entries such as [5], because those are what
// malformed_entry needs to hand to the codec. Text that is not JSON, or not an array, is a mistake
// in the test itself.
QJsonArray layout(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // qFatal ends the whole run, so a typing error in a row cannot pass for an error reported by
    // the codec.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        qFatal("bad layout in test: %s", json);
    return doc.array();
}

// Only code 5 of x has a label. A row that decodes x as 5 therefore expects x_label as well, while
// one that decodes 6 expects no such key.
const EnumTables &x_labels()
{
    static const EnumTables tables{{QStringLiteral("x"), {{5, QStringLiteral("пять")}}}};
    return tables;
}

// 18 is 0x12, and an entry without size takes one byte, so the input 1205 matches the constant and
// leaves 05 for x.
const char *const CONST_THEN_X = R"([{"const": 18}, {"var": "x", "type": "ENUM"}])";
const char *const ONE_FLOAT = R"([{"var": "v", "type": "FLOAT", "size": 4}])";
// 258 is 1 * 256 + 2, so the two-byte constant is 01 02 in big-endian order and m is the third
// byte.
const char *const KEY_THEN_M = R"([{"const": 258, "size": 2}, {"var": "m", "type": "ENUM"}])";

// The message of the error of type E that `run` throws; empty when it throws none.
template<typename E, typename Run>
QString error_of(Run run)
{
    try {
        // An exception of a type other than E is not caught here and leaves the function, so a
        // wrong error type cannot be taken for the expected message.
        run();
    } catch (const E &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Fixes the error type, so that a caller passes just a lambda and its type is deduced.
template<typename Run>
QString codec_error_of(Run run)
{
    return error_of<CodecError>(run);
}

template<typename Run>
QString spec_error_of(Run run)
{
    return error_of<SpecError>(run);
}

// An invalid QVariant marks a field that is present without a value. In a QVariantMap that is not
// the same as a missing key, so the expected dict of a truncated field has to list the key with
// this value.
QVariant nothing()
{
    return QVariant();
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row of its
// _data slot. write_file stands under plain private, which keeps it from being run as a test.
class TestVortexCodec : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void malformed_entry_data();
    void malformed_entry();
    void encode_data();
    void encode();
    void response_code_data();
    void response_code();
    void device_status_data();
    void device_status();
    void load_valid_file_data();
    void load_valid_file();
    void load_errors_data();
    void load_errors();
    void load_unreadable();
    void command_errors_data();
    void command_errors();
    void shipped_file();

private:
    // Lives as long as the test object and removes the directory with its content when destroyed.
    QTemporaryDir dir_;
    QString write_file(const QByteArray &content);
};

// Uses the same file name on each call, so a path returned earlier then leads to the new content.
// The QFile closes on return, which flushes the data before a caller loads the path.
QString TestVortexCodec::write_file(const QByteArray &content)
{
    const QString path = dir_.filePath(QStringLiteral("hart_commands.json"));
    QFile file(path);
    // A short write counts as a failure too; otherwise a loading test would parse a cut file and
    // report a misleading JSON error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// input and trailing are hexadecimal text. notes has one item for each entry of the field list,
// constants included, while dict and keys hold variables only.
void TestVortexCodec::decode_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QByteArray>("trailing");
    QTest::addColumn<QVariantMap>("dict");
    // Kept apart from dict because a QVariantMap sorts by key and so cannot show the order in
    // which the fields came.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("constant matches, label from enums")
        << QByteArray(CONST_THEN_X) << QByteArray("1205") << QStringList() << QByteArray()
        << QVariantMap{{"x", 5}, {"x_label", "пять"}} << QStringList{"x", "x_label"}
        << QStringList{"", ""};
    // 0x13 differs from 0x12, yet the constant still uses up its byte. Without that, x would read
    // 0x13 instead of 0x05.
    QTest::newRow("constant mismatch, x still decoded")
        << QByteArray(CONST_THEN_X) << QByteArray("1305")
        << QStringList{"<const>: ожидалось 12, получено 13"} << QByteArray()
        << QVariantMap{{"x", 5}, {"x_label", "пять"}} << QStringList{"x", "x_label"}
        << QStringList{"want 12", ""};
    // The problem text separates the bytes with spaces, 01 02, while the note of the field writes
    // them together, 0102.
    QTest::newRow("two-byte constant mismatch")
        << QByteArray(R"([{"const": 258, "size": 2}])") << QByteArray("0103")
        << QStringList{"<const>: ожидалось 01 02, получено 01 03"} << QByteArray()
        << QVariantMap() << QStringList() << QStringList{"want 0102"};
    // The constant takes the single byte there is and lacks one more, so x finds none. The partial
    // byte belongs to the constant and is not reported as trailing.
    QTest::newRow("truncated constant")
        << QByteArray(R"([{"const": 258, "size": 2}, {"var": "x", "type": "ENUM"}])") << QByteArray("01")
        << QStringList{"<const>: не хватает 1 байт (ожидалось 0102)", "x: не хватает 1 байт (есть 0/1)"}
        << QByteArray() << QVariantMap{{"x", nothing()}} << QStringList{"x"}
        << QStringList{"truncated", "truncated"};
    QTest::newRow("truncated FLOAT")
        << QByteArray(ONE_FLOAT) << QByteArray("3f8000")
        << QStringList{"v: не хватает 1 байт (есть 3/4)"} << QByteArray()
        << QVariantMap{{"v", nothing()}} << QStringList{"v"} << QStringList{"truncated"};
    // 3f800000 is 1.0 as a big-endian IEEE 754 single. The fifth byte belongs to no field and is
    // no problem by itself: it is handed back in trailing.
    QTest::newRow("FLOAT then trailing byte")
        << QByteArray(ONE_FLOAT) << QByteArray("3f800000ab") << QStringList() << QByteArray("ab")
        << QVariantMap{{"v", 1.0}} << QStringList{"v"} << QStringList{""};
    // Running out of data does not stop the decoding: every remaining field gets its own problem
    // and a key without a value.
    QTest::newRow("three 1-byte variables, no data")
        << QByteArray(R"([{"var": "a", "type": "ENUM"}, {"var": "b", "type": "BIT_ENUM"}, {"var": "c", "type": "ENUM"}])")
        << QByteArray()
        << QStringList{"a: не хватает 1 байт (есть 0/1)", "b: не хватает 1 байт (есть 0/1)",
                       "c: не хватает 1 байт (есть 0/1)"}
        << QByteArray() << QVariantMap{{"a", nothing()}, {"b", nothing()}, {"c", nothing()}}
        << QStringList{"a", "b", "c"} << QStringList{"truncated", "truncated", "truncated"};
    // The wrong size is reported as a problem, but the field still yields 0x0102 = 258. Its note
    // stays empty, so the field counts as ok even though problems is not empty.
    QTest::newRow("FLOAT of size 2 read as a whole number")
        << QByteArray(R"([{"var": "f", "type": "FLOAT", "size": 2}])") << QByteArray("0102")
        << QStringList{"f: FLOAT size=2, ожидалось 4"} << QByteArray()
        << QVariantMap{{"f", 258}} << QStringList{"f"} << QStringList{""};
    // 01 02 03 gives 66051. Eight bytes of ff must give 18446744073709551615, which a signed
    // 64-bit result would turn into -1.
    QTest::newRow("whole numbers are big-endian and unsigned")
        << QByteArray(R"([{"var": "w", "type": "ENUM", "size": 3}, {"var": "q", "type": "ENUM", "size": 8}])")
        << QByteArray("010203ffffffffffffffff") << QStringList() << QByteArray()
        << QVariantMap{{"w", 0x010203}, {"q", std::numeric_limits<qulonglong>::max()}}
        << QStringList{"w", "q"} << QStringList{"", ""};
    QTest::newRow("value without a label in the table")
        << QByteArray(CONST_THEN_X) << QByteArray("1206") << QStringList() << QByteArray()
        << QVariantMap{{"x", 6}} << QStringList{"x"} << QStringList{"", ""};
    // x is read as 9, y as 6, then x again as 7. The dict keeps 7 and the keys stay x, y, but all
    // three fields remain in the result, hence three notes.
    QTest::newRow("later field of the same name replaces, first position kept")
        << QByteArray(R"([{"var": "x", "type": "ENUM"}, {"var": "y", "type": "ENUM"}, {"var": "x", "type": "ENUM"}])")
        << QByteArray("090607") << QStringList() << QByteArray()
        << QVariantMap{{"x", 7}, {"y", 6}} << QStringList{"x", "y"} << QStringList{"", "", ""};
    // The const member decides: k gets no key in the dict, and its byte 01 is compared with the
    // constant instead.
    QTest::newRow("entry with const and var is a constant")
        << QByteArray(R"([{"const": 1, "var": "k", "type": "ENUM"}, {"var": "z", "type": "ENUM"}])")
        << QByteArray("0102") << QStringList() << QByteArray()
        << QVariantMap{{"z", 2}} << QStringList{"z"} << QStringList{"", ""};
}

void TestVortexCodec::decode()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, input);
    QFETCH(QVariantMap, dict);

    const DecodeResult result = decode_fields(layout(fields), QByteArray::fromHex(input), x_labels());

    QTEST(result.problems, "problems");
    QTEST(result.trailing.toHex(), "trailing");
    QCOMPARE(result.as_dict(), dict);
    QTEST(result.dict_keys(), "keys");
    QStringList notes;
    for (const DecodedField &f : result.fields) {
        notes.append(f.note);
        // ok and an empty note must go together in every row, so a caller may test either one.
        QCOMPARE(f.ok, f.note.isEmpty());
        // Only truncation takes the value away. A constant that mismatches, with a note such as
        // "want 12", still carries what was read.
        QCOMPARE(f.value.isValid(), f.note != QLatin1String("truncated"));
    }
    QTEST(notes, "notes");
    // Every byte of the input is either taken by a field or left over.
    qsizetype taken = 0;
    for (const DecodedField &f : result.fields)
        taken += f.raw.size();
    // For the FLOAT with a trailing byte this is 4 + 1 = 5, and for the truncated FLOAT 3 + 0 = 3.
    // A byte dropped or counted twice breaks the sum.
    QCOMPARE(taken + result.trailing.size(), QByteArray::fromHex(input).size());
}

// Entries are numbered from 1 in the messages, and the name follows in brackets once var is known
// to be text. Values appear as JSON, so a text keeps its quotes.
void TestVortexCodec::malformed_entry_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("message");

    QTest::newRow("entry not an object") << QByteArray("[5]")
        << QString("Поле 1: описание поля должно быть объектом JSON, а не 5");
    QTest::newRow("variable without var") << QByteArray(R"([{"type": "ENUM"}])")
        << QString("Поле 1: нет var");
    QTest::newRow("var not a text") << QByteArray(R"([{"var": 3, "type": "ENUM"}])")
        << QString("Поле 1: var=3 должно быть текстом");
    // The valid constant in front shows that the number is the position in the whole list: x is
    // entry 2, though it is the first variable.
    QTest::newRow("variable without type") << QByteArray(R"([{"const": 1}, {"var": "x"}])")
        << QString("Поле 2 (x): нет type");
    QTest::newRow("type not a text") << QByteArray(R"([{"var": "x", "type": null}])")
        << QString("Поле 1 (x): type=null должно быть текстом");
    // Zero is the value just below the permitted range of 1 to 8; the row with size 9 covers the
    // one just above it.
    QTest::newRow("size 0") << QByteArray(R"([{"var": "x", "type": "ENUM", "size": 0}])")
        << QString("Поле 1 (x): size=0, поддерживается целое от 1 до 8");
    QTest::newRow("fractional size") << QByteArray(R"([{"var": "x", "type": "ENUM", "size": 1.5}])")
        << QString("Поле 1 (x): size=1.5, поддерживается целое от 1 до 8");
    QTest::newRow("whole number wider than 8 bytes") << QByteArray(R"([{"var": "x", "type": "ENUM", "size": 9}])")
        << QString("Поле 1 (x): size=9, поддерживается целое от 1 до 8");
    // No integer type holds 1e300, so the message has to show the number as given and not a
    // converted one. The row also shows that the size limit applies to constants.
    QTest::newRow("absurd size") << QByteArray(R"([{"const": 0, "size": 1e300}])")
        << QString("Поле 1: size=1e+300, поддерживается целое от 1 до 8");
    QTest::newRow("size as text") << QByteArray(R"([{"var": "x", "type": "ENUM", "size": "2"}])")
        << QString("Поле 1 (x): size=\"2\", поддерживается целое от 1 до 8");
    // Without a size the constant has one byte, which ends at 255.
    QTest::newRow("constant too large for its size") << QByteArray(R"([{"const": 256}])")
        << QString("Поле 1: const=256 не влезает в 1 байт");
    // Constants are unsigned: -1 is refused and not stored as ff ff.
    QTest::newRow("negative constant") << QByteArray(R"([{"const": -1, "size": 2}])")
        << QString("Поле 1: const=-1 не влезает в 2 байт");
    QTest::newRow("fractional constant") << QByteArray(R"([{"const": 1.5}])")
        << QString("Поле 1: const=1.5 должно быть целым числом");
    QTest::newRow("constant as text") << QByteArray(R"([{"const": "12"}])")
        << QString("Поле 1: const=\"12\" должно быть целым числом");
}

// A malformed entry fails decoding and encoding alike, whatever the data.
void TestVortexCodec::malformed_entry()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, message);
    const QJsonArray list = layout(fields);

    // Sixteen bytes are more than any single permitted field needs, so lack of data cannot be what
    // fails here.
    QCOMPARE(codec_error_of([&] { decode_fields(list, QByteArray(16, '\x01')); }), message);
    // Without data a well-formed field would only be reported as truncated in the result. A
    // malformed entry must still throw, which shipped_file relies on to check lists with empty
    // input.
    QCOMPARE(codec_error_of([&] { decode_fields(list, QByteArray()); }), message);
    // x has a value, so the complaint about a missing value cannot take the place of the expected
    // message.
    QCOMPARE(codec_error_of([&] { encode_fields(list, QVariantMap{{"x", 1}}); }), message);
}

// A row expects either bytes or an error. An empty error means that encoding succeeds, and bytes
// is compared only then.
void TestVortexCodec::encode_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QByteArray key_m(KEY_THEN_M);
    QTest::newRow("constant and variable") << key_m << QVariantMap{{"m", 7}} << QByteArray("010207") << QString();
    // One unsigned byte holds 0 to 255, so 256 is the first value refused.
    QTest::newRow("value too large") << key_m << QVariantMap{{"m", 256}} << QByteArray()
                                     << QString("m=256 не влезает в 1 байт");
    QTest::newRow("negative value") << key_m << QVariantMap{{"m", -1}} << QByteArray()
                                    << QString("m=-1 не влезает в 1 байт");
    QTest::newRow("no values") << key_m << QVariantMap() << QByteArray()
                               << QString("encode_fields: нет значения для поля 'm'");
    // A key with an invalid value gets the same message as a missing key. This is also what
    // decoding yields for a truncated field, so such a dict cannot be encoded back unnoticed.
    QTest::newRow("present without value") << key_m << QVariantMap{{"m", nothing()}} << QByteArray()
                                           << QString("encode_fields: нет значения для поля 'm'");
    // The fraction is cut before the range check: 255.9 becomes 255 and fits as ff. Checking first
    // would refuse it.
    QTest::newRow("fraction cut toward zero") << key_m << QVariantMap{{"m", 255.9}} << QByteArray("0102ff") << QString();
    // Cutting gives 0, so the minus sign is gone by the time the range is checked.
    QTest::newRow("small negative fraction cut to zero") << key_m << QVariantMap{{"m", -0.5}} << QByteArray("010200")
                                                         << QString();
    // 256.5 is cut to 256 and then refused, and the message shows the cut number, not the one
    // passed in.
    QTest::newRow("fraction cut, then too large") << key_m << QVariantMap{{"m", 256.5}} << QByteArray()
                                                  << QString("m=256 не влезает в 1 байт");
    // Not-a-number and infinity have no whole part to cut to, so they get a message of their own
    // instead of the range error.
    QTest::newRow("not-a-number refused") << key_m << QVariantMap{{"m", std::nan("")}} << QByteArray()
                                          << QString("m=nan не является конечным числом");
    QTest::newRow("infinity refused") << key_m << QVariantMap{{"m", -std::numeric_limits<double>::infinity()}}
                                      << QByteArray() << QString("m=-inf не является конечным числом");
    // QVariant could convert the text "7" to a number by itself; the codec has to look at the type
    // and refuse it.
    QTest::newRow("text is no number") << key_m << QVariantMap{{"m", QString("7")}} << QByteArray()
                                       << QString("m: значение «7» не является числом");
    QTest::newRow("8-byte maximum")
        << QByteArray(R"([{"var": "q", "type": "ENUM", "size": 8}])")
        << QVariantMap{{"q", std::numeric_limits<qulonglong>::max()}} << QByteArray("ffffffffffffffff") << QString();
    // The value is 2 to the power of 64, one more than eight bytes can hold. A double represents
    // it exactly, so the message can show all its digits.
    QTest::newRow("8 bytes overflowed by a float")
        << QByteArray(R"([{"var": "q", "type": "ENUM", "size": 8}])")
        << QVariantMap{{"q", 18446744073709551616.0}} << QByteArray()
        << QString("q=18446744073709551616 не влезает в 8 байт");
    QTest::newRow("two bytes big-endian")
        << QByteArray(R"([{"var": "w", "type": "BIT_ENUM", "size": 2}])")
        << QVariantMap{{"w", 0xABCD}} << QByteArray("abcd") << QString();
    QTest::newRow("FLOAT") << QByteArray(ONE_FLOAT) << QVariantMap{{"v", 998.2}} << QByteArray("44798ccd") << QString();
    QTest::newRow("FLOAT from a whole number") << QByteArray(ONE_FLOAT) << QVariantMap{{"v", 1}}
                                               << QByteArray("3f800000") << QString();
    // Encoding is stricter than decoding here: a FLOAT of size 2 is read as a whole number with a
    // problem noted, but it cannot be written.
    QTest::newRow("FLOAT of another size")
        << QByteArray(R"([{"var": "v", "type": "FLOAT", "size": 2}])") << QVariantMap{{"v", 1.0}}
        << QByteArray() << QString("v: FLOAT size=2, поддерживается только 4");
    // The largest finite single is about 3.4e38, so 1e39 would become infinity if it were simply
    // converted.
    QTest::newRow("FLOAT beyond single precision") << QByteArray(ONE_FLOAT) << QVariantMap{{"v", 1e39}}
        << QByteArray() << QString("v: Значение 1e+39 не представимо числом одинарной точности");
    QTest::newRow("constant with var needs no value")
        << QByteArray(R"([{"const": 9, "var": "k", "type": "ENUM"}])") << QVariantMap() << QByteArray("09")
        << QString();
}

void TestVortexCodec::encode()
{
    QFETCH(QByteArray, fields);
    QFETCH(QVariantMap, values);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    // Declared outside the lambda so that the bytes outlive the call. It stays empty when
    // encode_fields throws.
    QByteArray out;
    QCOMPARE(codec_error_of([&] { out = encode_fields(layout(fields), values, x_labels()); }), error);
    if (error.isEmpty())
        QCOMPARE(out.toHex(), bytes);
}

// Bit 7 decides how a code is read. With it set, the lower bits are separate communication flags
// and the code is shown in hexadecimal; without it, the code is looked up in the table and shown
// in decimal.
void TestVortexCodec::response_code_data()
{
    QTest::addColumn<int>("rc");
    QTest::addColumn<bool>("with_table");
    QTest::addColumn<QString>("text");

    QTest::newRow("parity error") << 0xC0 << true << QString("ошибка связи: ошибка вертикальной чётности (код 0xC0)");
    QTest::newRow("bit 7 alone") << 0x80 << true << QString("ошибка связи: без уточнения (код 0x80)");
    // 0x86 is 0x80 + 0x04 + 0x02: bit 2 gives the reserved text and bit 1 the buffer overflow,
    // with the higher bit named first.
    QTest::newRow("two bits") << 0x86 << true << QString("ошибка связи: (резерв), переполнение буфера (код 0x86)");
    QTest::newRow("buffer overflow is bit 1") << 0x82 << true << QString("ошибка связи: переполнение буфера (код 0x82)");
    // Every bit from 7 down to 1 is set, which fixes the order of all six texts in one row.
    QTest::newRow("all bits in order") << 0xFE << true
        << QString("ошибка связи: ошибка вертикальной чётности, переполнение приёмника, ошибка кадра, "
                   "ошибка продольной чётности, (резерв), переполнение буфера (код 0xFE)");
    QTest::newRow("empty table") << 5 << false << QString("неизвестный код ответа (код 5)");
    QTest::newRow("from the table") << 5 << true << QString("получено слишком мало байт данных (код 5)");
    // 0x4A has bit 7 clear, so it is a table code and appears as decimal 74.
    QTest::newRow("code the table lacks") << 0x4A << true << QString("неизвестный код ответа (код 74)");
    // QString::arg fills placeholders. If the table text went in first and the number by a second
    // call, the %2 inside the text would be taken as a place for the number.
    QTest::newRow("table text with a placeholder") << 6 << true << QString("50%2 готово (код 6)");
}

void TestVortexCodec::response_code()
{
    QFETCH(int, rc);
    QFETCH(bool, with_table);
    // The entry for 0xC0 is a trap: the parity row passes this table and must still get the
    // communication text.
    const CodeTexts table{{5, QStringLiteral("получено слишком мало байт данных")},
                          {6, QStringLiteral("50%2 готово")},
                          {0xC0, QStringLiteral("never used: bit 7 is a communication error")}};
    QTEST(describe_response_code(rc, with_table ? table : CodeTexts()), "text");
}

// Each set bit gives one text, the highest bit first. 0x50 is 0x40 + 0x10, and 0x81 joins the top
// and the bottom bit.
void TestVortexCodec::device_status_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("flags");

    QTest::newRow("0x50") << 0x50 << QStringList{"конфигурация изменена", "есть дополнительный статус"};
    QTest::newRow("none") << 0 << QStringList();
    QTest::newRow("both ends") << 0x81 << QStringList{"неисправность прибора", "основная переменная вне пределов"};
}

void TestVortexCodec::device_status()
{
    QFETCH(int, status);
    QTEST(describe_device_status(status), "flags");
}

void TestVortexCodec::load_valid_file_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("plain") << QByteArray();
    // These three bytes are the UTF-8 byte-order mark. The rest of the file is the same in both
    // rows, and so must be the result.
    QTest::newRow("with byte-order mark") << QByteArray("\xEF\xBB\xBF");
}

void TestVortexCodec::load_valid_file()
{
    QFETCH(QByteArray, prefix);
    const QString path = write_file(prefix + R"({
        "key_prefix": {"bytes": [165, 90]},
        "enums": {"x": {"5": "пять", "-1": "минус один"}},
        "response_codes": {"64": "Command not implemented"},
        "commands": {"144": {"name": "чтение"}},
        "extra": true
    })");

    const Spec layouts = load_spec(path);
    // 165 is 0xA5 and 90 is 0x5A: the numbers of the array become raw bytes in the same order.
    QCOMPARE(layouts.key_prefix, QByteArray("\xA5\x5A"));
    // JSON keys are text, so the codes are converted to integers on loading, and a negative code
    // is allowed.
    QCOMPARE(layouts.enums, (EnumTables{{"x", {{5, "пять"}, {-1, "минус один"}}}}));
    QCOMPARE(layouts.response_codes, (CodeTexts{{64, "Command not implemented"}}));
    // Members that load_spec has no use for are not an error and stay reachable through raw.
    QCOMPARE(layouts.raw.value("extra").toBool(), true);
    QCOMPARE(layouts.command(144).value("name").toString(), QString("чтение"));
    QCOMPARE(layouts.command(QStringLiteral("144")), layouts.command(144));
}

void TestVortexCodec::load_errors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");   // {path} stands for the file

    // This text is 31 characters long, which matters for an offset below: after the opening brace
    // and the 8 characters that lead to the bad byte, 1 + 31 + 8 gives 40. Changing it shifts that
    // offset.
    const QByteArray key = R"("key_prefix": {"bytes": [1, 2]})";
    // The text is 15 characters long, so the offset points just past its end, where the value is
    // missing.
    QTest::newRow("invalid JSON") << QByteArray("{\"key_prefix\": ")
        << QString("Ошибка JSON в {path}: unterminated object (смещение 15)");
    QTest::newRow("invalid UTF-8") << QByteArray("{" + key + ", \"d\": \"\xFF\"}")
        << QString("Ошибка JSON в {path}: invalid UTF8 string (смещение 40)");
    QTest::newRow("top level an array") << QByteArray("[1, 2]")
        << QString("В {path} верхний уровень должен быть объектом JSON");
    QTest::newRow("no key_prefix") << QByteArray("{\"enums\": {}}") << QString("В {path} нет key_prefix");
    QTest::newRow("key byte too large") << QByteArray(R"({"key_prefix": {"bytes": [165, 256]}})")
        << QString("В {path} key_prefix.bytes должен быть массивом целых чисел от 0 до 255 (есть 256)");
    QTest::newRow("key byte as text") << QByteArray(R"({"key_prefix": {"bytes": ["A5"]}})")
        << QString("В {path} key_prefix.bytes должен быть массивом целых чисел от 0 до 255 (есть \"A5\")");
    // Without an array there is no single element to blame, so the message lacks the bracketed
    // part that names the offending one.
    QTest::newRow("key bytes not an array") << QByteArray(R"({"key_prefix": {"bytes": "a55a"}})")
        << QString("В {path} key_prefix.bytes должен быть массивом целых чисел от 0 до 255");
    QTest::newRow("key_prefix not an object") << QByteArray(R"({"key_prefix": [165, 90]})")
        << QString("В {path} key_prefix.bytes должен быть массивом целых чисел от 0 до 255");
    QTest::newRow("enums not an object") << QByteArray("{" + key + R"(, "enums": [1]})")
        << QString("В {path} enums должен быть объектом");
    QTest::newRow("enum table not an object") << QByteArray("{" + key + R"(, "enums": {"x": 5}})")
        << QString("В {path} enums.x должен быть объектом «код → текст», а не 5");
    // Codes in the description file are decimal text. Hexadecimal notation is refused, not
    // converted.
    QTest::newRow("enum code not decimal") << QByteArray("{" + key + R"(, "enums": {"x": {"0x05": "a"}}})")
        << QString("В {path} enums.x: код «0x05» не является десятичным числом");
    QTest::newRow("enum label not a text") << QByteArray("{" + key + R"(, "enums": {"x": {"5": 5}}})")
        << QString("В {path} enums.x.5: текст должен быть строкой, а не 5");
    QTest::newRow("response codes not an object") << QByteArray("{" + key + R"(, "response_codes": "none"})")
        << QString("В {path} response_codes должен быть объектом «код → текст», а не \"none\"");
    QTest::newRow("response code not decimal") << QByteArray("{" + key + R"(, "response_codes": {"ok": "Success"}})")
        << QString("В {path} response_codes: код «ok» не является десятичным числом");
}

void TestVortexCodec::load_errors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = write_file(content);
    // The path is known only at run time, so the rows carry {path} and it is filled in here.
    QCOMPARE(spec_error_of([&] { load_spec(path); }), message.replace("{path}", path));
}

void TestVortexCodec::command_errors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");

    // Command 144 is present with an empty object and 149 with a number, so the rows for 145 and
    // 149 tell a missing command from a badly described one. An empty key prefix is accepted.
    const QByteArray with_144 = R"({"key_prefix": {"bytes": []}, "commands": {"144": {}, "149": 5}})";
    QTest::newRow("absent number") << with_144 << QString("145") << QString("В {path} нет команды 145");
    QTest::newRow("entry not an object") << with_144 << QString("149") << QString("В {path} команда 149 описана не объектом");
    QTest::newRow("not a decimal text") << with_144 << QString("0x90")
                                        << QString("Номер команды «0x90» не является десятичным числом");
    QTest::newRow("no commands") << QByteArray(R"({"key_prefix": {"bytes": []}})") << QString("144")
                                 << QString("В {path} нет commands");
    QTest::newRow("commands not an object") << QByteArray(R"({"key_prefix": {"bytes": []}, "commands": [144]})")
                                            << QString("144") << QString("В {path} commands должен быть объектом");
}

void TestVortexCodec::command_errors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, number);
    QFETCH(QString, message);
    const QString path = write_file(content);
    // Loading happens outside the checked lambda because it has to succeed: a missing or wrong
    // commands member is reported only when a command is asked for.
    const Spec layouts = load_spec(path);
    QCOMPARE(spec_error_of([&] { layouts.command(number); }), message.replace("{path}", path));
}

void TestVortexCodec::load_unreadable()
{
    const QString missing = dir_.filePath(QStringLiteral("absent.json"));
    QCOMPARE(spec_error_of([&] { load_spec(missing); }),
             QString("Файл описания команд не найден: %1").arg(missing));
    // The directory exists, so this takes another path than the absent file and must give the
    // reason for the failure.
    QCOMPARE(spec_error_of([&] { load_spec(dir_.path()); }),
             QString("Не удалось прочитать файл описания команд %1: это папка").arg(dir_.path()));
}

// The file shipped beside the program loads, has every command the driver uses,
// its field lists are well formed, and each unit field of the medium sub-codes has
// exactly one permitted code.
void TestVortexCodec::shipped_file()
{
    const Spec layouts = load_spec();
    QCOMPARE(layouts.key_prefix.size(), 2);

    // Decoding empty data is enough to check a list, since a malformed entry throws whatever the
    // input, while missing bytes only add problems to the result. A failed QVERIFY2 returns from
    // the lambda alone: the test is marked as failed, but the loops go on to the next list.
    const auto check_list = [&](const QJsonValue &list, const QString &where) {
        QVERIFY2(list.isArray(), qPrintable(where));
        const QString error = codec_error_of([&] { decode_fields(list.toArray(), QByteArray()); });
        QVERIFY2(error.isEmpty(), qPrintable(where + ": " + error));
    };
    for (const int number : {144, 149, 164, 165, 201, 202}) {
        const QJsonObject entry = layouts.command(number);
        // Both members are optional here and checked only if present. The request of command 202
        // is exempt from the check for a field list.
        for (const char *member : {"request", "reply"})
            if (entry.contains(member) && !(number == 202 && qstrcmp(member, "request") == 0))
                check_list(entry.value(member), QStringLiteral("%1.%2").arg(number).arg(member));
    }
    // Each transaction of command 144 needs both lists: an absent member gives an undefined value,
    // which check_list rejects as not being an array.
    for (const QJsonValue &t : layouts.command(144).value("transactions").toArray()) {
        check_list(t.toObject().value("request"), "144 request");
        check_list(t.toObject().value("reply"), "144 reply");
    }

    const QJsonObject subcodes = layouts.command(149).value("subcodes").toObject();
    // The subcode keys are hexadecimal text, unlike the command numbers, and must match letter for
    // letter, including the capital letters.
    for (const char *subcode : {"0x08", "0x0B", "0x0C", "0x0D"}) {
        QVERIFY2(subcodes.contains(subcode), subcode);
        check_list(subcodes.value(subcode), QString::fromLatin1(subcode));
        int unit_fields = 0;
        for (const QJsonValue &field : subcodes.value(subcode).toArray()) {
            const QString name = field.toObject().value("var").toString();
            if (!name.endsWith("_unit"))
                continue;
            ++unit_fields;
            // The enum table is found by the name of the field itself, so renaming a unit field in
            // the file without its table fails here.
            const auto table = layouts.enums.find(name);
            QVERIFY2(table != layouts.enums.end() && table->second.size() == 1, qPrintable(name));
        }
        // Without this count a subcode that has no unit fields at all would pass, because the loop
        // would have nothing to check.
        QVERIFY2(unit_fields > 0, subcode);
    }
}

QTEST_GUILESS_MAIN(TestVortexCodec)
#include "test_vortex_codec.moc"

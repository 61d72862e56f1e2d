#include "hart/packed_ascii.h"

#include <QTest>

class TestPackedAscii : public QObject
{
    Q_OBJECT

private slots:
    void pack_data();
    void pack();
    void unpack_data();
    void unpack();
    void round_trip_data();
    void round_trip();
    void long_fields();
};

void TestPackedAscii::pack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte_length");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty tag is eight spaces") << QString() << 6 << QByteArray::fromHex("820820820820");
    QTest::newRow("lower case is raised") << QStringLiteral("abc") << 6 << QByteArray::fromHex("0420e0820820");
    QTest::newRow("long tag cut to eight") << QStringLiteral("ABCDEFGHIJ") << 6 << QByteArray::fromHex("0420c41461c8");
    QTest::newRow("tag with digits and sign") << QStringLiteral("TAG-01") << 6 << QByteArray::fromHex("5011edc31820");
    QTest::newRow("leading spaces kept") << QStringLiteral("  A") << 3 << QByteArray::fromHex("820060");
    QTest::newRow("cyrillic upper-cased, low six bits")
        << QStringLiteral("жя") << 3 << QByteArray::fromHex("5af820");
    QTest::newRow("upper-casing lengthens the text") << QStringLiteral("ß") << 3 << QByteArray::fromHex("4d3820");
    QTest::newRow("grave accent becomes space") << QStringLiteral("a`b") << 3 << QByteArray::fromHex("0600a0");
    QTest::newRow("character beyond 16 bits is one character")
        << QString::fromUcs4(U"\U0001D400B") << 3 << QByteArray::fromHex("002820");
    QTest::newRow("one byte: top two bits unused") << QStringLiteral("A") << 1 << QByteArray::fromHex("01");
    QTest::newRow("two bytes hold two characters") << QStringLiteral("AB") << 2 << QByteArray::fromHex("0042");
    QTest::newRow("four bytes hold five characters") << QStringLiteral("AB") << 4 << QByteArray::fromHex("010a0820");
    QTest::newRow("five bytes hold six characters") << QStringLiteral("HELLO") << 5 << QByteArray::fromHex("020530c3e0");
    QTest::newRow("zero length") << QStringLiteral("ABC") << 0 << QByteArray();
    QTest::newRow("negative length") << QStringLiteral("ABC") << -3 << QByteArray();
}

void TestPackedAscii::pack()
{
    QFETCH(QString, text);
    QFETCH(int, byte_length);
    QFETCH(QByteArray, expected);

    const QByteArray packed = hart_pack_packed_ascii(text, byte_length);
    QCOMPARE(packed.toHex(), expected.toHex());
}

void TestPackedAscii::unpack_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no bytes") << QByteArray() << QString();
    QTest::newRow("case lost, trailing spaces removed") << QByteArray::fromHex("0420e0820820") << QStringLiteral("ABC");
    QTest::newRow("zero bytes are at signs") << QByteArray(6, '\0') << QStringLiteral("@@@@@@@@");
    QTest::newRow("all ones are question marks") << QByteArray::fromHex("ffffff") << QStringLiteral("????");
    QTest::newRow("eight spaces") << QByteArray::fromHex("820820820820") << QString();
    QTest::newRow("leading spaces stay") << QByteArray::fromHex("820060") << QStringLiteral("  A");
    QTest::newRow("one byte") << QByteArray::fromHex("ff") << QStringLiteral("?");
    QTest::newRow("two bytes") << QByteArray::fromHex("0108") << QStringLiteral("DH");
    QTest::newRow("five bytes: top two bits unused")
        << QByteArray::fromHex("8208208208") << QStringLiteral("HHHHHH");
}

void TestPackedAscii::unpack()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);

    QCOMPARE(hart_unpack_packed_ascii(data), expected);
}

void TestPackedAscii::round_trip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte_length");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tag") << QStringLiteral("FT-101") << 6 << QStringLiteral("FT-101");
    QTest::newRow("full tag") << QStringLiteral("ABCD@XYZ") << 6 << QStringLiteral("ABCD@XYZ");
    QTest::newRow("descriptor") << QStringLiteral("Line 4, pump #2") << 12 << QStringLiteral("LINE 4, PUMP #2");
    QTest::newRow("message with trailing spaces")
        << QStringLiteral("CHECK [SENSOR] ^_ 100%   ") << 24 << QStringLiteral("CHECK [SENSOR] ^_ 100%");
    QTest::newRow("full message")
        << QStringLiteral("0123456789:;<=>?!\"#$&'()*+,-./AZ") << 24
        << QStringLiteral("0123456789:;<=>?!\"#$&'()*+,-./AZ");
    QTest::newRow("length not a multiple of three") << QStringLiteral("K7 Q") << 4 << QStringLiteral("K7 Q");

    QString whole_set;
    for (char16_t c = 0x20; c <= 0x5F; ++c)
        whole_set.append(QChar(c));
    QTest::newRow("whole character set") << whole_set << 48 << whole_set;
}

void TestPackedAscii::round_trip()
{
    QFETCH(QString, text);
    QFETCH(int, byte_length);
    QFETCH(QString, expected);

    const QByteArray packed = hart_pack_packed_ascii(text, byte_length);
    QCOMPARE(packed.size(), byte_length);
    QCOMPARE(hart_unpack_packed_ascii(packed), expected);
}

void TestPackedAscii::long_fields()
{
    // Far beyond any machine word: every character must still land in place.
    const QString text = QStringLiteral("LONG FIELD ").repeated(300) + QStringLiteral("END");
    const int byte_length = 3000;
    const QByteArray packed = hart_pack_packed_ascii(text, byte_length);
    QCOMPARE(packed.size(), byte_length);
    QCOMPARE(hart_unpack_packed_ascii(packed), text);

    QCOMPARE(hart_unpack_packed_ascii(QByteArray(byte_length, '\xff')), QString(4000, QLatin1Char('?')));
}

QTEST_APPLESS_MAIN(TestPackedAscii)
#include "test_packed_ascii.moc"

// Packed ASCII on arbitrary bytes and arbitrary text: never crashes, always
// gives the requested number of bytes, and text within the character set
// survives a round trip.
#include "hart/packed_ascii.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int max_field_bytes = 64;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QString without_trailing_spaces(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

void pack_checked(const QString &text, int byte_length)
{
    check(hart_pack_packed_ascii(text, byte_length).size() == byte_length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 2)
        return 0;
    const int first_length = bytes[0] % (max_field_bytes + 1);
    const int second_length = bytes[1] % (max_field_bytes + 1);
    const QByteArray data(reinterpret_cast<const char *>(bytes + 2), static_cast<qsizetype>(size - 2));

    const QString unpacked = hart_unpack_packed_ascii(data);
    check(unpacked.size() <= data.size() * 8 / 6);
    pack_checked(unpacked, first_length);

    pack_checked(QString::fromUtf8(data), second_length);
    // Raw UTF-16 units, lone surrogates included.
    QString utf16_units;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        utf16_units.append(QChar(char16_t(static_cast<unsigned char>(data[i]) << 8 | static_cast<unsigned char>(data[i + 1]))));
    pack_checked(utf16_units, first_length);

    QString in_set;
    for (char byte : data)
        in_set.append(QChar(char16_t(0x20 + (static_cast<unsigned char>(byte) & 0x3F))));
    const QByteArray packed = hart_pack_packed_ascii(in_set, second_length);
    check(hart_unpack_packed_ascii(packed) == without_trailing_spaces(in_set.left(second_length * 8 / 6)));
    return 0;
}

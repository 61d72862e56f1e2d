/*
 * Converts between text and packed six-bit characters, and finds characters the packing cannot
 * keep. Both directions number bits from the end of the byte string and share the same character
 * count and shifts, so they must be changed together.
 */
#include "hart/packed_ascii.h"

#include <QList>

namespace {

// The byte string is one big-endian number; bit 0 is the lowest bit of the
// last byte. Working bit by bit keeps any length within reach.
bool bit_at(const QByteArray &data, qint64 bit)
{
    // In three bytes, bit 10 lies in byte 3 - 1 - 1 = 1, at position 2.
    const qint64 byte_index = data.size() - 1 - bit / 8;
    return (static_cast<unsigned char>(data.at(byte_index)) >> (bit % 8)) & 1u;
}

// Only ever sets bits, so the buffer must start out zeroed.
void set_bit(QByteArray &data, qint64 bit)
{
    const qint64 byte_index = data.size() - 1 - bit / 8;
    data[byte_index] = static_cast<char>(static_cast<unsigned char>(data.at(byte_index)) | (1u << (bit % 8)));
}

// Rounds down: 4 bytes hold 32 / 6 = 5 characters in the lowest 30 bits. The top two bits are
// ignored when unpacking and stay zero when packing.
qint64 character_count(qint64 byte_count)
{
    return byte_count * 8 / 6;
}

// The text's code points; a lone surrogate stands for itself.
QList<char32_t> code_points(const QString &text)
{
    QList<char32_t> points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            points.append(c.unicode());
        }
    }
    return points;
}

} // namespace

QString hart_unpack_packed_ascii(const QByteArray &data)
{
    const qint64 count = character_count(data.size());
    QString text;
    text.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        // The first character has the highest shift: with four characters in three bytes it is 18,
        // the top six bits of the first byte.
        const qint64 shift = (count - 1 - i) * 6;
        unsigned k = 0;
        for (int b = 0; b < 6; ++b) {
            if (bit_at(data, shift + b))
                k |= 1u << b;
        }
        // Codes below 0x20 stand for 0x40 to 0x5F, so 0x01 becomes "A" (0x41), while 0x31 stays
        // "1".
        text.append(QChar(static_cast<char16_t>(k < 0x20 ? k + 0x40 : k)));
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QByteArray hart_pack_packed_ascii(const QString &text, int byte_length)
{
    if (byte_length <= 0)
        return QByteArray();
    QByteArray data(byte_length, '\0');
    const qint64 count = character_count(byte_length);
    const QList<char32_t> points = code_points(text.toUpper());
    for (qint64 i = 0; i < count; ++i) {
        char32_t point = i < points.size() ? points.at(i) : U' ';
        if (point >= 0x40 && point <= 0x5F)
            point -= 0x40;
        // Keeps the code within six bits whatever the input: Cyrillic "А" (U+0410) becomes 0x10
        // and unpacks as Latin "P".
        const unsigned k = point & 0x3F;
        const qint64 shift = (count - 1 - i) * 6;
        for (int b = 0; b < 6; ++b) {
            if (k & (1u << b))
                set_bit(data, shift + b);
        }
    }
    return data;
}

std::optional<QString> first_unpackable_character(const QString &text)
{
    for (const char32_t point : code_points(text)) {
        const QString character = QString::fromUcs4(&point, 1);
        // Upper-casing can yield several code points, as "ß" gives "SS", so each is checked, while
        // the character is returned as it was written.
        for (const char32_t upper : code_points(character.toUpper())) {
            if (upper < 0x20 || upper > 0x5F)
                return character;
        }
    }
    return std::nullopt;
}
